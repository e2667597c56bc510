// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/HeldFolder.h"

#include "platform/Error.h"
#include "platform/PathSyntax.h"

QString PathIn(const QString& folder, const QString& name)
{
    // An empty or "." folder gives the bare name, so relative paths gain no "./".
    if (folder.isEmpty() || folder == u".")
        return name;
    // A trailing delimiter is not doubled: "C:\" and "x" make "C:\x", while "/tmp" and "a" make
    // "/tmp/a".
    return IsPathDelimiter(folder.back()) ? folder + name : folder + PathDelimiter() + name;
}

QString THeldFolder::PathOf(const QString& name) const { return PathIn(fPath, name); }

#ifdef Q_OS_WIN
#include "platform/WindowsFiles.h"

#include <mutex>

namespace {

// Held without sharing deletion: while the run holds it, nobody renames or
// removes the folder, so its path goes on naming it.
TFolderOpening OpenFolderAt(const QString& shown, const std::wstring& path, bool followLink)
{
    // A folder opens through CreateFileW only with FILE_FLAG_BACKUP_SEMANTICS.
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, so that it can be recognised.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const HANDLE handle = CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (IsMachineFailure(int(error)))
            throw Error::CannotReadFolder(shown, qt_error_string(int(error)));
        return {nullptr, qt_error_string(int(error))};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_ATTRIBUTE_TAG_INFO tag{};
    QString problem;
    // The handle must be a folder. When links are not followed, a symbolic link or mount point is
    // refused with the link reason; other reparse tags are held as folders.
    if (!GetFileInformationByHandle(handle, &info))
        problem = qt_error_string();
    else if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        problem = qt_error_string(ERROR_DIRECTORY);
    else if (!followLink && GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)
             && (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
             && (tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT))
        problem = ErrorText::LinkReason();
    if (!problem.isEmpty()) {
        CloseHandle(handle);
        return {nullptr, problem};
    }
    return {std::make_shared<const THeldFolder>(shown, reinterpret_cast<qintptr>(handle), IdentityOf(info)), {}};
}

} // namespace

THeldFolder::THeldFolder(QString path, qintptr handle, TFileIdentity identity, bool pseudoFileSystem)
    : fPath(std::move(path)), fHandle(handle), fIdentity(identity), fPseudoFileSystem(pseudoFileSystem)
{
}

// The handle is owned here; shared through THeldFolderPtr, it closes when the last holder lets go.
THeldFolder::~THeldFolder() { CloseHandle(reinterpret_cast<HANDLE>(fHandle)); }

bool IsMachineFailure(int error)
{
    // These errors concern the machine rather than the one entry, so callers raise them instead of
    // reporting a problem for that entry.
    switch (error) {
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
        return true;
    default:
        return false;
    }
}

TFolderOpening OpenFolder(const QString& path)
{
    const std::wstring system = SystemPath(path);
    if (InDeviceNamespace(system))
        return {nullptr, ErrorText::DeviceNamespace()};
    // Only the starting folder is followed through a link. OpenSubFolder opens the entry itself,
    // so a walk never descends through a link below it.
    return OpenFolderAt(path, system, true);
}

TFolderOpening OpenSubFolder(const THeldFolderPtr& parent, const QString& name)
{
    return OpenFolderAt(parent->PathOf(name), SystemPathIn(parent->Path(), name), false);
}

struct TMadeFolder::TEntry {
    std::wstring path;
    TFileIdentity identity;
    bool kept = false;
};

namespace {

// The made folders still to remove, for Ctrl+C, which comes on a thread of its own.
std::mutex gMadeLock;
// Pointers into the heap entries, whose addresses stay fixed while each TMadeFolder lives.
std::vector<const std::wstring*> gMade;

// The folder goes only while it is the one made; removal refuses one that holds anything.
void RemoveIfSame(const std::wstring& path, const TFileIdentity& identity)
{
    // The link itself is looked at, so a link put in the folder's place is not removed through.
    const auto info = FileInformation(path, false);
    if (info && IdentityOf(*info) == identity)
        RemoveDirectoryW(path.c_str());
}

} // namespace

TMadeFolder::TMadeFolder(THeldFolderPtr parent, const QString& name, const TFileIdentity& made)
    : fEntry(new TEntry{SystemPathIn(parent->Path(), name), made})
{
    const std::lock_guard lock(gMadeLock);
    gMade.push_back(&fEntry->path);
}

TMadeFolder::~TMadeFolder()
{
    {
        const std::lock_guard lock(gMadeLock);
        // Unregistered before removal, so a signal arriving now cannot remove it a second time.
        std::erase(gMade, &fEntry->path);
    }
    if (!fEntry->kept)
        RemoveIfSame(fEntry->path, fEntry->identity);
}

void TMadeFolder::Keep() { fEntry->kept = true; }

namespace {

// True when this call made it; one that was there is no failure.
bool MakeFolderIn(const THeldFolder& parent, const QString& name)
{
    const bool made = CreateDirectoryW(SystemPathIn(parent.Path(), name).c_str(), nullptr);
    if (!made && GetLastError() != ERROR_ALREADY_EXISTS)
        throw Error::CannotCreateFilesIn(parent.PathOf(name), qt_error_string());
    return made;
}

} // namespace

