// SPDX-License-Identifier: GPL-3.0-or-later
#include "geo/uRouteLibrary.h"

#include <QBuffer>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <map>
#include <memory>

namespace {

// A route file image of `count` waypoints along a meridian, as the layer
// writer makes it; made once per size.
const QByteArray& RouteImage(int count)
{
    // Made once per size and cached in a function-local static, so only the first run for each
    // size pays for building the image. An empty entry means the image has not been built yet.
    // std::map keeps each element at the same address when other sizes are added, so the returned
    // reference stays valid.
    static std::map<int, QByteArray> images;
    QByteArray& image = images[count];
    if (image.isEmpty()) {
        TRoute route(QStringLiteral("/routes"));
        // The waypoints step 1e-5 degrees of latitude from 50 at a fixed longitude of 4. With
        // 100000 waypoints the last one lies at 50.99999.
        for (int i = 0; i < count; ++i)
            route.Add(50 + i * 1e-5, 4);
        QBuffer buffer(&image);
        buffer.open(QIODevice::WriteOnly);
        route.SaveToStream(buffer, 6, false);
    }
    return image;
}

std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    // Uses glibc's mallinfo2: uordblks counts the bytes handed out from the arena and hblkhd the
    // bytes in separately mapped blocks, so large allocations are counted too.
    return info.uordblks + info.hblkhd;
}

void BM_LoadRoute(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    // A copy, because QBuffer takes a non-const QByteArray while the cached image is const.
    QByteArray image = RouteImage(count);
    double bytesPerWaypoint = 0;
    for (auto _ : state) {
        const std::size_t before = HeapInUse();
        auto route = std::make_unique<TRoute>(QStringLiteral("/routes"));
        QBuffer buffer(&image);
        buffer.open(QIODevice::ReadOnly);
        route->LoadFromStream(buffer);
        // Measured while the route is still alive, so the figure is the heap that loading holds.
        // It also includes anything the buffer allocated, spread evenly over the waypoints.
        bytesPerWaypoint = static_cast<double>(HeapInUse() - before) / count;

        // The check and the route's destruction are left out of the timed part.
        state.PauseTiming();
        // A loaded route of n waypoints should have n - 1 legs, one between each pair of
        // neighbours.
        if (route->Count() != count || route->GetLegCount() != count - 1)
            state.SkipWithError("the route did not load in full");
        route.reset();
        state.ResumeTiming();
    }
    state.counters["waypoints"] = count;
    state.counters["heap_bytes_per_waypoint"] = bytesPerWaypoint;
    // kIsIterationInvariantRate multiplies count by the number of iterations and divides by the
    // elapsed time, which gives waypoints loaded per second.
    state.counters["waypoints_per_second"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_LoadRoute)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
