// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SystemName.h"

class THeldFolder;

#include <QList>
#include <QString>

// What an entry of a folder is. A link is judged by what it points to, but a
// link to a folder is told apart: a walk that entered it could loop.
enum class TEntryKind {
    etFile,       // a regular file
    etFileLink,   // a link to a regular file
    etFolder,     // a folder itself
    etFolderLink, // a link to a folder (on Windows a junction too)
    etDangling,   // a link to nothing, or an entry gone since it was listed
    etOther,      // a device, a pipe, a socket
};

struct TFolderEntry {
    TSystemName name;
    TEntryKind kind = TEntryKind::etFile;
};

// The folder's entries but "." and "..", in the system's order, or the
// system's reason why it cannot be listed. A failure of the machine raises
// "Cannot read folder "%s". %s".
struct TFolderListing {
    QList<TFolderEntry> entries;
    QString problem;
};

TFolderListing ListFolder(const THeldFolder& folder);

// The name the file at the path has in its folder's listing, where the path
// may give another: on Windows the long name for an 8.3 short one
// ("WADD~QVO.RTE"). Empty where the system keeps no second name or cannot
// tell; then the path's own last name is the one.
QString ListedName(const QString& path);

// What the entry at a path is, reached through links: a file, a folder,
// another kind, or missing (etDangling), with the system's reason where it
// will not tell.
struct TPathEntry {
    TEntryKind kind = TEntryKind::etDangling;
    QString problem;
};

TPathEntry EntryAt(const QString& path);
