// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ReadOnlyFile.h"

#include "platform/Error.h"
#include "platform/HeldFolder.h"

#include <QFile>

#ifdef Q_OS_WIN
#include "platform/WindowsFiles.h"

#else
#include "platform/FileSystemKind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

TReadOnlyFile::~TReadOnlyFile() { close(); }

bool TReadOnlyFile::seek(qint64 pos)
{
    if (!QIODevice::seek(pos))
        return false;
    fOffset = pos;
    return true;
}

void TReadOnlyFile::close()
{
    if (isOpen())
        QIODevice::close();
    if (fHandle != -1)
        CloseSystemHandle();
    fHandle = -1;
}

// A read that came short without failing met the end of a file that shrank.
void TReadOnlyFile::RaiseFailure()
{
    throw Error::CannotReadFile(fFileName, fReadFailed ? errorString() : ErrorText::FileShrank());
}

QByteArray TReadOnlyFile::Head(qint64 size)
{
    if (fSize == 0 || !seek(0))
        return {};
    QByteArray head(std::min(size, fSize), Qt::Uninitialized);
    const qint64 count = read(head.data(), head.size());
    if (count < 0)
        RaiseFailure();
    head.truncate(count);
    seek(0);
    return head;
}

qint64 TReadOnlyFile::readData(char* data, qint64 maxSize)
{
    QString reason;
    const qint64 count = ReadAt(data, maxSize, reason);
    if (count < 0) {
        fReadFailed = true;
        setErrorString(reason);
        return -1;
    }
    if (count == 0 && maxSize > 0 && fOffset < fSize) {
        fReadFailed = true;
        setErrorString(ErrorText::FileShrank());
        return -1;
    }
    fOffset += count;
    return count;
}

void TReadOnlyFile::Take(const QString& fileName, qintptr handle, qint64 size)
{
    fFileName = fileName;
    fReadFailed = false;
    fHandle = handle;
    fSize = size;
    fOffset = 0;
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

#ifdef Q_OS_WIN

namespace {

HANDLE Native(qintptr handle) { return reinterpret_cast<HANDLE>(handle); }

} // namespace

qint64 TReadOnlyFile::ReadAt(char* data, qint64 maxSize, QString& reason)
{
    OVERLAPPED at = At(fOffset);
    DWORD count = 0;
    const DWORD wanted = static_cast<DWORD>(std::min(maxSize, cLargestTransfer));
    if (ReadFile(Native(fHandle), data, wanted, &count, &at) || GetLastError() == ERROR_HANDLE_EOF)
        return count;
    reason = qt_error_string();
    return -1;
}

bool TReadOnlyFile::Open(const QString& fileName)
{
    if (fileName.isEmpty() || fileName.contains(QChar(u'\0')))
        return false;
    const std::wstring path = SystemPath(fileName);
    if (InDeviceNamespace(path))
        return false; // a device (NUL, COM1)
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Gone since it was found is no file; any other reason is the system's to give.
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return false;
        throw Error::CannotOpenFile(fileName, qt_error_string(int(error)));
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return false;
    // Every sharing mode: the chart software may have the file open.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw Error::CannotOpenFile(fileName, qt_error_string());
    return TakeIfRegular(fileName, reinterpret_cast<qintptr>(handle));
}

namespace {

// An entry of a held folder opened for reading, or why not.
struct TOpenedEntry {
    explicit TOpenedEntry(TOpenOutcome how, QString why = {}) : outcome(how), reason(std::move(why)) {}
    TOpenOutcome outcome;
    QString reason;
    HANDLE handle = INVALID_HANDLE_VALUE;
    qint64 size = 0;
};

// Every sharing mode: the chart software may have the file open. One that
// another program opened without sharing its reading is refused, with the
// system's reason, which says so.
TOpenedEntry OpenEntry(const THeldFolder& folder, const QString& name, bool followLink)
{
    const std::wstring path = SystemPathIn(folder.Path(), name);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return TOpenedEntry(TOpenOutcome::ooNotAFile);
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return TOpenedEntry(TOpenOutcome::ooMissing);
        if (IsMachineFailure(int(error)))
            throw Error::CannotOpenFile(folder.PathOf(name), qt_error_string(int(error)));
        return TOpenedEntry(TOpenOutcome::ooRefused, qt_error_string(int(error)));
    }
    LARGE_INTEGER size{};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size)) {
        CloseHandle(handle);
        return TOpenedEntry(TOpenOutcome::ooNotAFile);
    }
    TOpenedEntry opened(TOpenOutcome::ooOpened);
    opened.handle = handle;
    opened.size = size.QuadPart;
    return opened;
}

} // namespace

