#pragma once

#include <QByteArray>
#include <QString>

// The single-byte Cyrillic code pages the program meets: Windows-1251 (settings and
// line files of older installations, bank exports) and CP866 (DOS-era bank exports).
enum class TextCodec {
    Windows1251,
    Cp866,
};

// Both directions go through glibc iconv and throw std::runtime_error only when the C
// library lacks the code page (a broken installation).

// Bytes the code page leaves undefined (0x98 in Windows-1251) become U+FFFD.
QString DecodeText(const QByteArray& bytes, TextCodec codec);

// Characters the code page cannot hold become '?'.
QByteArray EncodeText(const QString& text, TextCodec codec);

// The strict check before writing a file that must not carry a '?' for a lost letter:
// the distinct characters of `text` the code page cannot hold, in order of first
// appearance (empty when all of it can be written).
QString CharactersOutside(const QString& text, TextCodec codec);

// UTF-8 when the bytes are valid UTF-8 (a leading byte-order mark is dropped),
// Windows-1251 otherwise: files written by this program are UTF-8, files carried
// over from older installations are Windows-1251.
QString DecodeUtf8OrCp1251(const QByteArray& bytes);
