// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DateTime.h"

#include <gtest/gtest.h>

namespace {

// Day counts start at 0 on 30 December 1899: the whole part gives the date and the fraction gives
// the time of day. A negative count keeps its fraction as a positive time, so -1.25 is day -1, 29
// December, at 0.25 of a day, 06:00. 1 January 1970 lies 25569 days on.
TEST(DateTime, DayCountsMapToCalendarDates)
{
    EXPECT_EQ(DateOf(0), QDate(1899, 12, 30));
    EXPECT_EQ(DateOf(1.5), QDate(1899, 12, 31));
    EXPECT_EQ(TimeOf(1.5), QTime(12, 0));
    EXPECT_EQ(DateOf(-1.25), QDate(1899, 12, 29));
    EXPECT_EQ(TimeOf(-1.25), QTime(6, 0));
    EXPECT_DOUBLE_EQ(EncodeDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25);
    EXPECT_DOUBLE_EQ(EncodeDateTime(QDate(1970, 1, 1), QTime(0, 0)), 25569.0);
}

// 10.9999999999 is 8.64 microseconds short of day 11. Rounding to the millisecond gives 86400000
// ms, so the time carries over to 00:00 of the next date.
TEST(DateTime, TimeRoundsToTheMillisecondAndCarriesIntoTheNextDay)
{
    const TDateTime value = EncodeDateTime(QDate(2024, 2, 5), QTime(14, 3, 7, 45));
    EXPECT_EQ(DateOf(value), QDate(2024, 2, 5));
    EXPECT_EQ(TimeOf(value), QTime(14, 3, 7, 45));
    const TDateTime almostMidnight = 10.0 + 0.9999999999;
    EXPECT_EQ(DateOf(almostMidnight), DateOf(11));
    EXPECT_EQ(TimeOf(almostMidnight), QTime(0, 0));
}

// Now must give the local wall-clock date and a time within 2000 ms of QDateTime::currentDateTime,
// which is read just before it.
TEST(DateTime, NowIsTheLocalClock)
{
    const QDateTime before = QDateTime::currentDateTime();
    const TDateTime now = Now();
    EXPECT_EQ(DateOf(now), before.date());
    EXPECT_LE(std::abs(TimeOf(now).msecsTo(before.time())), 2000);
}

} // namespace
