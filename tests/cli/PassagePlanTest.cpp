// SPDX-License-Identifier: GPL-3.0-or-later
// rte2kmz --plan end to end: routes written by our own writer, the printed
// figures checked against a rhumb-line computation of the test's own.

#include "ConverterRun.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Degrees per radian: a degree figure divided by it gives radians, and a radian figure times it
// gives degrees.
constexpr double kRadian = 180 / std::numbers::pi;

struct Rhumb {
    double course;   // degrees true, 0 <= course < 360
    double distance; // nautical miles, a minute of arc each
};

// The rhumb line on a sphere, in radians until the end.
Rhumb RhumbLine(const Waypoint& a, const Waypoint& b)
{
    const double phiA = a.lat / kRadian;
    const double phiB = b.lat / kRadian;
    double dLambda = (b.lon - a.lon) / kRadian;
    // The longitude difference is taken the short way round. For "Zuid" to "Over de lijn" it is
    // -179.75 - 179.5 = -359.25°, and adding 360 turns it into 0.75° east.
    if (std::fabs(dLambda) > std::numbers::pi)
        dLambda -= std::copysign(2 * std::numbers::pi, dLambda);
    // dPsi is the difference of the Mercator-stretched latitudes, ln tan(π/4 + φ/2), taken between
    // the two ends.
    const double dPsi = std::log(std::tan(std::numbers::pi / 4 + phiB / 2) / std::tan(std::numbers::pi / 4 + phiA / 2));
    // q is the ratio of the true to the stretched latitude change. On an east-west leg dPsi is
    // near zero, so q takes its limit, cos φ; the 1e-12 bound keeps the division away from zero.
    const double q = std::fabs(dPsi) > 1e-12 ? (phiB - phiA) / dPsi : std::cos(phiA);
    // atan2 yields -180..180 with east positive; adding 360 and taking fmod puts the course in [0,
    // 360). Two equal points give atan2(0, 0) = 0.
    const double course = std::fmod(std::atan2(dLambda, dPsi) * kRadian + 360, 360);
    // The distance is the hypotenuse of the latitude change and the departure q·Δλ. In radians
    // times kRadian times 60 it comes out in minutes of arc, that is nautical miles.
    return {course, std::hypot(phiB - phiA, q * dLambda) * kRadian * 60};
}

// Degrees from "52°22.500'N" or "004°53.400'E".
double Degrees(const QString& text)
{
    // The pattern takes two or three degree digits, minutes with exactly three decimals and one
    // hemisphere letter; anything else fails the match.
    static const QRegularExpression form(QStringLiteral("^(\\d{2,3})°(\\d{2}\\.\\d{3})'([NESW])$"));
    const auto match = form.match(text);
    EXPECT_TRUE(match.hasMatch()) << text.toStdString();
    // For example, 52°22.500'N gives 52 + 22.5 / 60 = 52.375.
    const double value = match.captured(1).toDouble() + match.captured(2).toDouble() / 60;
    return match.captured(3) == u"S" || match.captured(3) == u"W" ? -value : value;
}

// The printed digits agree with the figure to within half their last place.
void ExpectPrinted(const QString& text, double figure, double halfPlace, const char* what)
{
    bool ok = false;
    const double printed = text.toDouble(&ok);
    ASSERT_TRUE(ok) << what << ": " << text.toStdString();
    // The 1e-9 slack lets a figure lying exactly on the half place pass despite binary rounding.
    EXPECT_LE(std::fabs(printed - figure), halfPlace + 1e-9) << what << ": " << text.toStdString() << " for " << figure;
}

// Checks one route's plan, its lines from `lines`, against the waypoints.
void ExpectPlan(const QStringList& lines, const QString& caption, const std::vector<Waypoint>& points)
{
    // A plan has the caption line, the header, one row per waypoint and the total line, hence size
    // + 3. An empty route gives three lines.
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(points.size()) + 3) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.at(0), QStringLiteral("Route: ") + caption);
    EXPECT_EQ(lines.at(1), QStringLiteral("Nr\tNaam\tBreedte\tLengte\tKoers\tAfstand\tTotaal"));
    double run = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const QStringList cells = lines.at(static_cast<qsizetype>(i) + 2).split(u'\t');
        ASSERT_EQ(cells.size(), 7) << lines.at(static_cast<qsizetype>(i) + 2).toStdString();
        EXPECT_EQ(cells.at(0), QString::number(i + 1));
        EXPECT_EQ(cells.at(1), QString::fromUtf8(points[i].name));
        // The tolerance is half the last printed place of the minutes (0.0005'), expressed in
        // degrees.
        EXPECT_NEAR(Degrees(cells.at(2)), points[i].lat, 0.0005 / 60 + 1e-12);
        EXPECT_NEAR(Degrees(cells.at(3)), points[i].lon, 0.0005 / 60 + 1e-12);
        // Totaal holds the sum of the legs before this row, so the first row must show 0.
        ExpectPrinted(cells.at(6), run, 0.005, "from the start");
        // The last waypoint has no leg after it, so its course and distance cells stay empty.
        if (i + 1 == points.size()) {
            EXPECT_EQ(cells.at(4), QString());
            EXPECT_EQ(cells.at(5), QString());
            break;
        }
        const Rhumb leg = RhumbLine(points[i], points[i + 1]);
        // A course just below 360 may print as 0.0.
        ExpectPrinted(cells.at(4), leg.course > 359.95 ? leg.course - 360 : leg.course, 0.05, "course");
        ExpectPrinted(cells.at(5), leg.distance, 0.005, "distance");
        run += leg.distance;
    }
    const QString total = lines.last();
    ASSERT_TRUE(total.startsWith(QStringLiteral("Totaal: ")) && total.endsWith(QStringLiteral(" NM")))
        << total.toStdString();
    // mid(8) drops "Totaal: " and chopped(3) drops " NM", leaving only the number.
    ExpectPrinted(total.mid(8).chopped(3), run, 0.005, "total");
}

