// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordingHost.h"

#include "convert/uConversionRun.h"
#include "platform/FormatSettings.h"
#include "util/uSharedSettings.h"

#include <gtest/gtest.h>

namespace {

// Every later user of the shared record formats numbers with a decimal point
// once a run has started, even a run that converts nothing.
TEST(ConversionRun, LeavesTheSharedRecordWithADecimalPoint)
{
    InitSharedSettings();
    ASSERT_EQ(FloatToStr(4.25, SharedSettings()), QStringLiteral("4,25"));
    RecordingHost host;
    EXPECT_EQ(ConvertRoutes({}, host), 0);
    EXPECT_EQ(FloatToStr(4.25, SharedSettings()), QStringLiteral("4.25"));
    InitSharedSettings();
}

// The window's lines for what a sailor meets most, and the system's reasons
// in Dutch where the line is Dutch; a reason not known stays as it is.
TEST(ConversionRun, TellsWhatWasPassedOverInDutch)
{
    const struct {
        TPassedOver passedOver;
        const char* line;
    } cases[] = {
        {{QStringLiteral("/r/Spoor.trk"), TPassOver::poTrack, {}},
         "Bestand \"/r/Spoor.trk\" is een track; alleen routes (.rte) worden omgezet."},
        {{QStringLiteral("/r/Bakens.rte"), TPassOver::poLayerFile, {}},
         "Bestand \"/r/Bakens.rte\" bevat markeringen, geen route, en is overgeslagen."},
        {{QStringLiteral("/r/Leeg.rte"), TPassOver::poEmptyFile, {}},
         "Bestand \"/r/Leeg.rte\" is leeg (0 bytes) en is overgeslagen."},
        {{QStringLiteral("/r/a.txt"), TPassOver::poOtherExtension, {}},
         "Bestand \"/r/a.txt\" is geen .rte-bestand en is overgeslagen."},
        {{QStringLiteral("/r/2019"), TPassOver::poUnreadableFolder, QStringLiteral("Permission denied")},
         "Map \"/r/2019\" kan niet gelezen worden (geen toegang)."},
        {{QStringLiteral("/r/a.rte"), TPassOver::poUnreadableFile, QStringLiteral("Access is denied.")},
         "Bestand \"/r/a.rte\" kan niet gelezen worden (geen toegang)."},
        {{QStringLiteral("/r/a.rte"), TPassOver::poUnreadableFile, QStringLiteral("Input/output error")},
         "Bestand \"/r/a.rte\" kan niet gelezen worden (invoer-/uitvoerfout)."},
        {{QStringLiteral("/r/a.rte"), TPassOver::poUnreadableFile, QStringLiteral("Stale file handle")},
         "Bestand \"/r/a.rte\" kan niet gelezen worden (Stale file handle)."},
        {{QStringLiteral("/r/a.rte"), TPassOver::poUnreadableFile, QStringLiteral("Another program holds the file")},
         "Bestand \"/r/a.rte\" kan niet gelezen worden (in gebruik bij een ander programma)."},
        {{QStringLiteral("/r/aux.rte"), TPassOver::poDeviceName, {}, QStringLiteral("aux.rte")},
         "Bestand \"/r/aux.rte\" is overgeslagen: \"aux.rte\" is op Windows de naam van een apparaat; geef het een "
         "andere naam."},
        // A value that holds a placeholder of its own stays as it is.
        {{QStringLiteral("/r/%3.rte"), TPassOver::poOutputIsInput, {}, QStringLiteral("/r/%1.kml")},
         "\"/r/%1.kml\" is niet uit \"/r/%3.rte\" gemaakt: het is zelf een bestand dat deze run leest, en blijft zoals "
         "het is."},
        {{QStringLiteral("/r/a.rte"), TPassOver::poReadOnlyOutput, {}, QStringLiteral("/u/a.kmz")},
         "\"/u/a.kmz\" is niet uit \"/r/a.rte\" gemaakt: het is alleen-lezen en blijft zoals het is."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PassedOverWarning(c.passedOver), QString::fromUtf8(c.line));
    EXPECT_EQ(ReplacedOutputWarning(QStringLiteral("/u/a.kmz"), QStringLiteral("/1/a.rte"), QStringLiteral("/2/a.rte")),
              QStringLiteral("KMZ-bestand \"/u/a.kmz\" van \"/1/a.rte\" is vervangen door de route uit \"/2/a.rte\"."));
}

// The command line's words after the path; none for what is no failure.
TEST(ConversionRun, TellsWhatWasPassedOverInEnglish)
{
    const struct {
        TPassedOver passedOver;
        const char* reason;
    } cases[] = {
        {{QStringLiteral("/r/a.txt"), TPassOver::poOtherExtension, {}}, "its extension is not .rte"},
        {{QStringLiteral("/r/Bakens.rte"), TPassOver::poLayerFile, {}}, "it holds marks, not a route"},
        {{QStringLiteral("/r/a.rte"), TPassOver::poUnreadableFile, QStringLiteral("Permission denied")},
         "it cannot be read (Permission denied)"},
        {{QStringLiteral("/r/Leeg.rte"), TPassOver::poEmptyRoute, {}}, ""},
        {{QStringLiteral("/r/Leeg.lay"), TPassOver::poEmptyLayer, {}}, ""},
        {{QStringLiteral("/r"), TPassOver::poEmptyFolder, {}}, ""},
        {{QStringLiteral("/r/CON.rte"), TPassOver::poDeviceName, {}, QStringLiteral("CON.rte")},
         "\"CON.rte\" is a name Windows keeps for a device; rename it"},
        {{QStringLiteral("/r/a.rte"), TPassOver::poOutputIsInput, {}, QStringLiteral("/r/a.kml")},
         "its output \"/r/a.kml\" is itself a file this run reads; it was left as it is"},
        {{QStringLiteral("/r/a.rte"), TPassOver::poReadOnlyOutput, {}, QStringLiteral("/u/a.kmz")},
         "its output \"/u/a.kmz\" is read-only; it was left as it is"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PassedOverReason(c.passedOver), QString::fromUtf8(c.reason));
}

} // namespace
