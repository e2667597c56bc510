// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "convert/uInputFiles.h"
#include "geo/uGeoObjects.h"

#include <QString>

#include <optional>

class TReadOnlyFile;

// What an input file is read as: a route, or a layer of marks.
enum class TInputKind { ikRoute, ikLayer };

// Opens an input file, found in a folder by its name there or named by its
// path; what is gone, no longer a file or refused is passed over. A failure
// of the machine raises "Cannot open file "%s". %s".
bool OpenInput(TReadOnlyFile& file, const TInputFile& input, TInputHost& host);

// The kind an opened input is read as: a layer when its head names one and
// layers are converted, else a route, which tells what else it may be.
// The file is left at its start; a read that fails raises "Cannot read file
// "%s". %s", never taken for a kind.
TInputKind InputKindOf(TReadOnlyFile& file, bool convertLayers);

// Loads the input at `path`, opened as `file` (or not, when no regular file
// was there to open), into `list`, a route or a layer of its kind. What is
// not of that kind is passed over for what the load found it to be; a
// damaged one keeps what was read, and the host is warned. Memory that runs
// out is an error naming the file.
TGeoList::TLoadOutcome LoadInput(TGeoList& list, TInputKind kind, TReadOnlyFile& file, const QString& path,
                                 TInputHost& host);

// The warning for an input that was cut short or held a field that could
// not be read: how many points were kept of how many the file claims (none
// when the damage came before the count, or the count was none); no count
// shown is ever below zero.
QString DamageWarning(const QString& path, qsizetype kept, std::optional<qint64> claimed,
                      TInputKind kind = TInputKind::ikRoute);