using PassagePlanRun = ConverterTestBase;

// Legs cross the ±180° meridian eastward and then back westward, which tests the short-way
// longitude in both directions.
const std::vector<Waypoint> kAcrossTheDateLine = {
    {-16.5, 179.5, "Zuid"}, {-16.0, -179.75, "Over de lijn"}, {-15.0, -179.75, "Noord"}, {-15.0, 178.25, "West"}};

// The legs head into every quadrant, return to the start, include a zero-length leg (NW to Stil),
// run due west and make a tiny step due south.
const std::vector<Waypoint> kAllBearings = {{52.0, 4.0, "Start"}, {53.0, 5.0, "NO"}, {52.0, 6.0, "ZO"},
                                            {51.0, 5.0, "ZW"},    {52.0, 4.0, "NW"}, {52.0, 4.0, "Stil"},
                                            {52.0, 3.0, "W"},     {51.9999999, 3.0, "Z"}, {59.9999, -0.5, "Ver"}};

TEST_F(PassagePlanRun, PrintsEveryRouteAndWritesNothing)
{
    const QStringList files = {
        WriteRoute(QStringLiteral("biesbosch.rte"), QStringLiteral("Biesbosch"), kBiesbosch),
        WriteRoute(QStringLiteral("lijn.RTE"), QStringLiteral("Datumgrens"), kAcrossTheDateLine, 3),
        WriteRoute(QStringLiteral("alles.rte"), QStringLiteral("Alle koersen"), kAllBearings, 6, true),
    };
    // A snapshot of the temporary folder, to prove that --plan writes no file anywhere in it.
    const QMap<QString, QByteArray> before = Contents(fDir.path());
    const Outcome run = RunConverter(QStringList{QStringLiteral("--plan")} + files);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, QString());
    EXPECT_EQ(Contents(fDir.path()), before);

    // Plans are separated by a blank line. The output ends in a newline, so the last plan keeps
    // one, which the chopped(1) below removes.
    const QStringList plans = run.outText.split(QStringLiteral("\n\n"));
    ASSERT_EQ(plans.size(), 3) << run.outText.toStdString();
    ASSERT_TRUE(plans.last().endsWith(u'\n'));
    ExpectPlan(plans.at(0).split(u'\n'), QStringLiteral("Biesbosch"), kBiesbosch);
    ExpectPlan(plans.at(1).split(u'\n'), QStringLiteral("Datumgrens"), kAcrossTheDateLine);
    ExpectPlan(plans.at(2).chopped(1).split(u'\n'), QStringLiteral("Alle koersen"), kAllBearings);
}

// Files are passed over as the conversion passes them over, damage is warned
// of alike, and what was read is planned.
TEST_F(PassagePlanRun, PassesOverAndWarnsAsTheConversionDoes)
{
    const QString sound = WriteRoute(QStringLiteral("heel.rte"), QStringLiteral("Heel"), kBiesbosch);
    const QString cut = WriteRoute(QStringLiteral("kort.rte"), QStringLiteral("Kort"), kBiesbosch);
    const QByteArray bytes = ReadFile(cut);
    // Cutting off the last five bytes damages the route, so only 2 of its 3 waypoints are read, as
    // the warning below expects.
    WriteFile(QStringLiteral("kort.rte"), bytes.left(bytes.size() - 5));
    // A named pipe is a path that exists but is no regular file; the run must pass over it rather
    // than read it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path(QStringLiteral("pijp.rte"))).constData(), 0644), 0);
    const QStringList files = {sound,
                               Path(QStringLiteral("missing.rte")),
                               WriteFile(QStringLiteral("track.trk"), "ROUTE"),
                               Path(QStringLiteral("pijp.rte")),
                               WriteFile(QStringLiteral("junk.rte"), "This is no route file at all"),
                               WriteRoute(QStringLiteral("leeg.rte"), QStringLiteral("Leeg"), {}),
                               cut};

    const Outcome plan = RunConverter(QStringList{QStringLiteral("--plan")} + files);
    // The same files are converted too, so that exit codes and messages can be compared with those
    // of the plan.
    const Outcome convert = RunConverter(QStringList{QStringLiteral("--target"), Target()} + files);

    EXPECT_EQ(plan.exitCode, 3);
    EXPECT_EQ(plan.exitCode, convert.exitCode);
    EXPECT_EQ(plan.err, convert.err);
    EXPECT_EQ(plan.err, QStringLiteral("rte2kmz: passed over \"%1\": it does not exist\n"
                                       "rte2kmz: passed over \"%2\": it is a track; only routes (.rte) are converted\n"
                                       "rte2kmz: passed over \"%3\": it is not a regular file\n"
                                       "rte2kmz: passed over \"%4\": it is no route file\n"
                                       "Route \"%5\" is beschadigd: 2 van de 3 waypoints overgenomen.\n")
                            .arg(files[1], files[2], files[3], files[4], cut));
    // Only the readable routes are planned, in their given order: the sound one, the empty one and
    // the cut one.
    const QStringList plans = plan.outText.split(QStringLiteral("\n\n"));
    ASSERT_EQ(plans.size(), 3) << plan.outText.toStdString();
    ExpectPlan(plans.at(0).split(u'\n'), QStringLiteral("Heel"), kBiesbosch);
    ExpectPlan(plans.at(1).split(u'\n'), QStringLiteral("Leeg"), {});
    ExpectPlan(plans.at(2).chopped(1).split(u'\n'), QStringLiteral("Kort"), {kBiesbosch[0], kBiesbosch[1]});
}

} // namespace
