// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/uOutputs.h"

#include "convert/uRouteExport.h"
#include "export/uGpxWriter.h"
#include "platform/Error.h"
#include "util/uFileUtils.h"
#include "util/uSafeFile.h"
#include "util/uVisibleText.h"

#include <array>
#include <new>

namespace {

// The archive, with its document kept beside it when asked, made as the
// route loads.
class TArchiveOutput : public TOutput {
public:
    TArchiveOutput(const TGeoList& route, const TFilePlace& kmz, bool keepKml)
        : fExport(route, TFilePlace(kmz.folder, ChangeFileExt(kmz.name, QStringLiteral(".kml"))), kmz, keepKml)
    {
    }
    void PointLoaded(const TGeoPoint& point) override { fExport.PointLoaded(point); }
    int Finish(const std::function<void()>&) override
    {
        fExport.Finish();
        return 0;
    }

private:
    TRouteExport fExport;
};

// A GPX document, written whole once its list is loaded.
class TGpxOutput : public TOutput {
public:
    using TWriter = int (*)(const TGeoList&, QIODevice&, const TPointWritten&);
    TGpxOutput(const TGeoList& list, TFilePlace place, TWriter write)
        : fList(list), fPlace(std::move(place)), fWrite(write)
    {
    }
    int Finish(const std::function<void()>& pointWritten) override
    {
        try {
            int leftOut = 0;
            WriteSafeFile(fPlace, [&](QIODevice& file) { leftOut = fWrite(fList, file, pointWritten); });
            return leftOut;
        } catch (const std::bad_alloc&) {
            throw Error::OutOfMemory(fPlace.path, false);
        }
    }

private:
    const TGeoList& fList;
    const TFilePlace fPlace;
    const TWriter fWrite;
};

bool Always(const TRunOptions&) { return true; }
bool Never(const TRunOptions&) { return false; }
bool GpxAsked(const TRunOptions& options) { return options.makeGpx; }
bool KmlKept(const TRunOptions& options) { return options.keepKml; }

std::unique_ptr<TOutput> MakeArchive(const TGeoList& route, const TFilePlace& place, bool keepKml)
{
    return std::make_unique<TArchiveOutput>(route, place, keepKml);
}

std::unique_ptr<TOutput> MakeRouteGpx(const TGeoList& route, const TFilePlace& place, bool)
{
    return std::make_unique<TGpxOutput>(route, place, WriteGpx);
}

std::unique_ptr<TOutput> MakeMarksGpx(const TGeoList& layer, const TFilePlace& place, bool)
{
    return std::make_unique<TGpxOutput>(layer, place, WriteGpxWaypoints);
}

// A layer's GPX is its only output: it is made whenever layers are.
const std::array kOutputRows = {
    TOutputRow{TInputKind::ikRoute, QLatin1StringView(".kmz"), Always, QLatin1StringView(".kml"), KmlKept,
               MakeArchive, nullptr},
    TOutputRow{TInputKind::ikRoute, QLatin1StringView(".gpx"), GpxAsked, {}, Never, MakeRouteGpx, GpxLeftOutWarning},
    TOutputRow{TInputKind::ikLayer, QLatin1StringView(".gpx"), Always, {}, Never, MakeMarksGpx, MarksLeftOutWarning},
};

} // namespace

std::span<const TOutputRow> OutputRows() { return kOutputRows; }

QString GpxLeftOutWarning(const QString& path, int leftOut)
{
    const QString route = QStringLiteral("Route \"%1\": ").arg(VisibleText(path));
    if (leftOut == 1)
        return route + QStringLiteral("1 waypoint zonder geldige positie is niet in het GPX-bestand opgenomen.");
    return route + QStringLiteral("%1 waypoints zonder geldige positie zijn niet in het GPX-bestand opgenomen.").arg(leftOut);
}

QString MarksLeftOutWarning(const QString& path, int leftOut)
{
    const QString layer = QStringLiteral("Markeringen \"%1\": ").arg(VisibleText(path));
    if (leftOut == 1)
        return layer + QStringLiteral("1 markering zonder geldige positie is niet in het GPX-bestand opgenomen.");
    return layer
           + QStringLiteral("%1 markeringen zonder geldige positie zijn niet in het GPX-bestand opgenomen.").arg(leftOut);
}
