// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/uConversionRun.h"

#include "convert/uRouteExport.h"
#include "export/uGpxWriter.h"
#include "geo/uRouteLibrary.h"
#include "platform/Error.h"
#include "platform/FileIdentity.h"
#include "platform/HeldFolder.h"
#include "platform/ReadOnlyFile.h"
#include "platform/PathSyntax.h"
#include "util/uFileUtils.h"
#include "util/uSafeFile.h"
#include "util/uSharedSettings.h"
#include "util/uVisibleText.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <map>
#include <new>

namespace {

// The folders routes' outputs go to: the target, held from when it is first
// used, and below it the folders of the route in hand, each made where
// missing and entered by name in the one above, never through a link. The
// folders of one route are kept for the next when they are the same. Those a
// route made go again when it is not exported, if they stayed empty.
class TOutputFolders {
public:
    TOutputFolders() = default;
    ~TOutputFolders() { RemoveMade(); }
    TOutputFolders(const TOutputFolders&) = delete;
    TOutputFolders& operator=(const TOutputFolders&) = delete;

    // The folder below the target that the route's outputs go to.
    const THeldFolderPtr& Enter(const QString& target, const QString& subFolder)
    {
        if (fLevels.empty() || target != fTarget) {
            fLevels.clear();
            TFolderOpening opening = OpenFolder(target);
            if (!opening.folder)
                throw Error::CannotCreateFilesIn(target, opening.problem);
            fTarget = target;
            fLevels.push_back({QString(), nullptr, std::move(opening.folder)});
        }
        const QStringList names = subFolder.split(PathDelimiter(), Qt::SkipEmptyParts);
        std::size_t same = 0;
        while (same < std::size_t(names.size()) && same + 1 < fLevels.size() && fLevels[same + 1].name == names[same])
            ++same;
        fLevels.resize(same + 1);
        for (qsizetype i = qsizetype(same); i < names.size(); ++i) {
            TSubFolder sub = MakeSubFolder(fLevels.back().folder, names[i]);
            fLevels.push_back({names[i], std::move(sub.made), std::move(sub.folder)});
        }
        return fLevels.back().folder;
    }

    // The route is exported: the folders it made stay.
    void Keep()
    {
        for (TLevel& level : fLevels) {
            if (level.made)
                level.made->Keep();
            level.made.reset();
        }
    }

    // The route is not exported: the folders it made go, the deepest first.
    void RemoveMade()
    {
        while (fLevels.size() > 1 && fLevels.back().made)
            fLevels.pop_back();
    }

private:
    // The folder is let go before its removal is tried: on Windows a
    // folder held open cannot be removed.
    struct TLevel {
        QString name;
        std::unique_ptr<TMadeFolder> made; // while this run may still remove it
        THeldFolderPtr folder;
    };

    QString fTarget;
    std::vector<TLevel> fLevels; // the target first
};

// Opens a file found in a folder by its name there, or passes it over.
bool OpenFound(TReadOnlyFile& file, const TRouteFile& routeFile, TRouteFileHost& host)
{
    QString reason;
    switch (file.OpenIn(*routeFile.folder, routeFile.name, routeFile.listedAsLink, reason)) {
    case TOpenOutcome::ooOpened:
        return true;
    case TOpenOutcome::ooMissing:
        host.PassedOver({routeFile.path, TPassOver::poMissing, {}});
        break;
    case TOpenOutcome::ooNotAFile:
        host.PassedOver({routeFile.path, TPassOver::poNotAFile, {}});
        break;
    case TOpenOutcome::ooRefused:
        host.PassedOver({routeFile.path, TPassOver::poUnreadableFile, reason});
        break;
    }
    return false;
}

// Why an opened file is no route file, as far as a sailor can act on it:
// it is empty, or it holds the marks of a layer.
TPassOver NoRouteReason(TReadOnlyFile& file)
{
    if (!file.isOpen())
        return TPassOver::poNoRoute;
    if (file.size() == 0)
        return TPassOver::poEmptyFile;
    const QByteArray head = file.seek(0) ? file.read(cLongestFileHead) : QByteArray();
    return IsLayerHead(ParseFileHead(head)) ? TPassOver::poLayerFile : TPassOver::poNoRoute;
}

bool Load(TRoute& route, TReadOnlyFile& file)
{
    try {
        return route.LoadFromFile(file);
    } catch (const std::bad_alloc&) {
        // Not damage: what was read is not the route, so nothing of it is written.
        throw Error::OutOfMemory(file.FileName(), true);
    }
}

// Writes the route's GPX document and returns the number of waypoints it
// leaves out. Like the archive, it takes its name only when whole.
int ExportGpx(const TRoute& route, const TFilePlace& gpx)
{
    try {
        int leftOut = 0;
        WriteSafeFile(gpx, [&](QIODevice& file) { leftOut = WriteGpx(route, file); });
        return leftOut;
    } catch (const std::bad_alloc&) {
        throw Error::OutOfMemory(gpx.path, false);
    }
}

} // namespace

