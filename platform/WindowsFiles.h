// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <qt_windows.h>

#include <optional>
#include <string>

// Windows alone: what the platform's units ask of the file system alike.

// Whether an entry as FindFirstFileW finds it is a symbolic link or a
// junction. Other reparse points (a file kept in the cloud, a deduplicated
// file) are the entry itself.
bool IsLink(const WIN32_FIND_DATAW& found);

// What the system says of the file or folder at `path`, reached through a
// link or, with followLink false, the link itself; none when it cannot be
// opened. No access is asked for, so no sharing mode stands in the way.
std::optional<BY_HANDLE_FILE_INFORMATION> FileInformation(const std::wstring& path, bool followLink);

// The path in the form that means the file itself: absolute (a drive-relative
// path taken from the drive's current folder, as Windows takes it) and with
// the "\\?\" prefix, so that no name in it is read as a device (CON, COM1)
// and no length limit of the old API applies. Names appended to it are
// taken as they stand.
std::wstring SystemPath(const QString& path);
