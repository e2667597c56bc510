// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/uPassOver.h"

#include "platform/Error.h"
#include "util/uVisibleText.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <map>

namespace {

struct TPassOverTexts {
    TPassOver reason;
    const char* dutch;   // a sentence: %1 the path, %2 the system's reason, %3 the other file or name
    const char* english; // a clause: %1 the system's reason, %2 the other file or name; none for no failure
};

// UTF-8, in the order of the reasons.
constexpr std::array kTexts = {
    TPassOverTexts{TPassOver::poMissing, "Bestand \"%1\" bestaat niet.", "it does not exist"},
    TPassOverTexts{TPassOver::poOtherExtension, "Bestand \"%1\" is geen .rte-bestand en is overgeslagen.",
                   "its extension is not .rte"},
    TPassOverTexts{TPassOver::poTrack, "Bestand \"%1\" is een track; alleen routes (.rte) worden omgezet.",
                   "it is a track; only routes (.rte) are converted"},
    TPassOverTexts{TPassOver::poNotAFile, "\"%1\" is geen gewoon bestand en is overgeslagen.",
                   "it is not a regular file"},
    TPassOverTexts{TPassOver::poNoRoute, "Bestand \"%1\" is geen routebestand en is overgeslagen.",
                   "it is no route file"},
    TPassOverTexts{TPassOver::poLayerFile, "Bestand \"%1\" bevat markeringen, geen route, en is overgeslagen.",
                   "it holds marks, not a route"},
    TPassOverTexts{TPassOver::poEmptyFile, "Bestand \"%1\" is leeg (0 bytes) en is overgeslagen.",
                   "it is empty (0 bytes)"},
    TPassOverTexts{TPassOver::poInvalidName,
                   "De naam \"%1\" is op dit systeem niet geldig; geef het bestand een andere naam.",
                   "its name is not valid in this locale; rename it"},
    TPassOverTexts{TPassOver::poUnreadableFolder, "Map \"%1\" kan niet gelezen worden (%2).",
                   "it cannot be read (%1)"},
    TPassOverTexts{TPassOver::poUnreadableFile, "Bestand \"%1\" kan niet gelezen worden (%2).",
                   "it cannot be read (%1)"},
    TPassOverTexts{TPassOver::poEmptyFolder, "Map \"%1\" bevat geen routebestanden.", nullptr},
    TPassOverTexts{TPassOver::poEmptyRoute, "Route \"%1\" heeft geen waypoints en is overgeslagen.", nullptr},
    TPassOverTexts{TPassOver::poEmptyLayer, "Bestand \"%1\" bevat geen markeringen en is overgeslagen.", nullptr},
    TPassOverTexts{TPassOver::poDeviceName,
                   "Bestand \"%1\" is overgeslagen: \"%3\" is op Windows de naam van een apparaat; "
                   "geef het een andere naam.",
                   "\"%2\" is a name Windows keeps for a device; rename it"},
    TPassOverTexts{TPassOver::poOutputIsInput,
                   "\"%3\" is niet uit \"%1\" gemaakt: het is zelf een bestand dat deze run leest, en blijft "
                   "zoals het is.",
                   "its output \"%2\" is itself a file this run reads; it was left as it is"},
    TPassOverTexts{TPassOver::poReadOnlyOutput,
                   "\"%3\" is niet uit \"%1\" gemaakt: het is alleen-lezen en blijft zoals het is.",
                   "its output \"%2\" is read-only; it was left as it is"},
};

constexpr bool InReasonOrder()
{
    for (std::size_t i = 0; i < kTexts.size(); ++i) {
        if (static_cast<std::size_t>(kTexts[i].reason) != i)
            return false;
    }
    return kTexts.back().reason == TPassOver::poReadOnlyOutput;
}
static_assert(InReasonOrder(), "every reason has its texts, in order");

const TPassOverTexts& TextsOf(TPassOver reason) { return kTexts[static_cast<std::size_t>(reason)]; }

// The text with each "%n" replaced by the n-th value, in one pass, so that
// a value holding "%2" stays as it is.
QString Filled(const char* text, std::initializer_list<QString> values)
{
    const QString pattern = QString::fromUtf8(text);
    QString filled;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const qsizetype n = i + 1 < pattern.size() && pattern[i] == u'%' ? pattern[i + 1].digitValue() : -1;
        if (n >= 1 && n <= qsizetype(values.size())) {
            filled += values.begin()[n - 1];
            ++i;
        } else {
            filled += pattern[i];
        }
    }
    return filled;
}

} // namespace

QString PassedOverWarning(const TPassedOver& passedOver)
{
    return Filled(TextsOf(passedOver.reason).dutch,
                  {VisibleText(passedOver.path), VisibleText(DutchSystemReason(passedOver.systemReason)),
                   VisibleText(passedOver.other)});
}

QString PassedOverReason(const TPassedOver& passedOver)
{
    const char* const english = TextsOf(passedOver.reason).english;
    if (!english)
        return {};
    return Filled(english, {passedOver.systemReason, passedOver.other});
}

QString DutchSystemReason(const QString& reason)
{
    // The reasons a user meets, as Linux and an English Windows word them; a
    // Dutch Windows words them in Dutch already, and any other stays as the
    // system gave it.
    static const std::map<QString, QString> kDutch = {
        {QStringLiteral("Permission denied"), QStringLiteral("geen toegang")},
        {QStringLiteral("Access is denied."), QStringLiteral("geen toegang")},
        {QStringLiteral("No such file or directory"), QStringLiteral("bestaat niet")},
        {QStringLiteral("The system cannot find the file specified."), QStringLiteral("bestaat niet")},
        {QStringLiteral("The system cannot find the path specified."), QStringLiteral("bestaat niet")},
        {QStringLiteral("No space left on device"), QStringLiteral("schijf vol")},
        {QStringLiteral("There is not enough space on the disk."), QStringLiteral("schijf vol")},
        {QStringLiteral("Read-only file system"), QStringLiteral("alleen-lezen")},
        {QStringLiteral("The media is write protected."), QStringLiteral("alleen-lezen")},
        {QStringLiteral("File name too long"), QStringLiteral("naam te lang")},
        {QStringLiteral("The filename or extension is too long."), QStringLiteral("naam te lang")},
        {QStringLiteral("Input/output error"), QStringLiteral("invoer-/uitvoerfout")},
        {QStringLiteral("The request could not be performed because of an I/O device error."),
         QStringLiteral("invoer-/uitvoerfout")},
        {ErrorText::HeldByAnotherProgram(), QStringLiteral("in gebruik bij een ander programma")},
        {QStringLiteral("The process cannot access the file because it is being used by another process."),
         QStringLiteral("in gebruik bij een ander programma")},
        {QStringLiteral("The process cannot access the file because another process has locked a portion of the "
                        "file."),
         QStringLiteral("in gebruik bij een ander programma")},
    };
    const auto found = kDutch.find(reason);
    return found == kDutch.end() ? reason : found->second;
}
