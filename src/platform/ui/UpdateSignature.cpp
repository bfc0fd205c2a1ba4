// The signature check every update passes before it may be installed: an
// Ed25519 signature of the downloaded archive, verified against the public
// key the application pins in its build.

#include <openssl/evp.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/UpdateService.h"

namespace platform::ui {

namespace {

constexpr std::size_t keyBytes = 32;
constexpr std::size_t signatureBytes = 64;

// The bytes of canonical padded base64 text that decodes to exactly `size` bytes.
std::optional<std::string> decodeExactly(std::string_view text, std::size_t size) {
    const std::size_t encoded = (size + 2) / 3 * 4;
    if (text.size() != encoded) return std::nullopt;
    std::string out(encoded / 4 * 3, '\0');
    const int written =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (written != static_cast<int>(out.size())) return std::nullopt;
    // The decoder counts padding as zero bytes and lets stray bits pass: only the text that
    // encoding the first `size` bytes gives back is taken.
    out.resize(size);
    std::string again(encoded + 1, '\0'); // the encoder ends its text with a NUL
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(again.data()),
                    reinterpret_cast<const unsigned char*>(out.data()), static_cast<int>(size));
    again.resize(encoded);
    if (again != text) return std::nullopt;
    return out;
}

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

} // namespace

bool updateKeyUsable(std::string_view publicKey) {
    const auto raw = decodeExactly(publicKey, keyBytes);
    if (!raw) return false;
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(raw->data()), raw->size()));
    return key != nullptr;
}

bool updateSignatureValid(std::string_view archive, std::string_view signature, std::string_view publicKey) {
    const auto raw = decodeExactly(publicKey, keyBytes);
    const auto sig = decodeExactly(signature, signatureBytes);
    if (!raw || !sig) return false;
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(raw->data()), raw->size()));
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    if (!key || !context) return false;
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(sig->data()), sig->size(),
                            reinterpret_cast<const unsigned char*>(archive.data()), archive.size()) == 1;
}

} // namespace platform::ui
