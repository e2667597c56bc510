// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/uUtcTime.h"

#include <QString>

#include <limits>
#include <optional>
#include <string>

// Numbers and times as XML schema types write them, for the documents that
// other programs read back.

// Degrees rounded to 9 decimals (0.1 mm), in plain digits without trailing
// zeros: xsd:decimal knows no exponent, and readers keep a limited number of
// digits. Dust at zero reads "0", never "-0".
QString XmlDecimal(double degrees);
void AppendXmlDecimal(std::string& to, double degrees);

// A local time stamp as xsd:dateTime in UTC; none for a damaged time stamp,
// rather than a made-up 1970, and none for a year ISO 8601 cannot write in
// four digits.
std::optional<QString> XmlUtcTime(double localDateTime);

// The same for many time stamps in a row, at little cost for each.
class TXmlUtcTimes {
public:
    // Appends what XmlUtcTime gives; false, appending nothing, for none.
    bool Append(std::string& to, double localDateTime);

private:
    TUtcSeconds fSeconds;
    qint64 fDay = std::numeric_limits<qint64>::min(); // days since 1970 that fTime's date is of
    bool fDayWritten = false;                          // within the years ISO 8601 writes in four digits
    char fTime[21] = "yyyy-MM-ddTHH:mm:ssZ";
};
