// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/uXmlValues.h"

#include <charconv>
#include <iterator>
#include <string_view>

void AppendXmlDecimal(std::string& to, double degrees)
{
    // Room for the largest double written out with its decimals.
    char text[330];
    char* end = std::to_chars(std::begin(text), std::end(text), degrees, std::chars_format::fixed, 9).ptr;
    while (end[-1] == '0')
        --end;
    if (end[-1] == '.')
        --end;
    const std::string_view decimal(text, end);
    to += decimal == "-0" ? std::string_view("0") : decimal;
}

QString XmlDecimal(double degrees)
{
    std::string decimal;
    AppendXmlDecimal(decimal, degrees);
    return QString::fromLatin1(decimal.data(), qsizetype(decimal.size()));
}

namespace {

constexpr qint64 kSecondsPerDay = 86400;

// The proleptic Gregorian date of a day counted from 1970-01-01.
struct TCivilDate {
    qint64 year;
    unsigned month;
    unsigned day;
};

TCivilDate CivilDate(qint64 days)
{
    days += 719468; // from 0000-03-01, so that a leap day ends its year
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 shiftedMonth = (5 * dayOfYear + 2) / 153;
    const auto day = unsigned(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const auto month = unsigned(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// Puts the value's last `digits` digits at `at`.
void PutDigits(char* at, qint64 value, int digits)
{
    for (int i = digits - 1; i >= 0; --i, value /= 10)
        at[i] = char('0' + value % 10);
}

} // namespace

// Stamps in a row mostly fall on the day before them: its date is kept.
bool TXmlUtcTimes::Append(std::string& to, double localDateTime)
{
    const auto seconds = fSeconds.Of(localDateTime);
    if (!seconds)
        return false;
    const qint64 days = *seconds >= 0 ? *seconds / kSecondsPerDay : (*seconds - kSecondsPerDay + 1) / kSecondsPerDay;
    const qint64 ofDay = *seconds - days * kSecondsPerDay;
    if (days != fDay) {
        const TCivilDate date = CivilDate(days);
        fDay = days;
        fDayWritten = date.year >= 1 && date.year <= 9999;
        PutDigits(fTime, date.year, 4);
        PutDigits(fTime + 5, date.month, 2);
        PutDigits(fTime + 8, date.day, 2);
    }
    if (!fDayWritten)
        return false;
    PutDigits(fTime + 11, ofDay / 3600, 2);
    PutDigits(fTime + 14, ofDay / 60 % 60, 2);
    PutDigits(fTime + 17, ofDay % 60, 2);
    to.append(fTime, sizeof fTime - 1);
    return true;
}

std::optional<QString> XmlUtcTime(double localDateTime)
{
    std::string time;
    if (!TXmlUtcTimes().Append(time, localDateTime))
        return std::nullopt;
    return QString::fromLatin1(time.data(), qsizetype(time.size()));
}
