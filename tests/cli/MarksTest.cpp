// SPDX-License-Identifier: GPL-3.0-or-later
// rte2kmz --marks end to end: layer files of every version, wherever they
// are and whatever their names, become GPX waypoints that a reader of our
// own making nowhere else, the published schema and readers we did not
// write all agree on.

#include "ConverterRun.h"

#include "convert/uConversionRun.h"
#include "geo/uGeoObjects.h"
#include "platform/CodePage.h"
#include "platform/DateTime.h"
#include "support/LayerImage.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

// Summer and winter, so that the zone's two offsets both count; half
// seconds, so that a time rounded instead of cut shows.
const QDateTime kSummer(QDate(2024, 7, 1), QTime(14, 30, 15, 500));
const QDateTime kWinter(QDate(2023, 1, 15), QTime(8, 0, 0));

struct Mark {
    double lat;
    double lon;
    const char* name; // UTF-8, all of it in Windows-1252
    const char* text;
    QDateTime created;
};

const double kNan = std::numeric_limits<double>::quiet_NaN();

const std::vector<Mark> kMarks = {
    {51.4427, 3.5953, "Haven \xc3\xab \xe2\x82\xac", "Diesel & <water>", kSummer},
    {kNan, 4, "Zonder positie", "", kWinter},
    {-0.5, 180, "Datumgrens", "", kWinter},
    {52.123456789123, -4.000000000000001, "Sluis \xc5\xa0", "", kWinter},
    {95, 3, "Voorbij de pool", "", kSummer},
    {0.00001, 1e-7, "Stof", "Een \"boei\"", kSummer},
};

// The marks a .gpx must hold, for the readers that read names and positions.
std::vector<TNamedLatLon> WithPosition(const std::vector<Mark>& marks)
{
    std::vector<TNamedLatLon> points;
    for (const Mark& m : marks) {
        if (std::isfinite(m.lat) && std::isfinite(m.lon) && std::abs(m.lat) <= 90 && std::abs(m.lon) <= 180)
            points.push_back({QString::fromUtf8(m.name), m.lat, m.lon == 180 ? -180 : m.lon});
    }
    return points;
}

QProcessEnvironment InAmsterdam()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Amsterdam"));
    return environment;
}

void RunInAmsterdam(QProcess& process) { process.setProcessEnvironment(InAmsterdam()); }

class Marks : public ConverterTestBase {
protected:
    // A layer file written as our writer writes one, with the marks'
    // creation times put in place.
    QString WriteLayer(const QString& name, quint16 version, bool scrambled) const
    {
        TGeoList layer;
        layer.setCaption(QStringLiteral("Havens van Zeeland \u00eb"));
        layer.Description().Lines = {QStringLiteral("Met diesel"), QStringLiteral("en water \u20ac")};
        layer.setDateCreated(EncodeDateTime(kWinter.date(), kWinter.time()));
        for (const Mark& m : kMarks) {
            TGeoPoint& point = *layer.Add();
            point.setEncrypt(scrambled);
            point.setLatitude(m.lat);
            point.setLongitude(m.lon);
            point.setCaption(QString::fromUtf8(m.name));
            point.setText(ToAnsi(QString::fromUtf8(m.text)));
        }
        const LayerImage image(layer, version);
        QByteArray bytes = image.Bytes();
        for (std::size_t i = 0; i < kMarks.size(); ++i) {
            const LayerImage::Span created = image.At("point " + std::to_string(i + 1) + " created");
            bytes.replace(created.Begin, created.End - created.Begin,
                          Double(EncodeDateTime(kMarks[i].created.date(), kMarks[i].created.time())));
        }
        const QString path = Path(name);
        QDir().mkpath(QFileInfo(path).path());
        return WriteFile(name, bytes);
    }
    QString Out(const QString& name) const { return QDir(Target()).filePath(name); }
};

