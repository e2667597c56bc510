// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FolderListing.h"

#include "platform/Error.h"
#include "platform/HeldFolder.h"

#ifdef Q_OS_WIN
#include "platform/WindowsFiles.h"

namespace {

// A link to a file is judged by its target, which opening the link reaches.
TEntryKind LinkKind(const std::wstring& path)
{
    const auto target = FileInformation(path, true);
    if (!target)
        return TEntryKind::etDangling;
    return target->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? TEntryKind::etFolderLink : TEntryKind::etFileLink;
}

} // namespace

namespace {

TFolderListing Unlisted(const THeldFolder& folder, DWORD error)
{
    if (IsMachineFailure(int(error)))
        throw Error::CannotReadFolder(folder.Path(), qt_error_string(int(error)));
    return {{}, qt_error_string(int(error))};
}

} // namespace

// The held folder cannot be renamed, so its path still names it.
TFolderListing ListFolder(const THeldFolder& folder)
{
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = SystemPathIn(folder.Path(), QStringLiteral("*"));
    const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return Unlisted(folder, GetLastError());
    TFolderListing listing;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        TEntryKind kind = found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? TEntryKind::etFolder : TEntryKind::etFile;
        if (IsLink(found) && kind == TEntryKind::etFolder)
            kind = TEntryKind::etFolderLink;
        else if (IsLink(found))
            kind = LinkKind(SystemPathIn(folder.Path(), QString::fromStdWString(name)));
        listing.entries.append({{QString::fromStdWString(name)}, kind});
    } while (FindNextFileW(search, &found));
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES)
        return Unlisted(folder, error);
    return listing;
}

QString ListedName(const QString& path)
{
    // Wine's GetLongPathNameW leaves a "\\?\" path as it is; a search for
    // the one name finds it as listed on either.
    const std::wstring given = SystemPath(path);
    if (given.find_first_of(L"*?", 4) != std::wstring::npos)
        return {};
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileExW(given.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return {};
    FindClose(search);
    return QString::fromStdWString(found.cFileName);
}

TPathEntry EntryAt(const QString& path)
{
    const std::wstring system = SystemPath(path);
    if (InDeviceNamespace(system))
        return {TEntryKind::etOther, {}};
    const DWORD attributes = GetFileAttributesW(system.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return {TEntryKind::etDangling, missing ? QString() : qt_error_string(int(error))};
    }
    return {attributes & FILE_ATTRIBUTE_DIRECTORY ? TEntryKind::etFolder : TEntryKind::etFile, {}};
}

#else
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace {

TEntryKind KindOf(mode_t mode, bool throughLink)
{
    if (S_ISREG(mode))
        return throughLink ? TEntryKind::etFileLink : TEntryKind::etFile;
    if (S_ISDIR(mode))
        return throughLink ? TEntryKind::etFolderLink : TEntryKind::etFolder;
    return TEntryKind::etOther;
}

// What the listing says of an entry that cannot be looked at (a folder that
// may be read but not searched): opening it later gives the system's reason.
TEntryKind ListedKind(unsigned char type)
{
    if (type == DT_DIR)
        return TEntryKind::etFolder;
    if (type == DT_LNK)
        return TEntryKind::etFileLink;
    if (type == DT_REG || type == DT_UNKNOWN)
        return TEntryKind::etFile;
    return TEntryKind::etOther;
}

TEntryKind EntryKind(const THeldFolder& folder, const dirent& entry)
{
    // A file or folder the listing names as such needs no look of its own:
    // whatever opens it later opens it as what it is then, never through a
    // link. A library of many files is listed at the cost of its folders.
    if (entry.d_type == DT_REG)
        return TEntryKind::etFile;
    if (entry.d_type == DT_DIR)
        return TEntryKind::etFolder;
    const int handle = int(folder.Handle());
    struct stat status {};
    const auto unseen = [&]() {
        const int error = errno;
        if (IsMachineFailure(error))
            throw Error::CannotReadFolder(folder.Path(), qt_error_string(error));
        return error == ENOENT ? TEntryKind::etDangling : ListedKind(entry.d_type);
    };
    if (::fstatat(handle, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return unseen();
    if (!S_ISLNK(status.st_mode))
        return KindOf(status.st_mode, false);
    if (::fstatat(handle, entry.d_name, &status, 0) != 0)
        return errno == ELOOP ? TEntryKind::etDangling : unseen();
    return KindOf(status.st_mode, true);
}

struct CloseDir {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

} // namespace

TFolderListing ListFolder(const THeldFolder& folder)
{
    const auto unlisted = [&folder](int error) -> TFolderListing {
        if (IsMachineFailure(error))
            throw Error::CannotReadFolder(folder.Path(), qt_error_string(error));
        return {{}, qt_error_string(error)};
    };
    // A listing of its own: the held handle stays for opening what is listed.
    const int handle = ::fcntl(int(folder.Handle()), F_DUPFD_CLOEXEC, 0);
    if (handle < 0)
        return unlisted(errno);
    const std::unique_ptr<DIR, CloseDir> dir(::fdopendir(handle));
    if (!dir) {
        const int error = errno;
        ::close(handle);
        return unlisted(error);
    }
    ::rewinddir(dir.get());
    TFolderListing listing;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry)
            break;
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        listing.entries.append({DecodeSystemName(name), EntryKind(folder, *entry)});
    }
    if (errno != 0)
        return unlisted(errno);
    return listing;
}

QString ListedName(const QString&) { return {}; }

TPathEntry EntryAt(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        const int error = errno;
        const bool missing = error == ENOENT || error == ENOTDIR;
        return {TEntryKind::etDangling, missing ? QString() : qt_error_string(error)};
    }
    if (S_ISDIR(info.st_mode))
        return {TEntryKind::etFolder, {}};
    return {S_ISREG(info.st_mode) ? TEntryKind::etFile : TEntryKind::etOther, {}};
}

#endif
