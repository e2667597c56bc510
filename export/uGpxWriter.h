// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIODevice>

#include <functional>

class TGeoList;

// Told of each point as it is written, so that a long document can be
// stopped: it may raise, which leaves the document unfinished.
using TPointWritten = std::function<void()>;

// The GPX 1.1 document of a route, streamed onto `device`: UTF-8 without
// byte-order mark, every line ended by CR LF. It holds the route's caption
// and creation time (UTC; left out when the time stamp is damaged) and one
// route whose points are the waypoints in order, each with its caption and,
// when it has one, its text. A waypoint without a valid position (not finite,
// or beyond ±90 latitude or ±180 longitude) is left out; a longitude of 180
// is written as -180. Returns the number of waypoints left out. A device that
// takes no more raises its error (WriteFully).
int WriteGpx(const TGeoList& route, QIODevice& device, const TPointWritten& pointWritten = {});

// The GPX 1.1 document of a layer's marks, written as WriteGpx writes a
// route's: its metadata holds the layer's caption, description and creation
// time, and each point with a valid position is a waypoint, in order, with
// its creation time (UTC), caption and, when it has one, text. Returns the
// number of points left out.
int WriteGpxWaypoints(const TGeoList& layer, QIODevice& device, const TPointWritten& pointWritten = {});