struct LayerRow {
    const char* name; // below the temporary folder; those in "bib" are found there
    quint16 version;
    bool scrambled;
    const char* gpx; // below the target
};

const LayerRow kLayers[] = {
    {"Havens.rte", 0, false, "Havens.gpx"},   {"Bruggen.lay", 1, true, "Bruggen.gpx"},
    {"Sluizen", 2, false, "Sluizen.gpx"},     {"bib/Tank.dat", 3, true, "Tank.gpx"},
    {"bib/diep/Boeien.RTE", 4, false, "diep/Boeien.gpx"}, {"bib/Ankers", 5, true, "Ankers.gpx"},
    {"bib/diep/Marinas.lay", 6, false, "diep/Marinas.gpx"},
};

TEST_F(Marks, LayersOfEveryVersionBecomeWaypointsThatEveryReaderAgreesOn)
{
    for (const LayerRow& row : kLayers)
        WriteLayer(QString::fromUtf8(row.name), row.version, row.scrambled);
    WriteRoute(QStringLiteral("bib/Route.rte"), QStringLiteral("Route"), kBiesbosch);
    WriteFile(QStringLiteral("bib/notities.txt"), "L"); // too short for any head: no part of the run
    const QStringList named = {Path(QStringLiteral("Havens.rte")), Path(QStringLiteral("Bruggen.lay")),
                               Path(QStringLiteral("Sluizen")), Path(QStringLiteral("bib"))};

    const Outcome run =
        RunConverter(QStringList{QStringLiteral("--marks"), QStringLiteral("--target"), Target()} + named, RunInAmsterdam);

    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, (QStringList{
                           QStringLiteral("Markeringen laden: Havens.rte"),
                           QStringLiteral("Exporteer markeringen: Havens.gpx"),
                           QStringLiteral("Markeringen laden: Bruggen.lay"),
                           QStringLiteral("Exporteer markeringen: Bruggen.gpx"),
                           QStringLiteral("Markeringen laden: Sluizen"),
                           QStringLiteral("Exporteer markeringen: Sluizen.gpx"),
                           QStringLiteral("Markeringen laden: Ankers"),
                           QStringLiteral("Exporteer markeringen: Ankers.gpx"),
                           QStringLiteral("Route laden: Route.rte"),
                           QStringLiteral("Exporteer route: Route.kmz"),
                           QStringLiteral("Markeringen laden: Tank.dat"),
                           QStringLiteral("Exporteer markeringen: Tank.gpx"),
                           QStringLiteral("Markeringen laden: Boeien.RTE"),
                           QStringLiteral("Exporteer markeringen: Boeien.gpx"),
                           QStringLiteral("Markeringen laden: Marinas.lay"),
                           QStringLiteral("Exporteer markeringen: Marinas.gpx"),
                           QStringLiteral("Klaar. Routes [1/1] geëxporteerd."),
                           QStringLiteral("Markeringen [7/7] geëxporteerd."),
                       }));
    QString warnings;
    for (const QString& layer : {QStringLiteral("Havens.rte"), QStringLiteral("Bruggen.lay"), QStringLiteral("Sluizen"),
                                 QStringLiteral("bib/Ankers"), QStringLiteral("bib/Tank.dat"),
                                 QStringLiteral("bib/diep/Boeien.RTE"), QStringLiteral("bib/diep/Marinas.lay")})
        warnings += MarksLeftOutWarning(Path(layer), 2) + u'\n';
    EXPECT_EQ(run.err, warnings);
    for (const LayerRow& row : kLayers) {
        SCOPED_TRACE(row.name);
        const QString gpx = Out(QString::fromUtf8(row.gpx));
        EXPECT_EQ(MarksProblems(Path(QString::fromUtf8(row.name)), gpx, InAmsterdam()), QString());
        EXPECT_EQ(GpxWaypointProblems(gpx, WithPosition(kMarks)), QString());
    }
    EXPECT_TRUE(QFileInfo::exists(Out(QStringLiteral("Route.kmz"))));
    EXPECT_FALSE(QFileInfo::exists(Out(QStringLiteral("notities.gpx"))));

    // Our reading tells a mark an hour off, or a tenth of a millimetre.
    const QString havens = Out(QStringLiteral("Havens.gpx"));
    const QByteArray written = ReadFile(havens);
    const std::pair<const char*, const char*> changes[] = {{"T12:30:15Z", "T13:30:15Z"},
                                                           {"51.4427\"", "51.4427001\""}};
    for (const auto& [was, is] : changes) {
        SCOPED_TRACE(was);
        ASSERT_TRUE(written.contains(was)) << written.toStdString();
        ::WriteFile(havens, QByteArray(written).replace(was, is));
        EXPECT_NE(MarksProblems(Path(QStringLiteral("Havens.rte")), havens, InAmsterdam()), QString());
    }
}

