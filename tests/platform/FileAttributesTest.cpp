// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileAttributes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace {

using P = QFileDevice::Permission;

#ifdef Q_OS_WIN
// On Windows the attributes are the file's own.
TEST(WindowsFileAttributes, AreTheFilesOwn)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Haven.kml"));
    // Opening for writing creates the empty file, and the unnamed QFile closes it again at the end
    // of the statement.
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_EQ(WindowsFileAttributes(file), 0x20u); // as freshly written
    const std::wstring native = QDir::toNativeSeparators(file).toStdWString();
    // The 0x23 below is these three flags together: read-only 0x1, hidden 0x2 and archive 0x20.
    ASSERT_TRUE(
        SetFileAttributesW(native.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(WindowsFileAttributes(file), 0x23u);
    QFile opened(file);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    // The overload taking an open QFile must report the same flags as the path does.
    EXPECT_EQ(WindowsFileAttributes(opened), 0x23u);
    opened.close();
    // Makes the file writable again before the temporary folder removes it.
    ASSERT_TRUE(SetFileAttributesW(native.c_str(), FILE_ATTRIBUTE_NORMAL));

    const QString folder = dir.filePath(QStringLiteral("routes"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // A fresh folder carries only the directory flag 0x10, and a path that does not exist gives 0.
    EXPECT_EQ(WindowsFileAttributes(folder), 0x10u);
    EXPECT_EQ(WindowsFileAttributes(dir.filePath(QStringLiteral("missing"))), 0u);
}
#else
// Off Windows the flags come from permissions: read-only 0x1 is added when none of owner, group or
// other may write, whatever else is allowed.
TEST(WindowsFileAttributes, ArchiveOrDirectoryReadOnlyWhenNobodyMayWrite)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Haven.kml"));
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_EQ(WindowsFileAttributes(file), 0x20u); // as freshly written

    // Each permission set with the flags it must give. One write bit in any class is enough to
    // drop read-only, and no permissions at all still count as read-only.
    const struct {
        QFileDevice::Permissions permissions;
        quint32 attributes;
    } cases[] = {
        {P::ReadOwner | P::ReadGroup | P::ReadOther, 0x21},
        {P::ReadOwner | P::WriteOwner, 0x20},
        {P::ReadOwner | P::WriteGroup, 0x20},
        {P::ReadOwner | P::WriteOther, 0x20},
        {{}, 0x21},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(QFile::setPermissions(file, c.permissions));
        EXPECT_EQ(WindowsFileAttributes(file), c.attributes) << c.permissions.toInt();
    }

    const QString folder = dir.filePath(QStringLiteral("routes"));
    ASSERT_TRUE(QDir().mkdir(folder));
    EXPECT_EQ(WindowsFileAttributes(folder), 0x10u);
    // A folder that no one may write gains read-only too, giving 0x10 plus 0x1.
    ASSERT_TRUE(QFile::setPermissions(folder, P::ReadOwner | P::ExeOwner));
    EXPECT_EQ(WindowsFileAttributes(folder), 0x11u);
    // Owner write is restored so the temporary folder can be removed with its contents.
    ASSERT_TRUE(QFile::setPermissions(folder, P::ReadOwner | P::WriteOwner | P::ExeOwner));

    // A missing path gives 0, as on Windows.
    EXPECT_EQ(WindowsFileAttributes(dir.filePath(QStringLiteral("missing.kml"))), 0u);
}
#endif

} // namespace
