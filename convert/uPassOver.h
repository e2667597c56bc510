// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <utility>

// Why a chosen path, or an entry found under a chosen folder, did not become
// an export. Each reason has its texts in one table, in the Dutch of the
// window and the English of the command line.
enum class TPassOver {
    poMissing,          // it does not exist (a link to nothing found in a folder too)
    poOtherExtension,   // a named file whose extension is not ".rte"
    poTrack,            // a named file whose extension is ".trk": a track, not a route
    poNotAFile,         // it is a device, a pipe or another kind of entry, not a regular file
    poNoRoute,          // it is no route file of a known version
    poLayerFile,        // it is a layer file, marks, not a route, and marks are not converted
    poEmptyFile,        // it holds no byte at all
    poInvalidName,      // its name is no text in the system's encoding
    poUnreadableFolder, // a folder that cannot be listed
    poUnreadableFile,   // a file the system will not open, or not tell of when named
    poEmptyFolder,      // a named folder under which no route file was found
    poEmptyRoute,       // a route file without waypoints
    poEmptyLayer,       // a layer file without marks
    poDeviceName,       // its output would take a name Windows keeps for a device
    poOutputIsInput,    // an output would take the place of a file this run reads
    poReadOnlyOutput,   // an output would replace a file its user made read-only
};

struct TPassedOver {
    TPassedOver(QString passed, TPassOver why, QString systemWords = {}, QString otherOne = {})
        : path(std::move(passed)), reason(why), systemReason(std::move(systemWords)), other(std::move(otherOne))
    {
    }

    QString path;
    TPassOver reason;
    QString systemReason; // why a folder or file cannot be read, as the system words it
    QString other;        // the output that stood in the way, or the name Windows keeps
};

// What was passed over, and why, as a window lists it.
QString PassedOverWarning(const TPassedOver& passedOver);

// Why it was passed over, as the command line words it after the path; empty
// for what is no failure: a route or layer without points, a folder without
// route files.
QString PassedOverReason(const TPassedOver& passedOver);

// A system's reason in Dutch, for a Dutch line: those a user meets (no
// access, not found, disk full, read-only, name too long, an I/O error);
// any other as it is.
QString DutchSystemReason(const QString& reason);
