#pragma once

#include <QString>

// Argon2id password strings (libsodium crypto_pwhash_str).
QString HashPassword(const QString& password);
// True when `stored` is an Argon2id string that `password` matches.
bool VerifyPasswordHash(const QString& stored, const QString& password);
// True when the stored text is a password hash rather than a legacy plain-text password.
bool IsPasswordHash(const QString& stored);
