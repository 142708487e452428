/*
 * Converts between QString and the single-byte Cyrillic code pages through glibc iconv, with
 * wchar_t as the wide side. Iconv owns one conversion descriptor. Its run feeds the whole input
 * through a fixed buffer, swaps each unconvertible unit for a replacement and resets the
 * conversion state before going on. DecodeText and EncodeText choose the direction, skip size and
 * replacement. CharactersOutside converts one character at a time to find those refused, and
 * DecodeUtf8OrCp1251 tries UTF-8 before falling back to DecodeText.
 */
#include "core/codec.h"

#include <QList>
#include <QStringDecoder>

#include <cerrno>
#include <iconv.h>
#include <stdexcept>
#include <string>

namespace {

const char* iconvName(TextCodec codec)
{
    switch (codec) {
    case TextCodec::Windows1251:
        return "CP1251";
    case TextCodec::Cp866:
        return "CP866";
    }
    // Reached only for a value outside the enumeration's cases.
    return "CP1251";
}

class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
    ~Iconv() { iconv_close(cd_); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // Converts the whole input. An input unit the target cannot take (or an undefined
    // byte of the source) is skipped (`skip` bytes) and `replacement` written instead.
    QByteArray run(const char* data, size_t size, size_t skip, const QByteArray& replacement)
    {
        QByteArray out;
        char* in = const_cast<char*>(data);
        size_t inLeft = size;
        char buffer[4096];
        while (inLeft > 0) {
            char* outPtr = buffer;
            size_t outLeft = sizeof buffer;
            const size_t r = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer, qsizetype(outPtr - buffer));
            // A call that did not fail has consumed all input, so the loop ends.
            if (r != size_t(-1))
                continue;
            // E2BIG only means the buffer filled; the converted part is already appended, and the
            // next pass resumes where iconv stopped.
            if (errno == E2BIG)
                continue;
            // EILSEQ, or EINVAL (a truncated unit at the end): replace one unit and go on.
            const size_t n = inLeft < skip ? inLeft : skip;
            in += n;
            inLeft -= n;
            out.append(replacement);
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t cd_;
};

} // namespace

QString DecodeText(const QByteArray& bytes, TextCodec codec)
{
    if (bytes.isEmpty())
        return {};
    // glibc's wchar_t is UCS-4 in host order, so "WCHAR_T" needs no byte-order care.
    Iconv conv("WCHAR_T", iconvName(codec));
    // The replacement is the raw bytes of one wchar_t, so the output stays whole wide characters
    // and divides evenly below; skip is 1 because each source byte is one character.
    const wchar_t replacement = L'\uFFFD';
    const QByteArray wide = conv.run(bytes.constData(), size_t(bytes.size()), 1,
                                     QByteArray(reinterpret_cast<const char*>(&replacement), sizeof replacement));
    return QString::fromWCharArray(reinterpret_cast<const wchar_t*>(wide.constData()),
                                   qsizetype(wide.size() / qsizetype(sizeof(wchar_t))));
}

QByteArray EncodeText(const QString& text, TextCodec codec)
{
    if (text.isEmpty())
        return {};
    Iconv conv(iconvName(codec), "WCHAR_T");
    const std::wstring wide = text.toStdWString();
    // Skipping one wchar_t drops an unencodable character whole and writes a single '?' for it.
    return conv.run(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t), sizeof(wchar_t),
                    QByteArrayLiteral("?"));
}

QString CharactersOutside(const QString& text, TextCodec codec)
{
    QString outside;
    if (text.isEmpty())
        return outside;
    Iconv conv(iconvName(codec), "WCHAR_T");
    const QByteArray marker = QByteArrayLiteral("\x01");
    for (const char32_t c : text.toUcs4()) {
        const wchar_t w = wchar_t(c);
        const QString ch = QString::fromUcs4(&c, 1);
        // Every unit the code page takes comes out as one byte; the marker alone means refused.
        if (conv.run(reinterpret_cast<const char*>(&w), sizeof w, sizeof w, marker) == marker && c != 1
            && !outside.contains(ch))
            outside += ch;
    }
    return outside;
}

QString DecodeUtf8OrCp1251(const QByteArray& bytes)
{
    static const QByteArray bom = QByteArrayLiteral("\xEF\xBB\xBF");
    const bool hasBom = bytes.startsWith(bom);
    const QByteArray body = hasBom ? bytes.mid(bom.size()) : bytes;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8.decode(body);
    // A byte-order mark commits to UTF-8 even when the body has errors; without one, any error
    // sends all the bytes to Windows-1251.
    if (!utf8.hasError() || hasBom)
        return text;
    return DecodeText(bytes, TextCodec::Windows1251);
}
