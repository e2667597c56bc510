// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz/FuzzTargets.h"

#include "platform/Error.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

// FuzzTargetNamed matches on these names. Seed lists may be shared: route and route_kmz both use
// RouteSeeds, and three targets use LayerSeeds.
constexpr std::array kTargets{
    TFuzzTarget{"layer_stream", RunLayerStream, LayerSeeds},
    TFuzzTarget{"layer_file", RunLayerFile, LayerSeeds},
    TFuzzTarget{"stream_primitives", RunStreamPrimitives, StreamPrimitiveSeeds},
    TFuzzTarget{"kmz_writer", RunKmzWriter, KmzWriterSeeds},
    TFuzzTarget{"route", RunRoute, RouteSeeds},
    TFuzzTarget{"route_kmz", RunRouteKmz, RouteSeeds},
    TFuzzTarget{"registry_export", RunRegistryExport, RegistryExportSeeds},
    TFuzzTarget{"marks_gpx", RunMarksGpx, LayerSeeds},
    TFuzzTarget{"folder_walk", RunFolderWalk, FolderWalkSeeds},
};

} // namespace

void Require(bool kept, const char* promise)
{
    if (!kept)
        throw TFuzzFinding(promise);
}

void RequireReadError(const Error& error)
{
    // Only damage passes; the error's message goes into the finding, so the wrong kind can be told
    // apart.
    if (error.Kind() != TErrorKind::ekDamage)
        throw TFuzzFinding("an error that is no damage: " + error.Message().toStdString());
}

std::span<const TFuzzTarget> FuzzTargets() { return kTargets; }

const TFuzzTarget& FuzzTargetNamed(std::string_view name)
{
    // Matches by text: each projected const char* is compared with the string_view's characters,
    // not by pointer.
    const auto found = std::ranges::find(kTargets, name, &TFuzzTarget::Name);
    if (found == kTargets.end())
        throw std::invalid_argument("no fuzz target " + std::string(name));
    return *found;
}
