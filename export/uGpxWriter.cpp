// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/uGpxWriter.h"

#include "export/uXmlText.h"
#include "export/uXmlValues.h"
#include "geo/uGeoObjects.h"
#include "platform/CodePage.h"
#include "util/uCrLfWriter.h"

#include <string>
#include <string_view>

namespace {

// Beyond this many characters a text is written in pieces rather than
// gathered with the rest of its point.
constexpr qsizetype kLongText = 4096;

// The lines of a document, each gathered as UTF-8 and handed on whole: a
// point's lines are one piece, so that a document of a million points asks
// little of each.
class TGpxLines {
public:
    explicit TGpxLines(QIODevice& device) : fWriter(device) {}

    void Line(std::string_view text)
    {
        fLine += text;
        fLine += '\n';
        Hand();
    }
    // The declaration, the root and the list's metadata: its caption, its
    // description when asked for and it has one, and its creation time.
    void Begin(const TGeoList& list, bool withDescription)
    {
        Line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        Line("<gpx version=\"1.1\" creator=\"Route Conversie\" xmlns=\"http://www.topografix.com/GPX/1/1\">");
        Line("  <metadata>");
        Element("    ", "name", list.Caption());
        if (withDescription && list.Description().Count() > 0)
            Element("    ", "desc", list.Description().Lines.join(u'\n'));
        Time("    ", list.DateCreated());
        Line("  </metadata>");
    }
    // Each point with a position as an `element`, with its creation time when
    // asked for, its caption and its text; returns the number left out.
    int Points(const TGeoList& list, std::string_view indent, std::string_view inner, std::string_view element,
               bool withTime, const TPointWritten& pointWritten)
    {
        int leftOut = 0;
        for (int i = 0; i < list.Count(); ++i) {
            const TGeoPoint& point = *list.GetItem(i);
            if (!point.HasPosition()) {
                ++leftOut;
                continue;
            }
            fLine += indent;
            fLine += '<';
            fLine += element;
            fLine += " lat=\"";
            AppendXmlDecimal(fLine, point.Latitude());
            fLine += "\" lon=\"";
            AppendGpxLongitude(point.Longitude());
            fLine += "\">\n";
            if (withTime)
                Time(inner, point.DateCreated());
            Element(inner, "name", point.Caption());
            if (!point.Text().isEmpty())
                Element(inner, "desc", FromAnsi(point.Text()));
            fLine += indent;
            fLine += "</";
            fLine += element;
            fLine += ">\n";
            Hand();
            if (pointWritten)
                pointWritten();
        }
        return leftOut;
    }
    void End()
    {
        Line("</gpx>");
        fWriter.Finish();
    }

    void Element(std::string_view indent, std::string_view name, QStringView text)
    {
        fLine += indent;
        fLine += '<';
        fLine += name;
        fLine += '>';
        if (text.size() > kLongText) {
            Hand();
            WriteXmlText(fWriter, text);
        } else {
            AppendXmlText(fLine, text);
        }
        fLine += "</";
        fLine += name;
        fLine += ">\n";
    }

private:
    // A damaged time stamp gives no element.
    void Time(std::string_view indent, double localDateTime)
    {
        const std::size_t start = fLine.size();
        fLine += indent;
        fLine += "<time>";
        if (fTimes.Append(fLine, localDateTime))
            fLine += "</time>\n";
        else
            fLine.resize(start);
    }
    // The schema's longitudes end before 180; -180 is the same meridian.
    void AppendGpxLongitude(double degrees)
    {
        const std::size_t start = fLine.size();
        AppendXmlDecimal(fLine, degrees);
        if (std::string_view(fLine).substr(std::size_t(start)) == "180") {
            fLine.resize(std::size_t(start));
            fLine += "-180";
        }
    }
    // Hands on what is gathered, keeping the room it took for the next.
    void Hand()
    {
        fWriter.Write(QByteArrayView(fLine.data(), qsizetype(fLine.size())));
        fLine.clear();
    }

    TCrLfWriter fWriter;
    std::string fLine;
    TXmlUtcTimes fTimes;
};

} // namespace

int WriteGpx(const TGeoList& route, QIODevice& device, const TPointWritten& pointWritten)
{
    TGpxLines gpx(device);
    gpx.Begin(route, false);
    gpx.Line("  <rte>");
    gpx.Element("    ", "name", route.Caption());
    const int leftOut = gpx.Points(route, "    ", "      ", "rtept", false, pointWritten);
    gpx.Line("  </rte>");
    gpx.End();
    return leftOut;
}

int WriteGpxWaypoints(const TGeoList& layer, QIODevice& device, const TPointWritten& pointWritten)
{
    TGpxLines gpx(device);
    gpx.Begin(layer, true);
    const int leftOut = gpx.Points(layer, "  ", "    ", "wpt", true, pointWritten);
    gpx.End();
    return leftOut;
}
