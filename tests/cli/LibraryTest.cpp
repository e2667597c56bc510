// SPDX-License-Identifier: GPL-3.0-or-later
// rte2kmz over a whole route library: a folder named stands for the route
// files under it, each archive in the same folder below the target.

#include "ConverterRun.h"

#include "support/LibraryTree.h"
#include "util/uFileUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <unistd.h>

#include <csignal>
#include <functional>

namespace {

class Library : public ConverterTestBase {
protected:
    // Every file below the folder, by its path relative to it, in path order.
    static QStringList FilesBelow(const QString& folder)
    {
        QStringList files;
        const QDir root(folder);
        std::function<void(const QString&)> visit = [&](const QString& relative) {
            for (const QFileInfo& entry :
                 QDir(root.filePath(relative)).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
                const QString path = relative.isEmpty() ? entry.fileName() : relative + u'/' + entry.fileName();
                if (entry.isDir())
                    visit(path);
                else
                    files << path;
            }
        };
        visit({});
        files.sort();
        return files;
    }
};

// The status lines, the closing total, the lines on standard error and the
// exit status of a library run, and archives that hold what each route
// file converted alone gives.
TEST_F(Library, ALibraryIsConvertedIntoTheSameFoldersBelowTheTarget)
{
    const TLibraryTree tree(Path(QStringLiteral("bibliotheek")));

    const Outcome run = RunConverter({QStringLiteral("--target"), Target(), tree.Library()});

    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.err, QStringLiteral("rte2kmz: passed over \"%1\": it is no route file\n")
                           .arg(tree.Path(QStringLiteral("Bakens.rte"))));
    static const QRegularExpression newRoute(
        QStringLiteral(R"(^Route Route '\d{1,2}-[^-]+-\d\d \(\d\d.\d\d\)' leeg en overgeslagen\.$)"));
    QStringList expected;
    for (const TLibraryTree::TInputFile& file : tree.RouteFiles()) {
        const QString name = ExtractFileName(file.relative);
        expected << QStringLiteral("Route laden: ") + name;
        if (!file.isRoute)
            expected << QStringLiteral("(the caption of a new route)");
        else if (file.points.empty())
            expected << QStringLiteral("Route %1 leeg en overgeslagen.").arg(QFileInfo(name).completeBaseName());
        else
            expected << QStringLiteral("Exporteer route: ") + ChangeFileExt(name, QStringLiteral(".kmz"));
    }
    expected << QStringLiteral("Klaar. Routes [4/6] geëxporteerd.");
    QStringList shown = run.out;
    for (QString& line : shown) {
        if (newRoute.match(line).hasMatch())
            line = QStringLiteral("(the caption of a new route)");
    }
    EXPECT_EQ(shown, expected);

    QStringList archives = tree.Archives();
    archives.sort();
    EXPECT_EQ(FilesBelow(Target()), archives);
    for (const TLibraryTree::TInputFile& file : tree.RouteFiles()) {
        if (file.points.empty())
            continue;
        SCOPED_TRACE(file.relative.toStdString());
        const QString alone = Path(QStringLiteral("alone/") + file.relative);
        ASSERT_TRUE(QDir().mkpath(alone));
        ASSERT_EQ(RunConverter({QStringLiteral("--target"), alone, tree.Path(file.relative)}).exitCode, 0);
        const QString kmz = ChangeFileExt(file.relative, QStringLiteral(".kmz"));
        const QString mirrored = QDir(Target()).filePath(kmz);
        EXPECT_EQ(Unpacked(mirrored), Unpacked(QDir(alone).filePath(ExtractFileName(kmz))));
        EXPECT_EQ(ArchiveProblems(mirrored, file.points), QString());
    }
}

