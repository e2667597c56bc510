// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Error.h"
#include "support/RefusedWrite.h"
#include "support/TestSupport.h"
#include "util/uSafeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace {

// A text to save, paired with the file bytes expected, written as hexadecimal pairs.
struct TextCase {
    const char16_t* text;
    const char* bytes;
};

TEST(SaveTextFileUtf8Crlf, EveryLineEndsInCrLfAsUtf8WithoutMark)
{
    // The empty text gives an empty file, and a text without a final line end still gets CR LF.
    const TextCase cases[] = {
        {u"", ""},
        {u"<kml>", "3C 6B 6D 6C 3E 0D 0A"},
        {u"a\r\nb\r\n", "61 0D 0A 62 0D 0A"},
        {u"a\nb\rc", "61 0D 0A 62 0D 0A 63 0D 0A"},
        {u"a\n\r\nb\r\r", "61 0D 0A 0D 0A 62 0D 0A 0D 0A"},
        {u"Zeeën", "5A 65 65 C3 AB 6E 0D 0A"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Haven.kml"));
    // Every case saves to the same path, replacing the file the case before left.
    for (const TextCase& c : cases) {
        SaveTextFileUtf8Crlf(path, QString::fromUtf16(c.text));
        EXPECT_EQ(ReadFile(path), Hex(c.bytes)) << QString::fromUtf16(c.text).toStdString();
    }
    // After all the saves only the target remains, with no temporary file beside it.
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{QStringLiteral("Haven.kml")});
}

TEST(SaveTextFileUtf8Crlf, ReplacesALongerFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Haven.kml"));
    // The old file is much longer than the new text, so the save must replace the file rather than
    // overwrite its start.
    WriteFile(path, QByteArray(5000, 'x'));
    SaveTextFileUtf8Crlf(path, QStringLiteral("kort"));
    EXPECT_EQ(ReadFile(path), QByteArray("kort\r\n"));
}

TEST(SaveTextFileUtf8Crlf, ReportsTheAskedPathWhenItCannotBeCreated)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("plain")), "old");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Haven.kml")));
    // Each path fails for a different reason: a missing folder, a file where a folder should be,
    // and a folder at the target's name. The message must name the asked path and the system's
    // reason.
    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {dir.filePath(QStringLiteral("missing/Haven.kml")), SystemText::MissingFolder()},
        {dir.filePath(QStringLiteral("plain/Haven.kml")), SystemText::FileInTheWay()},
        {dir.filePath(QStringLiteral("Haven.kml")), SystemText::FolderInTheWay()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf([&] { SaveTextFileUtf8Crlf(c.path, QStringLiteral("tekst")); }),
                  ErrorText::CannotCreateFile(c.path, c.reason));
    }
    // The failed saves leave the file "plain" as it was and add no entries.
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("plain"))), QByteArray("old"));
    EXPECT_EQ(FolderEntries(dir.path()), (QStringList{QStringLiteral("Haven.kml"), QStringLiteral("plain")}));
}

TEST(SaveTextFileUtf8Crlf, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Haven.kml"));
    WriteFile(path, "oud\r\n");
    // Small texts stay in the file's buffer until it is committed.
    for (const qsizetype size : {5000, 100000}) {
        QString message;
        {
            // The message is taken inside the braces; the checks run after the scope has ended.
            const RefusedWriteScope refused(path);
            message = ErrorOf([&] { SaveTextFileUtf8Crlf(path, QString(size, u'x')); });
        }
        EXPECT_EQ(message, ErrorText::CannotCreateFile(path, RefusedWriteScope::Reason())) << size;
        EXPECT_EQ(ReadFile(path), QByteArray("oud\r\n")) << size;
        EXPECT_EQ(FolderEntries(dir.path()), QStringList{QStringLiteral("Haven.kml")}) << size;
    }
}

TEST(SafeFile, NothingReachesTheTargetUntilCommitted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Haven.kmz"));
    WriteFile(path, "oud");
    {
        // The file is dropped without a commit: the target keeps its old bytes and no temporary
        // file stays behind.
        const auto file = CreateSafeFile(path);
        file->write("nieuw");
        EXPECT_EQ(ReadFile(path), QByteArray("oud"));
    }
    EXPECT_EQ(ReadFile(path), QByteArray("oud"));
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{QStringLiteral("Haven.kmz")});

    const auto file = CreateSafeFile(path);
    file->write("nieuw");
    // Only the commit replaces the target, and the folder still holds that single entry.
    CommitSafeFile(*file);
    EXPECT_EQ(ReadFile(path), QByteArray("nieuw"));
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{QStringLiteral("Haven.kmz")});
}

// Small writes are gathered, large ones go straight out, and a seek back
// (as an archive's header is filled in) lands where it points either way.
TEST(SafeFile, EveryWriteLandsWhereTheFileStood)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Haven.kmz"));
    QByteArray expected;
    const auto file = CreateSafeFile(path);
    // The sizes fall on either side of 65536 and alternate small with large, so gathered and
    // direct writes follow each other.
    for (const qsizetype size : {1, 10, 65535, 1, 65536, 200000, 3}) {
        // Each piece's letter depends on the bytes written before it, so a piece that lands in the
        // wrong place shows up.
        const QByteArray piece(size, char('a' + expected.size() % 26));
        ASSERT_EQ(file->write(piece), size);
        expected += piece;
        // Each piece's first byte is filled in afterwards.
        const qint64 end = file->pos();
        // The write goes back to the piece's first byte, overwrites it with "#", and returns to
        // the end. The size must stay the same, since an overwrite does not grow the file.
        ASSERT_TRUE(file->seek(end - size));
        ASSERT_EQ(file->write("#", 1), 1);
        ASSERT_TRUE(file->seek(end));
        expected[expected.size() - size] = '#';
        EXPECT_EQ(file->size(), expected.size());
    }
    CommitSafeFile(*file);
    EXPECT_EQ(ReadFile(path), expected);
}

#ifdef Q_OS_WIN
// A file its user made read-only is not replaced: Windows refuses it, so it
// is refused before anything is written, and the old file stays.
TEST(SafeFile, AReadOnlyFileIsNotReplaced)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Haven.kmz"));
    WriteFile(path, "oud");
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    // This sets the Windows read-only attribute on the existing target.
    ASSERT_TRUE(SetFileAttributesW(native.c_str(), FILE_ATTRIBUTE_READONLY));

    // The refusal names the asked path and the system's access-denied text, and nothing reaches
    // the target.
    EXPECT_EQ(ErrorOf([&] { WriteSafeFile(path, [](QIODevice& file) { file.write("nieuw"); }); }),
              ErrorText::CannotCreateFile(path, qt_error_string(ERROR_ACCESS_DENIED)));
    EXPECT_EQ(ReadFile(path), QByteArray("oud"));
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{QStringLiteral("Haven.kmz")});
    // The attribute is cleared so the temporary folder can remove the file when the test ends.
    SetFileAttributesW(native.c_str(), FILE_ATTRIBUTE_NORMAL);
}
#endif

} // namespace
