// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ArchiveReaders.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// The outcome of one tool run. ran stays false with empty output when the tool is not on the PATH,
// which Check and XmlProblems take to mean not installed.
struct Run {
    bool ran = false;
    int exitCode = -1;
    QString output; // stdout and stderr together
};

// Looks for the tool on the PATH first, so a missing reader is told apart from one that fails. A
// run counts only when it ends normally within 60 seconds. Otherwise its output is kept with a
// note, which also makes the output non-empty.
Run RunTool(const QString& tool, const QStringList& args)
{
    Run run;
    if (QStandardPaths::findExecutable(tool).isEmpty())
        return run;
    QProcess process;
    // Merging the channels keeps error messages in the output that becomes the problem text.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(tool, args);
    run.ran = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.output = QString::fromUtf8(process.readAll());
    if (!run.ran)
        run.output = tool + QStringLiteral(" did not finish: ") + run.output;
    return run;
}

// A reader that is not there fails the test in CI, where setup installs it.
void Missing(const QString& tool, QStringList& problems)
{
    const QString note = tool + QStringLiteral(": not installed (scripts/setup.sh installs it)");
    // A missing tool counts as a problem only when CI is exactly "true". Elsewhere it is a warning
    // on stderr and the check is skipped.
    if (qEnvironmentVariable("CI") == u"true")
        problems << note;
    else
        std::fprintf(stderr, "warning: %s\n", qPrintable(note));
}

// Runs a reader and adds what is wrong: its output when it fails, else what
// `judge` finds in its output.
template <typename Judge>
void Check(QStringList& problems, const QString& tool, const QStringList& args, const Judge& judge)
{
    const Run run = RunTool(tool, args);
    // Empty output without a finished run means RunTool did not find the tool.
    if (!run.ran && run.output.isEmpty())
        return Missing(tool, problems);
    // The judge sees the output only after a clean exit with code 0. Otherwise the whole output is
    // the problem.
    const QString problem = run.ran && run.exitCode == 0 ? judge(run.output) : run.output;
    if (!problem.isEmpty())
        problems << tool + QStringLiteral(": ") + problem;
}

// The one line ogrinfo lists, as "lon lat" pairs.
QString LineProblems(const QString& listing, const std::vector<TLatLon>& route)
{
    // Captures the text between the parentheses of the first LINESTRING.
    static const QRegularExpression line(QStringLiteral(R"(LINESTRING\s*\(([^)]*)\))"));
    const QRegularExpressionMatch match = line.match(listing);
    if (!match.hasMatch())
        return QStringLiteral("ogrinfo finds no line:\n") + listing;
    // A second match after the first one's end means the listing holds more than one line.
    if (line.match(listing, match.capturedEnd()).hasMatch())
        return QStringLiteral("ogrinfo finds more than one line:\n") + listing;
    const QStringList pairs = match.captured(1).split(u',');
    if (pairs.size() != static_cast<qsizetype>(route.size()))
        return QStringLiteral("ogrinfo's line has other points: ") + match.captured(0);
    for (std::size_t i = 0; i < route.size(); ++i) {
        const QStringList lonLat = pairs.at(static_cast<qsizetype>(i)).split(u' ', Qt::SkipEmptyParts);
        const auto near = [](const QString& text, double expected) {
            bool ok = false;
            return std::abs(text.toDouble(&ok) - expected) < 1e-9 && ok;
        };
        // Each pair is lon then lat, and both must lie within 1e-9 of the route point.
        if (lonLat.size() < 2 || !near(lonLat.at(0), route[i].lon) || !near(lonLat.at(1), route[i].lat))
            return QStringLiteral("ogrinfo's line has other points: ") + match.captured(0);
    }
    return {};
}

// The fields of CSV records: quoted fields may hold commas, line breaks and
// doubled quotes.
QList<QStringList> CsvRecords(const QString& text)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    // Inside quotes, a doubled quote adds one quote and a lone quote closes the field. Outside,
    // commas end fields, LF ends records and CR is dropped. A record is kept only when its line
    // break is reached, so text after the last line break is left out.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"')
                field += text.at(++i);
            else if (c == u'"')
                quoted = false;
            else
                field += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            record << std::exchange(field, {});
        } else if (c == u'\n') {
            record << std::exchange(field, {});
            records << std::exchange(record, {});
        } else if (c != u'\r') {
            field += c;
        }
    }
    return records;
}

bool ReadsNear(const QString& number, double expected, double tolerance)
{
    bool ok = false;
    return std::abs(number.toDouble(&ok) - expected) <= tolerance && ok;
}

