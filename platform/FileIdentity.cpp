// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileIdentity.h"

#ifdef Q_OS_WIN
#include "platform/WindowsFiles.h"

#include <QDir>

// A link is the entry itself, not what it points to.
std::optional<TFileIdentity> FileIdentity(const QString& path)
{
    // If the entry's information cannot be read, for instance because the path is missing, the
    // result is none.
    const auto info = FileInformation(QDir::toNativeSeparators(path).toStdWString(), false);
    if (!info)
        return std::nullopt;
    // The volume serial is the device, and the index joins its halves: high 1 and low 2 give
    // 0x100000002.
    return TFileIdentity{info->dwVolumeSerialNumber, quint64(info->nFileIndexHigh) << 32 | info->nFileIndexLow};
}

#else
#include <QFile>

#include <sys/stat.h>

std::optional<TFileIdentity> FileIdentity(const QString& path)
{
    struct stat status {};
    // lstat is used rather than stat, so a link's own device and inode are taken. Failure gives
    // none.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return TFileIdentity{static_cast<quint64>(status.st_dev), static_cast<quint64>(status.st_ino)};
}

#endif
