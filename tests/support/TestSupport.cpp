// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include "platform/Error.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRandomGenerator>
#include <QTimeZone>

#include <gtest/gtest.h>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <ostream>
#include <utility>

QByteArray Hex(const char* pairs)
{
    // Spaces are removed before decoding, so byte pairs may be written apart, as in "0a 1b".
    return QByteArray::fromHex(QByteArray(pairs).replace(' ', ""));
}

QByteArray Noise(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The fixed seed gives the same bytes on every run, so a failing test can be reproduced. Each
    // byte is drawn from 0 to 255.
    QRandomGenerator generator(1852);
    for (char& byte : bytes)
        byte = static_cast<char>(generator.bounded(256));
    return bytes;
}

QString ErrorOf(const std::function<void()>& action)
{
    // Only Error is caught, so any other exception still reaches the test. An action that finishes
    // yields "(no error)", which a comparison with the expected message reports plainly.
    try {
        action();
    } catch (const Error& e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}

// The device opens itself for reading and writing, so it is ready to use as soon as it is built.
FullDevice::FullDevice(qint64 capacity) : fCapacity(capacity) { open(QIODevice::ReadWrite); }

qint64 FullDevice::writeData(const char* data, qint64 size)
{
    // With capacity 10 at position 8, a 5-byte write stores 2 bytes and returns 2. The next write
    // finds no room and returns -1 with the disk-full text, as a real short write followed by a
    // failure would.
    const qint64 room = std::min(size, fCapacity - pos());
    if (room > 0)
        return QBuffer::writeData(data, room);
    setErrorString(QStringLiteral("No space left on device"));
    return -1;
}

QByteArray Written(const std::function<void(QIODevice&)>& write)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    write(buffer);
    return buffer.data();
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // ASSERT in this void helper returns from WriteFile only. The calling test keeps running after
    // the failure is recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QString TempFolder::WriteFile(const QString& name, const QByteArray& bytes) const
{
    // The global qualifier is needed because this member's own name hides the free WriteFile.
    const QString path = Path(name);
    ::WriteFile(path, bytes);
    return path;
}

#ifdef Q_OS_WIN
// Texts come from qt_error_string for the system's codes, so they match what the code under test
// reports. On Windows a missing folder and a file in the way give the same code.
QString SystemText::MissingFolder() { return qt_error_string(ERROR_PATH_NOT_FOUND); }
QString SystemText::FileInTheWay() { return qt_error_string(ERROR_PATH_NOT_FOUND); }
QString SystemText::NotAFolder() { return qt_error_string(ERROR_DIRECTORY); }
QString SystemText::FolderInTheWay() { return qt_error_string(ERROR_ACCESS_DENIED); }
QString SystemText::MissingFile() { return qt_error_string(ERROR_FILE_NOT_FOUND); }
QString SystemText::FolderOpenedForReading() { return qt_error_string(ERROR_ACCESS_DENIED); }
#else
QString SystemText::MissingFolder() { return qt_error_string(ENOENT); }
QString SystemText::FileInTheWay() { return qt_error_string(ENOTDIR); }
QString SystemText::NotAFolder() { return qt_error_string(ENOTDIR); }
QString SystemText::FolderInTheWay() { return qt_error_string(EISDIR); }
QString SystemText::MissingFile() { return qt_error_string(ENOENT); }
// Qt's own words: the system opens a folder for reading.
QString SystemText::FolderOpenedForReading() { return QStringLiteral("file to open is a directory"); }
#endif

QStringList FolderEntries(const QString& folder)
{
    // Hidden entries are included and "." and ".." left out. Sorting by name makes comparisons
    // independent of the order the file system returns.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QMap<QString, QByteArray> Contents(const QString& path)
{
    // A file maps to one entry under the empty key, and a folder to one entry per child, not
    // recursively. Anything else gives an empty map.
    QMap<QString, QByteArray> contents;
    const QFileInfo info(path);
    if (info.isFile())
        contents.insert(QString(), ReadFile(path));
    const QStringList entries = info.isDir() ? FolderEntries(path) : QStringList{};
    for (const QString& name : entries)
        contents.insert(name, ReadFile(QDir(path).filePath(name)));
    return contents;
}

CurrentFolderScope::CurrentFolderScope(const QString& folder) : fOld(QDir::currentPath())
{
    QDir::setCurrent(folder);
}

CurrentFolderScope::~CurrentFolderScope() { QDir::setCurrent(fOld); }

EnvironmentScope::EnvironmentScope(const char* name, const QString& value)
    : fName(name), fOld(qgetenv(name)), fHadOld(qEnvironmentVariableIsSet(name))
{
    qputenv(name, value.toLocal8Bit());
}

EnvironmentScope::~EnvironmentScope()
{
    if (fHadOld)
        qputenv(fName, fOld);
    else
        qunsetenv(fName);
}

#ifdef Q_OS_WIN
namespace {

// Windows names zones of its own: the same rules over the years that
// matter make the same zone.
bool SystemZoneHasRulesOf(const char* zone)
{
    const QTimeZone wanted(zone);
    const QTimeZone system = QTimeZone::systemTimeZone();
    // Compares UTC offsets at noon UTC on the 15th of each month for 480 months from January 2000.
    // An invalid zone name counts as no match.
    for (int month = 0; month < 12 * 40; ++month) {
        const QDateTime moment(QDate(2000, 1, 15).addMonths(month), QTime(12, 0), QTimeZone::utc());
        if (!wanted.isValid() || wanted.offsetFromUtc(moment) != system.offsetFromUtc(moment))
            return false;
    }
    return true;
}

} // namespace

// On Windows the zone is not changed: fApplies only records whether the system zone already
// follows the wanted rules.
TimeZoneScope::TimeZoneScope(const char* zone) : fApplies(SystemZoneHasRulesOf(zone)) {}

TimeZoneScope::~TimeZoneScope() = default;
#else
TimeZoneScope::TimeZoneScope(const char* zone)
{
    fZone.emplace("TZ", QString::fromLatin1(zone));
    // tzset makes the C library's time functions read the new TZ. The destructor drops the
    // variable before calling tzset again, so the old zone is read back.
    tzset();
}

TimeZoneScope::~TimeZoneScope()
{
    fZone.reset();
    tzset();
}
#endif

DefaultFormatSettingsScope::DefaultFormatSettingsScope(TFormatSettings settings)
    : fOld(std::exchange(DefaultFormatSettings(), std::move(settings)))
{
}

DefaultFormatSettingsScope::~DefaultFormatSettingsScope() { DefaultFormatSettings() = std::move(fOld); }

// Google Test uses these PrintTo overloads in failure messages: text is shown quoted, and bytes as
// hex pairs separated by spaces.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << bytes.toHex(' ').toStdString();
}
