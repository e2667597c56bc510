// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConverterRun.h"

#include "geo/uRouteLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

// Three waypoints that most tests write as a whole route. The damaged-route test also checks
// against only its first two, which is what remains readable after the file's tail is cut.
const std::vector<Waypoint> kBiesbosch = {
    {51.7612, 4.7795, "Werkendam"}, {51.7483, 4.8012, "Steurgat"}, {51.7401, 4.8349, "Spieringsluis"}};

// Keeps only the coordinates, in order, and drops the names, so the result can be compared with
// what ArchiveProblems reads back from an archive.
std::vector<TLatLon> Line(const std::vector<Waypoint>& points)
{
    std::vector<TLatLon> line;
    for (const Waypoint& p : points)
        line.push_back({p.lat, p.lon});
    return line;
}

// The prefix comes first in the command, so with AsNobody's list setpriv is the program started
// and the converter path and arguments become its arguments. `prepare` runs before start, so
// anything it sets on the process applies to the child.
Outcome RunConverter(const QStringList& args, const std::function<void(QProcess&)>& prepare, const QStringList& prefix)
{
    QProcess process;
    if (prepare)
        prepare(process);
    const QStringList command = prefix + QStringList{QStringLiteral(RTE2KMZ)} + args;
    process.start(command.first(), command.mid(1));
    // The wait is limited to 120000 ms, as QProcess counts it.
    process.waitForFinished(120000);
    // Standard output is split with SkipEmptyParts, so blank lines vanish from `out`; `outText`
    // keeps them.
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    return {process.exitStatus() == QProcess::CrashExit, process.exitCode(), out.split(u'\n', Qt::SkipEmptyParts),
            QString::fromUtf8(process.readAllStandardError()), out};
}

QByteArray Unpacked(const QString& kmz)
{
    QProcess unzip;
    // unzip -p writes the entry contents to standard output, so the result is the archive's
    // document itself.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), kmz});
    unzip.waitForFinished();
    return unzip.readAllStandardOutput();
}

QStringList AsNobody()
{
    const QStringList runAs = {QStringLiteral("setpriv"), QStringLiteral("--reuid=nobody"),
                               QStringLiteral("--regid=nogroup"), QStringLiteral("--clear-groups")};
    // Empty when the effective user is not root or setpriv is not on the PATH; callers that need
    // it skip.
    if (geteuid() != 0 || QStandardPaths::findExecutable(runAs.first()).isEmpty())
        return {};
    return runAs;
}

QString ConverterTestBase::WriteRoute(const QString& name, const QString& caption, const std::vector<Waypoint>& points,
                                      quint16 version, bool scrambled) const
{
    const QString path = Path(name);
    // Creates the parent folders, so names with folders such as "one/x.rte" can be written.
    QDir().mkpath(QFileInfo(path).path());
    TRoute route(QString{});
    route.setCaption(caption);
    for (const Waypoint& p : points)
        route.Add(p.lat, p.lon, QString::fromUtf8(p.name))->setEncrypt(scrambled);
    // EXPECT rather than ASSERT: a failed save is recorded, but the path is still returned.
    EXPECT_TRUE(route.SaveToFile(path, version, false));
    return path;
}

QString ConverterTestBase::WriteLongRoute(const QString& name, int waypoints) const
{
    const QString path = Path(name);
    QDir().mkpath(QFileInfo(path).path());
    TRoute route{QString()};
    route.setCaption(QStringLiteral("Groot"));
    for (int i = 0; i < waypoints; ++i)
        route.Add(51.5 + i * 1e-7, 3.6 + i * 1e-7);
    EXPECT_TRUE(route.SaveToFile(path, 6, false));
    return path;
}

QStringList ConverterTestBase::TargetFiles() const
{
    // Sorted by name, case-sensitive, so "B.kmz" comes before "a.kmz".
    return QDir(Target()).entryList(QDir::Files, QDir::Name);
}