// A folder without route files converts nothing and is no failure; its
// plan is as empty.
TEST_F(Library, AnEmptyFolderGivesNoArchivesAndAZeroTotal)
{
    const QString empty = Path(QStringLiteral("leeg"));
    ASSERT_TRUE(QDir().mkpath(empty + QStringLiteral("/ook leeg")));
    WriteFile(QStringLiteral("leeg/notities.txt"), "geen routes hier");

    const Outcome run = RunConverter({QStringLiteral("--target"), Target(), empty});
    const Outcome plan = RunConverter({QStringLiteral("--plan"), empty});

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QStringList{QStringLiteral("Klaar. Routes [0/0] geëxporteerd.")});
    EXPECT_EQ(run.err, QString());
    EXPECT_EQ(FilesBelow(Target()), QStringList());
    EXPECT_EQ(plan.exitCode, 0);
    EXPECT_EQ(plan.outText, QString());
}

// A folder inside that cannot be read is told of, and the run goes on with
// the rest of the library.
TEST_F(Library, AFolderThatCannotBeReadIsPassedOverAndTheRunGoesOn)
{
    const QStringList runAs = AsNobody();
    if (runAs.isEmpty())
        GTEST_SKIP() << "needs root and setpriv to take the rights away";
    WriteRoute(QStringLiteral("bibliotheek/Haven.rte"), QStringLiteral("Haven"), kBiesbosch);
    WriteRoute(QStringLiteral("bibliotheek/Geheim/Sluis.rte"), QStringLiteral("Sluis"), kBiesbosch);
    const QString secret = Path(QStringLiteral("bibliotheek/Geheim"));
    ASSERT_TRUE(QFile::setPermissions(secret, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    for (const QString& open : {fDir.path(), Target()})
        ASSERT_TRUE(QFile::setPermissions(open, QFile::permissions(open) | QFile::ReadOther | QFile::WriteOther |
                                                    QFile::ExeOther));

    const Outcome run = RunConverter({QStringLiteral("--target"), Target(), Path(QStringLiteral("bibliotheek"))}, {},
                                     runAs);

    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.err, QStringLiteral("rte2kmz: passed over \"%1\": it cannot be read (%2)\n")
                           .arg(secret, qt_error_string(EACCES)));
    EXPECT_EQ(run.out.last(), QStringLiteral("Klaar. Routes [1/1] geëxporteerd."));
    EXPECT_EQ(FilesBelow(Target()), QStringList{QStringLiteral("Haven.kmz")});
    EXPECT_EQ(ArchiveProblems(QDir(Target()).filePath(QStringLiteral("Haven.kmz")), Line(kBiesbosch)), QString());
}

// A route file found inside that cannot be opened is passed over like a
// folder that cannot be read, and so is a named one in a folder that may be
// read but not searched: the system's reason, not "does not exist".
TEST_F(Library, ARouteFileThatCannotBeOpenedOrReachedIsPassedOverAndTheRunGoesOn)
{
    const QStringList runAs = AsNobody();
    if (runAs.isEmpty())
        GTEST_SKIP() << "needs root and setpriv to take the rights away";
    WriteRoute(QStringLiteral("bibliotheek/Haven.rte"), QStringLiteral("Haven"), kBiesbosch);
    const QString secret =
        WriteRoute(QStringLiteral("bibliotheek/Sluis.rte"), QStringLiteral("Sluis"), kBiesbosch);
    ASSERT_TRUE(QFile::setPermissions(secret, QFile::ReadOwner | QFile::WriteOwner));
    const QString unreached = WriteRoute(QStringLiteral("kluis/Vecht.rte"), QStringLiteral("Vecht"), kBiesbosch);
    const QString vault = Path(QStringLiteral("kluis"));
    ASSERT_TRUE(QFile::setPermissions(vault, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther));
    for (const QString& open : {fDir.path(), Path(QStringLiteral("bibliotheek")), Target()})
        ASSERT_TRUE(QFile::setPermissions(open, QFile::permissions(open) | QFile::ReadOther | QFile::WriteOther |
                                                    QFile::ExeOther));

    const Outcome run = RunConverter(
        {QStringLiteral("--target"), Target(), Path(QStringLiteral("bibliotheek")), unreached}, {}, runAs);

    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.err, QStringLiteral("rte2kmz: passed over \"%1\": it cannot be read (%2)\n"
                                      "rte2kmz: passed over \"%3\": it cannot be read (%2)\n")
                           .arg(secret, qt_error_string(EACCES), unreached));
    EXPECT_EQ(run.out.last(), QStringLiteral("Klaar. Routes [1/3] geëxporteerd."));
    EXPECT_EQ(FilesBelow(Target()), QStringList{QStringLiteral("Haven.kmz")});
}