TOpenOutcome TReadOnlyFile::OpenIn(const THeldFolder& folder, const QString& name, bool followLink, QString& reason)
{
    const TOpenedEntry opened = OpenEntry(folder, name, followLink);
    if (opened.outcome == TOpenOutcome::ooOpened)
        Take(folder.PathOf(name), reinterpret_cast<qintptr>(opened.handle), opened.size);
    reason = opened.reason;
    return opened.outcome;
}

bool TReadOnlyFile::TakeIfRegular(const QString& fileName, qintptr handle)
{
    LARGE_INTEGER size{};
    if (GetFileType(Native(handle)) != FILE_TYPE_DISK || !GetFileSizeEx(Native(handle), &size)) {
        CloseHandle(Native(handle));
        return false;
    }
    Take(fileName, handle, size.QuadPart);
    return true;
}

void TReadOnlyFile::CloseSystemHandle() { CloseHandle(Native(fHandle)); }

// An empty file is not read; a part another program locked fails to read,
// which is its reason; a device that fails to read is a failure of the
// machine.
THeadLook HeadOfEntry(const THeldFolder& folder, const QString& name, bool listedAsLink, qint64 size)
{
    const TOpenedEntry opened = OpenEntry(folder, name, listedAsLink);
    if (opened.outcome != TOpenOutcome::ooOpened)
        return {{}, opened.reason};
    THeadLook look;
    if (opened.size > 0) {
        look.head.resize(std::min(size, opened.size));
        OVERLAPPED at = At(0);
        DWORD count = 0;
        if (!ReadFile(opened.handle, look.head.data(), DWORD(look.head.size()), &count, &at)) {
            const DWORD error = GetLastError();
            CloseHandle(opened.handle);
            if (IsMachineFailure(int(error)))
                throw Error::CannotReadFile(folder.PathOf(name), qt_error_string(int(error)));
            return {{}, qt_error_string(int(error))};
        }
        look.head.truncate(count);
    }
    CloseHandle(opened.handle);
    return look;
}

#else

namespace {

// The system's reason for an error; a lease or a lock another program
// holds on the file in its own words.
QString SystemReason(int error)
{
    return error == EWOULDBLOCK || error == EAGAIN ? ErrorText::HeldByAnotherProgram() : qt_error_string(error);
}

// An entry of a held folder opened for reading, or why not.
struct TOpenedEntry {
    explicit TOpenedEntry(TOpenOutcome how, QString why = {}) : outcome(how), reason(std::move(why)) {}
    TOpenOutcome outcome;
    QString reason;
    int handle = -1;
    struct stat status {};
};

// Opened without waiting: a pipe opens at once, a file under another
// program's lease refuses at once. Only what the listing named a file is
// opened, and a device node, which only the system's administrator can put
// in place of a listed file, is never met through a link. A file of the
// kernel's own file systems is never opened for its bytes.
TOpenedEntry OpenEntry(const THeldFolder& folder, const QString& name, bool followLink)
{
    if (folder.OnPseudoFileSystem())
        return TOpenedEntry(TOpenOutcome::ooNotAFile);
    const QByteArray native = QFile::encodeName(name);
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW);
    TOpenedEntry opened(TOpenOutcome::ooOpened);
    do {
        opened.handle = ::openat(int(folder.Handle()), native.constData(), flags);
    } while (opened.handle < 0 && errno == EINTR);
    if (opened.handle < 0) {
        const int error = errno;
        if (error == ENOENT)
            return TOpenedEntry(TOpenOutcome::ooMissing);
        if (error == ENXIO)
            return TOpenedEntry(TOpenOutcome::ooNotAFile); // a socket, or a device without its driver
        if (IsMachineFailure(error))
            throw Error::CannotOpenFile(folder.PathOf(name), qt_error_string(error));
        // What was listed as a file and is now a link is no longer what was listed.
        return TOpenedEntry(TOpenOutcome::ooRefused,
                            error == ELOOP && !followLink ? ErrorText::LinkReason() : SystemReason(error));
    }
    if (::fstat(opened.handle, &opened.status) != 0) {
        const int error = errno;
        ::close(opened.handle);
        throw Error::CannotOpenFile(folder.PathOf(name), qt_error_string(error));
    }
    // A file of its own file system within the folder: a mount of its own.
    if (!S_ISREG(opened.status.st_mode)
        || (quint64(opened.status.st_dev) != folder.Identity().device && OnPseudoFileSystem(opened.handle))) {
        ::close(opened.handle);
        return TOpenedEntry(TOpenOutcome::ooNotAFile);
    }
    return opened;
}

} // namespace

