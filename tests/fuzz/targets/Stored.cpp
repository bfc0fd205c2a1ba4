// Values earlier runs stored that a launch reads back: the analytics queue and
// the tile panels' origins; and the signature an update archive comes with.

#include "fuzz/Targets.h"

#include "analytics/Analytics.h"
#include "app/TilePlacement.h"
#include "platform/defaults.h"
#include "platform/loop/Clock.h"
#include "platform/ui/UpdateService.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <cmath>
#include <memory>

namespace fuzz {

namespace {

using nlohmann::json;

// The records of a stored queue as a launch takes them: an array of objects, else none.
std::size_t goodRecords(std::string_view stored) {
    // Parsing without exceptions turns malformed text into a discarded value, which is no array
    // and so counts as zero records.
    const json parsed = json::parse(stored.begin(), stored.end(), nullptr, false);
    if (!parsed.is_array()) return 0;
    for (const auto& record : parsed)
        if (!record.is_object()) return 0;
    // One item that is not an object spoils the whole list: `[{},{}]` counts 2, while `[{},{},3]`
    // counts 0.
    return parsed.size();
}

std::string base64(const unsigned char* bytes, std::size_t size) {
    // Every started group of 3 bytes takes 4 characters, and `EVP_EncodeBlock` adds a closing NUL.
    // For 32 bytes that is 34 / 3 = 11 groups, 44 characters and a buffer of 45.
    std::string out((size + 2) / 3 * 4 + 1, '\0');
    const int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes, static_cast<int>(size));
    // The returned length leaves out the NUL, so this cuts it off; a failed encoding becomes an
    // empty string.
    out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return out;
}

// A key pair made from a fixed seed, so that an input gives the same result in every run. If a
// step of the construction fails, `publicKey` stays empty, and without a key `sign` returns an
// empty string.
struct Signer {
    std::string publicKey; // base64
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key{nullptr, EVP_PKEY_free};

    Signer() {
        unsigned char seed[32];
        for (int i = 0; i < 32; ++i)
            seed[i] = static_cast<unsigned char>(7 * i + 1);
        key.reset(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed, sizeof seed));
        unsigned char raw[32];
        std::size_t size = sizeof raw;
        if (key && EVP_PKEY_get_raw_public_key(key.get(), raw, &size) == 1) publicKey = base64(raw, size);
    }

    // Ed25519 signs the whole message in one call and takes no separate digest, hence the null
    // digest argument. Its signatures are deterministic, which lets `updateSignature` compare a
    // signature text with the one made here.
    std::string sign(std::string_view archive) const {
        std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        unsigned char signature[64];
        // Goes in as the room in the buffer and comes out as the length of the signature.
        std::size_t size = sizeof signature;
        if (!key || !context ||
            EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
            EVP_DigestSign(context.get(), signature, &size,
                           reinterpret_cast<const unsigned char*>(archive.data()), archive.size()) != 1)
            return {};
        return base64(signature, size);
    }
};

} // namespace

void analyticsQueue(Bytes data) {
    const std::string stored(asText(data));
    // Counted from the input itself, before the recorder writes its own queue under the same key,
    // so the expected size does not depend on the code being tested.
    const std::size_t kept = goodRecords(stored);
    // Set before the recorder exists and undone only after the inner block has destroyed it, so
    // the recorder lives wholly on virtual time.
    platform::clock::useVirtual();
    platform::Defaults defaults;
    defaults.setData(Analytics::queueKey, stored);
    {
        // A build that sends nothing: the launch restores the queue and records its own event.
        Analytics::Recorder recorder(Analytics::Settings{}, &defaults, HangWatch::Ticks::byCaller);
        Analytics::Launch launch;
        launch.appVersion = "1.0";
        launch.loginItemStatus = "enabled";
        launch.programPath = "/Applications/Tovira.app";
        recorder.start(launch);
        const json& queue = recorder.queue();
        // With nothing usable stored the queue holds 1 record; with 3 it holds 4; with a full
        // queue it stays at the limit, since the launch's own record counts towards it.
        require(queue.is_array() && queue.size() == std::min(kept + 1, Analytics::queueLimit),
                "analytics_queue", "a launch keeps every stored record up to the cap, and adds its own");
        bool objects = true;
        for (const auto& record : queue)
            objects = objects && record.is_object();
        require(objects, "analytics_queue", "the queue holds records only");
        require(queue.back().value("event", "") == "app_launched", "analytics_queue",
                "the launch's own event is the newest");

        // What the launch wrote back reads as the same queue.
        const auto written = defaults.getData(Analytics::queueKey).value_or("");
        require(json::parse(written, nullptr, false) == queue, "analytics_queue",
                "the written queue reads back the same");
        // A batch of it is JSON, with the oldest records.
        const auto body = Analytics::batchBody("key", queue, Analytics::batchLimit);
        require(body.has_value(), "analytics_queue", "a batch of the queue can be encoded");
        if (body) {
            const json batch = json::parse(*body, nullptr, false);
            require(batch.is_object() && batch.contains("batch") && batch["batch"].is_array() &&
                        batch["batch"].size() == std::min(queue.size(), Analytics::batchLimit),
                    "analytics_queue", "a batch is JSON with the oldest records");
        }
    }
    platform::clock::useReal();
}

