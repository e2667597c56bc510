// SPDX-License-Identifier: GPL-3.0-or-later
// A layer's marks as GPX waypoints: whatever a layer file holds, the
// document is well-formed XML with every line ended by CR LF, and it gives
// back each mark with a position, in order, with its position, time, name
// and text as a reading of its own expects them.
#include "fuzz/FuzzTargets.h"

#include "export/uGpxWriter.h"
#include "export/uXmlValues.h"
#include "geo/uGeoObjects.h"
#include "platform/CodePage.h"

#include <QBuffer>
#include <QXmlStreamReader>

#include <vector>

namespace {

// A text as an XML reader gives it back: what XML cannot carry is U+FFFD,
// and every line break, of whatever kind, one LF.
QString AsReadBack(QStringView text)
{
    // Works on UTF-16 units; for example "a\r\nb" gives "a\nb" and a lone "\r" gives "\n".
    QString expected;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A valid surrogate pair is copied whole; an unpaired surrogate falls through to the
        // replacement branch.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            expected += text[i];
            expected += text[++i];
        } else if (c == u'\r') {
            expected += u'\n';
            // CR LF counts as one break, so the LF after a CR is skipped.
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else if (QChar::isSurrogate(c) || (c < 0x20 && c != u'\t' && c != u'\n') || c == 0xFFFE || c == 0xFFFF) {
            // Controls other than tab and LF, unpaired surrogates, U+FFFE and U+FFFF are not XML
            // characters and read back as U+FFFD.
            expected += QChar(QChar::ReplacementCharacter);
        } else {
            expected += text[i];
        }
    }
    return expected;
}

// Every line break is CR LF.
bool EveryLineEndsInCrLf(const QByteArray& bytes)
{
    // A CR must be followed directly by LF, and an LF preceded directly by CR: "a\r\n" passes,
    // while "a\n" and "a\r" fail; empty bytes pass.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))
            return false;
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            return false;
    }
    return true;
}

// The optional fields tell an absent time or desc element from an empty one.
struct TWaypointRead {
    QString lat;
    QString lon;
    std::optional<QString> time;
    QString name;
    std::optional<QString> desc;
};

// The waypoints of the document, and its metadata's name; a parse error is a finding.
std::vector<TWaypointRead> Waypoints(const QByteArray& document, QString& metadataName)
{
    std::vector<TWaypointRead> waypoints;
    QXmlStreamReader xml(document);
    // Set by metadata and cleared by the first wpt, so a name inside metadata is not taken as a
    // waypoint's.
    bool inMetadata = false;
    while (!xml.atEnd()) {
        if (!xml.readNext() || xml.tokenType() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.name();
        if (name == u"metadata") {
            inMetadata = true;
        } else if (name == u"wpt") {
            inMetadata = false;
            // A missing lat or lon attribute reads as an empty string.
            waypoints.push_back({xml.attributes().value(QStringLiteral("lat")).toString(),
                                 xml.attributes().value(QStringLiteral("lon")).toString(),
                                 std::nullopt, QString(), std::nullopt});
        } else if (name == u"name" && inMetadata) {
            metadataName = xml.readElementText();
        } else if (!waypoints.empty() && !inMetadata) {
            TWaypointRead& last = waypoints.back();
            const QString text = xml.readElementText();
            if (name == u"time")
                last.time = text;
            else if (name == u"name")
                last.name = text;
            else if (name == u"desc")
                last.desc = text;
        }
    }
    // The loop stops on the first error as well, because atEnd is then true.
    Require(!xml.hasError(), "the document is well-formed XML");
    return waypoints;
}

} // namespace

void RunMarksGpx(QByteArrayView input)
{
    TGeoList layer;
    LoadAbsorbingDamage(layer, input);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    int written = 0;
    // The callback counts each waypoint written; the return value counts the marks left out.
    const int leftOut = WriteGpxWaypoints(layer, buffer, [&written] { ++written; });
    const QByteArray document = buffer.data();
    Require(EveryLineEndsInCrLf(document), "every line ends in CR LF");
    // Bytes that are not valid UTF-8 would be replaced on decoding and not encode back to the same
    // bytes.
    Require(QString::fromUtf8(document).toUtf8() == document, "the document is UTF-8");

    // The marks with a position, in layer order, which the waypoints must follow one for one.
    std::vector<const TGeoPoint*> positioned;
    for (int i = 0; i < layer.Count(); ++i) {
        if (layer.GetItem(i)->HasPosition())
            positioned.push_back(layer.GetItem(i));
    }
    Require(leftOut == layer.Count() - int(positioned.size()), "the marks left out are those without a position");
    Require(written == int(positioned.size()), "each mark written is told");
    QString metadataName;
    const std::vector<TWaypointRead> waypoints = Waypoints(document, metadataName);
    Require(metadataName == AsReadBack(layer.Caption()), "the metadata names the layer");
    Require(waypoints.size() == positioned.size(), "each mark with a position is a waypoint");
    for (std::size_t i = 0; i < waypoints.size(); ++i) {
        const TGeoPoint& mark = *positioned[i];
        const TWaypointRead& read = waypoints[i];
        Require(read.lat == XmlDecimal(mark.Latitude()), "a waypoint's latitude is the mark's");
        const QString lon = XmlDecimal(mark.Longitude());
        // A longitude of exactly 180 is expected as -180.
        Require(read.lon == (lon == u"180" ? QStringLiteral("-180") : lon), "a waypoint's longitude is the mark's");
        // Neither an exponent nor a negative zero may appear in a coordinate.
        Require(!read.lat.contains(u'e') && read.lat != u"-0" && !read.lon.contains(u'e') && read.lon != u"-0",
                "positions are plain decimals");
        Require(read.time == XmlUtcTime(mark.DateCreated()), "a waypoint's time is the mark's, in UTC");
        Require(read.name == AsReadBack(mark.Caption()), "a waypoint's name is the mark's caption");
        // A mark without text must give no desc element; otherwise its ANSI text is decoded with
        // FromAnsi and then taken as an XML reader gives it back.
        const std::optional<QString> text =
            mark.Text().isEmpty() ? std::nullopt : std::optional<QString>(AsReadBack(FromAnsi(mark.Text())));
        Require(read.desc == text, "a waypoint's description is the mark's text");
    }
}
