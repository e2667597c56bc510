// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <vector>

// A waypoint as the archive's line should carry it.
struct TLatLon {
    double lat;
    double lon;
};

// What independent readers make of a .kmz: Python's zipfile (testzip),
// unzip -t, 7z t, bsdtar -tf and GDAL's ogrinfo, which must find one line
// through `route`. Empty when every reader is content. A reader that is not
// installed is a problem under CI=true, elsewhere a warning on stderr.
QString ArchiveProblems(const QString& kmz, const std::vector<TLatLon>& route);

// A route point as a .gpx should carry it.
struct TNamedLatLon {
    QString name;
    double lat;
    double lon;
};

// What independent readers make of a .gpx: xmllint must find it valid
// against the GPX 1.1 schema, and gpsbabel (as unicsv, to its six decimals)
// and GDAL's ogrinfo (layer route_points) must read back every point's name
// and position, in order. An empty name is not compared: gpsbabel makes one
// up. Empty when every reader is content; a missing reader as above.
QString GpxProblems(const QString& gpx, const std::vector<TNamedLatLon>& points);
// The same for the waypoints of a layer's .gpx (ogrinfo's layer waypoints).
QString GpxWaypointProblems(const QString& gpx, const std::vector<TNamedLatLon>& points);

// What a reading of the layer file of our own making, in Python
// (tests/support/marks_agree.py), finds wrong in the .gpx of its marks:
// the caption, description and time, and each mark with a valid position,
// in order, by its name, position (within 5e-10), text and time. Local times
// are read in the zone of `environment`'s TZ. Empty when they agree.
QString MarksProblems(const QString& layer, const QString& gpx,
                      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// What xmllint --noout says of a document; empty when it is well-formed.
QString XmlProblems(const QString& kml);