void RemoveMadeFoldersOnSignal()
{
    // A folder still held open is not removed: the handle refuses it.
    const std::lock_guard lock(gMadeLock);
    // Newest first: a folder made inside another goes before it, since removal would refuse the
    // outer one while the inner remains.
    for (auto path = gMade.crbegin(); path != gMade.crend(); ++path)
        RemoveDirectoryW((*path)->c_str());
}

// Windows counts no limit of handles that a walk could reach.
void AllowHeldFoldersAtAnyDepth() {}

std::optional<TFileIdentity> FileIdentity(const QString& path, bool followLink)
{
    const auto info = FileInformation(SystemPath(path), followLink);
    if (!info)
        return std::nullopt;
    return IdentityOf(*info);
}

std::optional<TFileIdentity> IdentityIn(const THeldFolder& folder, const QString& name, bool followLink)
{
    const auto info = FileInformation(SystemPathIn(folder.Path(), name), followLink);
    if (!info)
        return std::nullopt;
    return IdentityOf(*info);
}

std::optional<TEntryState> EntryStateIn(const THeldFolder& folder, const QString& name)
{
    const auto info = FileInformation(SystemPathIn(folder.Path(), name), false);
    if (!info)
        return std::nullopt;
    return EntryStateOf(*info);
}

#else
#include "platform/FileSystemKind.h"

#include <QFile>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

QByteArray NativeName(const QString& name) { return QFile::encodeName(name); }

TFolderOpening Opened(const QString& shown, int handle)
{
    struct stat status {};
    if (::fstat(handle, &status) != 0) {
        const int error = errno;
        ::close(handle);
        throw Error::CannotReadFolder(shown, qt_error_string(error));
    }
    const TFileIdentity identity{quint64(status.st_dev), quint64(status.st_ino)};
    // The identity is the device and inode of the handle itself, matching what was opened even if
    // the path changes later.
    return {std::make_shared<const THeldFolder>(shown, handle, identity, OnPseudoFileSystem(handle)), {}};
}

TFolderOpening NotOpened(const QString& shown, int error)
{
    if (IsMachineFailure(error))
        throw Error::CannotReadFolder(shown, qt_error_string(error));
    return {nullptr, qt_error_string(error)};
}

// Every signal is held back while the list of made folders changes, so that
// the handler never finds it half changed.
class TSignalsHeld {
public:
    TSignalsHeld()
    {
        // Blocks every signal on this thread, except those the system never lets be blocked, until
        // the destructor restores the mask found before.
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, &fBefore);
    }
    ~TSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &fBefore, nullptr); }
    TSignalsHeld(const TSignalsHeld&) = delete;
    TSignalsHeld& operator=(const TSignalsHeld&) = delete;

private:
    sigset_t fBefore;
};

} // namespace

THeldFolder::THeldFolder(QString path, qintptr handle, TFileIdentity identity, bool pseudoFileSystem)
    : fPath(std::move(path)), fHandle(handle), fIdentity(identity), fPseudoFileSystem(pseudoFileSystem)
{
}

THeldFolder::~THeldFolder() { ::close(int(fHandle)); }

bool IsMachineFailure(int error)
{
    return error == EIO || error == EMFILE || error == ENFILE || error == ENOMEM || error == ENOBUFS;
}

TFolderOpening OpenFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    int handle = -1;
    // Opening is retried when a signal interrupts it (EINTR).
    do {
        handle = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (handle < 0 && errno == EINTR);
    return handle < 0 ? NotOpened(path, errno) : Opened(path, handle);
}

