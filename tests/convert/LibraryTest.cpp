// SPDX-License-Identifier: GPL-3.0-or-later
// A folder stands for the route files under it: which, in what order, and
// where their archives go.

#include "LibraryFolder.h"
#include "RecordingHost.h"

#include "convert/uConversionRun.h"
#include "convert/uPassagePlanRun.h"
#include "geo/uRouteLibrary.h"
#include "platform/Error.h"
#include "support/LayerBytes.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using Library = LibraryFolder;

// Depth first, the entries of a folder by name in code point order: a
// folder's name is compared as a component, so "2019" with all below it
// comes before "2019 b", and a character beyond U+FFFF after U+FF21.
TEST_F(Library, AFolderStandsForItsRouteFilesInTheOrderOfTheirPaths)
{
    const QString sub = QStringLiteral("2019");
    const QString deep = QDir::toNativeSeparators(QStringLiteral("2019/Zomer"));
    const QStringList routes{
        Route(QStringLiteral("2019/Zomer/Dag 1.rte")) + u'|' + deep,
        Route(QStringLiteral("2019/Zomer.RTE")) + u'|' + sub,
        Route(QStringLiteral("2019 b/Haven.rte")) + QStringLiteral("|2019 b"),
        Route(QStringLiteral("B.rte")) + u'|',
        Route(QStringLiteral("Kaart.rte/Vecht.rte")) + QStringLiteral("|Kaart.rte"),
        Route(QStringLiteral("a.Rte")) + u'|',
        Route(QStringLiteral("\uFF21.rte")) + u'|',
        Route(QStringLiteral("\U0001F6A2.rte")) + u'|',
    };
    Other(QStringLiteral("notities.txt"), "geen route");
    Other(QStringLiteral("2019/Zomer.kml"), "<kml/>");
    ASSERT_TRUE(QDir().mkpath(Routes(QStringLiteral("leeg"))));
    RecordingHost host;
    int count = -1;

    EXPECT_EQ(Walked({Routes()}, host, &count), routes);
    EXPECT_EQ(count, routes.size());
    EXPECT_TRUE(host.PassedOverEntries.isEmpty());
}

// A named file counts as one whatever becomes of it; a folder counts the
// route files found under it, and is told of when it holds none. Of two
// named folders, each one's files go below a folder of its own name.
TEST_F(Library, NamedFilesAndFoldersMixInTheirOrder)
{
    const QString haven = Route(QStringLiteral("Haven.rte"));
    const QString inFolder = Route(QStringLiteral("map/Sluis.rte"));
    const QString empty = Routes(QStringLiteral("leeg"));
    ASSERT_TRUE(QDir().mkpath(empty));
    const QString notes = Other(QStringLiteral("notities.txt"), "tekst");
    const QString missing = Routes(QStringLiteral("Weg.rte"));
    const QString noRoute = Other(QStringLiteral("map/Kapot.rte"), "geen route");
    RecordingHost host;
    int count = -1;

    EXPECT_EQ(Walked({notes, Routes(QStringLiteral("map")), empty, haven, missing}, host, &count),
              (QStringList{Shown(noRoute) + QStringLiteral("|map"), inFolder + QStringLiteral("|map"), haven + u'|'}));

    EXPECT_EQ(count, 5); // notes, Kapot, Sluis, Haven, Weg
    EXPECT_EQ(host.PassedOverPaths(TPassOver::poOtherExtension), QStringList{notes});
    EXPECT_EQ(host.PassedOverPaths(TPassOver::poEmptyFolder), QStringList{empty});
    EXPECT_EQ(host.PassedOverPaths(TPassOver::poMissing), QStringList{missing});
    EXPECT_EQ(host.PassedOverEntries.size(), 3);
}

