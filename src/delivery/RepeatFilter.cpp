// The repeat filter of the words sent to chats, and their keyed mark.

#include "delivery/RepeatFilter.h"

#include <cstring>
#include <random>

#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "platform/text/Text.h"

RepeatFilter::RepeatFilter() {
    // RAND_bytes reports success only as 1. On any other result the whole key is filled again from
    // random_device, each draw cut to its low byte.
    if (RAND_bytes(key_.data(), static_cast<int>(key_.size())) != 1) {
        std::random_device device;
        for (auto& b : key_)
            b = static_cast<unsigned char>(device());
    }
}

RepeatFilter::RepeatFilter(const Key& key) : key_(key) {}

std::string RepeatFilter::mark(const std::string& words) const {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key_.data(), static_cast<int>(key_.size()),
         reinterpret_cast<const unsigned char*>(words.data()), words.size(), digest, &length);
    std::int64_t hash = 0;
    // Only the first 8 of the digest's 32 bytes form the number, which is signed, so the decimal
    // part can start with a minus.
    std::memcpy(&hash, digest, sizeof hash);
    return std::to_string(platform::text::graphemeCount(words)) + ":" + std::to_string(hash);
}

bool RepeatFilter::isRepeat(const std::string& mark, const Chat& chat, platform::Date now) {
    // A dropped repeat does not extend the window: the same words at 0, 3 and 5 s pass, drop and
    // pass.
    if (last && last->mark == mark && last->chat == chat && now - last->at < window) return true;
    last = Last{mark, chat, now};
    return false;
}
