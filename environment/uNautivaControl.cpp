// SPDX-License-Identifier: GPL-3.0-or-later
#include "environment/uNautivaControl.h"

#include "platform/CodePage.h"
#include "platform/Registry.h"
#include "util/uFileUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QtDebug>

#include <array>
#include <utility>

QString gProgramDataPath;
QString gCopyrightYearInfo = QStringLiteral("2021");
QString gPublisherInfo;
QString gVersionInfo;
QString gEditionInfo;
QString gUpdateInfo;
QString gUpgradeGUID;
QString gProductGUID;
QString gIniFilename;
QString gLogFilename;
QString gMapsDataPath;
QString gAlmanakDataPath;
QString gRoutesDataPath;
QString gRoutesKMLPath;
QString gTracksDataPath;
QString gTracksKMLPath;
QString gInsertsPath;
QString gDownloadsPath;

namespace {

// The key below the current user's hive. Every value is read from it in one call.
const QString kNautivaKey = QStringLiteral("Software\\Ostrelon\\Nautiva\\");

// In the order they are read.
const std::array<std::pair<QString, QString*>, 8> kRegistryValues = {{
    {QStringLiteral("DatabaseDir"), &gProgramDataPath},
    {QStringLiteral("CopyrightYearInfo"), &gCopyrightYearInfo},
    {QStringLiteral("PublisherInfo"), &gPublisherInfo},
    {QStringLiteral("VersionInfo"), &gVersionInfo},
    {QStringLiteral("EditionInfo"), &gEditionInfo},
    {QStringLiteral("UpdateInfo"), &gUpdateInfo},
    {QStringLiteral("UpgradeGUID"), &gUpgradeGUID},
    {QStringLiteral("ProductGUID"), &gProductGUID},
}};

// The paths EnvironmentCheck derives itself rather than reads. They are listed so that
// ResetGlobals clears each of them.
const std::array<QString*, 10> kDerivedPaths = {&gIniFilename,    &gLogFilename,   &gMapsDataPath,   &gAlmanakDataPath,
                                                &gRoutesDataPath, &gRoutesKMLPath, &gTracksDataPath, &gTracksKMLPath,
                                                &gInsertsPath,    &gDownloadsPath};

void LogReport(const QByteArray& message)
{
    qWarning().noquote() << FromAnsi(message);
}

std::function<void(const QByteArray&)>& StartupReporter()
{
    // A function-local static is built on first use, so it is ready however early a report is
    // made.
    static std::function<void(const QByteArray&)> reporter = LogReport;
    return reporter;
}

// Every global back to how the program starts, so that a second check
// leaves no path of the first one behind.
void ResetGlobals()
{
    for (const auto& [name, global] : kRegistryValues)
        global->clear();
    for (QString* path : kDerivedPaths)
        path->clear();
    // The default goes back only after clearing, so every value in kRegistryValues starts empty
    // except this one.
    gCopyrightYearInfo = QStringLiteral("2021");
}

void ReadRegistry(const TEnvironmentServices& services)
{
    QStringList names;
    for (const auto& [name, global] : kRegistryValues)
        names.append(name);
    const QHash<QString, QString> texts = services.readRegistry(kNautivaKey, names);
    for (const auto& [name, global] : kRegistryValues)
        *global = texts.value(name);
}

bool IsFolder(const QString& path)
{
    // An empty path is refused outright, rather than being handed to QFileInfo.
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// The chart software's folder below an application-data folder; empty when
// the variable is not set.
QString DataPathBelow(const TEnvironmentServices& services, const char* variable)
{
    const QString root = services.environmentVariable(variable);
    if (root.isEmpty())
        return root;
    // Both fixed folder names are appended after the variable's value, each after a platform
    // separator.
    return root + QDir::separator() + QStringLiteral("Ostrelon") + QDir::separator() + QStringLiteral("Nautiva");
}

// Doubled separators become one, scanning left to right without overlap,
// so a data directory that ends in a separator still gives single ones.
QString Collapsed(QString path)
{
    const QString single(QDir::separator());
    // For example, with "/" as the separator, "data/" + "/" + "maps" gives "data//maps", which
    // becomes "data/maps".
    return path.replace(single + single, single);
}

// The data directory with sub-folders appended, each after a separator.
QString UnderDataPath(std::initializer_list<QStringView> folders)
{
    // This starts from gProgramDataPath, so that path must be settled before any call.
    QString path = gProgramDataPath;
    for (const QStringView folder : folders)
        path += QDir::separator() + folder.toString();
    return Collapsed(path);
}

// A folder that cannot be created is not reported: start-up goes on and
// its path stays published all the same.
void CreateFolder(const QString& path)
{
    // mkpath also creates missing parent folders. Its result is ignored.
    QDir().mkpath(path);
}

TqxEnvironmentStatus CheckMaps()
{
    gMapsDataPath = UnderDataPath({u"maps"});
    // The && stops early, so MapsInDir only looks inside a folder that exists.
    return IsFolder(gMapsDataPath) && MapsInDir(gMapsDataPath) ? ecOK : ecMissingMaps;
}

TqxEnvironmentStatus CheckAlmanak()
{
    gAlmanakDataPath = UnderDataPath({u"almanak"});
    return IsFolder(gAlmanakDataPath) ? ecOK : ecMissingAlmanak;
}

void CreateLibraries()
{
    // All six paths are computed before any folder is made. mkpath creates "routes" along with
    // "routes/kml" in any order.
    const std::array<std::pair<QString*, QString>, 6> libraries = {{
        {&gRoutesDataPath, UnderDataPath({u"routes"})},
        {&gRoutesKMLPath, UnderDataPath({u"routes", u"kml"})},
        {&gTracksDataPath, UnderDataPath({u"tracks"})},
        {&gTracksKMLPath, UnderDataPath({u"tracks", u"kml"})},
        {&gInsertsPath, UnderDataPath({u"inserts"})},
        // Without a separator: beside a data directory that does not end in one.
        {&gDownloadsPath, Collapsed(gProgramDataPath + QStringLiteral("downloads"))},
    }};
    for (const auto& [global, path] : libraries) {
        *global = path;
        CreateFolder(path);
    }
}

} // namespace

TEnvironmentServices DefaultEnvironmentServices()
{
    // The report lambda looks the reporter up at call time. A reporter set after these services
    // were made is therefore still the one used.
    return {
        ReadCurrentUserTexts,
        [](const char* name) { return qEnvironmentVariable(name); },
        [](const QByteArray& message) { StartupReporter()(message); },
    };
}

void SetStartupReporter(std::function<void(const QByteArray& message)> reporter)
{
    // An empty function falls back to LogReport, so calling the reporter always reaches a real
    // target.
    StartupReporter() = reporter ? std::move(reporter) : LogReport;
}

TqxEnvironmentStatus EnvironmentCheck(TqxStartupOptions options)
{
    return EnvironmentCheck(options, DefaultEnvironmentServices());
}

TqxEnvironmentStatus EnvironmentCheck(TqxStartupOptions options, const TEnvironmentServices& services)
{
    TqxEnvironmentStatus status = ecOK;
    // Resetting first means a step that does not run leaves its path empty, as the header states.
    ResetGlobals();
    ReadRegistry(services);

    // The candidates are tried in turn: the registry's DatabaseDir, then below APPDATA, then below
    // PROGRAMDATA. Each replaces the previous only when that one is not an existing folder. If all
    // three fail, the last candidate, possibly empty, is what the report shows.
    if (!IsFolder(gProgramDataPath))
        gProgramDataPath = DataPathBelow(services, "APPDATA");
    if (!IsFolder(gProgramDataPath))
        gProgramDataPath = DataPathBelow(services, "PROGRAMDATA");
    if (!IsFolder(gProgramDataPath))
        status = ecMissingDataRoot;

    if (status == ecOK) {
        gIniFilename = UnderDataPath({u"nautiva.ini"});
        gLogFilename = UnderDataPath({u"nautiva.txt"});
    }

    // stCheckAll is bit 0 and stCheckFiles is bit 1. Default options contain neither, so only the
    // data directory and the ini and log paths are handled. Each later step runs only while the
    // status is still ecOK, so the first missing item is the one reported.
    const bool checkFiles = options.Contains(stCheckAll) || options.Contains(stCheckFiles);
    if (status == ecOK && checkFiles)
        status = CheckMaps();
    if (status == ecOK && checkFiles)
        status = CheckAlmanak();
    if (status == ecOK && checkFiles)
        CreateLibraries();

    if (status != ecOK)
        services.report(ToAnsi(EnvironmentReport(status)));
    return status;
}

bool MapsInDir(const QString& aDir)
{
    // The folder must not be empty and must hold the chart set's fixed sub-folder.
    return !IsEmptyDir(aDir) && IsFolder(aDir + QDir::separator() + QStringLiteral("Nederland.zoom"));
}

QString EnvironmentReport(TqxEnvironmentStatus status)
{
    // Brackets around no path would read as a path that is empty.
    const auto report = [](const char* message, const QString& path) {
        const QString text = QCoreApplication::translate("uNautivaControl", message);
        // For example, a path "C:\data" gives the message followed by " (C:\data) ", with a
        // trailing space.
        return path.isEmpty() ? text : text + QStringLiteral(" (") + path + QStringLiteral(") ");
    };
    switch (status) {
    case ecOK:
        return {};
    case ecMissingDataRoot:
        // The Dutch texts are the translation keys under the context "uNautivaControl".
        return report("De data directory is niet gevonden. Installeer het programma opnieuw. "
                      "Als dit probleem zich blijft voordoen, neem dan contact met ons op.",
                      gProgramDataPath);
    case ecMissingMaps:
        return report("De vaarkaarten zijn niet gevonden. Installeer het programma opnieuw. "
                      "Als dit probleem zich blijft voordoen, neem dan contact met ons op.",
                      gMapsDataPath);
    case ecMissingAlmanak:
        return report("De almanak is niet gevonden. Installeer het programma opnieuw. "
                      "Als dit probleem zich blijft voordoen, neem dan contact met ons op.",
                      gAlmanakDataPath);
    case ecMissingRoute:
        return report("De routebibliotheek is niet gevonden. Controleer of de map waar de routes opgeslagen "
                      "worden aanwezig is en niet tegen schrijven is beveiligd.",
                      gRoutesDataPath);
    case ecMissingTrack:
        return report("De trackbibliotheek is niet gevonden. Controleer of de map waar de tracks opgeslagen "
                      "worden aanwezig is en niet tegen schrijven is beveiligd.",
                      gTracksDataPath);
    }
    // This is reached only by a value that none of the cases names.
    return {};
}
