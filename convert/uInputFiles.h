// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "convert/uPassOver.h"
#include "platform/FileIdentity.h"
#include "platform/FolderListing.h"
#include "platform/HeldFolder.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <map>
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

// What a look at the head of a file found in a folder told: whether it is a
// layer's, or why it could not be read.
struct THeadVerdict {
    bool layer = false;
    QString problem;
};

// What a run knows of its inputs before it writes anything: every file it
// will read, by the entry it is, so that no output takes the place of one;
// and the verdict of each look at a found file's head, which the walk of the
// run goes by rather than looking again. Learnt by KnowInputs.
class TKnownInputs {
public:
    // Whether the entry is one the run reads: a named path (whatever it
    // turns out to be), a route file or a layer found in a folder, or what
    // a link among them leads to.
    bool Reads(const TFileIdentity& entry) const;
    // The input files the walk counted.
    int Count() const { return fCount; }
    // The verdict on the head of the file `name` of the folder; nothing
    // stood out when it is no layer's and could be read.
    THeadVerdict VerdictOn(const TFileIdentity& folder, const QString& name) const;

private:
    friend TKnownInputs KnowInputs(const TChosenFiles& chosen, TInputKinds kinds);
    friend class TInputFiles;
    struct TFound {
        TFileIdentity folder;
        QString name;
        bool operator<(const TFound& other) const
        {
            return folder != other.folder ? folder < other.folder : name < other.name;
        }
    };

    std::vector<TFileIdentity> fEntries; // sorted once learnt
    std::map<TFound, THeadVerdict> fVerdicts; // layers and unreadable heads only
    int fCount = 0;
};

// Walks the chosen paths once, without a word, for what the run will read.
// A failure of the machine ends it as it ends the run, before any output.
TKnownInputs KnowInputs(const TChosenFiles& chosen, TInputKinds kinds);

// The input files that chosen paths stand for, in order. A file stands for
// itself; a folder for every entry under it whose extension is ".rte" in any
// letter case, and, when layers are asked for, every other regular file
// whose first bytes are a layer's head (or cannot be read, which is passed
// over with its reason), at any depth, in the order of their paths relative
// to it, compared component by component in code point order. The found
// files of a folder named alone go to the same folders below the target;
// when several folders are named, each one's go below a folder of its own
// name there, two of one name told apart by a number ("Zomer", "Zomer
// (2)"), so that no two take one output's name. Links to folders found
// under it are not entered, nor is a folder already on the way down to it,
// so a loop is harmless; a named link to a folder is entered. Other files found are no part of the run. Whatever is
// passed over is told to the host as the walk reaches it. Each folder is
// held open from its listing until its entries are done and entered by name
// in its parent, never through a link: a folder swapped for a link meanwhile
// is passed over. The walk holds names, not paths, so its memory grows with
// the depth and the entries of one folder, not with their product. A failure
// of the machine (no handles left, an I/O error) ends the walk with "Cannot
// read folder "%s". %s".
class TInputFiles {
public:
    // With `known`, the heads of found files are judged as it learnt them;
    // without, looked at as they are met.
    TInputFiles(const TChosenFiles& chosen, TInputHost& host, TInputKinds kinds = TInputKinds::ikRoutes,
                const TKnownInputs* known = nullptr);
    ~TInputFiles();
    TInputFiles(const TInputFiles&) = delete;
    TInputFiles& operator=(const TInputFiles&) = delete;

    // The next file to load; none at the end.
    std::optional<TInputFile> Next();
    // The named files and the input files found so far, passed over or not.
    int Count() const { return fCount; }

private:
    friend TKnownInputs KnowInputs(const TChosenFiles& chosen, TInputKinds kinds);

    // A named path, and the folder below the target a named folder's files go to.
    struct TNamed {
        TChosenFile file;
        QString targetFolder;
    };
    // A folder being walked: its entries still to take, the next last.
    struct TLevel {
        THeldFolderPtr folder;
        QString subFolder; // below the target
        QList<TFolderEntry> entries;
        std::vector<THeadVerdict> verdicts; // for each entry, when layers are asked for
        bool named = false;
        int foundBefore = 0; // input files found before it was entered
    };

    void PassOver(const QString& path, TPassOver reason, const QString& systemReason = {});
    std::optional<TInputFile> TakeNamed(const TNamed& named);
    std::optional<TInputFile> TakeFound(TLevel& level, const TFolderEntry& entry, const THeadVerdict& verdict);
    // What the heads of a folder's entries tell, as known or by a look now.
    std::vector<THeadVerdict> VerdictsOn(const THeldFolder& folder, const QList<TFolderEntry>& entries);
    void Enter(const TFolderOpening& opening, const QString& path, const QString& subFolder, bool named);
    bool OnTheWayDown(const TFileIdentity& folder) const;

    // Whether a named file without the route extension is taken: a layer's
    // head when layers are asked for.
    bool TakesOtherFile(const TChosenFile& named) const;

    TInputHost& fHost;
    const TInputKinds fKinds;
    const TKnownInputs* const fKnown;
    TKnownInputs* fLearning = nullptr; // what KnowInputs fills
    QList<TNamed> fNamed; // next last
    std::vector<TLevel> fLevels;
    int fCount = 0;
    int fFound = 0;
};
