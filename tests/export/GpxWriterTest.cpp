// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/uGpxWriter.h"
#include "geo/uGeoObjects.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

namespace {

// One route point's input, given to Route below; an empty text gives no desc element, as the Start
// point in the first test shows.
struct Point {
    double lat;
    double lon;
    QString caption;
    QByteArray text; // 8-bit, as the route file holds it
};

// Local date and minute with seconds at zero; the tests turn it to UTC in the zone their
// TimeZoneScope sets.
TDateTime At(int y, int mo, int d, int h, int mi)
{
    return EncodeDateTime(QDate(y, mo, d), QTime(h, mi));
}

// Adds one point per entry in the order given, so the rtept or wpt elements come out in that
// order; the caller owns the result.
std::unique_ptr<TGeoList> Route(const QString& caption, TDateTime created, const std::vector<Point>& points)
{
    auto route = std::make_unique<TGeoList>();
    route->setCaption(caption);
    route->setDateCreated(created);
    for (const Point& p : points) {
        TGeoPoint* point = route->Add();
        point->setLatitude(p.lat);
        point->setLongitude(p.lon);
        point->setCaption(p.caption);
        point->setText(p.text);
    }
    return route;
}

// The GPX bytes, and WriteGpx's return value, which the tests check as the count of points left
// out.
struct Written {
    QByteArray bytes;
    int leftOut;
};

Written Write(const std::unique_ptr<TGeoList>& route)
{
    Written written;
    // The buffer writes straight into written.bytes, which is then returned together with the
    // count.
    QBuffer buffer(&written.bytes);
    buffer.open(QIODevice::WriteOnly);
    written.leftOut = WriteGpx(*route, buffer);
    return written;
}

// The lat and lon attributes of every route point, as written.
std::vector<std::pair<QString, QString>> Positions(const QByteArray& gpx)
{
    // Matches only rtept elements, so wpt positions are never collected; static so the pattern is
    // built once. The groups hold the attribute text exactly as written.
    static const QRegularExpression rtept(QStringLiteral(R"x(<rtept lat="([^"]*)" lon="([^"]*)">)x"));
    std::vector<std::pair<QString, QString>> positions;
    for (const auto& match : rtept.globalMatch(QString::fromUtf8(gpx)))
        positions.emplace_back(match.captured(1), match.captured(2));
    return positions;
}

TEST(GpxWriter, WritesTheWholeDocument)
{
    // The expected stamp follows from this zone: 10:00 local on 9 December is 09:00Z, one hour
    // ahead of UTC in winter.
    const TimeZoneScope zone("Europe/Amsterdam");
    SKIP_UNLESS_ZONE(zone);
    // The second point's text byte 0x80 comes out as three UTF-8 bytes in its desc, and the first
    // point has no text and so no desc.
    const auto route = Route(QStringLiteral("Biesbosch"), At(2022, 12, 9, 10, 0),
                                 {{51.7612, 4.7795, QStringLiteral("Start"), {}},
                                  {51.7483, 4.8012, QStringLiteral("Sluis"), "Kade 5 \x80"}});
    const Written written = Write(route);
    EXPECT_EQ(written.leftOut, 0);
    // The caption is written twice, as the metadata name and the rte name; every line ends in CRLF
    // and each nesting level adds two spaces.
    EXPECT_EQ(written.bytes,
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                         "<gpx version=\"1.1\" creator=\"Route Conversie\" xmlns=\"http://www.topografix.com/GPX/1/1\">\r\n"
                         "  <metadata>\r\n"
                         "    <name>Biesbosch</name>\r\n"
                         "    <time>2022-12-09T09:00:00Z</time>\r\n"
                         "  </metadata>\r\n"
                         "  <rte>\r\n"
                         "    <name>Biesbosch</name>\r\n"
                         "    <rtept lat=\"51.7612\" lon=\"4.7795\">\r\n"
                         "      <name>Start</name>\r\n"
                         "    </rtept>\r\n"
                         "    <rtept lat=\"51.7483\" lon=\"4.8012\">\r\n"
                         "      <name>Sluis</name>\r\n"
                         "      <desc>Kade 5 \xE2\x82\xAC</desc>\r\n"
                         "    </rtept>\r\n"
                         "  </rte>\r\n"
                         "</gpx>\r\n"));
}

