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
    int leftOut = 0;
    for (int i = 0; i < route.Count(); ++i) {
        const TGeoPoint& point = *route.GetItem(i);
        if (!point.HasPosition()) {
            ++leftOut;
            continue;
        }
        gpx.Line(QStringLiteral("    <rtept lat=\"%1\" lon=\"%2\">")
                     .arg(XmlDecimal(point.Latitude()), GpxLongitude(point.Longitude())));
        gpx.Element(QStringLiteral("      "), QStringLiteral("name"), point.Caption());
        if (!point.Text().isEmpty())
            gpx.Element(QStringLiteral("      "), QStringLiteral("desc"), FromAnsi(point.Text()));
        gpx.Line(QStringLiteral("    </rtept>"));
    }
    gpx.Line(QStringLiteral("  </rte>"));
    gpx.End();
    return leftOut;
}

int WriteGpxWaypoints(const TGeoList& layer, QIODevice& device)
{
    TGpxLines gpx(device);
    gpx.Begin(layer, true);
    int leftOut = 0;
    for (int i = 0; i < layer.Count(); ++i) {
        const TGeoPoint& point = *layer.GetItem(i);
        if (!point.HasPosition()) {
            ++leftOut;
            continue;
        }
        gpx.Line(QStringLiteral("  <wpt lat=\"%1\" lon=\"%2\">")
                     .arg(XmlDecimal(point.Latitude()), GpxLongitude(point.Longitude())));
        gpx.Time(QStringLiteral("    "), point.DateCreated());
        gpx.Element(QStringLiteral("    "), QStringLiteral("name"), point.Caption());
        if (!point.Text().isEmpty())
            gpx.Element(QStringLiteral("    "), QStringLiteral("desc"), FromAnsi(point.Text()));
        gpx.Line(QStringLiteral("  </wpt>"));
    }
    gpx.End();
    return leftOut;
}