// Each archive goes to the same folder below the target as its route file
// below the named folder; a folder is made only for a route exported, and
// two routes of one name in different folders keep their own archives.
TEST_F(Library, ArchivesGoToTheSameFoldersBelowTheTarget)
{
    Route(QStringLiteral("2019/Zomer/Dag 1.rte"));
    Route(QStringLiteral("2019/Haven.rte"));
    Route(QStringLiteral("2020/Haven.rte"));
    Route(QStringLiteral("Leeg/Niets.rte"), 0);
    Route(QStringLiteral("Leeg/Dieper/Niets.rte"), 0);
    Other(QStringLiteral("Kapot/Kapot.rte"), "geen route");
    Other(QStringLiteral("2020/notities.txt"), "tekst");
    RecordingHost host(Target());

    EXPECT_EQ(ConvertRoutes(ChosenFiles({Routes()}), host), 3);

    EXPECT_EQ(EntriesUnder(Target()),
              (QStringList{QStringLiteral("2019"), QStringLiteral("2019/Haven.kmz"), QStringLiteral("2019/Zomer"),
                           QStringLiteral("2019/Zomer/Dag 1.kmz"), QStringLiteral("2020"),
                           QStringLiteral("2020/Haven.kmz")}));
    EXPECT_EQ(host.Statuses.last(), QStringLiteral("Klaar. Routes [3/6] geëxporteerd."));
    EXPECT_TRUE(host.Warnings.isEmpty()) << host.Warnings.join(u'\n').toStdString();
    EXPECT_EQ(host.PassedOverPaths(TPassOver::poEmptyRoute),
              (QStringList{Routes(QStringLiteral("Leeg/Dieper/Niets.rte")), Routes(QStringLiteral("Leeg/Niets.rte"))}));
}

// A folder the run made and a folder that was there already are alike to a
// later run; one that is there is never removed, empty or not.
TEST_F(Library, AFolderThatWasThereStaysAndAFolderMadeIsUsedAgain)
{
    Route(QStringLiteral("2019/Haven.rte"));
    Route(QStringLiteral("Leeg/Niets.rte"), 0);
    ASSERT_TRUE(QDir().mkpath(Target(QStringLiteral("Leeg"))));
    for (int run = 0; run < 2; ++run) {
        RecordingHost host(Target());
        EXPECT_EQ(ConvertRoutes(ChosenFiles({Routes()}), host), 1);
    }
    EXPECT_EQ(EntriesUnder(Target()),
              (QStringList{QStringLiteral("2019"), QStringLiteral("2019/Haven.kmz"), QStringLiteral("Leeg")}));
}

// An entry in the place of a folder to be made ends the run, as a file that
// cannot be made does; nothing of the route is left.
TEST_F(Library, AFileInThePlaceOfAFolderBelowTheTargetEndsTheRun)
{
    Route(QStringLiteral("2019/Haven.rte"));
    ::WriteFile(Target(QStringLiteral("2019")), "iets");
    RecordingHost host(Target());

    EXPECT_EQ(ErrorOf([&] { ConvertRoutes(ChosenFiles({Routes()}), host); }),
              QStringLiteral("Cannot create files in folder \"%1\". %2")
                  .arg(Target(QStringLiteral("2019")), SystemText::NotAFolder()));
    EXPECT_EQ(EntriesUnder(Target()), QStringList{QStringLiteral("2019")});
}

// The passage plans of a folder come in the same order.
TEST_F(Library, PlansTakeFoldersTheSameWay)
{
    Route(QStringLiteral("b/Twee.rte"));
    Route(QStringLiteral("a/Een.rte"));
    RecordingHost host;
    QString plans;

    PrintPassagePlans(ChosenFiles({Routes()}), host, [&plans](const QString& text) { plans += text; });

    EXPECT_TRUE(plans.startsWith(QStringLiteral("Route: Een\n"))) << plans.toStdString();
    EXPECT_TRUE(plans.contains(QStringLiteral("\n\nRoute: Twee\n"))) << plans.toStdString();
}

#ifndef Q_OS_WIN

