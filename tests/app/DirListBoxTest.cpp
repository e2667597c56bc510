// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TDirListBox.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

namespace {

// The entries in display order, each indented by two blanks per level.
QStringList Entries(TDirListBox& list)
{
    QStringList entries;
    // The iterator visits items in pre-order: each parent, then its children, which is the order
    // they are shown.
    for (QTreeWidgetItemIterator it(&list); *it; ++it) {
        int depth = 0;
        // The depth counts ancestors, so a top-level item has depth 0 and no indent.
        for (const QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent())
            ++depth;
        entries << QString(2 * depth, u' ') + (*it)->text(0);
    }
    return entries;
}

// The chain from the root down to path, as Entries shows it.
QStringList ChainEntries(const QString& path)
{
    // The root is the only top-level entry. For "/tmp/x" the result is "/", "  tmp", "    x".
    QStringList entries{QStringLiteral("/")};
    const QStringList folders = path.split(u'/', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < folders.size(); ++i)
        entries << QString(2 * (i + 1), u' ') + folders[i];
    return entries;
}

// What a double-click is to a widget: a click, then the double-click event.
void DoubleClick(TDirListBox& list, const QTreeWidgetItem* item)
{
    const QPoint centre = list.visualItemRect(item).center();
    // The plain click comes first so that the item is current before the double-click, as it is
    // with a real mouse.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, centre);
}

// A tree a/b with sub-folders of b in mixed case, a hidden one and a file.
class DirListBoxTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fTemp.isValid());
        // Mixed case tests a sort that ignores case; ".hidden" and the file notes.txt must not
        // show in the list.
        for (const char* folder : {"a/b/Zeta", "a/b/alpha", "a/b/Mid", "a/b/.hidden"})
            ASSERT_TRUE(QDir(fTemp.path()).mkpath(QString::fromLatin1(folder)));
        QFile file(Path("a/b/notes.txt"));
        // Opening for writing creates the empty file; it is closed when `file` goes out of scope.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The list is wide enough for the label to hold the whole path, which the label checks
        // below expect.
        fList.resize(2000, 400);
        fList.SetDirLabel(&fLabel);
        fList.show();
    }

    QString Path(const char* relative) const
    {
        return QDir::cleanPath(fTemp.path() + u'/' + QString::fromLatin1(relative));
    }

    QTreeWidgetItem* Item(const char* text)
    {
        const auto found =
            fList.findItems(QString::fromLatin1(text), Qt::MatchExactly | Qt::MatchRecursive);
        // Null both when the text is absent and when it is ambiguous, so a test cannot act on the
        // wrong entry.
        return found.size() == 1 ? found.front() : nullptr;
    }

    QTemporaryDir fTemp;
    TDirListBox fList;
    QLabel fLabel;
};

TEST_F(DirListBoxTest, ShowsTheChainToTheCurrentFolderThenItsVisibleSubFoldersSorted)
{
    fList.SetDirectory(Path("a/b"));

    QStringList expected = ChainEntries(Path("a/b"));
    // The chain has one entry per level, including the root, so the sub-folders sit one level
    // below its last entry.
    const QString indent(2 * expected.size(), u' ');
    // The expected order is alpha, Mid, Zeta, sorted without regard to case; the hidden folder and
    // the file are absent.
    for (const char* sub : {"alpha", "Mid", "Zeta"})
        expected << indent + QString::fromLatin1(sub);
    EXPECT_EQ(Entries(fList), expected);
    EXPECT_EQ(fList.currentItem()->text(0), QStringLiteral("b"));
    EXPECT_EQ(fList.Directory(), Path("a/b"));
    EXPECT_EQ(fLabel.text(), Path("a/b"));
}

TEST_F(DirListBoxTest, DoubleClickOrEnterOnAnEntryMakesItTheCurrentFolder)
{
    struct Case {
        const char* entry;
        bool doubleClick;
        const char* expected;
    };
    // Each way of choosing an entry is tried on a sub-folder below the current folder and on an
    // ancestor in the chain.
    for (const Case& c : {Case{"alpha", true, "a/b/alpha"}, Case{"alpha", false, "a/b/alpha"},
                          Case{"a", true, "a"}, Case{"a", false, "a"}}) {
        SCOPED_TRACE(testing::Message() << c.entry << (c.doubleClick ? " double-click" : " Enter"));
        // Reset for each case, because the previous case moved the current folder.
        fList.SetDirectory(Path("a/b"));
        QTreeWidgetItem* item = Item(c.entry);
        ASSERT_NE(item, nullptr);
        if (c.doubleClick) {
            DoubleClick(fList, item);
        } else {
            fList.setCurrentItem(item);
            QTest::keyClick(&fList, Qt::Key_Return);
        }
        EXPECT_EQ(fList.Directory(), Path(c.expected));
        EXPECT_EQ(fLabel.text(), Path(c.expected));
        // After the move, the current item is the new folder's own entry in the rebuilt chain.
        EXPECT_EQ(fList.currentItem()->text(0), QDir(Path(c.expected)).dirName());
    }
}

