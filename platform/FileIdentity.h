// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <compare>

// Which file system entry a path names, however the path is written: through
// a link to its folder, with "..", or in another letter case where the file
// system ignores case. A link itself is the entry, not what it points to.
struct TFileIdentity {
    quint64 device = 0;
    quint64 entry = 0;
    auto operator<=>(const TFileIdentity&) const = default;
};

// When an entry was last changed in place (its status on Linux, its writing
// and making on Windows): a file that took the identity of one removed
// earlier has another.
struct TFileStamp {
    qint64 first = 0;
    qint64 second = 0;
    auto operator<=>(const TFileStamp&) const = default;
};

// What a run must know of an entry before it writes in its place.
struct TEntryState {
    TFileIdentity identity;
    TFileStamp stamp;
    // A regular file its user marked read-only: on Windows by its attribute,
    // on Linux by having no write permission for anyone.
    bool readOnly = false;
};