// Links to folders found inside are not entered, so a loop is harmless; a
// link to a route file is that file, a link to nothing a missing one, and a
// named link to a folder is entered.
// Layers of marks: one without marks is passed over as an empty route is,
// one cut short keeps what was read, and the box cleared during a run
// applies to the files that follow.
TEST_F(Library, LayersAreConvertedAsTheOptionSaysAtTheirTurn)
{
    const auto layer = [](int marks) {
        TGeoList list;
        list.setCaption(QStringLiteral("Bakens"));
        for (int i = 0; i < marks; ++i)
            list.Add()->setLatitude(52 + i / 100.0);
        return Saved(list, 6);
    };
    const QString cut = Other(QStringLiteral("a/Boeien.lay"), layer(3).chopped(3));
    const QString empty = Other(QStringLiteral("a/Leeg"), layer(0));
    const QString later = Other(QStringLiteral("b/Bakens.rte"), layer(2));
    const QString notes = Other(QStringLiteral("b/notities.txt"), "geen markeringen");
    RecordingHost host(Target());
    host.Chosen.marks = true;
    host.OnStatus = [&](const QString& text) {
        if (text.startsWith(u"Markeringen Leeg"))
            host.Chosen.marks = false;
    };

    EXPECT_EQ(ConvertRoutes(ChosenFiles({Routes()}), host), 0);

    // A file that loads no route shows the caption a new route is given.
    ASSERT_EQ(host.Statuses.size(), 8);
    EXPECT_TRUE(host.Statuses.takeAt(5).startsWith(u"Route Route '")) << host.Statuses.join(u'\n').toStdString();
    EXPECT_EQ(host.Statuses, (QStringList{QStringLiteral("Markeringen laden: Boeien.lay"),
                                          QStringLiteral("Exporteer markeringen: Boeien.gpx"),
                                          QStringLiteral("Markeringen laden: Leeg"),
                                          QStringLiteral("Markeringen Leeg leeg en overgeslagen."),
                                          QStringLiteral("Route laden: Bakens.rte"),
                                          QStringLiteral("Klaar. Routes [0/1] geëxporteerd."),
                                          QStringLiteral("Markeringen [1/2] geëxporteerd.")}));
    EXPECT_EQ(host.Warnings, QStringList{DamageWarning(cut, 2, 3, TInputKind::ikLayer)});
    EXPECT_EQ(host.PassedOverPaths(TPassOver::poEmptyLayer), QStringList{empty});
    EXPECT_EQ(host.PassedOverPaths(TPassOver::poLayerFile), QStringList{later});
    EXPECT_FALSE(host.Statuses.join(u' ').contains(QFileInfo(notes).fileName()));
    EXPECT_EQ(EntriesUnder(Target()), (QStringList{QStringLiteral("a"), QStringLiteral("a/Boeien.gpx")}));
}

// Among many other files, looked at side by side, each layer is found and
// taken in its turn.
TEST_F(Library, LayersAmongManyOtherFilesAreFoundInTheirOrder)
{
    TGeoList marks;
    marks.Add()->setLatitude(52);
    const QByteArray layer = Saved(marks, 6);
    QStringList expected;
    for (int i = 0; i < 300; ++i) {
        const QString name = QStringLiteral("f%1").arg(i, 3, 10, QChar(u'0'));
        if (i % 97 == 5) {
            Other(name + QStringLiteral(".lay"), layer);
            expected << name + QStringLiteral(".gpx");
        } else {
            Other(name + QStringLiteral(".txt"), "L-GEO, but no head: " + name.toLatin1());
        }
    }
    RecordingHost host(Target());
    host.Chosen.marks = true;

    EXPECT_EQ(ConvertRoutes(ChosenFiles({Routes()}), host), 0);

    EXPECT_EQ(EntriesUnder(Target()), expected);
    EXPECT_EQ(host.Statuses.constLast(), QStringLiteral("Markeringen [4/4] geëxporteerd."));
}

TEST_F(Library, LinksInsideAreFollowedToFilesOnly)
{
    const QString haven = Route(QStringLiteral("elders/Haven.rte"));
    Route(QStringLiteral("bibliotheek/Sluis.rte"));
    const QString library = Routes(QStringLiteral("bibliotheek"));
    ASSERT_TRUE(QFile::link(library, library + QStringLiteral("/lus")));
    ASSERT_TRUE(QFile::link(Routes(QStringLiteral("elders")), library + QStringLiteral("/elders")));
    ASSERT_TRUE(QFile::link(haven, library + QStringLiteral("/Link.rte")));
    ASSERT_TRUE(QFile::link(Routes(QStringLiteral("Weg.rte")), library + QStringLiteral("/Weg.rte")));
    ASSERT_TRUE(QFile::link(library, Routes(QStringLiteral("naar-bibliotheek"))));
    RecordingHost host;
    int count = -1;

    EXPECT_EQ(Walked({library, Routes(QStringLiteral("naar-bibliotheek"))}, host, &count),
              (QStringList{library + QStringLiteral("/Link.rte|"), library + QStringLiteral("/Sluis.rte|"),
                           Routes(QStringLiteral("naar-bibliotheek/Link.rte|")),
                           Routes(QStringLiteral("naar-bibliotheek/Sluis.rte|"))}));
    EXPECT_EQ(count, 6);
    EXPECT_EQ(host.PassedOverPaths(TPassOver::poMissing),
              (QStringList{library + QStringLiteral("/Weg.rte"), Routes(QStringLiteral("naar-bibliotheek/Weg.rte"))}));
}

