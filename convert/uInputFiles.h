// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "convert/uPassOver.h"
#include "platform/FolderListing.h"
#include "platform/HeldFolder.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A path the user named, as given, which is opened as it stands and never
// cleaned as text. A name whose bytes are no text in the system's encoding
// cannot be opened by any text: it is passed over, shown as well as it can.
struct TChosenFile {
    QString path;
    bool nameValid = true;
};
using TChosenFiles = QList<TChosenFile>;

// Paths Qt gave as text (a file dialog's, a drop's), all valid names, in the
// form the system shows.
TChosenFiles ChosenFiles(const QStringList& paths);

// Where a run over chosen paths tells of what it passes over and of its
// warnings.
class TInputHost {
public:
    virtual ~TInputHost() = default;
    // Tells of a damaged route file whose readable part was taken, of
    // waypoints left out of a GPX document, or of an archive of this run
    // that a later file replaces.
    virtual void Warn(const QString& text) = 0;
    virtual void PassedOver(const TPassedOver& passedOver) = 0;
};

// A file to load, a route or a layer, and the folder below the target its
// outputs go to: the folder it was found in, relative to the folder that was
// named; empty for a file named itself. A file found in a folder is opened by
// its name in that folder, held since it was listed, and through a link only
// when it was listed as one; a named one by its path.
struct TInputFile {
    QString path;
    QString targetSubFolder;
    THeldFolderPtr folder; // none for a named file
    QString name;          // in its folder's listing, which names the outputs
    bool listedAsLink = false;
};

// Which files a run takes besides route files.
enum class TInputKinds {
    ikRoutes,          // files with the extension ".rte" only
    ikRoutesAndLayers, // and every file whose head names a layer, whatever its extension
};

// The input files that chosen paths stand for, in order. A file stands for
// itself; a folder for every entry under it whose extension is ".rte" in any
// letter case, and, when layers are asked for, every other regular file
// whose first bytes are a layer's head, at any depth, in the order of their
// paths relative to it, compared component by component in code point
// order. Links to folders found under it are not entered, nor is a folder
// already on the way down to it, so a loop is harmless; a named link to a
// folder is entered. Other files found are no part of the run. Whatever is
// passed over is told to the host as the walk reaches it. Each folder is
// held open from its listing until its entries are done and entered by name
// in its parent, never through a link: a folder swapped for a link meanwhile
// is passed over. The walk holds names, not paths, so its memory grows with
// the depth and the entries of one folder, not with their product. A failure
// of the machine (no handles left, an I/O error) ends the walk with "Cannot
// read folder "%s". %s".
class TInputFiles {
public:
    TInputFiles(const TChosenFiles& chosen, TInputHost& host, TInputKinds kinds = TInputKinds::ikRoutes);
    ~TInputFiles();
    TInputFiles(const TInputFiles&) = delete;
    TInputFiles& operator=(const TInputFiles&) = delete;

    // The next file to load; none at the end.
    std::optional<TInputFile> Next();
    // The named files and the input files found so far, passed over or not.
    int Count() const { return fCount; }

private:
    // A folder being walked: its entries still to take, the next last.
    struct TLevel {
        THeldFolderPtr folder;
        QString subFolder; // below the named folder
        QList<TFolderEntry> entries;
        std::vector<char> layerHeads; // for each entry, when layers are asked for: its head is a layer's
        bool named = false;
        int foundBefore = 0; // input files found before it was entered
    };

    void PassOver(const QString& path, TPassOver reason, const QString& systemReason = {});
    std::optional<TInputFile> TakeNamed(const TChosenFile& file);
    std::optional<TInputFile> TakeFound(TLevel& level, const TFolderEntry& entry, bool layerHead);
    void Enter(const TFolderOpening& opening, const QString& path, const QString& subFolder, bool named);
    bool OnTheWayDown(const TFileIdentity& folder) const;

    // Whether a named file without the route extension is taken: a layer's
    // head when layers are asked for.
    bool TakesOtherFile(const TChosenFile& named) const;

    TInputHost& fHost;
    const TInputKinds fKinds;
    QList<TChosenFile> fNamed; // next last
    std::vector<TLevel> fLevels;
    int fCount = 0;
    int fFound = 0;
};
