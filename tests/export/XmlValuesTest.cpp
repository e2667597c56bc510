// SPDX-License-Identifier: GPL-3.0-or-later
// Time stamps in UTC as XML writes them: many in a row read as each alone.

#include "export/uTRouteHelper.h"
#include "export/uXmlValues.h"
#include "platform/DateTime.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// The time as the calendar gives it, from the seconds that stand alone.
std::optional<QString> Reference(double local)
{
    const auto seconds = TRouteHelper::UtcSeconds(local);
    if (!seconds)
        return std::nullopt;
    const QDateTime time = QDateTime::fromSecsSinceEpoch(*seconds, QTimeZone::utc());
    if (time.date().year() < 1 || time.date().year() > 9999)
        return std::nullopt;
    return time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

class ManyTimes : public ::testing::TestWithParam<const char*> {};

// Stamps every 7 h 13 min over three years, and every 10 minutes of the days
// the clocks change (the hour skipped and the hour repeated among them), in
// order and shuffled, and the edges of what a stamp can hold: one converter for all of them gives what
// each gives alone, and what the calendar gives.
TEST_P(ManyTimes, InARowReadAsEachAlone)
{
    const TimeZoneScope zone(GetParam());
    SKIP_UNLESS_ZONE(zone);
    std::vector<double> stamps;
    const double from = EncodeDateTime(QDate(1975, 1, 1), QTime(0, 0));
    for (double local = from; local < from + 3 * 365; local += 433.0 / 1440)
        stamps.push_back(local);
    // The days the clocks change in Europe, America and on Lord Howe Island.
    for (const QDate day : {QDate(2023, 3, 26), QDate(2023, 10, 29), QDate(2023, 3, 12), QDate(2023, 11, 5),
                            QDate(2023, 4, 2), QDate(2023, 10, 1)}) {
        for (int minute = 0; minute < 24 * 60; minute += 10)
            stamps.push_back(EncodeDateTime(day, QTime(0, 0)) + minute / 1440.0);
    }
    std::vector<double> shuffled = stamps;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    stamps.insert(stamps.end(), shuffled.begin(), shuffled.end());
    stamps.insert(stamps.end(), {-693593.5, -693594.0, 2958465.99, 2958466.0, std::nan(""), 0.0, -0.25});

    TXmlUtcTimes times;
    for (const double local : stamps) {
        SCOPED_TRACE(local);
        std::string inRow;
        const bool written = times.Append(inRow, local);
        const auto alone = XmlUtcTime(local);
        ASSERT_EQ(written, alone.has_value());
        if (alone)
            ASSERT_EQ(QString::fromLatin1(inRow.data(), qsizetype(inRow.size())), *alone);
        else
            ASSERT_TRUE(inRow.empty());
        ASSERT_EQ(alone, Reference(local));
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, ManyTimes,
                         ::testing::Values("Europe/Amsterdam", "America/New_York", "Australia/Lord_Howe", "UTC"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '/', '_');
                             return name;
                         });

} // namespace
