// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/uGpxWriter.h"

#include "export/uXmlText.h"
#include "export/uXmlValues.h"
#include "geo/uGeoObjects.h"
#include "platform/CodePage.h"
#include "util/uCrLfWriter.h"

namespace {

// The schema's longitudes end before 180; -180 is the same meridian.
QString GpxLongitude(double degrees)
{
    const QString text = XmlDecimal(degrees);
    return text == u"180" ? QStringLiteral("-180") : text;
}

class TGpxLines {
public:
    explicit TGpxLines(QIODevice& device) : fWriter(device) {}

    void Line(const QString& text) { fWriter.Write((text + u'\n').toUtf8()); }
    void Element(const QString& indent, const QString& name, QStringView text)
    {
        fWriter.Write(QStringLiteral("%1<%2>").arg(indent, name).toUtf8());
        WriteXmlText(fWriter, text);
        Line(QStringLiteral("</%1>").arg(name));
    }
    // A damaged time stamp gives no element.
    void Time(const QString& indent, double localDateTime)
    {
        if (const auto time = XmlUtcTime(localDateTime))
            Line(QStringLiteral("%1<time>%2</time>").arg(indent, *time));
    }
    // The declaration, the root and the list's metadata: its caption, its
    // description when asked for and it has one, and its creation time.
    void Begin(const TGeoList& list, bool withDescription)
    {
        Line(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        Line(QStringLiteral(
            "<gpx version=\"1.1\" creator=\"Route Conversie\" xmlns=\"http://www.topografix.com/GPX/1/1\">"));
        Line(QStringLiteral("  <metadata>"));
        Element(QStringLiteral("    "), QStringLiteral("name"), list.Caption());
        if (withDescription && list.Description().Count() > 0)
            Element(QStringLiteral("    "), QStringLiteral("desc"), list.Description().Lines.join(u'\n'));
        Time(QStringLiteral("    "), list.DateCreated());
        Line(QStringLiteral("  </metadata>"));
    }
    // Each point with a position as an `element`, with its creation time when
    // asked for, its caption and its text; returns the number left out.
    int Points(const TGeoList& list, const QString& indent, const QString& element, bool withTime)
    {
        const QString inner = indent + QStringLiteral("  ");
        int leftOut = 0;
        for (int i = 0; i < list.Count(); ++i) {
            const TGeoPoint& point = *list.GetItem(i);
            if (!point.HasPosition()) {
                ++leftOut;
                continue;
            }
            Line(QStringLiteral("%1<%2 lat=\"%3\" lon=\"%4\">")
                     .arg(indent, element, XmlDecimal(point.Latitude()), GpxLongitude(point.Longitude())));
            if (withTime)
                Time(inner, point.DateCreated());
            Element(inner, QStringLiteral("name"), point.Caption());
            if (!point.Text().isEmpty())
                Element(inner, QStringLiteral("desc"), FromAnsi(point.Text()));
            Line(QStringLiteral("%1</%2>").arg(indent, element));
        }
        return leftOut;
    }
    void End()
    {
        Line(QStringLiteral("</gpx>"));
        fWriter.Finish();
    }

private:
    TCrLfWriter fWriter;
};

} // namespace

int WriteGpx(const TGeoList& route, QIODevice& device)
{
    TGpxLines gpx(device);
    gpx.Begin(route, false);
    gpx.Line(QStringLiteral("  <rte>"));
    gpx.Element(QStringLiteral("    "), QStringLiteral("name"), route.Caption());
    const int leftOut = gpx.Points(route, QStringLiteral("    "), QStringLiteral("rtept"), false);
    gpx.Line(QStringLiteral("  </rte>"));
    gpx.End();
    return leftOut;
}

int WriteGpxWaypoints(const TGeoList& layer, QIODevice& device)
{
    TGpxLines gpx(device);
    gpx.Begin(layer, true);
    const int leftOut = gpx.Points(layer, QStringLiteral("  "), QStringLiteral("wpt"), true);
    gpx.End();
    return leftOut;
}