// A layer's marks are waypoints, each with its creation time, after the
// layer's caption, description and time; one without a position is left out.
TEST(GpxWriter, WritesALayersMarksAsWaypoints)
{
    const TimeZoneScope zone("Europe/Amsterdam");
    SKIP_UNLESS_ZONE(zone);
    // Latitude 95 lies beyond the pole, so that mark is the only one left out, and longitude 180
    // comes out as -180.
    const auto layer = Route(QStringLiteral("Havens"), At(2022, 12, 9, 10, 0),
                             {{51.4427, 3.5953, QStringLiteral("Vlissingen"), "Diesel & water"},
                              {95, 3, QStringLiteral("Voorbij de pool"), {}},
                              {-0.5, 180, QStringLiteral("Datumgrens"), {}}});
    // The description lines are joined by CRLF into one desc and escaped, so < and > become
    // entities.
    layer->Description().Lines = {QStringLiteral("Zeeland"), QStringLiteral("en <Brabant>")};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The return value counts the marks left out, one here.
    EXPECT_EQ(WriteGpxWaypoints(*layer, buffer), 1);
    // The marks were made now; when, the reading of the whole run shows.
    static const QRegularExpression markTime(QStringLiteral(R"((<wpt [^>]*>\r\n    <time>)\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)"));
    // Group 1 keeps the wpt start tag and the time opening tag, and the stamp itself becomes "now"
    // because mark times come from the clock at run time.
    EXPECT_EQ(QString::fromUtf8(bytes).replace(markTime, QStringLiteral("\\1now")),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                             "<gpx version=\"1.1\" creator=\"Route Conversie\" xmlns=\"http://www.topografix.com/GPX/1/1\">\r\n"
                             "  <metadata>\r\n"
                             "    <name>Havens</name>\r\n"
                             "    <desc>Zeeland\r\nen &lt;Brabant&gt;</desc>\r\n"
                             "    <time>2022-12-09T09:00:00Z</time>\r\n"
                             "  </metadata>\r\n"
                             "  <wpt lat=\"51.4427\" lon=\"3.5953\">\r\n"
                             "    <time>now</time>\r\n"
                             "    <name>Vlissingen</name>\r\n"
                             "    <desc>Diesel &amp; water</desc>\r\n"
                             "  </wpt>\r\n"
                             "  <wpt lat=\"-0.5\" lon=\"-180\">\r\n"
                             "    <time>now</time>\r\n"
                             "    <name>Datumgrens</name>\r\n"
                             "  </wpt>\r\n"
                             "</gpx>\r\n"));
}

// UTC from the local creation time; a stamp that names no instant gives no
// time rather than 1970.
TEST(GpxWriter, TheCreationTimeIsUtcOrLeftOut)
{
    const TimeZoneScope zone("Europe/Amsterdam");
    SKIP_UNLESS_ZONE(zone);
    struct Case {
        TDateTime created;
        const char* time; // nullptr: no <time>
    };
#ifdef Q_OS_WIN
    // Windows reads every year with today's rules: summer time in 1969 too.
    const char* const summer1969 = "1969-07-20T19:17:00Z";
#else
    // Elsewhere the zone's historical rules apply: an offset of one hour, so 21:17 local is
    // 20:17Z.
    const char* const summer1969 = "1969-07-20T20:17:00Z";
#endif
    // July 12:00 local is 10:00Z at the summer offset of two hours. 1970-01-01 01:00 local is the
    // epoch itself and is still written, while 1e300 and NaN give no time element.
    for (const Case& c : {Case{At(2022, 7, 10, 12, 0), "2022-07-10T10:00:00Z"},
                          Case{At(1969, 7, 20, 21, 17), summer1969},
                          Case{At(1970, 1, 1, 1, 0), "1970-01-01T00:00:00Z"}, Case{1e300, nullptr},
                          Case{std::numeric_limits<double>::quiet_NaN(), nullptr}}) {
        // Each case writes a one-point route and checks only the stamp.
        const QByteArray gpx = Write(Route(QStringLiteral("x"), c.created, {{52, 4, QStringLiteral("a"), {}}})).bytes;
        SCOPED_TRACE(gpx.toStdString());
        if (c.time)
            EXPECT_TRUE(gpx.contains("<time>" + QByteArray(c.time) + "</time>"));
        else
            EXPECT_FALSE(gpx.contains("<time>"));
    }
}

// Plain decimals (xsd:decimal has no exponent) rounded to 9 decimals, as
// short as that allows: every reader takes them, dust at zero included.
TEST(GpxWriter, CoordinatesArePlainDecimalsOfAtMostNineDecimals)
{
    struct Case {
        double lat;
        double lon;
        const char* latText;
        const char* lonText;
    };
    const double denormal = std::numeric_limits<double>::denorm_min();
    // Worked roundings at the ninth decimal: -1.2345678901234567e-5 becomes -0.000012346, and
    // 4e-10 becomes 0 while -6e-10 becomes -0.000000001. Anything that rounds to zero, -0.0
    // included, loses its sign. 179.9999999999 rounds to 180 and so is written as -180, while
    // 179.9999999994 stays 179.999999999.
    for (const Case& c : {
             Case{0.00001, 1e-7, "0.00001", "0.0000001"},
             Case{-0.5, 4.5, "-0.5", "4.5"},
             Case{51.123456789, 0.123456789, "51.123456789", "0.123456789"},
             Case{0.1 + 0.2, -1.2345678901234567e-5, "0.3", "-0.000012346"},
             Case{5.551115123125783e-17, -1e-300, "0", "0"},
             Case{-0.0, denormal, "0", "0"},
             Case{4e-10, -6e-10, "0", "-0.000000001"},
             Case{89.99999999999999, 179.9999999999, "90", "-180"},
             Case{-89.9999999996, 179.9999999994, "-90", "179.999999999"},
         }) {
        SCOPED_TRACE(testing::Message() << c.lat << " " << c.lon);
        // Caption and text are empty, because only the rtept attributes are checked.
        const auto positions = Positions(Write(Route(QStringLiteral("x"), 0, {{c.lat, c.lon, {}, {}}})).bytes);
        ASSERT_EQ(positions.size(), 1u);
        EXPECT_EQ(positions[0].first, QLatin1String(c.latText));
        EXPECT_EQ(positions[0].second, QLatin1String(c.lonText));
    }
}

