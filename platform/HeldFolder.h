// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileIdentity.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

// A folder held open while a run uses it. Names below it are opened relative
// to it, so what was checked is what is used, even when its path is swapped
// for a link or another folder meanwhile. It is known by its identity.
class THeldFolder {
public:
    THeldFolder(QString path, qintptr handle, TFileIdentity identity, bool pseudoFileSystem = false);
    ~THeldFolder();
    THeldFolder(const THeldFolder&) = delete;
    THeldFolder& operator=(const THeldFolder&) = delete;

    // The path it was reached by, to show.
    const QString& Path() const { return fPath; }
    const TFileIdentity& Identity() const { return fIdentity; }
    // On a file system of the kernel's own (/proc, /sys): its files are not
    // read for their kind.
    bool OnPseudoFileSystem() const { return fPseudoFileSystem; }
    // A file descriptor; on Windows a handle that lets nobody rename or
    // remove the folder while it is held.
    qintptr Handle() const { return fHandle; }
    // The path of an entry of the folder, to show.
    QString PathOf(const QString& name) const;

private:
    QString fPath;
    qintptr fHandle;
    TFileIdentity fIdentity;
    bool fPseudoFileSystem;
};
using THeldFolderPtr = std::shared_ptr<const THeldFolder>;

// The path of an entry of the folder shown as `folder`, to show; the name
// alone where the folder is none or the current one.
QString PathIn(const QString& folder, const QString& name);

// Which entry the path names; none when it names nothing. With followLink,
// the entry a link at the path leads to.
std::optional<TFileIdentity> FileIdentity(const QString& path, bool followLink = false);

// Which entry the name is in the folder, a link itself and not what it
// points to unless followLink; none when there is none.
std::optional<TFileIdentity> IdentityIn(const THeldFolder& folder, const QString& name, bool followLink = false);
// The entry of that name in the folder as it is, a link itself; none when
// there is none.
std::optional<TEntryState> EntryStateIn(const THeldFolder& folder, const QString& name);

// The folder opened, or the system's reason of the folder's own why not (it
// is gone, no folder, a link, not to be read). A failure of the machine (no
// handles left, an I/O error) is no reason of the folder's: it raises
// "Cannot read folder "%s". %s".
struct TFolderOpening {
    THeldFolderPtr folder;
    QString problem;
};

// The folder a path names, through links as the path says.
TFolderOpening OpenFolder(const QString& path);
// The folder `name` in `parent`, never through a link.
TFolderOpening OpenSubFolder(const THeldFolderPtr& parent, const QString& name);

// A folder this run made, removed again when the guard goes (also when a
// signal ends the program first), unless kept: only while it is empty and
// still the folder that was made.
class TMadeFolder {
public:
    TMadeFolder(THeldFolderPtr parent, const QString& name, const TFileIdentity& made);
    ~TMadeFolder();
    TMadeFolder(const TMadeFolder&) = delete;
    TMadeFolder& operator=(const TMadeFolder&) = delete;

    void Keep();

    struct TEntry; // what the signal handler finds of it

private:
    std::unique_ptr<TEntry> fEntry;
};

// The folder `name` in `parent`, made where missing, never through a link;
// `made` tells whether this call made it. A folder that cannot be made or
// entered raises "Cannot create files in folder "%s". %s".
struct TSubFolder {
    THeldFolderPtr folder;
    std::unique_ptr<TMadeFolder> made; // none when it was there
};
TSubFolder MakeSubFolder(const THeldFolderPtr& parent, const QString& name);

// For the handler of a signal that ends the program: removes the folders
// whose guards are still there, the newest first. Safe in a signal handler.
void RemoveMadeFoldersOnSignal();

// Whether an error the system gave (errno, or on Windows a last error) is a
// failure of the machine rather than of the entry it was about.
bool IsMachineFailure(int error);

// A walk holds a folder per level, and as many below the target: lets the
// process hold as many files open as the system allows it, not the smaller
// number it starts with (often 1,024 on Linux). Called once, at start.
void AllowHeldFoldersAtAnyDepth();