// No handles left is a failure of the machine, not of a folder: whatever
// the limit, the run never passes folders over for it, and where the walk
// meets it, it ends with its reason.
TEST_F(Library, RunningOutOfHandlesEndsTheRun)
{
#ifdef ROUTE_CONVERSIE_SANITIZED
    GTEST_SKIP() << "the sanitizers' check of an object's type opens a pipe, which no handle is left for";
#endif
    QString relative = QStringLiteral("bibliotheek");
    for (int depth = 0; depth < 40; ++depth) {
        relative += QStringLiteral("/d");
        WriteRoute(relative + QStringLiteral("/Haven.rte"), QStringLiteral("Haven"), kBiesbosch);
    }
    const QString tooMany = qt_error_string(EMFILE);
    bool ended = false;
    for (int handles = 4; handles <= 60; handles += 2) {
        SCOPED_TRACE(handles);
        const QStringList limited = {QStringLiteral("prlimit"), QStringLiteral("--nofile=%1").arg(handles)};
        const Outcome run =
            RunConverter({QStringLiteral("--target"), Target(), Path(QStringLiteral("bibliotheek"))}, {}, limited);
        EXPECT_FALSE(run.crashed);
        EXPECT_NE(run.exitCode, 3) << run.err.toStdString();
        if (run.exitCode == 1 && run.err.startsWith(QStringLiteral("Cannot read folder \""))
            && run.err.endsWith(tooMany + QStringLiteral(".\n")))
            ended = true;
    }
    EXPECT_TRUE(ended) << "some limit falls inside the walk";
}

// A folder is held per level, in the library and below the target: a tree
// deeper than the limit a process starts with is converted whole, where the
// system allows more.
TEST_F(Library, ATreeDeeperThanTheStartingLimitOfHandlesIsConverted)
{
    QString relative = QStringLiteral("bibliotheek");
    for (int depth = 0; depth < 150; ++depth)
        relative += QStringLiteral("/d");
    WriteRoute(relative + QStringLiteral("/Haven.rte"), QStringLiteral("Haven"), kBiesbosch);
    const QStringList limited = {QStringLiteral("prlimit"), QStringLiteral("--nofile=64:4096")};

    const Outcome run =
        RunConverter({QStringLiteral("--target"), Target(), Path(QStringLiteral("bibliotheek"))}, {}, limited);

    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(FilesBelow(Target()).size(), 1);
}

// A signal during a load removes the folders the run made for the route.
TEST_F(Library, ASignalDuringALoadRemovesTheFoldersMadeForIt)
{
    const QString route = WriteLongRoute(QStringLiteral("bibliotheek/a/b/Groot.rte"), 300000);
    QProcess process;
    process.start(QStringLiteral(RTE2KMZ), {QStringLiteral("--target"), Target(), Path(QStringLiteral("bibliotheek"))});
    ASSERT_TRUE(process.waitForReadyRead(60000));
    ASSERT_TRUE(process.readLine().startsWith("Route laden: "));
    ASSERT_TRUE(QFileInfo(QDir(Target()).filePath(QStringLiteral("a/b"))).isDir()) << "made before the load";
    EXPECT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGTERM), 0);
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(FilesBelow(Target()), QStringList());
    EXPECT_EQ(QDir(Target()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

} // namespace