// Without the option, a run goes as it always went: a layer named is passed
// over, and one found beside routes under another extension is none of the run's.
TEST_F(Marks, WithoutTheOptionLayersArePassedOverAsEver)
{
    for (const LayerRow& row : kLayers)
        WriteLayer(QString::fromUtf8(row.name), row.version, row.scrambled);
    const Outcome run = RunConverter({QStringLiteral("--target"), Target(), Path(QStringLiteral("Havens.rte")),
                                      Path(QStringLiteral("Bruggen.lay")), Path(QStringLiteral("bib"))});

    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.err, QStringLiteral("rte2kmz: passed over \"%1\": it holds marks, not a route\n"
                                      "rte2kmz: passed over \"%2\": its extension is not .rte\n"
                                      "rte2kmz: passed over \"%3\": it holds marks, not a route\n")
                           .arg(Path(QStringLiteral("Havens.rte")), Path(QStringLiteral("Bruggen.lay")),
                                Path(QStringLiteral("bib/diep/Boeien.RTE"))));
    EXPECT_EQ(run.out.constLast(), QStringLiteral("Klaar. Routes [0/3] geëxporteerd."));
    EXPECT_EQ(TargetFiles(), QStringList());
}

// Every output is tracked: a layer's .gpx that takes the name of a route's
// .gpx of the same run says so, as an archive that replaces one does.
TEST_F(Marks, ALayersGpxThatReplacesARoutesOfTheSameRunSaysSo)
{
    const QString route = WriteRoute(QStringLiteral("a/Haven.rte"), QStringLiteral("Haven"), kBiesbosch);
    const QString layer = WriteLayer(QStringLiteral("b/Haven.lay"), 6, false);
    const QString again = WriteRoute(QStringLiteral("c/Haven.rte"), QStringLiteral("Haven"), kBiesbosch);

    const Outcome run = RunConverter(
        {QStringLiteral("--gpx"), QStringLiteral("--marks"), QStringLiteral("--target"), Target(), route, layer, again},
        RunInAmsterdam);

    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString gpx = Out(QStringLiteral("Haven.gpx"));
    EXPECT_EQ(run.err, ReplacedOutputWarning(gpx, route, layer, TInputKind::ikLayer) + u'\n'
                           + MarksLeftOutWarning(layer, 2) + u'\n'
                           + ReplacedOutputWarning(Out(QStringLiteral("Haven.kmz")), route, again) + u'\n'
                           + ReplacedOutputWarning(gpx, layer, again) + u'\n');
    EXPECT_EQ(ReplacedOutputWarning(gpx, route, layer, TInputKind::ikLayer),
              QStringLiteral("GPX-bestand \"%1\" van \"%2\" is vervangen door de markeringen uit \"%3\".")
                  .arg(gpx, route, layer));
    EXPECT_EQ(TargetFiles(), (QStringList{QStringLiteral("Haven.gpx"), QStringLiteral("Haven.kmz")}));
}

} // namespace
