#pragma once

#include <QByteArray>

// SHA-256 of the data (32 raw bytes).
QByteArray Sha256(const QByteArray& data);

// True when `signature` (64 raw bytes) is a valid Ed25519 signature of `message` by the
// holder of `publicKey` (32 raw bytes). Any size mismatch is simply a failed check.
bool VerifySignature(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey);

// Raw bytes from exactly `bytes` bytes of hex text (either case); empty on anything else.
QByteArray FixedHex(const QByteArray& text, int bytes);
