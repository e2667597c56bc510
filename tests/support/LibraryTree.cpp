// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/LibraryTree.h"

#include "geo/uRouteLibrary.h"
#include "util/uFileUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

std::vector<TLatLon> Points(int count, double start)
{
    // Point i lies at latitude start + i/100 and longitude 4 + i/50. Points(3, 51.0) gives (51.00,
    // 4.00), (51.01, 4.02), (51.02, 4.04). Each file gets its own start, so waypoints from
    // different archives differ.
    std::vector<TLatLon> points;
    for (int i = 0; i < count; ++i)
        points.push_back({start + i / 100.0, 4 + i / 50.0});
    return points;
}

// A layer file of the points; one whose file kind is not "ROUTE" is no route.
void WriteLayer(const QString& path, const std::vector<TLatLon>& points, const QByteArray& kind = "ROUTE")
{
    // Parent folders are made first, since the nested paths such as "2019/Zomer" do not yet exist.
    EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    TRoute route{QString()};
    route.setCaption(QFileInfo(path).completeBaseName());
    route.SetFileVersion_FileID(kind);
    for (const TLatLon& point : points)
        route.Add(point.lat, point.lon);
    // Failures are reported through EXPECT, so the rest of the tree is still built and later
    // checks can run.
    EXPECT_TRUE(route.SaveToFile(path, 6, false)) << path.toStdString();
}

void WriteText(const QString& path, const QByteArray& bytes)
{
    EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) << path.toStdString();
}

} // namespace

TLibraryTree::TLibraryTree(const QString& folder) : fLibrary(QDir(folder).filePath(QStringLiteral("routes")))
{
    // Bakens.rte has no expected points and isRoute false. Stil.Rte is a route with none. Their
    // letter cases differ from the other .rte files on purpose.
    fRouteFiles = {
        {QStringLiteral("2019/Zomer/Dag 1.rte"), Points(3, 51.0)},
        {QStringLiteral("2019/Zomer.RTE"), Points(2, 51.5)},
        {QStringLiteral("2019 b/Haven.rte"), Points(4, 52.0)},
        {QStringLiteral("Bakens.rte"), {}, false},
        {QStringLiteral("Link.rte"), Points(2, 53.0)},
        {QStringLiteral("Stil.Rte"), {}},
    };
    for (const TInputFile& file : fRouteFiles) {
        // Link.rte is not written here: it becomes a symbolic link to a file outside the library
        // further on.
        if (file.relative == u"Link.rte")
            continue;
        // A file that is no route still gets three points, stored under the kind "MARKS", so it is
        // a real layer file rather than an empty one.
        WriteLayer(Path(file.relative), file.isRoute ? file.points : Points(3, 50.0),
                   file.isRoute ? QByteArrayLiteral("ROUTE") : QByteArrayLiteral("MARKS"));
    }
    const QString elsewhere = QDir(folder).filePath(QStringLiteral("elders/Ver.rte"));
    // Entry 4 is Link.rte. Its points are written to elders/Ver.rte, outside the library, and
    // reached only through the link.
    WriteLayer(elsewhere, fRouteFiles[4].points);
    EXPECT_TRUE(QFile::link(elsewhere, Path(QStringLiteral("Link.rte"))));
    // "lus" points at the library itself, so a walk that follows links without care never ends.
    EXPECT_TRUE(QFile::link(fLibrary, Path(QStringLiteral("lus"))));
    EXPECT_TRUE(QDir().mkpath(Path(QStringLiteral("Leeg"))));
    // The notes file and the .kml sharing the stem of 2019/Zomer.RTE are entries a run must pass
    // over.
    WriteText(Path(QStringLiteral("notities.txt")), "Zomer 2019: Dag 1 met wind uit het westen.\n");
    WriteText(Path(QStringLiteral("2019/Zomer.kml")), "<kml/>");
}

QStringList TLibraryTree::Archives() const
{
    QStringList archives;
    for (const TInputFile& file : fRouteFiles) {
        // Only entries with expected points get an archive, so Bakens.rte and Stil.Rte are left
        // out. The order follows fRouteFiles.
        if (!file.points.empty())
            archives << ChangeFileExt(file.relative, QStringLiteral(".kmz"));
    }
    return archives;
}
