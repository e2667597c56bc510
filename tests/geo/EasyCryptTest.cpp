// SPDX-License-Identifier: GPL-3.0-or-later
#include "geo/uEasyCrypt.h"
#include "platform/Error.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(EasyCrypt, ScramblesWithTheRisingAndFallingOffset)
{
    // Each byte gets its position's offset added, so a+5, b+6 and c+7 give fhj, and decoding
    // subtracts the same offsets.
    EXPECT_EQ(AnsiCode("abc"), QByteArray("fhj"));
    EXPECT_EQ(AnsiDeCode("fhj"), QByteArray("abc"));
    EXPECT_EQ(AnsiCode(QByteArray()), QByteArray());
    // Byte sums wrap modulo 256: FF+5 and FE+6 both give 04, while 00-5 and 01-6 both give FB.
    EXPECT_EQ(AnsiCode(Hex("FF FE")), Hex("04 04"));
    EXPECT_EQ(AnsiDeCode(Hex("00 01")), Hex("FB FB"));
    // Offsets 5..10, 9..1, 2..: twenty zero bytes show the whole wave.
    EXPECT_EQ(AnsiCode(QByteArray(20, '\0')), Hex("05 06 07 08 09 0A 09 08 07 06 05 04 03 02 01 02 03 04 05 06"));
}

TEST(EasyCrypt, DecodeRestoresEveryByteString)
{
    // Multiples of 7 cut to a char run through all 256 byte values, so both orders of encode and
    // decode are checked on every value.
    QByteArray all;
    for (int i = 0; i < 1000; ++i)
        all.append(static_cast<char>(i * 7));
    EXPECT_EQ(AnsiDeCode(AnsiCode(all)), all);
    EXPECT_EQ(AnsiCode(AnsiDeCode(all)), all);
}

TEST(EasyCrypt, RefusesTextsBeyondSixteenBitPositions)
{
    // 65535 bytes still encode; one byte more must throw, and FAIL() is reached only if it does
    // not.
    EXPECT_EQ(AnsiCode(QByteArray(65535, 'a')).size(), 65535);
    try {
        AnsiCode(QByteArray(65536, 'a'));
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Range check error"));
    }
}

} // namespace
