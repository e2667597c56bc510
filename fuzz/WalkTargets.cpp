// SPDX-License-Identifier: GPL-3.0-or-later
// A library on disk, built from the input: folders, route and layer files
// (whole or cut short), other files, empty ones, links to what came before
// or to nothing, pipes, names of every kind. A run over it, with the options
// the input picks and a target inside it or beside it, keeps every file it
// reads as it was, makes no name Windows keeps for a device and leaves no
// temporary file; and a walk of it finds what the run knew it would read,
// each folder's files in code point order.
#include "fuzz/FuzzTargets.h"

#include "convert/uConversionRun.h"
#include "geo/uGeoObjects.h"
#include "geo/uRouteLibrary.h"
#include "platform/Error.h"
#include "platform/HeldFolder.h"
#include "util/uFileUtils.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Reads the input a byte at a time; 0 once it is used up.
class TBytes {
public:
    explicit TBytes(QByteArrayView input) : fInput(input) {}
    bool AtEnd() const { return fAt >= fInput.size(); }
    quint8 Next() { return AtEnd() ? 0 : quint8(fInput[fAt++]); }
    QByteArray Take(qsizetype size)
    {
        const QByteArray taken = fInput.sliced(fAt, std::min(size, fInput.size() - fAt)).toByteArray();
        fAt += taken.size();
        return taken;
    }

private:
    QByteArrayView fInput;
    qsizetype fAt = 0;
};

// Names a sailor's library may hold, the awkward ones among them.
const char* const kStems[] = {"Haven", "haven", "Dag 1", "aux", "CON", "nul", "Tocht", "com1", "Bakens", "lpt9 ",
                              ".~rc", "Zomer", "a.b", "\xc3\xab", "out"};
const char* const kExtensions[] = {".rte", ".RTE", ".lay", ".gpx", ".kml", ".kmz", "", ".trk", ".Rte", ".dat"};

QByteArray RouteBytes(int waypoints)
{
    TRoute route{QString()};
    route.setCaption(QStringLiteral("Tocht"));
    for (int i = 0; i < waypoints; ++i)
        route.Add(52 + i / 100.0, 4 + i / 100.0);
    return Saved(route, 6);
}

QByteArray LayerBytes(int marks)
{
    TGeoList layer;
    layer.setCaption(QStringLiteral("Bakens"));
    for (int i = 0; i < marks; ++i) {
        TGeoPoint& mark = *layer.Add();
        mark.setLatitude(51 + i / 100.0);
        mark.setLongitude(3);
    }
    return Saved(layer, 6);
}

// The folder the trees are built in: in memory where the system has one, as
// the run syncs every file it makes.
QString WorkFolder()
{
    static const QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists()
                                          ? QStringLiteral("/dev/shm/fuzz-walk-XXXXXX")
                                          : QDir::tempPath() + QStringLiteral("/fuzz-walk-XXXXXX"));
    return folder.path();
}

// What a run's host is told, kept only as far as a check needs it.
class TQuietHost : public TConversionHost {
public:
    explicit TQuietHost(TRunOptions options) : fOptions(std::move(options)) {}
    TRunOptions Options() const override { return fOptions; }
    void ShowStatus(const QString&) override {}
    void Warn(const QString&) override {}
    void PassedOver(const TPassedOver&) override {}
    void Pause(int) override {}

private:
    const TRunOptions fOptions;
};

// Makes the tree the input describes below `root`.
void Build(TBytes& bytes, const QString& root)
{
    std::vector<QString> entries{root};
    QString folder = root;
    for (int made = 0; made < 24 && !bytes.AtEnd(); ++made) {
        const quint8 what = bytes.Next();
        const char* const stem = kStems[bytes.Next() % std::size(kStems)];
        const QString name = QString::fromUtf8(stem) + QLatin1StringView(kExtensions[bytes.Next() % std::size(kExtensions)]);
        const QString path = folder + u'/' + name;
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            continue;
#ifdef Q_OS_WIN
        // There the name opens the device: no file of it can be made.
        if (IsWindowsDeviceName(name))
            continue;
#endif
        QByteArray content;
        switch (what % 10) {
        case 0: // a folder, entered
            if (QDir().mkdir(path))
                folder = path;
            entries.push_back(path);
            continue;
        case 1: // back up one folder
            if (folder != root)
                folder = QFileInfo(folder).path();
            continue;
        case 2:
            content = RouteBytes(bytes.Next() % 5);
            break;
        case 3:
            content = LayerBytes(bytes.Next() % 5);
            break;
        case 4: { // cut short
            const bool route = bytes.Next() % 2;
            content = (route ? RouteBytes(3) : LayerBytes(3)).left(bytes.Next());
            break;
        }
        case 5:
            content = bytes.Take(bytes.Next() % 64);
            break;
        case 6: // empty
            break;
#ifndef Q_OS_WIN
        case 7: { // a link to something before, or to nothing
            const qsizetype to = bytes.Next();
            const QString target = to < qsizetype(entries.size()) ? entries[to] : root + QStringLiteral("/nirgends");
            static_cast<void>(QFile::link(target, path));
            entries.push_back(path);
            continue;
        }
        case 8:
            ::mkfifo(QFile::encodeName(path).constData(), 0644);
            continue;
#endif
        default: // read-only
            content = RouteBytes(1);
            break;
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            throw TFuzzFinding("a file of the tree cannot be made");
        file.close();
        if (what % 10 == 9)
            file.setPermissions(QFileDevice::ReadOwner);
        entries.push_back(path);
    }
}

// Every entry under the folder, not through links, by the entry it is: a
// target reached through a link shows the tree's entries by other paths.
std::map<TFileIdentity, QString> EntriesUnder(const QString& folder)
{
    std::map<TFileIdentity, QString> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (const auto identity = FileIdentity(path, false))
            entries.emplace(*identity, path);
    }
    return entries;
}

