// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AtomicFile.h"

#include "platform/Error.h"
#include "platform/FileAttributes.h"
#include "platform/TemporaryNames.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <array>

#ifdef Q_OS_WIN
#include "platform/WindowsFiles.h"

#include <qt_windows.h>
#include <aclapi.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#endif

namespace {

// Short enough to fit wherever the target's own name fits.
constexpr int kRandomLetters = 6;
constexpr int kAttempts = 100;
// Large enough that the many small fields of an archive cost few calls.
constexpr qint64 kBufferSize = 64 * 1024;

#ifdef Q_OS_WIN
constexpr int kDiskFull = ERROR_DISK_FULL;
#else
constexpr int kDiskFull = ENOSPC;
#endif

// Fills the last letters of a temporary name with a fresh choice.
template <typename Char>
void ChooseLetters(std::basic_string<Char>& name)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (auto letter = name.end() - kRandomLetters; letter != name.end(); ++letter)
        *letter = static_cast<Char>(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))]);
}

} // namespace

TFilePlace::TFilePlace(const QString& path) : path(path) {}

TFilePlace::TFilePlace(THeldFolderPtr folder, const QString& name)
    : path(folder->PathOf(name)), folder(std::move(folder)), name(name)
{
}

void TAtomicFile::RaiseFailure() { throw Error::CannotCreateFile(fPath, errorString()); }

quint32 TAtomicFile::WindowsAttributes() const { return fHandle == -1 ? 0 : WindowsFileAttributesOf(fHandle); }

bool TAtomicFile::Fail(int error)
{
    setErrorString(qt_error_string(error));
    return false;
}

bool TAtomicFile::WriteAt(qint64 position, const char* data, qint64 count)
{
    while (count > 0) {
        const qint64 written = WriteOnceAt(position, data, count);
        if (written < 0)
            return false;
        // Taking nothing without a reason is what a full disk does.
        if (written == 0)
            return Fail(kDiskFull);
        position += written;
        data += written;
        count -= written;
    }
    return true;
}

bool TAtomicFile::Flush()
{
    if (fBuffer.empty())
        return true;
    if (!WriteAt(fBufferStart, fBuffer.data(), qint64(fBuffer.size())))
        return false;
    fBufferStart += qint64(fBuffer.size());
    fSize = std::max(fSize, fBufferStart);
    fBuffer.clear();
    return true;
}

bool TAtomicFile::seek(qint64 pos)
{
    if (!Flush())
        return false;
    fBufferStart = pos;
    return QIODevice::seek(pos);
}

// The buffer's bytes always end where the device stands: a seek writes them out first.
qint64 TAtomicFile::writeData(const char* data, qint64 maxSize)
{
    if (qint64(fBuffer.size()) + maxSize > kBufferSize && !Flush())
        return -1;
    if (maxSize < kBufferSize) {
        // Within the room reserved at the start, so this takes no memory.
        fBuffer.insert(fBuffer.end(), data, data + maxSize);
        return maxSize;
    }
    if (!WriteAt(fBufferStart, data, maxSize))
        return -1;
    fBufferStart += maxSize;
    fSize = std::max(fSize, fBufferStart);
    return maxSize;
}