// 180 and -180 are one meridian; the schema's longitudes stop short of 180.
TEST(GpxWriter, TheAntimeridianIsWrittenAsMinus180)
{
    // Both 180 and -180 come out as -180, and 179.5 is kept as it is.
    const auto positions =
        Positions(Write(Route(QStringLiteral("x"), 0, {{10, 180, {}, {}}, {-10, -180, {}, {}}, {0, 179.5, {}, {}}})).bytes);
    EXPECT_EQ(positions, (std::vector<std::pair<QString, QString>>{{QStringLiteral("10"), QStringLiteral("-180")},
                                                                   {QStringLiteral("-10"), QStringLiteral("-180")},
                                                                   {QStringLiteral("0"), QStringLiteral("179.5")}}));
}

TEST(GpxWriter, WaypointsWithoutAValidPositionAreLeftOutAndCounted)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN, -inf, a latitude past 90 and longitudes past 180 on either side make five invalid
    // points; -90 with 180 is valid.
    const auto route = Route(QStringLiteral("x"), 0,
                                 {{nan, 4, QStringLiteral("nan"), {}},
                                  {52, 4, QStringLiteral("one"), {}},
                                  {52, -inf, QStringLiteral("inf"), {}},
                                  {90.000001, 4, QStringLiteral("north"), {}},
                                  {-90, -180.000001, QStringLiteral("west"), {}},
                                  {-90, 181, QStringLiteral("east"), {}},
                                  {-90, 180, QStringLiteral("two"), {}}});
    const Written written = Write(route);
    EXPECT_EQ(written.leftOut, 5);
    QXmlStreamReader xml(written.bytes);
    QStringList names;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"name")
            names << xml.readElementText();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // The caption shows twice, as metadata and route name, followed only by the names of the two
    // valid points.
    EXPECT_EQ(names, (QStringList{QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("one"), QStringLiteral("two")}));
}

// Whatever the caption and text hold, the document is well-formed and reads
// back as written, with U+FFFD where XML cannot carry a character.
TEST(GpxWriter, TextsAreEscapedAndWhatXmlCannotCarryIsReplaced)
{
    // QChar(1) is not allowed in XML and 0xD800 is a lone surrogate, so each becomes U+FFFD. The
    // character above the BMP is a valid surrogate pair and passes through as four UTF-8 bytes.
    const QString caption = QStringLiteral("Vis & <Zee> \"x\" 'y' \u00EB\U0001F6A2 ") + QChar(1) + QChar(0xD800);
    const QString shownCaption = QStringLiteral("Vis & <Zee> \"x\" 'y' \u00EB\U0001F6A2 \uFFFD\uFFFD");
    // The text is 8-bit: byte 0x01 is replaced, and byte 0xE9 reads back as U+00E9. The 0x1F in
    // the point's caption is replaced as well.
    const auto route = Route(caption, 0, {{52, 4, QStringLiteral("a<b>&c") + QChar(0x1F), "\x01 & <\xE9>"}});
    const QByteArray gpx = Write(route).bytes;
    // Quotes and apostrophes stay literal in element text, and only &, < and > are escaped.
    EXPECT_TRUE(gpx.contains("<name>Vis &amp; &lt;Zee&gt; \"x\" 'y' \xC3\xAB\xF0\x9F\x9A\xA2 \xEF\xBF\xBD\xEF\xBF\xBD</name>"));
    QXmlStreamReader xml(gpx);
    QStringList texts;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && (xml.name() == u"name" || xml.name() == u"desc"))
            texts << xml.readElementText();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // The route caption twice, then the point's name and desc, each read back as given apart from
    // the replaced characters.
    EXPECT_EQ(texts, (QStringList{shownCaption, shownCaption, QStringLiteral("a<b>&c\uFFFD"),
                                  QStringLiteral("\uFFFD & <\u00E9>")}));
}

} // namespace
