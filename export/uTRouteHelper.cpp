// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/uTRouteHelper.h"

#include "export/uUtcTime.h"
#include "export/uXmlText.h"
#include "geo/uGeoObjects.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "util/uCrLfWriter.h"


#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

// Must stay above kTemplate: within one file, initialization runs in order of definition, and
// kTemplate reads this value.
const QString cKMLExtensionNamespace = QStringLiteral("http://www.ostrelon.nl/kml/nautiva/1.0");

namespace {

// Lines are joined by CR LF, with none after the last. The %…% placeholders mark where
// DocumentPieces puts the route's values; %pathname% occurs twice.
const QString kTemplate = QStringList{
    QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"),
    QStringLiteral("<kml xmlns=\"http://www.opengis.net/kml/2.2\">"),
    QStringLiteral("<Document xmlns:kovaltnv=\"%1\">").arg(cKMLExtensionNamespace),
    QStringLiteral("<ExtendedData>"),
    QStringLiteral("<kovaltnv:version>Windows/3.0</kovaltnv:version>"),
    QStringLiteral("</ExtendedData>"),
    QStringLiteral("<Style id=\"style1\">"),
    QStringLiteral("<LineStyle>"),
    QStringLiteral("<width>1.5</width>"),
    QStringLiteral("<color>7fff0000</color>"),
    QStringLiteral("</LineStyle>"),
    QStringLiteral("</Style>"),
    QStringLiteral("<Placemark>"),
    QStringLiteral("<name>%pathname% (%pathdate%)</name>"),
    QStringLiteral("<ExtendedData>"),
    QStringLiteral("<kovaltnv:tCreated>%pathcreated%</kovaltnv:tCreated>"),
    QStringLiteral("<kovaltnv:tStart>%pathstart%</kovaltnv:tStart>"),
    QStringLiteral("<kovaltnv:tEnd>%pathend%</kovaltnv:tEnd>"),
    QStringLiteral("<kovaltnv:uniqueId>%pathid%</kovaltnv:uniqueId>"),
    QStringLiteral("<kovaltnv:type>route</kovaltnv:type>"),
    QStringLiteral("<kovaltnv:name>%pathname%</kovaltnv:name>"),
    QStringLiteral("</ExtendedData>"),
    QStringLiteral("<styleUrl>#style1</styleUrl>"),
    QStringLiteral("<LineString>"),
    QStringLiteral("<extrude>1</extrude>"),
    QStringLiteral("<altitudeMode>clampedToGround</altitudeMode>"),
    QStringLiteral("<coordinates>%pathcoordinates%</coordinates>"),
    QStringLiteral("</LineString>"),
    QStringLiteral("</Placemark>"),
    QStringLiteral("</Document>"),
    QStringLiteral("</kml>"),
}.join(QStringLiteral("\r\n"));

// A piece of the document: template text still open to replacement, a
// value already put in, which later placeholders must not touch, or the place
// of the route's name or of the coordinates, which may be long and so are put
// in only as the document is written out.
enum class TPieceKind { pkTemplate, pkValue, pkName, pkCoordinates };

} // namespace

// Text means something only for pkTemplate and pkValue. pkName and pkCoordinates carry empty text
// and are filled as the document is written.
struct TRouteHelper::TDocumentPiece {
    QString text;
    TPieceKind kind;
};

