// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/uSharedSettings.h"

namespace {

TFormatSettings SharedDefaults()
{
    // Only the separators and the short date pattern are fixed below; everything else, such as the
    // long date and time formats, stays the locale's.
    TFormatSettings settings = FormatSettingsFromLocale();
    settings.DateSeparator = u'-';
    settings.ShortDateFormat = QStringLiteral("dd-mm-yyyy");
    settings.ThousandSeparator = u'.';
    settings.DecimalSeparator = u',';
    return settings;
}

TFormatSettings USDefaults()
{
    // Unlike the shared record, the date and time patterns are fixed here, the long ones included.
    TFormatSettings settings = FormatSettingsFromLocale();
    settings.DateSeparator = u'-';
    settings.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    settings.LongDateFormat = QStringLiteral("yyyy-mm-dd");
    settings.TimeSeparator = u':';
    settings.ShortTimeFormat = QStringLiteral("hh:mm:ss");
    settings.LongTimeFormat = QStringLiteral("hh:mm:ss");
    settings.ThousandSeparator = u',';
    settings.DecimalSeparator = u'.';
    return settings;
}

QString EncodingDefault()
{
    return QStringLiteral("utf-8");
}

} // namespace

TFormatSettings& SharedSettings()
{
    // Built on the first call; callers get the stored record itself and can change it in place.
    static TFormatSettings settings = SharedDefaults();
    return settings;
}

TFormatSettings& USSettings()
{
    static TFormatSettings settings = USDefaults();
    return settings;
}

TFormatSettings& USFormatSettings()
{
    // This is a separate static with the same defaults as USSettings, so a change made to one does
    // not show in the other.
    static TFormatSettings settings = USDefaults();
    return settings;
}

QString& ContentEncoding()
{
    static QString encoding = EncodingDefault();
    return encoding;
}

void InitSharedSettings()
{
    // Assigning rebuilds each record from a fresh locale read and undoes any change made through
    // the references.
    SharedSettings() = SharedDefaults();
    USSettings() = USDefaults();
    USFormatSettings() = USDefaults();
    ContentEncoding() = EncodingDefault();
}
