// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WindowsFiles.h"

bool IsLink(const WIN32_FIND_DATAW& found)
{
    // dwReserved0 holds a reparse tag only when the reparse-point attribute is set, so the
    // attribute is tested first; only the symlink and mount-point (junction) tags count.
    return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
           && (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK || found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
}

std::optional<BY_HANDLE_FILE_INFORMATION> FileInformation(const std::wstring& path, bool followLink)
{
    // A handle to a folder can be opened only with FILE_FLAG_BACKUP_SEMANTICS;
    // FILE_FLAG_OPEN_REPARSE_POINT opens the link itself instead of its target.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(handle, &info);
    // The handle is closed before the result is tested, so no path out of here leaks it.
    CloseHandle(handle);
    if (!known)
        return std::nullopt;
    return info;
}

TFileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    // The 64-bit file index is joined from two halves: high 1 and low 2 give 0x100000002.
    return {info.dwVolumeSerialNumber, quint64(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
}

TEntryState EntryStateOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    const auto ticks = [](const FILETIME& time) { return qint64(time.dwHighDateTime) << 32 | time.dwLowDateTime; };
    const DWORD attributes = info.dwFileAttributes;
    // Read-only is reported only for a plain file, because the attribute means something else on a
    // folder or a reparse point.
    const bool file = !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    return {IdentityOf(info), {ticks(info.ftCreationTime), ticks(info.ftLastWriteTime)},
            file && (attributes & FILE_ATTRIBUTE_READONLY)};
}

std::wstring SystemPath(const QString& path)
{
    std::wstring native = path.toStdWString();
    for (wchar_t& c : native) {
        // "\\?\" paths are taken literally, with no conversion of '/', so the separators are
        // converted here first.
        if (c == L'/')
            c = L'\\';
    }
    if (native.starts_with(L"\\\\?\\") || InDeviceNamespace(native) || native.empty())
        return native;
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        // When the buffer is too short, the call returns the size needed including the terminator;
        // when the result fits, it returns the length without it. A 300-character result first
        // gives 301, then 300 after the resize. The loop allows for the current folder changing
        // between calls.
        const DWORD length = GetFullPathNameW(native.c_str(), DWORD(full.size()), full.data(), nullptr);
        if (length == 0)
            return native; // the system's reason comes when it is opened
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length);
    }
    if (full.starts_with(L"\\\\?\\") || InDeviceNamespace(full))
        return full;
    if (full.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

bool InDeviceNamespace(const std::wstring& systemPath) { return systemPath.starts_with(L"\\\\.\\"); }

std::wstring SystemPathIn(const QString& folder, const QString& name)
{
    std::wstring path = SystemPath(folder);
    // A separator is added only when none is there, so "C:\" gives "C:\name".
    if (!path.ends_with(L'\\'))
        path += L'\\';
    return path + name.toStdWString();
}

OVERLAPPED At(qint64 position)
{
    OVERLAPPED at{};
    // The position is split into its low and high 32 bits: 0x100000010 gives Offset 0x10 and
    // OffsetHigh 1.
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    return at;
}
