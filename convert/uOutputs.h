// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "convert/uInputLoad.h"
#include "platform/AtomicFile.h"

#include <QLatin1StringView>
#include <QString>

#include <memory>
#include <span>

class TGeoList;
class TGeoPoint;

// What a front end chooses for a run, asked anew for every input, so that a
// change made during a run applies to the inputs that follow.
struct TRunOptions {
    QString targetFolder;
    bool keepKml = false; // the .kml document stays beside each archive
    bool makeGpx = false; // a GPX document goes beside each route's archive
    bool marks = false;   // layer files become GPX documents of their marks
};

// One output of one input, being made. Nothing takes its name before
// Finish, so an output left unfinished leaves no file and an earlier one of
// that name stays as it was.
class TOutput {
public:
    virtual ~TOutput() = default;
    // For each point as it is loaded, for an output made while its input loads.
    virtual void PointLoaded(const TGeoPoint&) {}
    // Writes the rest and gives the file its name; returns the points it
    // leaves out. Errors name the file; memory that runs out too.
    virtual int Finish() = 0;
};

// A row of the outputs table: the kind of input it is made of, the
// extension that names it beside the input's name, whether the options ask
// for it, how it is made of the list the input loads into, and the warning
// for points it leaves out. An input's outputs are made in table order.
struct TOutputRow {
    TInputKind input;
    QLatin1StringView extension;
    bool (*wanted)(const TRunOptions& options);
    std::unique_ptr<TOutput> (*make)(const TGeoList& list, const TFilePlace& place, const TRunOptions& options);
    QString (*leftOutWarning)(const QString& inputPath, int leftOut);
};

std::span<const TOutputRow> OutputRows();

// The warnings for points without a valid position, left out of a route's
// or a layer's GPX document.
QString GpxLeftOutWarning(const QString& path, int leftOut);
QString MarksLeftOutWarning(const QString& path, int leftOut);
