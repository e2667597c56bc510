// SPDX-License-Identifier: GPL-3.0-or-later
// The GPX writers per point: a route's waypoints against a layer's marks,
// each with a caption and, now and then, a text; the marks made over two
// years, each at its own time, which the document gives in UTC. Only the
// writing is timed.
#include "export/uGpxWriter.h"
#include "geo/uFormatRecords.h"
#include "geo/uGeoObjects.h"
#include "geo/uRouteLibrary.h"
#include "geo/uStreamUtils.h"
#include "platform/DateTime.h"

#include <QBuffer>
#include <QIODevice>

#include <QStringList>

#include <chrono>
#include <cstdio>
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

// A route of `count` waypoints as a file holds it, loaded as the marks are.
std::unique_ptr<TGeoList> Route(int count)
{
    TRoute made(QStringLiteral("/routes"));
    AddPoints(made, count);
    QByteArray bytes;
    QBuffer file(&bytes);
    file.open(QIODevice::WriteOnly);
    made.SaveToStream(file, kVersion, false);
    file.close();
    auto route = std::make_unique<TRoute>(QStringLiteral("/routes"));
    file.open(QIODevice::ReadOnly);
    route->LoadFromStream(file);
    return route;
}

} // namespace

// Writes the GPX document of a route of COUNT waypoints or a layer of COUNT
// marks, made beforehand, and prints the seconds the writing took.
int main(int argc, char* argv[])
{
    const QStringList args = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    bool counted = false;
    const int count = args.size() == 2 ? args[1].toInt(&counted) : 0;
    if (!counted || count <= 0 || (args[0] != u"route" && args[0] != u"marks")) {
        std::fputs("usage: bench_gpx_write route|marks COUNT\n", stderr);
        return 2;
    }
    InitFormatSettings();
    LoadTimeZone();
    const bool marks = args[0] == u"marks";
    const std::unique_ptr<TGeoList> list = marks ? Marks(count) : Route(count);
    if (marks && list->GetItem(count - 1)->DateCreated() <= kFirstDay) {
        std::fputs("bench_gpx_write: the marks lost their times\n", stderr);
        return 1;
    }
    TDiscard device;
    const auto start = std::chrono::steady_clock::now();
    const int leftOut = marks ? WriteGpxWaypoints(*list, device) : WriteGpx(*list, device);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("%.6f %d\n", seconds.count(), leftOut);
    return 0;
}