// Made once the file is, so that a write never waits for memory.
bool TAtomicFile::OpenForWriting()
{
    fBuffer.reserve(std::size_t(kBufferSize));
    return open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

#ifdef Q_OS_WIN

namespace {

constexpr wchar_t kTemporaryPrefix[] = L".~rc";

BOOL WINAPI RemoveTemporaryNamesAndEnd(DWORD)
{
    // A file still open goes when its handle closes, as the program ends.
    RemoveTemporaryNames();
    RemoveMadeFoldersOnSignal();
    // The status Windows gives a program that Ctrl+C ends; said here, since
    // not every system's own handler says it (Wine's ends with 0).
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

// The held folder cannot be renamed, so its path still names it.
std::wstring NativePath(const TFilePlace& place)
{
    return place.folder ? SystemPathIn(place.folder->Path(), place.name) : SystemPath(place.path);
}

std::wstring NativeFolder(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }

HANDLE Native(qintptr handle) { return reinterpret_cast<HANDLE>(handle); }

// A FILETIME counts tenths of microseconds from 1601.
constexpr qint64 kFileTimeAtUnixEpoch = 116444736000000000;
constexpr qint64 kFileTimePerMillisecond = 10000;

// The attributes a user sets on a file of theirs and expects to stay.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

} // namespace

TAtomicFile::TAtomicFile(const TFilePlace& place)
    : fPath(place.path),
      fFolder(place.folder),
      fNativePath(NativePath(place)),
      fNativeTemporary(NativeFolder(fNativePath) + L'\\' + kTemporaryPrefix + std::wstring(kRandomLetters, L'X'))
{
    fTemporaryName.path = fNativeTemporary.c_str();
}

TAtomicFile::~TAtomicFile()
{
    close();
    CloseHandle();
    DropTemporaryName();
    if (fRegistered)
        UnregisterTemporaryName(fTemporaryName);
}

void TAtomicFile::CloseHandle()
{
    if (fHandle != -1)
        ::CloseHandle(Native(fHandle));
    fHandle = -1;
}

// Creates the file under a fresh temporary name (there is no file without
// one to link, so `handle` is always -1); its handle is left in fHandle.
// The name is registered before it exists, so that no Ctrl+C finds it made
// but unknown.
bool TAtomicFile::TakeTemporaryName(qintptr handle)
{
    Q_ASSERT(handle == -1);
    // Shared for deletion, so that it can be renamed while open; asking no
    // deletion itself, so that others can open it once it has its name.
    constexpr DWORD kShared = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    constexpr DWORD kAccess = GENERIC_READ | GENERIC_WRITE | WRITE_DAC;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        ChooseLetters(fNativeTemporary);
        fTemporaryName.taken = true;
        const HANDLE handle =
            CreateFileW(fNativeTemporary.c_str(), kAccess, kShared, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            fHandle = reinterpret_cast<qintptr>(handle);
            return true;
        }
        const DWORD error = GetLastError();
        fTemporaryName.taken = false;
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return Fail(int(error));
    }
    return Fail(ERROR_FILE_EXISTS);
}

void TAtomicFile::DropTemporaryName()
{
    if (!fTemporaryName.taken)
        return;
    DeleteFileW(fNativeTemporary.c_str());
    fTemporaryName.taken = false;
}

bool TAtomicFile::Create()
{
    // Fail before anything is written rather than at the commit, with the
    // words Windows has for it there: a folder opened as a file, and a file
    // its user made read-only, which Windows does not let a rename replace
    // (though Wine does).
    const DWORD target = GetFileAttributesW(fNativePath.c_str());
    const bool folder = (target & FILE_ATTRIBUTE_DIRECTORY) && !(target & FILE_ATTRIBUTE_REPARSE_POINT);
    if (target != INVALID_FILE_ATTRIBUTES && (folder || (target & FILE_ATTRIBUTE_READONLY)))
        return Fail(ERROR_ACCESS_DENIED);
    RegisterTemporaryName(fTemporaryName);
    fRegistered = true;
    return TakeTemporaryName(-1) && OpenForWriting();
}

qint64 TAtomicFile::WriteOnceAt(qint64 position, const char* data, qint64 count)
{
    OVERLAPPED at = At(position);
    DWORD written = 0;
    const DWORD wanted = static_cast<DWORD>(std::min(count, cLargestTransfer));
    if (!WriteFile(Native(fHandle), data, wanted, &written, &at)) {
        Fail(int(GetLastError()));
        return -1;
    }
    return written;
}

bool TAtomicFile::Commit()
{
    if (!isOpen() || !Flush())
        return false;
    const HANDLE handle = Native(fHandle);
    if (!FlushFileBuffers(handle))
        return Fail(int(GetLastError()));
    KeepPermissionsOfTarget();
    // A link in the target's place is replaced, not followed.
    if (!MoveFileExW(fNativeTemporary.c_str(), fNativePath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        DropTemporaryName();
        return Fail(int(error));
    }
    fTemporaryName.taken = false;
    return true;
}

// The replacement of a file has its access control list and the attributes
// the user set; what cannot be taken over leaves the folder's.
void TAtomicFile::KeepPermissionsOfTarget()
{
    const DWORD attributes = GetFileAttributesW(fNativePath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return;
    const HANDLE handle = Native(fHandle);
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
        basic.FileAttributes = (attributes & kKeptAttributes) | FILE_ATTRIBUTE_ARCHIVE;
        SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
    }
    PACL access = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(fNativePath.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &access, nullptr, &descriptor)
        != ERROR_SUCCESS)
        return;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    const SECURITY_INFORMATION inheritance =
        (control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION;
    SetSecurityInfo(handle, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | inheritance, nullptr, nullptr, access, nullptr);
    LocalFree(descriptor);
}

QDateTime TAtomicFile::ModificationTime() const
{
    FILETIME written{};
    if (fHandle == -1 || !GetFileTime(Native(fHandle), nullptr, nullptr, &written))
        return {};
    const qint64 ticks = qint64(written.dwHighDateTime) << 32 | written.dwLowDateTime;
    return QDateTime::fromMSecsSinceEpoch((ticks - kFileTimeAtUnixEpoch) / kFileTimePerMillisecond);
}

void CleanUpOnSignals()
{
    // A program started with Ctrl+C ignored never sees it here either.
    SetConsoleCtrlHandler(RemoveTemporaryNamesAndEnd, TRUE);
}

#else

namespace {

constexpr char kTemporaryPrefix[] = ".~rc";
constexpr mode_t kPermissionBits = 0777;

bool NoUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// The signals that end a program by default and that a user or a system
// sends to end it: each removes the temporary names before the end.
constexpr std::array kEndingSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2};

extern "C" void RemoveTemporaryNamesAndEnd(int signal)
{
    RemoveTemporaryNames();
    RemoveMadeFoldersOnSignal();
    // The handler was reset on entry and the signal is blocked until it
    // returns: raised again, it then ends the program as it would have.
    ::raise(signal);
}

// The name by which an open file, named or not, can be linked.
std::array<char, 32> HandlePath(int handle)
{
    std::array<char, 32> path{};
    std::snprintf(path.data(), path.size(), "/proc/self/fd/%d", handle);
    return path;
}

// Whether the running system lets an unnamed file be linked by its handle.
bool CanLinkHandle(int handle) { return ::access(HandlePath(handle).data(), F_OK) == 0; }

std::string NativeName(const QString& name) { return QFile::encodeName(name).toStdString(); }

} // namespace

TAtomicFile::TAtomicFile(const TFilePlace& place)
    : fPath(place.path),
      fFolder(place.folder),
      fNativeName(NativeName(place.folder ? place.name : QFileInfo(place.path).fileName())),
      fNativeTemporary(kTemporaryPrefix + std::string(kRandomLetters, 'X')),
      fNativeFolder(place.folder ? std::string() : NativeName(QFileInfo(place.path).path()))
{
    fTemporaryName.name = fNativeTemporary.c_str();
}

TAtomicFile::~TAtomicFile()
{
    close();
    CloseHandle();
    DropTemporaryName();
    if (fRegistered)
        UnregisterTemporaryName(fTemporaryName);
}

void TAtomicFile::CloseHandle()
{
    if (fHandle != -1)
        ::close(int(fHandle));
    fHandle = -1;
}

// Gives the file a fresh temporary name, written in place: by creating it
// when there is no file yet (handle -1), else by linking the unnamed file.
// The handle of a created file is left in fHandle. The name is registered
// before it exists, so that no signal finds it made but unknown.
bool TAtomicFile::TakeTemporaryName(qintptr handle)
{
    const std::array<char, 32> self = HandlePath(int(handle));
    const int folder = int(fFolder->Handle());
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        ChooseLetters(fNativeTemporary);
        fTemporaryName.taken = true;
        const bool made = handle != -1
                              ? ::linkat(AT_FDCWD, self.data(), folder, fNativeTemporary.c_str(), AT_SYMLINK_FOLLOW) == 0
                              : (fHandle = ::openat(folder, fNativeTemporary.c_str(),
                                                    O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, fMode)) >= 0;
        if (made)
            return true;
        const int error = errno;
        fTemporaryName.taken = false;
        if (error != EEXIST)
            return Fail(error);
    }
    return Fail(EEXIST);
}

