// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "convert/uOutputs.h"

#include <QString>

// What a front end gives the conversion run besides the chosen paths: its
// options, where to show progress and how to pause.
class TConversionHost : public TInputHost {
public:
    // Asked anew for every input.
    virtual TRunOptions Options() const = 0;
    // Shows a status text, one line without control characters, and lets the
    // front end handle pending events.
    virtual void ShowStatus(const QString& text) = 0;
    // The closing lines of a run, shown together: the routes' and, when
    // any layer was met, the marks'; one status after the other by default.
    virtual void ShowClosing(const QString& routes, const QString& marks)
    {
        ShowStatus(routes);
        if (!marks.isEmpty())
            ShowStatus(marks);
    }
    virtual void Pause(int milliseconds) = 0;
    // Handles pending events and tells whether the user asked the run to
    // stop: asked before each input and now and then while one loads.
    virtual bool StopAsked() { return false; }
    // Whether the run counts its inputs before the first, to show how far it
    // is in Progress: `done` of `total` inputs handled.
    virtual bool ShowsProgress() const { return false; }
    virtual void Progress(int /*done*/, int /*total*/) {}
    // The run stopped as asked, `left` inputs not handled.
    virtual void Stopped(int /*left*/) {}
};

// Converts the inputs the chosen paths stand for (TInputFiles, with layer
// files when the options at the start ask for marks), in order, and returns
// the number of routes exported. A route becomes a .kmz archive in the
// target folder, followed by its .gpx when asked; a layer, when marks are
// asked for, a .gpx of its marks. An input found under a named folder goes
// to the same folder below the target, which is made only when an input
// below it is exported. The closing status counts the routes exported
// against the route files met, and a second line the layers, when any was
// met. An output that replaces one this run made is warned of. A run the
// host stops ends as it is asked, the input in hand leaving no file, with
// the closing status counting what was exported of all there was. An error
// (Error) ends the run at once; the status keeps its last text. Memory that
// runs out is such an error too (TErrorKind::ekOutOfMemory, naming the
// file), and the file in hand is left as it was; a .gpx that fails so leaves
// its archive, which is whole, behind. A .kml that is not kept is never
// written, so a file of that name is never touched. From its start on, the
// shared record's decimal separator is "." for every later user.
int ConvertRoutes(const TChosenFiles& files, TConversionHost& host);

// The warning for an output of this run that a later input replaces.
QString ReplacedOutputWarning(const QString& output, const QString& earlier, const QString& later,
                              TInputKind laterKind = TInputKind::ikRoute);

// The text of the exception being handled, for a front end's catch (...):
// an Error's message, "Out of memory" for memory that ran out, "Internal
// error" for an exception none of the program's code raises.
QString CurrentErrorText();

// The error's text as it is shown: control characters as "<U+XXXX>", so
// that it stays one line, and "." appended when the last character sorts
// after ".".
QString ErrorMessageText(const QString& message);