TEST_F(DirListBoxTest, WhatIsNoFolderLeavesTheCurrentFolder)
{
    // One path that does not exist and one that is a file; neither may change the folder.
    for (const char* path : {"a/b/missing", "a/b/notes.txt"}) {
        SCOPED_TRACE(path);
        fList.SetDirectory(Path("a/b"));
        fList.SetDirectory(Path(path));
        EXPECT_EQ(fList.Directory(), Path("a/b"));
    }
}

TEST_F(DirListBoxTest, AFolderGoneSinceListingIsDroppedFromTheList)
{
    fList.SetDirectory(Path("a/b"));
    QTreeWidgetItem* item = Item("Mid");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(QDir(Path("a/b/Mid")).removeRecursively());

    // At once, before the list hears of the removal.
    emit fList.itemDoubleClicked(item, 0);

    EXPECT_EQ(fList.Directory(), Path("a/b"));
    EXPECT_EQ(Item("Mid"), nullptr);
    EXPECT_NE(Item("Zeta"), nullptr);
}

// A folder made or removed by another program (a file manager) shows
// without a restart; the entry the user was on stays the current one.
TEST_F(DirListBoxTest, AFolderMadeOrRemovedElsewhereShowsAtOnce)
{
    fList.SetDirectory(Path("a/b"));
    fList.setCurrentItem(Item("Zeta"));

    ASSERT_TRUE(QDir(Path("a/b")).mkdir(QStringLiteral("Nieuw")));
    // qWaitFor processes events while it polls, up to its default timeout, so the change must
    // arrive without any call from the test.
    EXPECT_TRUE(QTest::qWaitFor([this] { return Item("Nieuw") != nullptr; }));
    ASSERT_TRUE(QDir(Path("a/b/alpha")).removeRecursively());
    EXPECT_TRUE(QTest::qWaitFor([this] { return Item("alpha") == nullptr; }));

    EXPECT_EQ(fList.currentItem()->text(0), QStringLiteral("Zeta"));
    EXPECT_EQ(fList.Directory(), Path("a/b"));
}

TEST_F(DirListBoxTest, TheLabelShowsALongPathShortenedAndTheListKeepsItWhole)
{
    fList.SetDirectory(Path("a/b/alpha"));
    // The width is exactly that of the shortened text, which this test expects the label to show.
    fList.resize(fLabel.fontMetrics().horizontalAdvance(QStringLiteral("/.../b/alpha")), 400);

    EXPECT_EQ(fLabel.text(), QStringLiteral("/.../b/alpha"));
    EXPECT_EQ(fList.Directory(), Path("a/b/alpha"));

    fList.resize(2000, 400);
    // Widening the list again brings back the whole path.
    EXPECT_EQ(fLabel.text(), Path("a/b/alpha"));
}

TEST(ShortenedPathTest, DropsLeadingFoldersUntilThePathFits)
{
    // Every width below is measured with the same metrics passed to ShortenedPath, so the cases
    // hold whichever font the system substitutes.
    const QFontMetrics metrics(QFont(QStringLiteral("DejaVu Sans"), 10));
    const auto width = [&](const char* text) { return metrics.horizontalAdvance(QString::fromLatin1(text)); };
    struct Case {
        const char* path;
        int width;
        const char* expected;
    };
    const char* full = "/home/skipper/routes/2021/zomer";
    for (const Case& c : {
             // One pixel short of the full width, only "/home" is folded into "/..."; at the exact
             // width of "/.../2021/zomer" that form fits, and one pixel less leaves only the last
             // folder. The last folder is kept however narrow the width, and a path of one folder,
             // or the root, is never shortened.
             Case{full, width(full), full},
             Case{full, width(full) - 1, "/.../skipper/routes/2021/zomer"},
             Case{full, width("/.../2021/zomer"), "/.../2021/zomer"},
             Case{full, width("/.../2021/zomer") - 1, "/.../zomer"},
             Case{full, 1, "/.../zomer"},
             Case{"/zomer", 1, "/zomer"},
             Case{"/", 1, "/"},
         }) {
        SCOPED_TRACE(testing::Message() << c.path << " in " << c.width);
        EXPECT_EQ(ShortenedPath(QString::fromLatin1(c.path), metrics, c.width), QString::fromLatin1(c.expected));
    }
}

} // namespace