// Every regular file under the root, not through links, with its bytes.
std::map<QString, QByteArray> FilesUnder(const QString& root)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        if (info.isSymLink() || !info.isFile())
            continue;
        QFile file(path);
        files[path] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    return files;
}

bool IsRouteName(const QString& path) { return ExtractFileExt(path).compare(u".rte", Qt::CaseInsensitive) == 0; }

} // namespace

void RunFolderWalk(QByteArrayView input)
{
    TBytes bytes(input);
    const quint8 options = bytes.Next();
    const QString root = WorkFolder() + QStringLiteral("/tree");
    QDir(root).removeRecursively();
    Require(QDir().mkpath(root), "the tree's folder is made");
    Build(bytes, root);

    TRunOptions run;
    run.marks = options & 1;
    run.makeGpx = options & 2;
    run.keepKml = options & 4;
    // The target: the tree itself, a folder beside it, or one in it.
    switch (options >> 3 & 3) {
    case 0:
        run.targetFolder = root;
        break;
    case 1:
        run.targetFolder = WorkFolder() + QStringLiteral("/out");
        QDir(run.targetFolder).removeRecursively();
        QDir().mkpath(run.targetFolder);
        break;
    default:
        run.targetFolder = root + QStringLiteral("/out");
        QDir().mkpath(run.targetFolder);
        break;
    }
    // What is named: the tree, its folders one by one, or its files too.
    TChosenFiles chosen;
    if (options & 0x20) {
        for (const QFileInfo& entry : QDir(root).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name))
            chosen.append({entry.filePath()});
    } else {
        chosen.append({root});
    }
    const TInputKinds kinds = run.marks ? TInputKinds::ikRoutesAndLayers : TInputKinds::ikRoutes;

    // The walk finds what the run learns it will read, in code point order.
    const TKnownInputs known = KnowInputs(chosen, kinds);
    {
        TQuietHost host(run);
        TInputFiles walk(chosen, host, kinds, &known);
        while (const auto file = walk.Next()) {
            const auto identity = file->folder ? IdentityIn(*file->folder, file->name, file->listedAsLink)
                                               : FileIdentity(file->path, true);
            Require(identity && known.Reads(*identity), "every file the walk takes was known before the run");
        }
        Require(walk.Count() == known.Count(), "the walk counts what the run learnt");
    }

    // The files the run reads (every named one, every route file found, and
    // with marks every layer found) and those their users made read-only
    // must each stay as they were.
    const std::map<QString, QByteArray> before = FilesUnder(root);
    std::map<TFileIdentity, QString> entriesBefore = EntriesUnder(root);
    entriesBefore.merge(EntriesUnder(run.targetFolder));
    std::vector<QString> kept;
    for (const auto& file : before) {
        const QString& path = file.first;
        const QByteArray& content = file.second;
        const bool named = std::ranges::any_of(chosen, [&path](const TChosenFile& c) { return c.path == path; });
        const bool layer = run.marks && IsLayerHead(ParseFileHead(content.left(cLongestFileHead)));
        const bool readOnly = !(QFileInfo(path).permissions()
                                & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther));
        if (named || IsRouteName(path) || layer || readOnly)
            kept.push_back(path);
    }
    TQuietHost host(run);
    try {
        ConvertRoutes(chosen, host);
    } catch (const Error& error) {
        // A file or folder of the tree in an output's way ends the run.
        Require(error.Kind() == TErrorKind::ekCannotCreate, "a run over a library ends only for what it cannot make");
    }
    const std::map<QString, QByteArray> after = FilesUnder(root);
    for (const QString& path : kept) {
        const auto now = after.find(path);
        Require(now != after.end() && now->second == before.at(path),
                "a file the run reads, or its user made read-only, stays as it was");
    }
    // What the run made: no temporary file and no name Windows keeps for a device.
    for (const QString& outputs : {root, run.targetFolder}) {
        for (const auto& [identity, path] : EntriesUnder(outputs)) {
            if (entriesBefore.contains(identity))
                continue;
            const QString name = QFileInfo(path).fileName();
            static const QRegularExpression kTemporaryName(QStringLiteral("^\\.~rc[A-Za-z0-9]{6}$"));
            Require(!kTemporaryName.match(name).hasMatch(), "no temporary file stays");
            Require(!IsWindowsDeviceName(name), "no output takes a name Windows keeps for a device");
        }
    }
}

QList<QByteArray> FolderWalkSeeds()
{
    // options, then entries of three bytes (what, stem, extension) and their data.
    return {
        // Haven.rte and a layer Haven.kml beside it, marks and kept documents into the tree.
        QByteArray::fromHex("05" "020000" "03" "030004" "02"),
        // A route Tocht.rte and a layer Tocht.gpx, with GPX, into the tree.
        QByteArray::fromHex("03" "020600" "02" "030603" "02"),
        // Two folders of one route name each, named one by one, into a folder beside.
        QByteArray::fromHex("28" "000b00" "020200" "01" "010000" "000c00" "020200" "01"),
        // Device names, a link back to the tree, a pipe, an empty file.
        QByteArray::fromHex("09" "020300" "01" "020400" "02" "070d06" "00" "080e00" "060100"),
    };
}
