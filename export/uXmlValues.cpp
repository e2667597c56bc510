// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/uXmlValues.h"

#include "export/uTRouteHelper.h"

#include <QDateTime>
#include <QTimeZone>

#include <charconv>
#include <iterator>

QString XmlDecimal(double degrees)
{
    // Room for the largest double written out with its decimals.
    char text[330];
    char* end = std::to_chars(std::begin(text), std::end(text), degrees, std::chars_format::fixed, 9).ptr;
    while (end[-1] == '0')
        --end;
    if (end[-1] == '.')
        --end;
    const QLatin1StringView decimal(text, end);
    return decimal == QLatin1StringView("-0") ? QStringLiteral("0") : QString(decimal);
}

std::optional<QString> XmlUtcTime(double localDateTime)
{
    const auto seconds = TRouteHelper::UtcSeconds(localDateTime);
    if (!seconds)
        return std::nullopt;
    const QDateTime time = QDateTime::fromSecsSinceEpoch(*seconds, QTimeZone::utc());
    if (!time.isValid() || time.date().year() < 1 || time.date().year() > 9999)
        return std::nullopt;
    return time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}