QString PointText(const TNamedLatLon& point)
{
    // 17 significant digits tell any two doubles apart, so a failure message shows even very close
    // values differently.
    return QStringLiteral("%1 (%2, %3)").arg(point.name).arg(point.lat, 0, 'g', 17).arg(point.lon, 0, 'g', 17);
}

// gpsbabel's unicsv: a header, then "No,Latitude,Longitude,Name,..." with
// six decimals.
QString UnicsvProblems(const QString& listing, const std::vector<TNamedLatLon>& points)
{
    const QList<QStringList> records = CsvRecords(listing);
    // Column 0 is the record number, so columns 1 to 3 of the header must be Latitude, Longitude
    // and Name.
    if (records.isEmpty() || records.front().mid(1, 3) != QStringList{QStringLiteral("Latitude"), QStringLiteral("Longitude"), QStringLiteral("Name")})
        return QStringLiteral("unexpected listing:\n") + listing;
    // The header is not a point, so the record count minus one must equal the expected count.
    if (records.size() - 1 != static_cast<qsizetype>(points.size()))
        return QStringLiteral("reads %1 points, not %2:\n").arg(records.size() - 1).arg(points.size()) + listing;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const QStringList& record = records.at(static_cast<qsizetype>(i) + 1);
        const TNamedLatLon& p = points[i];
        // Six decimals read back within half the last one.
        constexpr double kSixDecimals = 5.000001e-7;
        // An empty expected name is not compared, so any name gpsbabel writes for that point
        // passes.
        if (record.size() < 4 || !ReadsNear(record.at(1), p.lat, kSixDecimals)
            || !ReadsNear(record.at(2), p.lon, kSixDecimals)
            || (!p.name.isEmpty() && record.at(3) != p.name))
            return QStringLiteral("reads %1 for %2").arg(record.join(u','), PointText(p));
    }
    return {};
}

// ogrinfo's features of the layer route_points, each with its name field
// (none when empty) and its POINT (lon lat).
// The points of GDAL's layer `layer` of a .gpx.
QString OgrPointsProblems(const QString& listing, const QString& layer, const std::vector<TNamedLatLon>& points)
{
    // Each feature starts with a header naming the layer and its number. Splitting the listing at
    // these headers leaves one piece per feature, after the part before the first header.
    const QRegularExpression feature(QStringLiteral(R"(OGRFeature\(%1\):\d+\n)").arg(layer));
    // Matches the name field on its own line with two spaces of indent. With no such line the
    // capture is empty, which equals an empty expected name.
    static const QRegularExpression name(QStringLiteral(R"(^  name \(String\) = (.*)$)"),
                                         QRegularExpression::MultilineOption);
    static const QRegularExpression point(QStringLiteral(R"(POINT \((\S+) (\S+)\))"));
    QStringList features = listing.split(feature);
    features.removeFirst(); // the layer's header
    if (features.size() != static_cast<qsizetype>(points.size()))
        return QStringLiteral("reads %1 points, not %2:\n").arg(features.size()).arg(points.size()) + listing;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const QString& text = features.at(static_cast<qsizetype>(i));
        const TNamedLatLon& p = points[i];
        const QRegularExpressionMatch at = point.match(text);
        // POINT gives lon then lat, and each must lie within 1e-9.
        if (!at.hasMatch() || !ReadsNear(at.captured(1), p.lon, 1e-9) || !ReadsNear(at.captured(2), p.lat, 1e-9)
            || name.match(text).captured(1) != p.name)
            return QStringLiteral("reads %1 for %2").arg(text.trimmed(), PointText(p));
    }
    return {};
}