qint64 TReadOnlyFile::ReadAt(char* data, qint64 maxSize, QString& reason)
{
    ssize_t count = -1;
    do {
        count = ::pread(static_cast<int>(fHandle), data, static_cast<size_t>(maxSize), fOffset);
    } while (count < 0 && errno == EINTR);
    if (count < 0)
        reason = SystemReason(errno);
    return count;
}

// Looked at before it is opened: opening a device or a pipe already does
// something to it.
bool TReadOnlyFile::Open(const QString& fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    // No file has a name with a null character in it.
    if (path.isEmpty() || path.contains('\0'))
        return false;
    struct stat found {};
    if (::stat(path.constData(), &found) != 0) {
        if (IsMachineFailure(errno))
            throw Error::CannotOpenFile(fileName, qt_error_string(errno));
        return false;
    }
    if (!S_ISREG(found.st_mode) || PathOnPseudoFileSystem(fileName))
        return false;
    int fd = -1;
    do {
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return false; // gone since
        throw Error::CannotOpenFile(fileName, SystemReason(error));
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        const int error = errno;
        ::close(fd);
        throw Error::CannotOpenFile(fileName, qt_error_string(error));
    }
    if (!S_ISREG(opened.st_mode)) {
        ::close(fd);
        return false;
    }
    Take(fileName, fd, opened.st_size);
    return true;
}

TOpenOutcome TReadOnlyFile::OpenIn(const THeldFolder& folder, const QString& name, bool followLink, QString& reason)
{
    const TOpenedEntry opened = OpenEntry(folder, name, followLink);
    if (opened.outcome == TOpenOutcome::ooOpened)
        Take(folder.PathOf(name), opened.handle, opened.status.st_size);
    reason = opened.reason;
    return opened.outcome;
}

void TReadOnlyFile::CloseSystemHandle() { ::close(static_cast<int>(fHandle)); }

// An empty file is not read; a part another program locked fails to read,
// which is its reason; a device that fails to read is a failure of the
// machine.
THeadLook HeadOfEntry(const THeldFolder& folder, const QString& name, bool listedAsLink, qint64 size)
{
    const TOpenedEntry opened = OpenEntry(folder, name, listedAsLink);
    if (opened.outcome != TOpenOutcome::ooOpened)
        return {{}, opened.reason};
    THeadLook look;
    if (opened.status.st_size > 0) {
        look.head.resize(std::min<qint64>(size, opened.status.st_size));
        ssize_t count = -1;
        do {
            count = ::pread(opened.handle, look.head.data(), std::size_t(look.head.size()), 0);
        } while (count < 0 && errno == EINTR);
        const int error = errno;
        if (count < 0) {
            ::close(opened.handle);
            if (IsMachineFailure(error))
                throw Error::CannotReadFile(folder.PathOf(name), qt_error_string(error));
            return {{}, SystemReason(error)};
        }
        look.head.truncate(count);
    }
    ::close(opened.handle);
    return look;
}

#endif