namespace {

using Piece = TRouteHelper::TDocumentPiece;

Piece Value(QString text) { return {std::move(text), TPieceKind::pkValue}; }

// Replaces every occurrence of `placeholder`, in any letter case, in the
// template's own text.
void Replace(std::vector<Piece>& pieces, const QString& placeholder, const Piece& with)
{
    // Built anew, because one template piece can split into many.
    std::vector<Piece> result;
    for (Piece& piece : pieces) {
        if (piece.kind != TPieceKind::pkTemplate) {
            // Values and slots pass through untouched, so text put in earlier is never searched
            // for a later placeholder.
            result.push_back(std::move(piece));
            continue;
        }
        qsizetype from = 0;
        // The search ignores case, so DocumentPieces' "%pathStart%" matches the template's
        // "%pathstart%". Example: "a%x%b%x%" with placeholder "%x%" gives template "a", the
        // replacement, template "b", the replacement, and an empty template tail.
        for (qsizetype at; (at = piece.text.indexOf(placeholder, from, Qt::CaseInsensitive)) >= 0;
             from = at + placeholder.size()) {
            result.push_back({piece.text.mid(from, at - from), TPieceKind::pkTemplate});
            result.push_back(with);
        }
        // The rest after the last match, or the whole piece when nothing matched; empty pieces
        // write nothing.
        result.push_back({piece.text.mid(from), TPieceKind::pkTemplate});
    }
    pieces = std::move(result);
}

// Digits and dashes only, which no record's conventions change.
QString PathDate(double created)
{
    // Built once and shared by every call; it is kept apart from any record's own conventions.
    static const TFormatSettings kNoConventions;
    const QString date = FormatDateTime(QStringLiteral("dd-mm-yyyy"), created, kNoConventions);
    // The creation date twice, joined by " - ".
    return date + QStringLiteral(" - ") + date;
}

QString PathId(const QUuid& guid)
{
    // data1 and data2 in decimal, run together with no separator between them.
    return QStringLiteral("TR") + QString::number(guid.data1) + QString::number(guid.data2);
}

// The template with every placeholder but the coordinates replaced.
std::vector<Piece> DocumentPieces(const TGeoList& route)
{
    std::vector<Piece> pieces{{kTemplate, TPieceKind::pkTemplate}};
    // The name is replaced first and left as an empty pkName slot, so no later placeholder is
    // looked for in it; the writers fill it, escaped, as they go.
    Replace(pieces, QStringLiteral("%pathname%"), {QString(), TPieceKind::pkName});
    Replace(pieces, QStringLiteral("%pathdate%"), Value(PathDate(route.DateCreated())));
    Replace(pieces, QStringLiteral("%pathid%"), Value(PathId(route.GUID())));
    // One value serves three placeholders: created, start and end all read the creation time,
    // which is 0 for a damaged stamp.
    const Piece seconds = Value(QString::number(TRouteHelper::UnixSeconds(route.DateCreated())));
    Replace(pieces, QStringLiteral("%pathcreated%"), seconds);
    Replace(pieces, QStringLiteral("%pathStart%"), seconds);
    Replace(pieces, QStringLiteral("%pathEnd%"), seconds);
    // Left as a slot, because the coordinates are the long part and are put in only when the
    // document is assembled or streamed.
    Replace(pieces, QStringLiteral("%pathcoordinates%"), {QString(), TPieceKind::pkCoordinates});
    return pieces;
}

// A waypoint's line of coordinates: "longitude,latitude" and CR LF, as
// 8-bit text.
class CoordinatesLine {
public:
    explicit CoordinatesLine(const TGeoPoint& point)
    {
        // Longitude first, then latitude, always with '.' as the decimal mark.
        char* end = FloatToChars(fLine, point.Longitude(), '.');
        *end++ = ',';
        end = FloatToChars(end, point.Latitude(), '.');
        *end++ = '\r';
        *end++ = '\n';
        fSize = end - fLine;
    }
    // A view into fLine, valid only while this object lives, so callers use it within the same
    // expression.
    QByteArrayView Bytes() const { return QByteArrayView(fLine, fSize); }

private:
    // Room for two numbers of cFloatTextCapacity each, plus the comma, CR and LF.
    char fLine[2 * cFloatTextCapacity + 3];
    qsizetype fSize;
};

} // namespace

namespace TRouteHelper {

std::optional<qint64> UtcSeconds(double localDateTime) { return TUtcSeconds().Of(localDateTime); }

qint64 UnixSeconds(double localDateTime)
{
    return UtcSeconds(localDateTime).value_or(0);
}

QString KMLCoordinatesStr(const TGeoList& route)
{
    QString text;
    for (int i = 0; i < route.Count(); ++i)
        text += QLatin1StringView(CoordinatesLine(*route.GetItem(i)).Bytes());
    return text;
}

QString KMZKovaltPathStr(const TGeoList& route)
{
    // Escaped once and put in at both name slots.
    const QString name = XmlText(route.Caption());
    const QString coordinates = KMLCoordinatesStr(route);
    QString text;
    for (const Piece& piece : DocumentPieces(route)) {
        switch (piece.kind) {
        case TPieceKind::pkName:
            text += name;
            break;
        case TPieceKind::pkCoordinates:
            text += coordinates;
            break;
        default:
            text += piece.text;
        }
    }
    return text;
}

void WriteKMZKovaltPath(const TGeoList& route, QIODevice& device)
{
    TKmlPathWriter writer(device);
    // Begin, then Point for each waypoint, then End: the same bytes as the stepwise use while a
    // route loads.
    writer.Begin(route);
    for (int i = 0; i < route.Count(); ++i)
        writer.Point(*route.GetItem(i));
    writer.End();
}

} // namespace TRouteHelper

TRouteHelper::TKmlPathWriter::TKmlPathWriter(QIODevice& device) : fWriter(device) {}

TRouteHelper::TKmlPathWriter::~TKmlPathWriter() = default;

void TRouteHelper::TKmlPathWriter::Begin(const TGeoList& route)
{
    // The raw caption is kept here; WritePieces escapes it as it streams.
    fName = route.Caption();
    std::vector<Piece> pieces = DocumentPieces(route);
    // Only the first coordinates slot is looked for; everything before it is written now.
    const auto coordinates = std::ranges::find(pieces, TPieceKind::pkCoordinates, &Piece::kind);
    WritePieces({pieces.begin(), coordinates});
    // Without a slot, the whole document was written above and fTail is left as it was.
    if (coordinates != pieces.end())
        fTail.assign(std::make_move_iterator(std::next(coordinates)), std::make_move_iterator(pieces.end()));
}

// Each point goes straight to the writer, so no coordinates are held in memory.
void TRouteHelper::TKmlPathWriter::Point(const TGeoPoint& point) { fWriter.Write(CoordinatesLine(point).Bytes()); }

void TRouteHelper::TKmlPathWriter::End()
{
    // Writes what Begin kept after the coordinates slot, and only then finishes the writer.
    WritePieces(fTail);
    fWriter.Finish();
}

void TRouteHelper::TKmlPathWriter::WritePieces(std::span<const Piece> pieces)
{
    for (const Piece& piece : pieces) {
        // Name slots are escaped and encoded a piece at a time. Template and value text goes out
        // as UTF-8.
        if (piece.kind == TPieceKind::pkName)
            WriteXmlText(fWriter, fName);
        else
            fWriter.Write(piece.text.toUtf8());
    }
}