// A .gpx's points read back: as a route's points, or as waypoints.
QString GpxPointsProblems(const QString& gpx, const std::vector<TNamedLatLon>& points, bool route)
{
    // Each reader adds its own problems, so an empty result means every installed reader accepted
    // the file.
    QStringList problems;
    const auto check = [&problems](const QString& tool, const QStringList& args, const auto& judge) {
        Check(problems, tool, args, judge);
    };
    // Validation passes only on the exact message naming the file, so any warning printed
    // alongside it still counts, even with exit code 0.
    check(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"), QStringLiteral(GPX_SCHEMA), gpx},
          [&gpx](const QString& output) {
              return output == gpx + QStringLiteral(" validates\n") ? QString() : output;
          });
    // -r reads routes and -w reads waypoints. unicsv is written to standard output, given as -.
    check(QStringLiteral("gpsbabel"),
          {route ? QStringLiteral("-r") : QStringLiteral("-w"), QStringLiteral("-i"), QStringLiteral("gpx"),
           QStringLiteral("-f"), gpx, QStringLiteral("-o"), QStringLiteral("unicsv"), QStringLiteral("-F"),
           QStringLiteral("-")},
          [&points](const QString& listing) { return UnicsvProblems(listing, points); });
    // GDAL shows route points and waypoints as separate layers, and the one chosen matches the
    // gpsbabel flag.
    const QString layer = route ? QStringLiteral("route_points") : QStringLiteral("waypoints");
    // -ro opens the file read-only, -q drops the summary, and naming the layer lists its features.
    check(QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-q"), gpx, layer},
          [&points, &layer](const QString& listing) { return OgrPointsProblems(listing, layer, points); });
    return problems.join(u'\n');
}

} // namespace

// Checks a .gpx whose points must read back as one route's points.
QString GpxProblems(const QString& gpx, const std::vector<TNamedLatLon>& points)
{
    return GpxPointsProblems(gpx, points, true);
}

// Checks a .gpx whose points must read back as waypoints.
QString GpxWaypointProblems(const QString& gpx, const std::vector<TNamedLatLon>& points)
{
    return GpxPointsProblems(gpx, points, false);
}

// Checks a .kmz with several archive tools and GDAL. An empty result means every installed reader
// accepts it and its one line has the route's points.
QString ArchiveProblems(const QString& kmz, const std::vector<TLatLon>& route)
{
    // completeBaseName drops only the last suffix, so x.y.kmz must hold x.y.kml.
    const QString entry = QFileInfo(kmz).completeBaseName() + QStringLiteral(".kml");
    QStringList problems;
    const auto check = [&problems](const QString& tool, const QStringList& args, const auto& judge) {
        Check(problems, tool, args, judge);
    };
    // Judge for tools whose exit code alone says whether the archive is sound.
    const auto content = [](const QString&) { return QString(); };

    // testzip checks each entry's CRC and returns the first bad name, or None. The archive must
    // hold only the one .kml entry.
    check(QStringLiteral("python3"),
          {QStringLiteral("-c"),
           QStringLiteral("import sys, zipfile\n"
                          "z = zipfile.ZipFile(sys.argv[1])\n"
                          "assert z.testzip() is None, z.testzip()\n"
                          "assert z.namelist() == [sys.argv[2]], z.namelist()\n"),
           kmz, entry},
          content);
    // unzip -tq and 7z t test the archive, and a non-zero exit fails the check.
    check(QStringLiteral("unzip"), {QStringLiteral("-tq"), kmz}, content);
    check(QStringLiteral("7z"), {QStringLiteral("t"), kmz}, content);
    // bsdtar lists the entries, which must be exactly the one .kml name.
    check(QStringLiteral("bsdtar"), {QStringLiteral("-tf"), kmz}, [&entry](const QString& listing) {
        return listing == entry + u'\n' ? QString() : QStringLiteral("lists ") + listing;
    });
    // -al lists all layers, so the single-line check covers the whole file.
    check(QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-al"), QStringLiteral("-q"), kmz},
          [&route](const QString& listing) { return LineProblems(listing, route); });
    return problems.join(u'\n');
}

// Runs the MARKS_AGREE script on a layer and a .gpx with the given environment. A zero exit
// returns whatever the script printed, so silence means no problem. Any other exit code is
// reported with its output.
QString MarksProblems(const QString& layer, const QString& gpx, const QProcessEnvironment& environment)
{
    QProcess python;
    python.setProcessEnvironment(environment);
    python.start(QStringLiteral("python3"), {QStringLiteral(MARKS_AGREE), layer, gpx});
    if (!python.waitForFinished(60000))
        return QStringLiteral("python3 did not finish");
    const QString said = QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError());
    return python.exitCode() == 0 ? said : QStringLiteral("python3 (%1): %2").arg(python.exitCode()).arg(said);
}

QString XmlProblems(const QString& kml)
{
    QStringList problems;
    // Without --schema, xmllint checks only that the .kml is well-formed XML.
    const Run run = RunTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), kml});
    // Any output at all counts as a problem, even with exit code 0.
    if (!run.ran && run.output.isEmpty())
        Missing(QStringLiteral("xmllint"), problems);
    else if (!run.ran || run.exitCode != 0 || !run.output.isEmpty())
        problems << QStringLiteral("xmllint: ") + run.output;
    return problems.join(u'\n');
}
