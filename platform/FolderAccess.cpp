// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FolderAccess.h"

#ifdef Q_OS_WIN
#include "platform/Error.h"
#include "platform/WindowsFiles.h"

#include <string>

// The folder must exist and be a folder before any probe is made. A path in the device namespace
// is refused with its own text instead.
QString FolderWriteProblem(const QString& folder)
{
    const std::wstring path = SystemPath(folder);
    if (InDeviceNamespace(path))
        return ErrorText::DeviceNamespace();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return qt_error_string();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return qt_error_string(ERROR_DIRECTORY);
    // Only the folder's access control list can tell, so a file is made in
    // it, and gone again when it is closed.
    const std::wstring probe = SystemPathIn(folder, QStringLiteral(".~rc%1").arg(GetCurrentProcessId()));
    // Names run "<probe>-0", "<probe>-1" and on. A clash with an existing file moves on to the
    // next name; any other error, or a clash on attempt 100, is returned as the reason.
    for (int attempt = 0;; ++attempt) {
        const std::wstring name = probe + L'-' + std::to_wstring(attempt);
        // CREATE_NEW never opens a file that is already there, so the probe cannot change one.
        // FILE_FLAG_DELETE_ON_CLOSE makes the CloseHandle below remove it.
        const HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
            return {};
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS || attempt == 100)
            return qt_error_string(int(error));
    }
}

#else
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

QString FolderWriteProblem(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat info {};
    if (::stat(path.constData(), &info) != 0)
        return qt_error_string(errno);
    if (!S_ISDIR(info.st_mode))
        return qt_error_string(ENOTDIR);
    // Write lets an entry be added and search (X_OK) lets it be reached, so both are needed. stat
    // follows links, so a link to a folder is judged as that folder.
    if (::access(path.constData(), W_OK | X_OK) != 0)
        return qt_error_string(errno);
    return {};
}

#endif
