// SPDX-License-Identifier: GPL-3.0-or-later
// The GPX writers per point: a route's waypoints against a layer's marks,
// each with a caption and, now and then, a text; the marks made over two
// years, each at its own time, which the document gives in UTC.
#include "export/uGpxWriter.h"
#include "geo/uFormatRecords.h"
#include "geo/uGeoObjects.h"
#include "geo/uRouteLibrary.h"
#include "geo/uStreamUtils.h"
#include "platform/DateTime.h"

#include <QBuffer>
#include <QIODevice>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

// Takes every byte and keeps none, so that only the writer is measured.
class TDiscard : public QIODevice {
public:
    TDiscard() { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override { return size; }
};

constexpr quint16 kVersion = 6;
constexpr double kFirstDay = 44000; // 2020-06-18
constexpr double kDaysCovered = 730;

void AddPoints(TGeoList& list, int count)
{
    for (int i = 0; i < count; ++i) {
        TGeoPoint& point = *list.Add();
        point.setLatitude(52 + i * 1e-6);
        point.setLongitude(4 + i * 1e-6);
        point.setCaption(QStringLiteral("Boei %1").arg(i));
        if (i % 25 == 0)
            point.setText("Aanlegplaats");
    }
}

// A layer of `count` marks as a file holds it, each made at its own time.
std::unique_ptr<TGeoList> Marks(int count)
{
    TGeoList made;
    AddPoints(made, count);
    QByteArray bytes;
    QBuffer file(&bytes);
    file.open(QIODevice::WriteOnly);
    made.SaveLayer(file, kVersion);
    WriteInteger(file, count);
    for (int i = 0; i < count; ++i) {
        // The record's creation time is found by its bytes, and replaced.
        const auto bytesOf = [](double time) {
            QByteArray bytes;
            QBuffer stamp(&bytes);
            stamp.open(QIODevice::WriteOnly);
            WriteDateTime(stamp, time);
            return bytes;
        };
        QByteArray record;
        QBuffer point(&record);
        point.open(QIODevice::WriteOnly);
        made.GetItem(i)->SaveToStream(point, kVersion);
        const QByteArray created = bytesOf(made.GetItem(i)->DateCreated());
        record.replace(record.indexOf(created), created.size(), bytesOf(kFirstDay + kDaysCovered * i / count));
        file.write(record);
    }
    file.close();
    auto layer = std::make_unique<TGeoList>();
    file.open(QIODevice::ReadOnly);
    layer->LoadFromStream(file);
    return layer;
}

std::unique_ptr<TGeoList> Route(int count)
{
    auto route = std::make_unique<TRoute>(QStringLiteral("/routes"));
    AddPoints(*route, count);
    return route;
}

const TGeoList& ListOf(bool marks, int count)
{
    static std::map<std::pair<bool, int>, std::unique_ptr<TGeoList>> lists;
    std::unique_ptr<TGeoList>& list = lists[{marks, count}];
    if (!list)
        list = marks ? Marks(count) : Route(count);
    return *list;
}

void BM_WriteGpx(benchmark::State& state, bool marks)
{
    static const bool ready = [] {
        InitFormatSettings();
        LoadTimeZone();
        return true;
    }();
    static_cast<void>(ready);
    const int count = static_cast<int>(state.range(0));
    const TGeoList& list = ListOf(marks, count);
    if (marks && list.GetItem(count - 1)->DateCreated() <= kFirstDay)
        state.SkipWithError("the marks lost their times");
    for (auto _ : state) {
        TDiscard device;
        benchmark::DoNotOptimize(marks ? WriteGpxWaypoints(list, device) : WriteGpx(list, device));
    }
    state.counters["points_per_second"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RouteGpx(benchmark::State& state) { BM_WriteGpx(state, false); }
void BM_MarksGpx(benchmark::State& state) { BM_WriteGpx(state, true); }

BENCHMARK(BM_RouteGpx)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarksGpx)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