void TAtomicFile::DropTemporaryName()
{
    if (!fTemporaryName.taken)
        return;
    ::unlinkat(int(fFolder->Handle()), fNativeTemporary.c_str(), 0);
    fTemporaryName.taken = false;
}

// A path's folder is opened once, by the path: from then on it is held.
bool TAtomicFile::OpenFolder()
{
    if (fFolder)
        return true;
    const int folder = ::open(fNativeFolder.empty() ? "." : fNativeFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return Fail(errno);
    struct stat status {};
    if (::fstat(folder, &status) != 0) {
        const int error = errno;
        ::close(folder);
        return Fail(error);
    }
    fFolder = std::make_shared<const THeldFolder>(QFile::decodeName(fNativeFolder.c_str()), folder,
                                                  TFileIdentity{quint64(status.st_dev), quint64(status.st_ino)});
    return true;
}

bool TAtomicFile::Create()
{
    if (!OpenFolder())
        return false;
    fTemporaryName.folder = int(fFolder->Handle());
    RegisterTemporaryName(fTemporaryName);
    fRegistered = true;
    struct stat target {};
    if (::fstatat(fTemporaryName.folder, fNativeName.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0) {
        // Fail before anything is written rather than at the commit.
        if (S_ISDIR(target.st_mode))
            return Fail(EISDIR);
        // A private file's replacement is never readable by others, not even while it is written.
        if (S_ISREG(target.st_mode))
            fMode = target.st_mode & kPermissionBits;
    }
    fHandle = ::openat(fTemporaryName.folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, fMode);
    if (fHandle < 0 && !NoUnnamedFiles(errno))
        return Fail(errno);
    // Without /proc (a chroot, a small container) such a file could never take a name.
    if (fHandle >= 0 && !CanLinkHandle(int(fHandle)))
        CloseHandle();
    if (fHandle == -1 && !TakeTemporaryName(-1))
        return false;
    return OpenForWriting();
}

qint64 TAtomicFile::WriteOnceAt(qint64 position, const char* data, qint64 count)
{
    ssize_t written = -1;
    do {
        written = ::pwrite(int(fHandle), data, std::size_t(count), off_t(position));
    } while (written < 0 && errno == EINTR);
    if (written < 0)
        Fail(errno);
    return written;
}

bool TAtomicFile::Commit()
{
    if (!isOpen() || !Flush())
        return false;
    KeepPermissionsOfTarget();
    if (::fsync(int(fHandle)) != 0)
        return Fail(errno);
    // A link cannot replace an entry, so an unnamed file gets a temporary name first.
    if (!fTemporaryName.taken && !TakeTemporaryName(fHandle))
        return false;
    if (::renameat(fTemporaryName.folder, fNativeTemporary.c_str(), fTemporaryName.folder, fNativeName.c_str()) != 0) {
        const int error = errno;
        DropTemporaryName();
        return Fail(error);
    }
    fTemporaryName.taken = false;
    return true;
}

// The replacement of a file has its permissions, whatever the umask: a file
// the user made private stays private. Where the file system has no
// permissions of its own (FAT) there is nothing to keep.
void TAtomicFile::KeepPermissionsOfTarget()
{
    struct stat target {};
    if (::fstatat(int(fFolder->Handle()), fNativeName.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(target.st_mode))
        ::fchmod(int(fHandle), target.st_mode & kPermissionBits);
}

QDateTime TAtomicFile::ModificationTime() const
{
    struct stat status {};
    if (fHandle == -1 || ::fstat(int(fHandle), &status) != 0)
        return {};
    return QDateTime::fromMSecsSinceEpoch(qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000);
}

void CleanUpOnSignals()
{
    struct sigaction removeAndEnd {};
    removeAndEnd.sa_handler = RemoveTemporaryNamesAndEnd;
    removeAndEnd.sa_flags = SA_RESETHAND;
    sigemptyset(&removeAndEnd.sa_mask);
    for (const int signal : kEndingSignals)
        sigaddset(&removeAndEnd.sa_mask, signal);
    for (const int signal : kEndingSignals) {
        struct sigaction before {};
        // What was ignored when the program started stays ignored (nohup, a
        // shell's background job).
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            ::sigaction(signal, &removeAndEnd, nullptr);
    }
    // A closed pipe or a file-size limit makes the write fail with its
    // reason, which ends the run cleanly, instead of ending it unannounced.
    for (const int signal : {SIGPIPE, SIGXFSZ})
        std::signal(signal, SIG_IGN);
}

#endif