TRouteLoad LoadChosenRoute(TRoute& route, const TRouteFile& file, TRouteFileHost& host)
{
    TReadOnlyFile opened;
    if (file.folder && !OpenFound(opened, file, host))
        return TRouteLoad::rlUnopened;
    const bool loaded = (file.folder || opened.Open(file.path)) && Load(route, opened);
    if (!loaded)
        host.PassedOver({file.path, NoRouteReason(opened), {}});
    if (const auto& damage = route.LoadDamage())
        host.Warn(DamageWarning(file.path, route.Count(), damage->ClaimedCount));
    return loaded ? TRouteLoad::rlLoaded : TRouteLoad::rlNoRoute;
}

namespace {

// The route file an archive came from, by its folder's path, which every
// file of the folder shares, and its name: a library's paths, each as long
// as its depth, are never all kept at once.
struct TArchiveSource {
    QString folder;
    QString name;
};

// The archives a run made, by the entry they are, whatever path named them,
// with the route file each came from. Not a QHash: its insertion cannot
// report memory that runs out.
using TArchivesMade = std::map<TFileIdentity, TArchiveSource>;

// Ends a run that its host stopped, from wherever the run is.
struct TRunStopped {};

// How often a route that loads asks whether to stop: often enough that a
// route of millions of waypoints stops at once, seldom enough to cost nothing.
constexpr int kPointsBetweenStopQuestions = 4096;

// The route files the chosen paths stand for, counted by walking them once
// without a word: what is passed over is told when the run reaches it.
int CountRouteFiles(const TChosenFiles& files)
{
    class TSilentHost : public TRouteFileHost {
        void Warn(const QString&) override {}
        void PassedOver(const TPassedOver&) override {}
    } silent;
    TRouteFiles routeFiles(files, silent);
    while (routeFiles.Next()) {
    }
    return routeFiles.Count();
}

// Loads one route and, when it has waypoints, writes its outputs into the
// folder below the target; true when it was exported. Whatever it held in
// that folder is let go on return, so that a folder made for nothing can go:
// on Windows neither a folder held open nor one with a file in it can.
bool ConvertRoute(const TRouteFile& routeFile, TOutputFolders& outputFolders, TArchivesMade& archivesMade,
                  TConversionHost& host)
{
    const QString& fImportFilename = routeFile.path;
    const THeldFolderPtr& outputFolder = outputFolders.Enter(host.TargetFolder(), routeFile.targetSubFolder);
    const QString& importName = routeFile.name;
    const auto output = [&](const char* ext) {
        return TFilePlace(outputFolder, ChangeFileExt(importName, QString::fromLatin1(ext)));
    };
    const TFilePlace archive = output(".kmz");
    const TFilePlace document = output(".kml");
    const TFilePlace gpx = output(".gpx");
    const QString& fExportFilename = archive.path;

    TRoute aRoute(QFileInfo(fImportFilename).path()); // a new route beside the file it is read from
    host.ShowStatus(QStringLiteral("Route laden: ") + VisibleText(importName));
    // The archive is made as the route loads, and takes its name only
    // once the route proves worth converting.
    TRouteExport routeExport(aRoute, document, archive, host.KeepKml());
    int loaded = 0;
    aRoute.setOnPointLoaded([&](const TGeoPoint& point) {
        routeExport.PointLoaded(point);
        if (++loaded % kPointsBetweenStopQuestions == 0 && host.StopAsked())
            throw TRunStopped();
    });
    const TRouteLoad load = LoadChosenRoute(aRoute, routeFile, host);
    if (aRoute.Count() == 0) {
        if (load == TRouteLoad::rlUnopened)
            return false;
        if (load == TRouteLoad::rlLoaded)
            host.PassedOver({fImportFilename, TPassOver::poEmptyRoute, {}});
        host.ShowStatus(QStringLiteral("Route ") + VisibleText(aRoute.Caption())
                        + QStringLiteral(" leeg en overgeslagen."));
        host.Pause(50);
        return false;
    }
    if (const auto replaced = IdentityIn(*outputFolder, archive.name)) {
        if (const auto earlier = archivesMade.find(*replaced); earlier != archivesMade.end()) {
            const TArchiveSource& source = earlier->second;
            host.Warn(ReplacedArchiveWarning(fExportFilename, PathIn(source.folder, source.name), fImportFilename));
            archivesMade.erase(earlier);
        }
    }
    routeExport.Finish();
    outputFolders.Keep();
    if (host.MakeGpx()) {
        if (const int leftOut = ExportGpx(aRoute, gpx))
            host.Warn(GpxLeftOutWarning(fImportFilename, leftOut));
    }
    if (const auto made = IdentityIn(*outputFolder, archive.name)) {
        archivesMade.insert_or_assign(*made, routeFile.folder ? TArchiveSource{routeFile.folder->Path(), routeFile.name}
                                                              : TArchiveSource{QString(), fImportFilename});
    }
    host.ShowStatus(QStringLiteral("Exporteer route: ") + VisibleText(ExtractFileName(fExportFilename)));
    host.Pause(10);
    return true;
}

} // namespace

