// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileIdentity.h"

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

// The identity and the state of the entry the information is of.
TFileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info);
TEntryState EntryStateOf(const BY_HANDLE_FILE_INFORMATION& info);

// The path as Windows takes it (a drive-relative one from the drive's current
// folder; "C:\t\COM1.rte" is the device, as everywhere on the system), in
// the "\\?\" form, so that no length limit of the old API applies and names
// appended to it are taken as they stand: never as devices (CON, COM1).
std::wstring SystemPath(const QString& path);

// Whether a system path is in the namespace of devices ("\\.\COM1",
// "\\.\C:\..."), where a device is opened rather than a file or folder.
bool InDeviceNamespace(const std::wstring& systemPath);

// The system path of a name in a folder: one separator between them, also
// where the folder's own form ends in one ("C:\", or "C:" taken as "C:\t\").
std::wstring SystemPathIn(const QString& folder, const QString& name);

// A read or write at `position` of a handle opened for synchronous use, and
// the most one such call moves: larger counts take several calls.
OVERLAPPED At(qint64 position);
inline constexpr qint64 cLargestTransfer = 1 << 30;