void updateSignature(Bytes data) {
    // The archive, its signature and the key, split at NUL bytes.
    static const Signer signer;
    // There is at least one piece, so `parts[0]` exists even for empty input; the other two fall
    // back to empty views. The third piece keeps any further NUL bytes, so a key text may contain
    // them.
    auto parts = pieces(asText(data), '\0', 3);
    const std::string_view archive = parts[0];
    const std::string_view signature = parts.size() > 1 ? parts[1] : std::string_view();
    const std::string_view key = parts.size() > 2 ? parts[2] : std::string_view();
    namespace ui = platform::ui;

    const std::string real = signer.sign(archive);
    require(!real.empty() && ui::updateKeyUsable(signer.publicKey), "update_signature", "the test key signs");
    require(ui::updateSignatureValid(archive, real, signer.publicKey), "update_signature",
            "a signature of the archive under the pinned key verifies");
    // The input may by chance, or from a seed, hold the real signature, so verifying is allowed
    // only when the text equals it exactly. The key check below has the same form.
    require(!ui::updateSignatureValid(archive, signature, signer.publicKey) || signature == real,
            "update_signature", "no other signature text verifies");
    require(!ui::updateSignatureValid(archive, real, key) || key == signer.publicKey, "update_signature",
            "no other key text verifies");
    if (!archive.empty()) {
        std::string changed(archive);
        // Flipping the lowest bit guarantees a different archive of the same length, for example
        // 'a' (0x61) becomes 0x60. An empty archive has no last byte to flip, hence the condition.
        changed.back() = static_cast<char>(changed.back() ^ 1);
        require(!ui::updateSignatureValid(changed, real, signer.publicKey), "update_signature",
                "a changed archive does not verify");
    }
    if (ui::updateKeyUsable(key))
        require(key.size() == 44, "update_signature", "a usable key is 44 characters");
    // Signature and key both come from the input here. The result is not looked at: the call only
    // has to return.
    ui::updateSignatureValid(archive, signature, key);
}

void tileOrigin(Bytes data) {
    using namespace TilePlacement;
    const Point origin = pointFromText(asText(data));
    // This must hold for the next check to mean anything, because a NaN never equals itself.
    require(std::isfinite(origin.x) && std::isfinite(origin.y), "tile_origin",
            "a stored origin reads finite");
    const Point again = pointFromText(pointText(origin));
    require(again.x == origin.x && again.y == origin.y, "tile_origin",
            "an origin written reads back the same");

    // Two screens side by side (bottom-left origin, y up), the second one higher; a tile
    // panel of the usual size.
    const std::vector<Rect> screens = {{0, 0, 1512, 944}, {1512, 200, 1920, 1050}};
    const Size size{260, 160};
    const Point placed = inside(origin, size, screens, std::nullopt);
    // The whole grip must fit on one screen. A grip from x = 1500 to 1520 would fit neither, as
    // the first screen ends at 1512 and the second begins there.
    const Rect g = grip(placed, size);
    bool onScreen = false;
    for (const Rect& s : screens)
        onScreen = onScreen || (g.minX() >= s.minX() && g.maxX() <= s.maxX() && g.minY() >= s.minY() &&
                                g.maxY() <= s.maxY());
    require(onScreen, "tile_origin", "a panel placed at a stored origin has its grip on a screen");
}

} // namespace fuzz