// What cannot be opened by a name in text is told of; a pipe is never read.
TEST_F(Library, NamesThatAreNoTextAndEntriesThatAreNoFilesArePassedOver)
{
    const QByteArray library = QFile::encodeName(Routes());
    ASSERT_TRUE(QDir().mkpath(Routes()));
    const int file = ::open((library + "/Kr\xE4ng.rte").constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(file, 0);
    ::close(file);
    ASSERT_EQ(::mkdir((library + "/Map \xE4").constData(), 0755), 0);
    ASSERT_EQ(::mkfifo((library + "/Pijp.rte").constData(), 0644), 0);
    RecordingHost host;
    int count = -1;

    EXPECT_EQ(Walked({Routes()}, host, &count), QStringList());

    EXPECT_EQ(count, 2);
    EXPECT_EQ(host.PassedOverPaths(TPassOver::poInvalidName).size(), 2);
    EXPECT_EQ(host.PassedOverPaths(TPassOver::poNotAFile), QStringList{Routes(QStringLiteral("Pijp.rte"))});
}

// Nothing is written into a folder through a link, not even one below the
// target; the folder it points to stays as it was.
TEST_F(Library, NoArchiveIsWrittenThroughALinkBelowTheTarget)
{
    Route(QStringLiteral("2019/Haven.rte"));
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("elders"))));
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("elders")), Target(QStringLiteral("2019"))));
    RecordingHost host(Target());

    EXPECT_EQ(ErrorOf([&] { ConvertRoutes(ChosenFiles({Routes()}), host); }),
              QStringLiteral("Cannot create files in folder \"%1\". It is a link").arg(Target(QStringLiteral("2019"))));
    EXPECT_EQ(FolderEntries(Path(QStringLiteral("elders"))), QStringList());
}

// A folder is swapped for a link to another while a route is read: what
// the run checked is what it uses. Each swap happens at the status line
// "Route laden", after the route's output folder is made and before it is read.
class LibraryRace : public Library {
protected:
    // Moves the folder aside and puts a link to `to` in its place.
    void SwapForLink(const QString& folder, const QString& to) const
    {
        ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral("-was")));
        ASSERT_TRUE(QFile::link(to, folder));
    }
    QString Elders(const QString& relative = {}) const { return Path(QStringLiteral("elders/") + relative); }
};

TEST_F(LibraryRace, AnOutputFolderSwappedForALinkIsNotWrittenThrough)
{
    Route(QStringLiteral("a/Haven.rte"));
    ASSERT_TRUE(QDir().mkpath(Elders()));
    WriteFile(Elders(QStringLiteral("Haven.kmz")), "the user's own");
    RecordingHost host(Target());
    host.OnStatus = [&](const QString& text) {
        if (text == u"Route laden: Haven.rte")
            SwapForLink(Target(QStringLiteral("a")), Elders());
    };

    EXPECT_EQ(ConvertRoutes(ChosenFiles({Routes()}), host), 1);

    EXPECT_EQ(ReadFile(Elders(QStringLiteral("Haven.kmz"))), QByteArray("the user's own"));
    EXPECT_EQ(FolderEntries(Elders()), QStringList{QStringLiteral("Haven.kmz")});
    EXPECT_EQ(FolderEntries(Target(QStringLiteral("a-was"))), QStringList{QStringLiteral("Haven.kmz")});
}

TEST_F(LibraryRace, FoldersMadeGoAgainOnlyWhereTheRunMadeThem)
{
    Route(QStringLiteral("a/b/Leeg.rte"), 0);
    ASSERT_TRUE(QDir().mkpath(Elders(QStringLiteral("b"))));
    RecordingHost host(Target());
    host.OnStatus = [&](const QString& text) {
        if (text == u"Route laden: Leeg.rte")
            SwapForLink(Target(QStringLiteral("a")), Elders());
    };

    EXPECT_EQ(ConvertRoutes(ChosenFiles({Routes()}), host), 0);

    EXPECT_TRUE(QFileInfo(Elders(QStringLiteral("b"))).isDir()) << "the user's own empty folder stays";
    // The folder made below the one moved aside is gone; the link is not the run's.
    EXPECT_EQ(FolderEntries(Target(QStringLiteral("a-was"))), QStringList());
    EXPECT_TRUE(QFileInfo(Target(QStringLiteral("a"))).isSymLink());
}

