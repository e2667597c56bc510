// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/uInputLoad.h"

#include "platform/Error.h"
#include "platform/ReadOnlyFile.h"
#include "util/uVisibleText.h"

#include <new>

bool OpenInput(TReadOnlyFile& file, const TInputFile& input, TInputHost& host)
{
    // A named file was looked at by the walk; what became of it since, the
    // load tells.
    if (!input.folder) {
        file.Open(input.path);
        return true;
    }
    QString reason;
    switch (file.OpenIn(*input.folder, input.name, input.listedAsLink, reason)) {
    case TOpenOutcome::ooOpened:
        return true;
    case TOpenOutcome::ooMissing:
        host.PassedOver({input.path, TPassOver::poMissing, {}});
        break;
    case TOpenOutcome::ooNotAFile:
        host.PassedOver({input.path, TPassOver::poNotAFile, {}});
        break;
    case TOpenOutcome::ooRefused:
        host.PassedOver({input.path, TPassOver::poUnreadableFile, reason});
        break;
    }
    return false;
}

TInputKind InputKindOf(TReadOnlyFile& file, bool convertLayers)
{
    if (!convertLayers || !file.isOpen())
        return TInputKind::ikRoute;
    return IsLayerHead(ParseFileHead(file.Head(cLongestFileHead))) ? TInputKind::ikLayer : TInputKind::ikRoute;
}

namespace {

// Why a file the load did not take was passed over.
TPassOver NotTakenReason(const TGeoList::TLoadOutcome& outcome)
{
    if (outcome.Result == TGeoList::TLoadOutcome::lrNotAFile)
        return TPassOver::poNotAFile;
    if (outcome.Result == TGeoList::TLoadOutcome::lrEmpty)
        return TPassOver::poEmptyFile;
    return IsLayerHead(outcome.Head) ? TPassOver::poLayerFile : TPassOver::poNoRoute;
}

} // namespace

TGeoList::TLoadOutcome LoadInput(TGeoList& list, TInputKind kind, TReadOnlyFile& file, const QString& path,
                                 TInputHost& host)
{
    TGeoList::TLoadOutcome outcome;
    try {
        outcome = list.LoadFromFile(file);
    } catch (const std::bad_alloc&) {
        // Not damage: what was read is not the input, so nothing of it is written.
        throw Error::OutOfMemory(path, true);
    }
    if (!outcome.Loaded())
        host.PassedOver({path, NotTakenReason(outcome), {}});
    if (outcome.Damage)
        host.Warn(DamageWarning(path, list.Count(), outcome.Damage->ClaimedCount, kind));
    return outcome;
}

QString DamageWarning(const QString& path, qsizetype kept, std::optional<qint64> claimed, TInputKind kind)
{
    const bool route = kind == TInputKind::ikRoute;
    const QString input = route ? QStringLiteral("Route \"%1\" is beschadigd: ").arg(VisibleText(path))
                                : QStringLiteral("Markeringen \"%1\" zijn beschadigd: ").arg(VisibleText(path));
    const QString points = route ? QStringLiteral("waypoints") : QStringLiteral("markeringen");
    if (!claimed || *claimed < 0)
        return input + QStringLiteral("%1 %2 overgenomen; het aantal in het bestand is onleesbaar.").arg(kept).arg(points);
    return input + QStringLiteral("%1 van de %2 %3 overgenomen.").arg(kept).arg(*claimed).arg(points);
}
