/*
 * Thin wrappers over libsodium for SHA-256 hashing, detached Ed25519 verification and strict hex
 * decoding. sodiumReady runs sodium_init once, on first use. Sha256 and VerifySignature both call
 * it before using the library.
 */
#include "update/signature.h"

#include <sodium.h>

namespace {

bool sodiumReady()
{
    // sodium_init returns 0 or 1 on success and -1 on failure, so >= 0 accepts both a first and a
    // repeated initialisation.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

QByteArray Sha256(const QByteArray& data)
{
    QByteArray out(crypto_hash_sha256_BYTES, '\0');
    sodiumReady();
    crypto_hash_sha256(reinterpret_cast<unsigned char*>(out.data()),
                       reinterpret_cast<const unsigned char*>(data.constData()),
                       static_cast<unsigned long long>(data.size()));
    return out;
}

bool VerifySignature(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey)
{
    // Checking the sizes first means the verifier never reads past a short signature or key.
    if (!sodiumReady() || signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(message.constData()),
                                       static_cast<unsigned long long>(message.size()),
                                       reinterpret_cast<const unsigned char*>(publicKey.constData()))
        == 0;
}

QByteArray FixedHex(const QByteArray& text, int bytes)
{
    // Example: with bytes set to 32, the text must be exactly 64 characters long.
    if (text.size() != bytes * 2)
        return {};
    // Each character is checked because fromHex silently skips invalid ones, which would turn
    // malformed text into shorter or different bytes.
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return {};
    }
    return QByteArray::fromHex(text);
}