TFolderOpening OpenSubFolder(const THeldFolderPtr& parent, const QString& name)
{
    const QString shown = parent->PathOf(name);
    const QByteArray native = NativeName(name);
    int handle = -1;
    do {
        // O_NOFOLLOW makes a link fail, with ELOOP or with ENOTDIR. The check below confirms it is
        // a link before giving the link reason rather than the system's own.
        handle = ::openat(int(parent->Handle()), native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (handle < 0 && errno == EINTR);
    if (handle >= 0)
        return Opened(shown, handle);
    const int error = errno;
    struct stat status {};
    if ((error == ELOOP || error == ENOTDIR)
        && ::fstatat(int(parent->Handle()), native.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISLNK(status.st_mode))
        return {nullptr, ErrorText::LinkReason()};
    return NotOpened(shown, error);
}

// A node of the list the signal handler walks; the newest first.
struct TMadeFolder::TEntry {
    // Holding the parent keeps its handle open, so removal can use unlinkat relative to it even
    // after the walk has let the parent go.
    THeldFolderPtr parent;
    QByteArray name;
    TFileIdentity identity;
    bool kept = false;
    TEntry* older = nullptr;
    TEntry* newer = nullptr;
};

namespace {

// Head of the list read by RemoveMadeFoldersOnSignal; the list is doubly linked so any entry can
// leave in constant time.
TMadeFolder::TEntry* volatile gNewestMade = nullptr;

// The folder goes only while it is the one made; removal refuses one that
// holds anything. Safe in a signal handler.
template <typename Entry>
void RemoveIfSame(const Entry& entry)
{
    const int parent = int(entry.parent->Handle());
    struct stat status {};
    // Uses only fstatat and unlinkat against the held handle, with no allocation. A folder swapped
    // in under the same name has another identity and stays.
    if (::fstatat(parent, entry.name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode)
        && TFileIdentity{quint64(status.st_dev), quint64(status.st_ino)} == entry.identity)
        ::unlinkat(parent, entry.name.constData(), AT_REMOVEDIR);
}

} // namespace

TMadeFolder::TMadeFolder(THeldFolderPtr parent, const QString& name, const TFileIdentity& made)
    : fEntry(new TEntry{std::move(parent), NativeName(name), made})
{
    const TSignalsHeld held;
    // The new entry becomes the head; the previous head records it as newer.
    fEntry->older = gNewestMade;
    if (fEntry->older)
        fEntry->older->newer = fEntry.get();
    gNewestMade = fEntry.get();
}

TMadeFolder::~TMadeFolder()
{
    const TSignalsHeld held;
    // Unlinking: a newer neighbour is pointed past this entry, or, with none, the head moves to
    // the older one.
    if (fEntry->newer)
        fEntry->newer->older = fEntry->older;
    else
        gNewestMade = fEntry->older;
    if (fEntry->older)
        fEntry->older->newer = fEntry->newer;
    // Removal comes after unlinking, so the handler never reaches an entry being destroyed.
    if (!fEntry->kept)
        RemoveIfSame(*fEntry);
}

void TMadeFolder::Keep() { fEntry->kept = true; }

namespace {

// True when this call made it; one that was there is no failure.
bool MakeFolderIn(const THeldFolder& parent, const QString& name)
{
    // Made relative to the held parent with 0777, which the process umask narrows.
    const bool made = ::mkdirat(int(parent.Handle()), NativeName(name).constData(), 0777) == 0;
    if (!made && errno != EEXIST)
        throw Error::CannotCreateFilesIn(parent.PathOf(name), qt_error_string(errno));
    return made;
}

} // namespace

void RemoveMadeFoldersOnSignal()
{
    // Walks newest to oldest, so folders made inside others go first. Kept ones are skipped.
    for (TMadeFolder::TEntry* entry = gNewestMade; entry; entry = entry->older) {
        if (!entry->kept)
            RemoveIfSame(*entry);
    }
}

void AllowHeldFoldersAtAnyDepth()
{
    // Nothing here waits on descriptors with select(), whose sets stop at 1,024.
    rlimit files{};
    // Each folder held during a deep walk keeps a descriptor open, so the soft limit is raised to
    // the hard one when lower. A failure leaves the limit as it was.
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
}

namespace {

std::optional<struct stat> StatusIn(const THeldFolder& folder, const QString& name, bool followLink)
{
    struct stat status {};
    if (::fstatat(int(folder.Handle()), QFile::encodeName(name).constData(), &status,
                  followLink ? 0 : AT_SYMLINK_NOFOLLOW)
        != 0)
        return std::nullopt;
    return status;
}

TFileIdentity IdentityOf(const struct stat& status)
{
    return {static_cast<quint64>(status.st_dev), static_cast<quint64>(status.st_ino)};
}

} // namespace

std::optional<TFileIdentity> FileIdentity(const QString& path, bool followLink)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    if ((followLink ? ::stat(native.constData(), &status) : ::lstat(native.constData(), &status)) != 0)
        return std::nullopt;
    return IdentityOf(status);
}

std::optional<TFileIdentity> IdentityIn(const THeldFolder& folder, const QString& name, bool followLink)
{
    const auto status = StatusIn(folder, name, followLink);
    if (!status)
        return std::nullopt;
    return IdentityOf(*status);
}

std::optional<TEntryState> EntryStateIn(const THeldFolder& folder, const QString& name)
{
    const auto status = StatusIn(folder, name, false);
    if (!status)
        return std::nullopt;
    constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
    // Read-only means a regular file with no write bit for anyone: 0444 is true, 0644 false, and a
    // folder always false. Change time is kept to the nanosecond.
    return TEntryState{IdentityOf(*status), {qint64(status->st_ctim.tv_sec), qint64(status->st_ctim.tv_nsec)},
                       S_ISREG(status->st_mode) && (status->st_mode & kAnyWrite) == 0};
}

#endif

TSubFolder MakeSubFolder(const THeldFolderPtr& parent, const QString& name)
{
    // Making and then opening without following means that a link put there in between is refused,
    // and raised as a failure to create.
    const bool made = MakeFolderIn(*parent, name);
    TFolderOpening opening = OpenSubFolder(parent, name);
    if (!opening.folder)
        throw Error::CannotCreateFilesIn(parent->PathOf(name), opening.problem);
    TSubFolder sub{std::move(opening.folder), nullptr};
    // Only a folder this call made is tracked for removal. Its identity comes from the open
    // handle, so removal matches the folder actually held.
    if (made)
        sub.made = std::make_unique<TMadeFolder>(parent, name, sub.folder->Identity());
    return sub;
}
