// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileAttributes.h"

#ifdef Q_OS_WIN
#include <QDir>

#include <qt_windows.h>

#include <io.h>

namespace {

// The bits a ZIP reader knows; 0x8 and the reparse point 0x400 are not among them.
constexpr quint32 kZipAttributeMask = 0x7BF7;

} // namespace

quint32 WindowsFileAttributes(const QString& path)
{
    const DWORD attributes = GetFileAttributesW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path).utf16()));
    // A failed query gives 0, the same as a missing path. Otherwise only ZIP bits are kept: 0x420
    // (archive plus reparse point) becomes 0x20.
    return attributes == INVALID_FILE_ATTRIBUTES ? 0 : attributes & kZipAttributeMask;
}

quint32 WindowsFileAttributesOf(qintptr handle)
{
    BY_HANDLE_FILE_INFORMATION info{};
    // A handle whose information cannot be read gives 0.
    if (!GetFileInformationByHandle(reinterpret_cast<HANDLE>(handle), &info))
        return 0;
    return info.dwFileAttributes & kZipAttributeMask;
}

quint32 WindowsFileAttributes(const QFileDevice& file)
{
    // A file opened from a descriptor has no name to ask by.
    if (file.handle() < 0)
        return WindowsFileAttributes(file.fileName());
    // _get_osfhandle turns the C runtime descriptor into the Windows handle that is queried.
    return WindowsFileAttributesOf(_get_osfhandle(file.handle()));
}

#else
#include <QFileInfo>

#include <sys/stat.h>

namespace {

quint32 Attributes(bool directory, bool writable)
{
    constexpr quint32 kReadOnly = 0x1;
    constexpr quint32 kDirectory = 0x10;

    // A folder is 0x10 and anything else is archive 0x20. Read-only is added when nobody may write
    // it, so a file with mode 0444 gives 0x21.
    const quint32 kind = directory ? kDirectory : cArchiveAttribute;
    return writable ? kind : kind | kReadOnly;
}

bool AnyWrite(QFileDevice::Permissions permissions)
{
    // Any one of the three write bits is enough, so a file that only its group may write is not
    // read-only.
    return permissions & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther);
}

} // namespace

quint32 WindowsFileAttributes(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? Attributes(info.isDir(), AnyWrite(info.permissions())) : 0;
}

// An open file is always taken as a regular file, never a folder.
quint32 WindowsFileAttributes(const QFileDevice& file) { return Attributes(false, AnyWrite(file.permissions())); }

quint32 WindowsFileAttributesOf(qintptr handle)
{
    struct stat status {};
    if (::fstat(int(handle), &status) != 0)
        return 0;
    // The same write test is done on the raw mode bits. If fstat fails the result is 0.
    return Attributes(S_ISDIR(status.st_mode), (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0);
}

#endif
