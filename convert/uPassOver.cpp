// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/uPassOver.h"

#include "util/uVisibleText.h"

#include <array>
#include <cstddef>
#include <map>

namespace {

struct TPassOverTexts {
    TPassOver reason;
    const char* dutch;   // a sentence: %1 the path, %2 the system's reason
    const char* english; // a clause: %1 the system's reason; none for no failure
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
};

constexpr bool InReasonOrder()
{
    for (std::size_t i = 0; i < kTexts.size(); ++i) {
        if (static_cast<std::size_t>(kTexts[i].reason) != i)
            return false;
    }
    return kTexts.back().reason == TPassOver::poEmptyLayer;
}
static_assert(InReasonOrder(), "every reason has its texts, in order");

const TPassOverTexts& TextsOf(TPassOver reason) { return kTexts[static_cast<std::size_t>(reason)]; }

} // namespace

QString PassedOverWarning(const TPassedOver& passedOver)
{
    const QString text = QString::fromUtf8(TextsOf(passedOver.reason).dutch);
    const QString path = VisibleText(passedOver.path);
    if (!text.contains(u"%2"))
        return text.arg(path);
    return text.arg(path, VisibleText(DutchSystemReason(passedOver.systemReason)));
}

QString PassedOverReason(const TPassedOver& passedOver)
{
    const char* const english = TextsOf(passedOver.reason).english;
    if (!english)
        return {};
    const QString text = QString::fromUtf8(english);
    return text.contains(u"%1") ? text.arg(passedOver.systemReason) : text;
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
    };
    const auto found = kDutch.find(reason);
    return found == kDutch.end() ? reason : found->second;
}