int ConvertRoutes(const TChosenFiles& files, TConversionHost& host)
{
    // Later users of the shared record count on the decimal point a run leaves.
    SharedSettings().DecimalSeparator = u'.';
    const int total = host.ShowsProgress() ? CountRouteFiles(files) : 0;
    int dn = 0;
    int handled = 0;
    bool stopped = false;
    TArchivesMade archivesMade;
    TOutputFolders outputFolders;
    TRouteFiles routeFiles(files, host);
    const auto showProgress = [&] {
        if (host.ShowsProgress())
            host.Progress(handled, std::max(total, handled));
    };
    showProgress();
    try {
        while (!(stopped = host.StopAsked())) {
            const auto routeFile = routeFiles.Next();
            if (!routeFile)
                break;
            if (ConvertRoute(*routeFile, outputFolders, archivesMade, host))
                ++dn;
            else
                outputFolders.RemoveMade();
            handled = routeFiles.Count();
            showProgress();
        }
    } catch (const TRunStopped&) {
        stopped = true;
        outputFolders.RemoveMade();
    }
    // A library's files that changed since they were counted count as they are now.
    const int all = stopped ? std::max(total, routeFiles.Count()) : routeFiles.Count();
    if (stopped)
        host.Stopped(std::max(total - handled, 0));
    host.ShowStatus(QStringLiteral("Klaar. Routes [%1/%2] geëxporteerd.").arg(dn).arg(all));
    return dn;
}

QString DamageWarning(const QString& path, qsizetype kept, qint64 claimed)
{
    const QString route = QStringLiteral("Route \"%1\" is beschadigd: ").arg(VisibleText(path));
    if (claimed < 0)
        return route + QStringLiteral("%1 waypoints overgenomen; het aantal in het bestand is onleesbaar.").arg(kept);
    return route + QStringLiteral("%1 van de %2 waypoints overgenomen.").arg(kept).arg(claimed);
}

QString GpxLeftOutWarning(const QString& path, int leftOut)
{
    const QString route = QStringLiteral("Route \"%1\": ").arg(VisibleText(path));
    if (leftOut == 1)
        return route + QStringLiteral("1 waypoint zonder geldige positie is niet in het GPX-bestand opgenomen.");
    return route + QStringLiteral("%1 waypoints zonder geldige positie zijn niet in het GPX-bestand opgenomen.").arg(leftOut);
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

QString PassedOverWarning(const TPassedOver& passedOver)
{
    const QString path = VisibleText(passedOver.path);
    switch (passedOver.reason) {
    case TPassOver::poMissing:
        return QStringLiteral("Bestand \"%1\" bestaat niet.").arg(path);
    case TPassOver::poOtherExtension:
        return QStringLiteral("Bestand \"%1\" is geen .rte-bestand en is overgeslagen.").arg(path);
    case TPassOver::poTrack:
        return QStringLiteral("Bestand \"%1\" is een track; alleen routes (.rte) worden omgezet.").arg(path);
    case TPassOver::poNotAFile:
        return QStringLiteral("\"%1\" is geen gewoon bestand en is overgeslagen.").arg(path);
    case TPassOver::poNoRoute:
        return QStringLiteral("Bestand \"%1\" is geen routebestand en is overgeslagen.").arg(path);
    case TPassOver::poLayerFile:
        return QStringLiteral("Bestand \"%1\" bevat markeringen, geen route, en is overgeslagen.").arg(path);
    case TPassOver::poEmptyFile:
        return QStringLiteral("Bestand \"%1\" is leeg (0 bytes) en is overgeslagen.").arg(path);
    case TPassOver::poInvalidName:
        return QStringLiteral("De naam \"%1\" is op dit systeem niet geldig; geef het bestand een andere naam.").arg(path);
    case TPassOver::poUnreadableFolder:
        return QStringLiteral("Map \"%1\" kan niet gelezen worden (%2).")
            .arg(path, VisibleText(DutchSystemReason(passedOver.systemReason)));
    case TPassOver::poUnreadableFile:
        return QStringLiteral("Bestand \"%1\" kan niet gelezen worden (%2).")
            .arg(path, VisibleText(DutchSystemReason(passedOver.systemReason)));
    case TPassOver::poEmptyFolder:
        return QStringLiteral("Map \"%1\" bevat geen routebestanden.").arg(path);
    case TPassOver::poEmptyRoute:
        return QStringLiteral("Route \"%1\" heeft geen waypoints en is overgeslagen.").arg(path);
    }
    return path;
}

QString ReplacedArchiveWarning(const QString& archive, const QString& earlier, const QString& later)
{
    return QStringLiteral("KMZ-bestand \"%1\" van \"%2\" is vervangen door de route uit \"%3\".")
        .arg(VisibleText(archive), VisibleText(earlier), VisibleText(later));
}

QString CurrentErrorText()
{
    try {
        throw;
    } catch (const Error& error) {
        return error.Message();
    } catch (const std::bad_alloc&) {
        return ErrorText::OutOfMemory();
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QStringLiteral("Internal error");
    }
}

QString ErrorMessageText(const QString& message)
{
    const QString shown = VisibleText(message);
    if (!shown.isEmpty() && shown.back() > u'.')
        return shown + u'.';
    return shown;
}
