#pragma once
// A signing key for update tests: a fresh Ed25519 key pair made at run time,
// its public key and signatures as base64, the form the update service reads.

#include <openssl/evp.h>

#include <memory>
#include <string>
#include <string_view>

class UpdateSigner {
  public:
    UpdateSigner() {
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
            EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), &EVP_PKEY_CTX_free);
        EVP_PKEY* made = nullptr;
        // Without a key pair the public key stays empty, and every signature is refused.
        if (!context || EVP_PKEY_keygen_init(context.get()) != 1 ||
            EVP_PKEY_keygen(context.get(), &made) != 1)
            return;
        key_.reset(made);
        std::string raw(32, '\0');
        std::size_t length = raw.size();
        EVP_PKEY_get_raw_public_key(key_.get(), reinterpret_cast<unsigned char*>(raw.data()), &length);
        publicKey = base64(raw);
    }

    // The base64 signature of `archive`.
    std::string sign(std::string_view archive) const {
        if (!key_) return "";
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        std::string signature(64, '\0');
        std::size_t length = signature.size();
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get());
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(archive.data()), archive.size());
        return base64(signature);
    }

    static std::string base64(std::string_view bytes) {
        std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
        out.pop_back();
        return out;
    }

    std::string publicKey;

  private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_{nullptr, &EVP_PKEY_free};
};
