// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "convert/uRouteFiles.h"

#include <QString>

class TRoute;

// What a front end gives the conversion run besides: where to write, whether
// to keep the .kml files and to write .gpx files, where to show progress and
// how to pause. The run asks for the target folder and the check boxes anew
// for every file, so a change made during a run applies to the files that
// follow.
class TConversionHost : public TRouteFileHost {
public:
    virtual QString TargetFolder() const = 0;
    // Whether the .kml document stays beside each archive.
    virtual bool KeepKml() const = 0;
    // Whether a GPX document goes beside each archive.
    virtual bool MakeGpx() const = 0;
    // Shows a status text, one line without control characters, and lets the
    // front end handle pending events.
    virtual void ShowStatus(const QString& text) = 0;
    virtual void Pause(int milliseconds) = 0;
    // Handles pending events and tells whether the user asked the run to
    // stop: asked before each route file and now and then while one loads.
    virtual bool StopAsked() { return false; }
    // Whether the run counts its route files before the first, to show how
    // far it is in Progress: `done` of `total` route files handled.
    virtual bool ShowsProgress() const { return false; }
    virtual void Progress(int /*done*/, int /*total*/) {}
    // The run stopped as asked, `left` route files not handled.
    virtual void Stopped(int /*left*/) {}
};

// How loading a route file went.
enum class TRouteLoad {
    rlLoaded,
    rlNoRoute,   // it is no route file: passed over
    rlUnopened,  // a file found in a folder that is gone, no longer a file, or refused: passed over
};

// Loads a chosen file that was not passed over into `route`. What is no
// route file, or cannot be opened, is passed over; a damaged one keeps what
// was read, and the host is warned. Memory that runs out is an error naming
// the file.
TRouteLoad LoadChosenRoute(TRoute& route, const TRouteFile& file, TRouteFileHost& host);

// Converts the route files the chosen paths stand for (TRouteFiles), in
// order, into .kmz archives in the host's target folder, each followed by
// its .gpx when the host asks for one, and returns the number exported; the
// closing status counts them against TRouteFiles::Count(). A route found
// under a named folder goes to the same folder below the target, which is
// made only when a route below it is exported. A run the host stops ends
// as it is asked, the route in hand leaving no file, with the closing status
// counting what was exported of all there was. An error (Error) ends the
// run at once; the status keeps its last text. Memory that runs out is such
// an error too (TErrorKind::ekOutOfMemory, naming the file), and the file in
// hand is left as it was; a .gpx that fails so leaves its archive, which is
// whole, behind. A .kml that is not kept is never written, so a file of that
// name is never touched. From its start on, the shared record's
// decimal separator is "." for every later user.
int ConvertRoutes(const TChosenFiles& files, TConversionHost& host);

// The warning for a route file that was cut short or held a field that could
// not be read: how many waypoints were kept of how many the file claims
// (claimed is -1 when the damage came before the count).
QString DamageWarning(const QString& path, qsizetype kept, qint64 claimed);

// The warning for waypoints without a valid position, left out of the route
// file's GPX document.
QString GpxLeftOutWarning(const QString& path, int leftOut);

// A system's reason in Dutch, for a Dutch line: those a user meets (no
// access, not found, disk full, read-only, name too long, an I/O error);
// any other as it is.
QString DutchSystemReason(const QString& reason);

// What was passed over, and why, as a window lists it.
QString PassedOverWarning(const TPassedOver& passedOver);

// The warning for an archive of this run that a later route file replaces.
QString ReplacedArchiveWarning(const QString& archive, const QString& earlier, const QString& later);

// The text of the exception being handled, for a front end's catch (...):
// an Error's message, "Out of memory" for memory that ran out, "Internal
// error" for an exception none of the program's code raises.
QString CurrentErrorText();

// The error's text as it is shown: control characters as "<U+XXXX>", so
// that it stays one line, and "." appended when the last character sorts
// after ".".
QString ErrorMessageText(const QString& message);
