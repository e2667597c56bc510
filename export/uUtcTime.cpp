// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/uUtcTime.h"

#include "platform/DateTime.h"

#include <QDateTime>
#include <QTimeZone>

#include <limits>

namespace {

QDateTime Instant(qint64 msecs) { return QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone::utc()); }

constexpr qint64 kHalfDay = 12 * 3600 * 1000;
// Beyond any zone's offset and the half days looked around a time.
constexpr qint64 kMargin = 15 * 3600 * 1000;

// The offset as the zone's rules give it, looking half a day either side.
int OffsetOfLocalTime(const QTimeZone& zone, qint64 wallMsecs)
{
    const int before = zone.offsetFromUtc(Instant(wallMsecs - kHalfDay));
    const int after = zone.offsetFromUtc(Instant(wallMsecs + kHalfDay));
    const auto fits = [&](int offset) { return zone.offsetFromUtc(Instant(wallMsecs - qint64(offset) * 1000)) == offset; };
    const bool beforeFits = fits(before);
    const bool afterFits = fits(after);
    if (beforeFits != afterFits)
        return beforeFits ? before : after;
    if (beforeFits && before == after)
        return before;
    // Twice (both fit) or never (neither fits): the zone's standard offset.
    return zone.standardTimeOffset(Instant(wallMsecs - qint64(before) * 1000));
}

} // namespace

std::optional<qint64> TUtcSeconds::Of(double localDateTime)
{
    const auto wallMsecs = MSecsOnItsClock(localDateTime);
    if (!wallMsecs)
        return std::nullopt;
    const qint64 utcMsecs = *wallMsecs - qint64(OffsetAt(*wallMsecs)) * 1000;
    return utcMsecs / 1000; // towards zero: the whole seconds from 1970 on either side
}

// Between two changes of the zone's offset, away from both by more than the
// rules look around a time, every time is read with the one offset.
int TUtcSeconds::OffsetAt(qint64 wallMsecs)
{
    if (wallMsecs >= fFrom && wallMsecs < fTo)
        return fOffset;
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const int offset = OffsetOfLocalTime(zone, wallMsecs);
    fOffset = offset;
    fFrom = fTo = 0;
    if (!zone.hasTransitions())
        return offset;
    const QDateTime instant = Instant(wallMsecs - qint64(offset) * 1000);
    const QTimeZone::OffsetData previous = zone.previousTransition(instant.addMSecs(1));
    const QTimeZone::OffsetData next = zone.nextTransition(instant);
    const qint64 from = previous.atUtc.isValid() ? previous.atUtc.toMSecsSinceEpoch() + kMargin
                                                 : std::numeric_limits<qint64>::min();
    const qint64 to = next.atUtc.isValid() ? next.atUtc.toMSecsSinceEpoch() - kMargin : std::numeric_limits<qint64>::max();
    if (from < to && wallMsecs >= from && wallMsecs < to) {
        fFrom = from;
        fTo = to;
    }
    return offset;
}
