/*
 * Hashes and checks passwords as libsodium Argon2id strings; ensureSodium runs before any
 * libsodium call.
 */
#include "core/password.h"

#include <sodium.h>
#include <stdexcept>

namespace {

void ensureSodium()
{
    // The static runs sodium_init once and keeps its outcome, so a failed start makes every later
    // call throw.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

} // namespace

QString HashPassword(const QString& password)
{
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    // crypto_pwhash_str writes a NUL-terminated ASCII string, read up to the NUL.
    return QString::fromLatin1(out);
}

bool VerifyPasswordHash(const QString& stored, const QString& password)
{
    // Text without the Argon2id prefix, a plain-text password included, is rejected before
    // libsodium is touched.
    if (!IsPasswordHash(stored))
        return false;
    ensureSodium();
    const QByteArray hash = stored.toLatin1();
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0;
}

bool IsPasswordHash(const QString& stored)
{
    return stored.startsWith(QStringLiteral("$argon2id$"));
}
