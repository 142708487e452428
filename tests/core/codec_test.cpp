/*
 * Checks the text codecs. EncodeText and DecodeText are tested with Windows-1251 and CP866 against
 * fixed bytes, and all 256 CP866 bytes must survive a round trip. Characters a code page lacks
 * must be replaced, and CharactersOutside must find them before encoding. DecodeUtf8OrCp1251 must
 * choose UTF-8 only when the bytes are valid UTF-8.
 */
#include "core/codec.h"

#include <gtest/gtest.h>

namespace {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(Codec, EncodesAndDecodesCyrillicInBothCodePages)
{
    struct Case { const char* text; TextCodec codec; QByteArray bytes; };
    // Each case runs in both directions, so an entry wrong either way fails.
    const Case cases[] = {
        {"тест", TextCodec::Windows1251, QByteArray("\xF2\xE5\xF1\xF2")},
        {"тест", TextCodec::Cp866, QByteArray("\xE2\xA5\xE1\xE2")},
        {"Ёё№ 1,5", TextCodec::Windows1251, QByteArray("\xA8\xB8\xB9 1,5")},
        {"Ёё№ 1,5", TextCodec::Cp866, QByteArray("\xF0\xF1\xFC 1,5")},
        {"АЯая", TextCodec::Windows1251, QByteArray("\xC0\xDF\xE0\xFF")},
        {"АЯая", TextCodec::Cp866, QByteArray("\x80\x9F\xA0\xEF")},
        {"", TextCodec::Windows1251, QByteArray()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeText(S(c.text), c.codec), c.bytes) << c.text;
        EXPECT_EQ(DecodeText(c.bytes, c.codec), S(c.text)) << c.text;
    }
}

TEST(Codec, EveryCp866ByteSurvivesARoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = DecodeText(all, TextCodec::Cp866);
    // Each byte decodes to exactly one character, and encoding gives every byte back in order.
    EXPECT_EQ(text.size(), 256);
    EXPECT_EQ(EncodeText(text, TextCodec::Cp866), all);
}

// 😀 takes two UTF-16 units, yet yields a single '?', as the expected bytes show.
TEST(Codec, UnmappableCharactersAreReplacedNotDropped)
{
    // Outside the code page: one '?' each, the rest of the text intact.
    EXPECT_EQ(EncodeText(S("A中Б😀В"), TextCodec::Windows1251), QByteArray("A?\xC1?\xC2"));
    // Decoding marks a byte without a character as U+FFFD, so no position is lost in either
    // direction.
    EXPECT_EQ(EncodeText(S("€"), TextCodec::Cp866), QByteArray("?"));
    // 0x98 has no character in Windows-1251.
    EXPECT_EQ(DecodeText(QByteArray("\xC0\x98\xC1"), TextCodec::Windows1251), S("А\uFFFDБ"));
}

TEST(Codec, StrictCheckNamesEachCharacterTheCodePageCannotHold)
{
    struct Case { const char* text; TextCodec codec; const char* outside; };
    // Outside characters come back in text order, with a repeated one listed once: "中中" gives a
    // single 中.
    const Case cases[] = {
        {"Ёлкин-Палкин №5 «ООО» €", TextCodec::Windows1251, ""},
        {"Ŭładzimir 中中 Б😀 Ў", TextCodec::Windows1251, "Ŭł中😀"},
        {"?\x01", TextCodec::Windows1251, ""}, // a question mark of its own is no loss
        {"€", TextCodec::Cp866, "€"},
        {"", TextCodec::Windows1251, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharactersOutside(S(c.text), c.codec), S(c.outside)) << c.text;
}

TEST(Codec, PicksUtf8OnlyForValidUtf8)
{
    struct Case { QByteArray bytes; const char* text; };
    // A leading EF BB BF mark is dropped before decoding; bytes that are not valid UTF-8 fall back
    // to Windows-1251.
    const Case cases[] = {
        {QByteArray("plain ascii"), "plain ascii"},
        {S("Опции_программы").toUtf8(), "Опции_программы"},
        {QByteArray("\xEF\xBB\xBF") + S("НДС=20").toUtf8(), "НДС=20"},
        {QByteArray("\xCD\xC4\xD1=20"), "НДС=20"},                       // Windows-1251
        {QByteArray("\xD0\xE0\xE7\xEC\xE5\xF0"), "Размер"},              // looks like UTF-8 lead bytes
        {QByteArray(), ""},
    };
    // The failing input is shown as hex, since it may not print as text.
    for (const Case& c : cases)
        EXPECT_EQ(DecodeUtf8OrCp1251(c.bytes), S(c.text)) << c.bytes.toHex().constData();
    // Only the first mark is dropped; a second one is text.
    EXPECT_EQ(DecodeUtf8OrCp1251(QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF")), QString(QChar(0xFEFF)));
}

} // namespace
