// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ReadOnlyFile.h"

#include "platform/Error.h"
#include "platform/HeldFolder.h"

#include <QFile>

#ifdef Q_OS_WIN
#include "platform/WindowsFiles.h"

#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

TReadOnlyFile::~TReadOnlyFile() { close(); }

namespace {

QByteArray HeadThroughFile(const THeldFolder& folder, const QString& name, bool listedAsLink, qint64 size)
{
    TReadOnlyFile file;
    QString reason;
    return file.OpenIn(folder, name, listedAsLink, reason) == TOpenOutcome::ooOpened ? file.read(size) : QByteArray();
}

} // namespace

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

void TReadOnlyFile::Take(const QString& fileName, qintptr handle, qint64 size)
{
    fFileName = fileName;
    fReadFailed = false;
    fHandle = handle;
    fSize = size;
    fOffset = 0;
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 TReadOnlyFile::readData(char* data, qint64 maxSize)
{
    const qint64 count = ReadAt(data, maxSize);
    if (count < 0) {
        fReadFailed = true;
        setErrorString(qt_error_string());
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

#ifdef Q_OS_WIN

namespace {

HANDLE Native(qintptr handle) { return reinterpret_cast<HANDLE>(handle); }

} // namespace

bool TReadOnlyFile::Open(const QString& fileName)
{
    if (fileName.isEmpty() || fileName.contains(QChar(u'\0')))
        return false;
    const std::wstring path = SystemPath(fileName);
    if (path.starts_with(L"\\\\.\\"))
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

TOpenOutcome TReadOnlyFile::OpenIn(const THeldFolder& folder, const QString& name, bool followLink, QString& reason)
{
    const QString fileName = folder.PathOf(name);
    const std::wstring path = SystemPathIn(folder.Path(), name);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return TOpenOutcome::ooNotAFile;
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return TOpenOutcome::ooMissing;
        if (IsMachineFailure(int(error)))
            throw Error::CannotOpenFile(fileName, qt_error_string(int(error)));
        reason = qt_error_string(int(error));
        return TOpenOutcome::ooRefused;
    }
    return TakeIfRegular(fileName, reinterpret_cast<qintptr>(handle)) ? TOpenOutcome::ooOpened
                                                                      : TOpenOutcome::ooNotAFile;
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

qint64 TReadOnlyFile::ReadAt(char* data, qint64 maxSize)
{
    OVERLAPPED at = At(fOffset);
    DWORD count = 0;
    const DWORD wanted = static_cast<DWORD>(std::min(maxSize, cLargestTransfer));
    if (!ReadFile(Native(fHandle), data, wanted, &count, &at))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return count;
}

QByteArray HeadOfEntry(const THeldFolder& folder, const QString& name, bool listedAsLink, qint64 size)
{
    return HeadThroughFile(folder, name, listedAsLink, size);
}

#else

namespace {

bool IsRegularFile(const QByteArray& path)
{
    struct stat status {};
    return ::stat(path.constData(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

bool TReadOnlyFile::Open(const QString& fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    // No file has a name with a null character in it.
    if (path.isEmpty() || path.contains('\0'))
        return false;
    // Not blocking: a named pipe must not wait for a writer before it is
    // found to be no file.
    int fd = -1;
    do {
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        // What is no regular file was never to be opened.
        if (!IsRegularFile(path))
            return false;
        throw Error::CannotOpenFile(fileName, qt_error_string(error));
    }
    return TakeIfRegular(fileName, fd);
}

TOpenOutcome TReadOnlyFile::OpenIn(const THeldFolder& folder, const QString& name, bool followLink, QString& reason)
{
    const QString fileName = folder.PathOf(name);
    const QByteArray native = QFile::encodeName(name);
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW);
    int fd = -1;
    do {
        fd = ::openat(int(folder.Handle()), native.constData(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return TOpenOutcome::ooMissing;
        if (error == ENXIO || error == EWOULDBLOCK)
            return TOpenOutcome::ooNotAFile; // a socket, a pipe or device that will not open
        if (IsMachineFailure(error))
            throw Error::CannotOpenFile(fileName, qt_error_string(error));
        // What was listed as a file and is now a link is no longer what was listed.
        reason = error == ELOOP && !followLink ? ErrorText::LinkReason() : qt_error_string(error);
        return TOpenOutcome::ooRefused;
    }
    return TakeIfRegular(fileName, fd) ? TOpenOutcome::ooOpened : TOpenOutcome::ooNotAFile;
}

bool TReadOnlyFile::TakeIfRegular(const QString& fileName, qintptr handle)
{
    const int fd = int(handle);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        throw Error::CannotOpenFile(fileName, qt_error_string(error));
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return false;
    }
    Take(fileName, fd, status.st_size);
    return true;
}

void TReadOnlyFile::CloseSystemHandle() { ::close(static_cast<int>(fHandle)); }

qint64 TReadOnlyFile::ReadAt(char* data, qint64 maxSize)
{
    for (;;) {
        const ssize_t count = ::pread(static_cast<int>(fHandle), data, static_cast<size_t>(maxSize), fOffset);
        if (count >= 0 || errno != EINTR)
            return count;
    }
}

// Opened without a look at what it is: a pipe opens at once and reads as
// none; a device node, which only the system's administrator can put in
// place of a listed file, is never met through a link.
QByteArray HeadOfEntry(const THeldFolder& folder, const QString& name, bool listedAsLink, qint64 size)
{
    if (listedAsLink)
        return HeadThroughFile(folder, name, listedAsLink, size);
    const QByteArray native = QFile::encodeName(name);
    int fd = -1;
    do {
        fd = ::openat(int(folder.Handle()), native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (IsMachineFailure(errno))
            throw Error::CannotOpenFile(folder.PathOf(name), qt_error_string(errno));
        return {};
    }
    QByteArray head(size, Qt::Uninitialized);
    ssize_t count = -1;
    do {
        count = ::pread(fd, head.data(), static_cast<size_t>(size), 0);
    } while (count < 0 && errno == EINTR);
    const int error = errno;
    ::close(fd);
    if (count < 0) {
        if (IsMachineFailure(error))
            throw Error::CannotReadFile(folder.PathOf(name), qt_error_string(error));
        return {};
    }
    head.truncate(count);
    return head;
}

#endif
