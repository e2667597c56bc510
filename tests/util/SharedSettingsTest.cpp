// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestSupport.h"
#include "util/uSharedSettings.h"

#include <gtest/gtest.h>

namespace {

// Each test reads and writes the same process-wide records, so they are put back to their defaults
// around every test.
class SharedSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { InitSharedSettings(); }
    // Resetting again after the test keeps a change such as the decimal point set below from
    // reaching later tests in the same run.
    void TearDown() override { InitSharedSettings(); }

    // The day (7) and month (3) differ, so a pattern that swapped them would show up in the text.
    const TDateTime fDate = EncodeDateTime(QDate(2021, 3, 7), QTime(14, 5, 9));
};

TEST_F(SharedSettingsTest, NumbersUseADecimalCommaUntilAUserChangesIt)
{
    EXPECT_EQ(FloatToStr(4.25, SharedSettings()), QStringLiteral("4,25"));
    // Writing through the returned reference changes the global record itself, while USSettings is
    // a separate static that keeps its own '.'.
    SharedSettings().DecimalSeparator = u'.';
    EXPECT_EQ(FloatToStr(4.25, SharedSettings()), QStringLiteral("4.25"));
    EXPECT_EQ(FloatToStr(4.25, USSettings()), QStringLiteral("4.25"));
}

TEST_F(SharedSettingsTest, DatesFollowEachRecordsPatterns)
{
    EXPECT_EQ(FormatDateTime(SharedSettings().ShortDateFormat, fDate, SharedSettings()), QStringLiteral("07-03-2021"));
    // USSettings and USFormatSettings are built from the same defaults, so both must give the same
    // year-first text.
    for (const TFormatSettings* settings : {&USSettings(), &USFormatSettings()}) {
        EXPECT_EQ(FormatDateTime(settings->ShortDateFormat, fDate, *settings), QStringLiteral("2021-03-07"));
        EXPECT_EQ(DateTimeToStr(fDate, *settings), QStringLiteral("2021-03-07 14:05:09"));
    }
}

TEST_F(SharedSettingsTest, FieldsWithoutAFixedValueComeFromTheLocale)
{
    // A fresh locale read gives the values that neither set of defaults overwrites, such as the
    // long formats of the shared record and the month names of the US ones.
    const TFormatSettings locale = FormatSettingsFromLocale();
    EXPECT_EQ(SharedSettings().LongDateFormat, locale.LongDateFormat);
    EXPECT_EQ(SharedSettings().LongTimeFormat, locale.LongTimeFormat);
    EXPECT_EQ(SharedSettings().TimeSeparator, locale.TimeSeparator);
    EXPECT_EQ(USSettings().LongMonthNames, locale.LongMonthNames);
    EXPECT_EQ(USFormatSettings().CurrencyString, locale.CurrencyString);
    // The thousand separator is fixed per record, independent of the locale.
    EXPECT_EQ(SharedSettings().ThousandSeparator, u'.');
    EXPECT_EQ(USSettings().ThousandSeparator, u',');
    EXPECT_EQ(ContentEncoding(), QStringLiteral("utf-8"));
}

} // namespace
