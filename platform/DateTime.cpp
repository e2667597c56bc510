// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DateTime.h"

#include <QTimeZone>

#include <cmath>

namespace {

// Julian day 2415019 is day 0 of the day count.
constexpr QDate kEpoch = QDate::fromJulianDay(2415019); // 1899-12-30
constexpr qint64 kMsecsPerDay = 86400000;
// Day counts beyond the years 1 to 9999 name no date (a damaged file may hold any double).
constexpr double kLastDay = 2958466;

// The check is on the magnitude, so it bounds negative counts as well as positive ones.
bool InRange(TDateTime value)
{
    return std::fabs(value) < kLastDay; // false for NaN too
}

struct TimeStamp {
    qint64 days;
    qint64 msecs;
};

TimeStamp Split(TDateTime value)
{
    // Days are truncated toward zero and the fraction is taken as positive milliseconds. For
    // -1.25: whole is -1 and msecs is 21600000 (06:00), so DateOf gives 1899-12-29.
    const double whole = std::trunc(value);
    TimeStamp ts{static_cast<qint64>(whole),
                 std::llround(std::fabs(value - whole) * kMsecsPerDay)};
    // For 0.9999999999, msecs rounds to 86400000, so days becomes 1 and msecs 0. For
    // -0.9999999999, trunc gives 0, and days becomes -1.
    if (ts.msecs >= kMsecsPerDay) { // rounding reached the next midnight
        ts.msecs -= kMsecsPerDay;
        ts.days += value < 0 ? -1 : 1;
    }
    return ts;
}

} // namespace

TDateTime Now()
{
    return DateTimeFromQDateTime(QDateTime::currentDateTime());
}

QDate DateOf(TDateTime value)
{
    if (!InRange(value))
        return {};
    return kEpoch.addDays(Split(value).days);
}

QTime TimeOf(TDateTime value)
{
    if (!InRange(value))
        return {};
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(Split(value).msecs));
}

std::optional<qint64> MSecsOnItsClock(TDateTime value)
{
    if (!InRange(value))
        return std::nullopt;
    // The day count's epoch is 25,569 days before 1970-01-01.
    constexpr qint64 kEpochDaysBefore1970 = 25569;
    const TimeStamp ts = Split(value);
    // For 25569.5 this gives (25569 - 25569) * 86400000 + 43200000 = 43200000, which is noon of
    // 1970-01-01.
    return (ts.days - kEpochDaysBefore1970) * kMsecsPerDay + ts.msecs;
}

TDateTime EncodeDateTime(const QDate& date, const QTime& time)
{
    const double days = static_cast<double>(kEpoch.daysTo(date));
    const double fraction = static_cast<double>(time.msecsSinceStartOfDay()) / kMsecsPerDay;
    // For a date before the epoch the fraction is subtracted: 1899-12-29 06:00 gives -1 - 0.25 =
    // -1.25, which Split reads back the same way.
    return days < 0 ? days - fraction : days + fraction;
}

TDateTime DateTimeFromQDateTime(const QDateTime& dt)
{
    const QDateTime local = ToLocalTime(dt);
    return EncodeDateTime(local.date(), local.time());
}

QDateTime ToLocalTime(const QDateTime& moment)
{
#ifdef Q_OS_WIN
    return moment.toTimeZone(QTimeZone::systemTimeZone());
#else
    return moment.toLocalTime();
#endif
}

// The zone itself is discarded; only the loading of its rules matters here.
void LoadTimeZone() { static_cast<void>(QTimeZone::systemTimeZone()); }