TEST_F(LibraryRace, ASourceFolderSwappedForALinkIsPassedOverUnread)
{
    Route(QStringLiteral("a/Haven.rte"));
    Route(QStringLiteral("b/Sluis.rte"));
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("prive"))));
    Route(QStringLiteral("../prive/Geheim.rte"));
    RecordingHost host(Target());
    host.OnStatus = [&](const QString& text) {
        if (text == u"Route laden: Haven.rte")
            SwapForLink(Routes(QStringLiteral("b")), Path(QStringLiteral("prive")));
    };

    EXPECT_EQ(ConvertRoutes(ChosenFiles({Routes()}), host), 1);

    ASSERT_EQ(host.PassedOverPaths(TPassOver::poUnreadableFolder), QStringList{Routes(QStringLiteral("b"))});
    EXPECT_EQ(host.PassedOverEntries.constLast().systemReason, QStringLiteral("It is a link"));
    EXPECT_FALSE(host.Statuses.contains(QStringLiteral("Route laden: Geheim.rte")));
    EXPECT_EQ(EntriesUnder(Target()), (QStringList{QStringLiteral("a"), QStringLiteral("a/Haven.kmz")}));
}

// A file found in the listing that is gone, or no longer a file, at its turn
// is passed over for what it is now, and no route is shown for it.
TEST_F(LibraryRace, AFileChangedAfterTheListingIsPassedOverForWhatItIsNow)
{
    Route(QStringLiteral("Haven.rte"));
    Route(QStringLiteral("Pijp.rte"));
    Route(QStringLiteral("Weg.rte"));
    RecordingHost host(Target());
    host.OnStatus = [&](const QString& text) {
        if (text != u"Route laden: Haven.rte")
            return;
        ASSERT_TRUE(QFile::remove(Routes(QStringLiteral("Weg.rte"))));
        ASSERT_TRUE(QFile::remove(Routes(QStringLiteral("Pijp.rte"))));
        ASSERT_EQ(::mkfifo(QFile::encodeName(Routes(QStringLiteral("Pijp.rte"))).constData(), 0644), 0);
    };

    EXPECT_EQ(ConvertRoutes(ChosenFiles({Routes()}), host), 1);

    EXPECT_EQ(host.PassedOverPaths(TPassOver::poNotAFile), QStringList{Routes(QStringLiteral("Pijp.rte"))});
    EXPECT_EQ(host.PassedOverPaths(TPassOver::poMissing), QStringList{Routes(QStringLiteral("Weg.rte"))});
    EXPECT_EQ(host.Statuses, (QStringList{QStringLiteral("Route laden: Haven.rte"),
                                          QStringLiteral("Exporteer route: Haven.kmz"),
                                          QStringLiteral("Route laden: Pijp.rte"),
                                          QStringLiteral("Route laden: Weg.rte"),
                                          QStringLiteral("Klaar. Routes [1/3] geëxporteerd.")}));
}

#endif

#ifdef Q_OS_WIN
// A route another program opened without sharing its reading is not waited
// for: it is passed over with Windows' own reason, and the others convert.
TEST_F(Library, AFileAnotherProgramHoldsIsPassedOverUnread)
{
    const QString held = Route(QStringLiteral("Haven.rte"));
    Route(QStringLiteral("Sluis.rte"));
    const HANDLE holder = CreateFileW(held.toStdWString().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    RecordingHost host(Target());

    const int exported = ConvertRoutes(ChosenFiles({Routes()}), host);

    CloseHandle(holder);
    EXPECT_EQ(exported, 1);
    ASSERT_EQ(host.PassedOverPaths(TPassOver::poUnreadableFile), QStringList{held});
    EXPECT_EQ(host.PassedOverEntries.constLast().systemReason, qt_error_string(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(EntriesUnder(Target()), QStringList{QStringLiteral("Sluis.kmz")});
}
#endif


} // namespace