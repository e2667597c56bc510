// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Registry.h"

#ifdef Q_OS_WIN

#include <qt_windows.h>

#include <memory>
#include <type_traits>

QHash<QString, QString> ReadCurrentUserTexts(const QString& keyPath, const QStringList& names)
{
    // Reading is all we do, so we ask for no more than that.
    HKEY opened = nullptr;
    // A missing key, or one this user may not query, gives an empty result rather than an error.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(keyPath.utf16()), 0, KEY_QUERY_VALUE, &opened)
        != ERROR_SUCCESS)
        return {};
    // The key is closed by RegCloseKey when this leaves scope, on the final return and on every
    // skipped name alike.
    const std::unique_ptr<std::remove_pointer_t<HKEY>, decltype(&RegCloseKey)> key(opened, &RegCloseKey);

    QHash<QString, QString> result;
    for (const QString& name : names) {
        const auto valueName = reinterpret_cast<LPCWSTR>(name.utf16());
        DWORD type = 0;
        DWORD size = 0;
        // The first query passes no buffer and learns only the type and the size in bytes; a name
        // of any other type is skipped before memory is taken for it.
        if (RegQueryValueExW(key.get(), valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS
            || (type != REG_SZ && type != REG_EXPAND_SZ))
            continue;
        QByteArray data(size, '\0');
        // If the value grew between the two queries, this call fails for the short buffer, and the
        // name is left out.
        if (RegQueryValueExW(key.get(), valueName, nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &size)
            != ERROR_SUCCESS)
            continue;
        // The size is in bytes, so it is halved to UTF-16 units: 10 bytes give 5 units, and an odd
        // last byte is dropped.
        QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(data.constData()), size / 2);
        // Stored data need not end in a NUL and may go on past one; only what comes before the
        // first NUL counts, as in the export reader.
        if (const qsizetype nul = text.indexOf(QChar(u'\0')); nul >= 0)
            text.truncate(nul);
        result.insert(name, text);
    }
    return result;
}

#else

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QString RegistryStandInFile()
{
    // GenericConfigLocation is usually $XDG_CONFIG_HOME, or ~/.config when that is unset.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Ostrelon/Nautiva.reg");
}

QHash<QString, QString> ReadCurrentUserTexts(const QString& keyPath, const QStringList& names)
{
    // Only a regular file: a pipe or device there would block or never end.
    QFile file(RegistryStandInFile());
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    // The hive name is put in front so the key matches the bracketed key lines of an export file;
    // a trailing backslash on keyPath does no harm, because KeyName strips it.
    return TextsInRegistryExport(file, QStringLiteral("HKEY_CURRENT_USER\\") + keyPath, names);
}

#endif
