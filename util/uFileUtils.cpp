// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/uFileUtils.h"

#include "platform/PathSyntax.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Where the file name part starts.
qsizetype NameStart(const QString& path)
{
    // Scans back from the end to just after the last delimiter, but never into the drive prefix,
    // so a path without any delimiter has its name start at the prefix's end.
    qsizetype start = path.size();
    const qsizetype drive = DrivePrefixLength(path);
    while (start > drive && !IsPathDelimiter(path.at(start - 1)))
        --start;
    return start;
}

qsizetype ExtensionStart(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot in the folder part is not an extension, so "x.d/file" gives -1, while "a.b.txt" gives
    // the dot before "txt".
    return dot >= NameStart(path) ? dot : -1;
}

} // namespace

QString ExtractFilePath(const QString& path)
{
    return path.left(NameStart(path));
}

QString ExtractFileName(const QString& path)
{
    return path.mid(NameStart(path));
}

QString PathInFolder(const QString& folder, const QString& name)
{
    // A bare name already names the current folder, so no separator or "." is put in front of it.
    if (folder.isEmpty() || folder == u".")
        return name;
    // A separator is added only when the folder lacks one, so it never appears twice.
    return IsPathDelimiter(folder.back()) ? folder + name : folder + PathDelimiter() + name;
}

QString ExtractFileExt(const QString& path)
{
    const qsizetype dot = ExtensionStart(path);
    return dot < 0 ? QString() : path.mid(dot);
}

QString ChangeFileExt(const QString& path, const QString& ext)
{
    const qsizetype dot = ExtensionStart(path);
    return (dot < 0 ? path : path.left(dot)) + ext;
}

bool IsWindowsDeviceName(const QString& name)
{
    // Windows reads a device name up to the first dot, trailing spaces left off.
    QStringView stem = QStringView(name).left(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
    // Example: "nul .txt" gives the stem "nul " and then "nul", which matches NUL in any case.
    while (stem.endsWith(u' '))
        stem.chop(1);
    const auto is = [&stem](const char16_t* device) { return stem.compare(QStringView(device), Qt::CaseInsensitive) == 0; };
    if (is(u"CON") || is(u"PRN") || is(u"AUX") || is(u"NUL") || is(u"CONIN$") || is(u"CONOUT$"))
        return true;
    // COM and LPT count only with exactly one character after them, so "COM10" and "COM" are not
    // devices.
    if (stem.size() != 4 || !(stem.startsWith(u"COM", Qt::CaseInsensitive) || stem.startsWith(u"LPT", Qt::CaseInsensitive)))
        return false;
    const QChar port = stem.back();
    return (port >= u'0' && port <= u'9') || port == u'\u00B9' || port == u'\u00B2' || port == u'\u00B3';
}

bool FileExists(const QString& path)
{
    // An empty path is answered without asking QFileInfo.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QString UniqueFilename(const QString& Basename, const QString& NewExt)
{
    const QString candidate = NewExt.isEmpty() ? Basename : ChangeFileExt(Basename, NewExt);
    if (!FileExists(candidate))
        return candidate;
    const QString fileExt = ExtractFileExt(candidate);
    // The stem is the candidate without its extension, so the number goes before the extension.
    const QString stem = candidate.left(candidate.size() - fileExt.size());
    for (int i = 1;; ++i) {
        // The number is padded to four digits: when "report.txt" exists, the result is "report
        // 0001.txt", then "report 0002.txt". The loop ends only at a free name.
        const QString numbered = stem + u' ' + QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')) + fileExt;
        if (!FileExists(numbered))
            return numbered;
    }
}

QString GetUniqueFilename(const QString& aDir, const QString& aFiller, const QString& aFilename)
{
    const QString fileExt = ExtractFileExt(aFilename);
    // An empty aDir adds no separator, which leaves the name relative.
    const QString dir = aDir.isEmpty() || IsPathDelimiter(aDir.back()) ? aDir : aDir + PathDelimiter();
    // Example: aDir "out", aFiller "_x" and aFilename "a.csv" give "out", a separator and
    // "a_x.csv", then "a_x (1).csv" when that is taken.
    const QString stem = dir + aFilename.chopped(fileExt.size()) + aFiller;
    const QString candidate = stem + fileExt;
    if (!FileExists(candidate))
        return candidate;
    for (int i = 1;; ++i) {
        const QString numbered = stem + QStringLiteral(" (%1)").arg(i) + fileExt;
        if (!FileExists(numbered))
            return numbered;
    }
}

bool IsEmptyDir(const QString& directory)
{
    // A folder that can be listed always yields its own . and .. first; one
    // that cannot (or a path that is no folder) yields nothing.
    if (directory.isEmpty())
        return false;
    const QDir dir(directory);
    // Hidden and system entries are listed too, so such a file makes the folder count as not
    // empty.
    return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System).size() == 2;
}
