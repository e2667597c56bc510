// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <optional>

// Local time stamps (wall-clock time in the process's zone, as the files
// keep them) as seconds since 1970-01-01 UTC. A time that occurs twice, or
// not at all, in the hour around a change of daylight saving time is read
// with the zone's standard offset. None for a damaged time stamp, which
// names no instant. Made for many stamps in a row: the zone's offset is
// asked once for each stretch of time between two of its changes, which a
// document of a million marks meets a few times.
class TUtcSeconds {
public:
    std::optional<qint64> Of(double localDateTime);

private:
    // The offset, in seconds, that a wall-clock time (given as if it were
    // UTC) was read with.
    int OffsetAt(qint64 wallMsecs);

    // Wall-clock times from fFrom up to fTo read with fOffset; none at first.
    qint64 fFrom = 0;
    qint64 fTo = 0;
    int fOffset = 0;
};
