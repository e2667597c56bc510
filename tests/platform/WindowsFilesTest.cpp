// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtGlobal>

#ifdef Q_OS_WIN
#include "platform/WindowsFiles.h"

#include <gtest/gtest.h>

namespace {

std::wstring CurrentFolder()
{
    std::wstring folder(GetCurrentDirectoryW(0, nullptr), L'\0');
    folder.resize(GetCurrentDirectoryW(DWORD(folder.size()), folder.data()));
    return folder;
}

struct TSystemPathCase {
    const char* path;
    const wchar_t* expected;
};

TEST(SystemPath, IsAbsoluteAndPrefixedAgainstTheLengthLimit)
{
    const TSystemPathCase cases[] = {
        {"C:\\t\\out", L"\\\\?\\C:\\t\\out"},
        {"C:/t/out", L"\\\\?\\C:\\t\\out"},
        {"C:\\t\\out ", L"\\\\?\\C:\\t\\out"}, // the form Windows creates
        {"\\\\haven\\routes\\x.rte", L"\\\\?\\UNC\\haven\\routes\\x.rte"},
        {"\\\\?\\C:\\t\\..\\x.rte", L"\\\\?\\C:\\t\\..\\x.rte"}, // taken as it stands
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(SystemPath(QString::fromUtf8(path)), expected) << path;
}

TEST(SystemPath, OfANameInAFolderHasOneSeparatorAlsoAfterARootOrADrive)
{
    EXPECT_EQ(SystemPathIn(QStringLiteral("C:\\"), QStringLiteral("a.kmz")), L"\\\\?\\C:\\a.kmz");
    EXPECT_EQ(SystemPathIn(QStringLiteral("C:\\t"), QStringLiteral("a.kmz")), L"\\\\?\\C:\\t\\a.kmz");
    // A name found in a folder is that file, never a device of that name.
    EXPECT_EQ(SystemPathIn(QStringLiteral("C:\\t"), QStringLiteral("COM1.rte")), L"\\\\?\\C:\\t\\COM1.rte");
    // "X:" alone is the current folder on that drive.
    const std::wstring current = CurrentFolder();
    const QString drive = QString::fromStdWString(current.substr(0, 2));
    std::wstring expected = L"\\\\?\\" + current;
    if (!expected.ends_with(L'\\'))
        expected += L'\\';
    EXPECT_EQ(SystemPathIn(drive, QStringLiteral("a.kmz")), expected + L"a.kmz");
}

} // namespace
#endif
