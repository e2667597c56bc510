// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "convert/uInputLoad.h"
#include "platform/AtomicFile.h"

#include <QLatin1StringView>
#include <QString>

#include <functional>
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
    // leaves out. `pointWritten` is told of each point written now, and may
    // raise to stop. Errors name the file; memory that runs out too.
    virtual int Finish(const std::function<void()>& pointWritten) = 0;
};

// A row of the outputs table: the kind of input it is made of, the
// extension that names it beside the input's name, whether the options ask
// for it, the extension of a document it keeps beside it when the options
// ask (the archive's .kml) and whether they do, how it is made of the list
// the input loads into (keeping that document or not), and the warning for
// points it leaves out. An input's outputs are made in table order; the
// first of its kind is the one it is converted for.
struct TOutputRow {
    TInputKind input;
    QLatin1StringView extension;
    bool (*wanted)(const TRunOptions& options);
    QLatin1StringView keptExtension;
    bool (*keeps)(const TRunOptions& options);
    std::unique_ptr<TOutput> (*make)(const TGeoList& list, const TFilePlace& place, bool keepDocument);
    QString (*leftOutWarning)(const QString& inputPath, int leftOut);
};

std::span<const TOutputRow> OutputRows();

// The warnings for points without a valid position, left out of a route's
// or a layer's GPX document.
QString GpxLeftOutWarning(const QString& path, int leftOut);
QString MarksLeftOutWarning(const QString& path, int leftOut);
