// SPDX-License-Identifier: GPL-3.0-or-later
// Where a run's outputs go and what keeps one from its place: a file the
// run reads, a file its user made read-only, a name Windows keeps for a
// device; several folders named at once; and a stop while one is written.

#include "LibraryFolder.h"
#include "RecordingHost.h"

#include "convert/uConversionRun.h"
#include "convert/uInputLoad.h"
#include "geo/uGeoObjects.h"
#include "support/LayerBytes.h"
#include "support/TestSupport.h"
#include "util/uFileUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

class OutputPlaces : public LibraryFolder {
protected:
    // A layer file of `marks` marks at `routes/relative`.
    QString Layer(const QString& relative, int marks = 2) const
    {
        TGeoList layer;
        layer.setCaption(QStringLiteral("Bakens"));
        for (int i = 0; i < marks; ++i) {
            TGeoPoint& mark = *layer.Add();
            mark.setLatitude(52 + i / 1000.0);
            mark.setLongitude(4);
        }
        return Other(relative, Saved(layer, 6));
    }
    // What the host was told for the reason: each path with the other file or name.
    static QStringList Told(const RecordingHost& host, TPassOver reason)
    {
        QStringList told;
        for (const TPassedOver& entry : host.PassedOverEntries) {
            if (entry.reason == reason)
                told << entry.path + QStringLiteral(" | ") + entry.other;
        }
        return told;
    }
};

// No output takes the place of a file the run reads, whatever name it is read
// by or what it turns out to be: an input's first output in the way leaves
// the input unconverted, any other output in the way is left out, and the
// files read stay as they were, byte for byte.
TEST_F(OutputPlaces, NoOutputTakesThePlaceOfAFileTheRunReads)
{
    const struct {
        const char* name;
        std::function<QStringList()> make; // the chosen paths
        TRunOptions options;                            // the target is the routes folder
        QStringList told;                               // "input | output", relative to the routes folder
        QStringList written;                            // the new entries in the routes folder
    } cases[] = {
        {"a named layer whose GPX is itself",
         [this] { return QStringList{Layer(QStringLiteral("Bakens.gpx"))}; },
         {{}, false, false, true},
         {QStringLiteral("Bakens.gpx | Bakens.gpx")},
         {}},
        {"a route's kept document over a layer found beside it",
         [this] {
             Layer(QStringLiteral("Haven.kml"));
             Route(QStringLiteral("Haven.rte"));
             return QStringList{Routes()};
         },
         {{}, true, false, true},
         {QStringLiteral("Haven.rte | Haven.kml")},
         {QStringLiteral("Haven.gpx"), QStringLiteral("Haven.kmz")}},
        {"a route's GPX over a layer of the same name, whose own GPX is itself",
         [this] {
             Layer(QStringLiteral("Tocht.gpx"));
             Route(QStringLiteral("Tocht.rte"));
             return QStringList{Routes()};
         },
         {{}, false, true, true},
         {QStringLiteral("Tocht.gpx | Tocht.gpx"), QStringLiteral("Tocht.rte | Tocht.gpx")},
         {QStringLiteral("Tocht.kmz")}},
        {"a named file of another kind, passed over, that a kept document would replace",
         [this] {
             return QStringList{Other(QStringLiteral("Haven.kml"), "<kml/>"), Route(QStringLiteral("Haven.rte"))};
         },
         {{}, true, false, false},
         {QStringLiteral("Haven.rte | Haven.kml")},
         {QStringLiteral("Haven.kmz")}},
#ifdef Q_OS_WIN
        {"a kept document over a layer whose name differs in letter case alone",
         [this] {
             Layer(QStringLiteral("haven.KML"));
             Route(QStringLiteral("Haven.rte"));
             return QStringList{Routes()};
         },
         {{}, true, false, true},
         {QStringLiteral("Haven.rte | Haven.kml")},
         {QStringLiteral("Haven.kmz"), QStringLiteral("haven.gpx")}},
#else
        {"an archive that is a hard link to a route read later",
         [this] {
             Route(QStringLiteral("Haven.rte"));
             const QString later = Route(QStringLiteral("Later.rte"));
             EXPECT_EQ(::link(QFile::encodeName(later).constData(),
                              QFile::encodeName(Routes(QStringLiteral("Haven.kmz"))).constData()),
                       0);
             return QStringList{Routes()};
         },
         {{}, false, false, false},
         {QStringLiteral("Haven.rte | Haven.kmz")},
         {QStringLiteral("Later.kmz")}},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(Routes()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(Routes()));
        const QStringList chosen = c.make();
        const QMap<QString, QByteArray> before = Contents(Routes());
        RecordingHost host(Routes());
        host.Chosen.keepKml = c.options.keepKml;
        host.Chosen.makeGpx = c.options.makeGpx;
        host.Chosen.marks = c.options.marks;

        EXPECT_NO_THROW(ConvertRoutes(ChosenFiles(chosen), host));

        QStringList told = Told(host, TPassOver::poOutputIsInput);
        told.replaceInStrings(Routes(), QString());
        EXPECT_EQ(told, c.told);
        const QMap<QString, QByteArray> after = Contents(Routes());
        for (auto file = before.cbegin(); file != before.cend(); ++file)
            EXPECT_EQ(after.value(file.key()), file.value()) << file.key().toStdString();
        QStringList written = after.keys();
        for (const QString& name : before.keys())
            written.removeOne(name);
        EXPECT_EQ(written, c.written);
    }
}

// A file its user made read-only is left as it is, on every system: the
// route whose archive it is stays unconverted, and a read-only GPX beside a
// new archive is left out, each with a line that names it.
TEST_F(OutputPlaces, AReadOnlyOutputIsLeftAsItIs)
{
    const QString haven = Route(QStringLiteral("Haven.rte"));
    const QString sluis = Route(QStringLiteral("Sluis.rte"));
    const QString kmz = WriteFile(Target(QStringLiteral("Haven.kmz")), "the user's archive");
    const QString gpx = WriteFile(Target(QStringLiteral("Sluis.gpx")), "the user's GPX");
    for (const QString& file : {kmz, gpx})
        ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    RecordingHost host(Target());
    host.Chosen.makeGpx = true;

    EXPECT_EQ(ConvertRoutes(ChosenFiles({haven, sluis}), host), 1);

    EXPECT_EQ(Told(host, TPassOver::poReadOnlyOutput),
              (QStringList{haven + QStringLiteral(" | ") + kmz, sluis + QStringLiteral(" | ") + gpx}));
    EXPECT_EQ(ReadFile(kmz), QByteArray("the user's archive"));
    EXPECT_EQ(ReadFile(gpx), QByteArray("the user's GPX"));
    for (const QString& file : {kmz, gpx})
        EXPECT_FALSE(QFileInfo(file).permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther));
    EXPECT_TRUE(QFileInfo::exists(Target(QStringLiteral("Sluis.kmz"))));
    EXPECT_FALSE(host.Statuses.contains(QStringLiteral("Route laden: Haven.rte")));
    EXPECT_EQ(host.Statuses.constLast(), QStringLiteral("Klaar. Routes [1/2] geëxporteerd."));
}

// Windows takes these names for devices whatever follows them, so no output
// takes one, on any system: a library converted anywhere can go to Windows.
TEST_F(OutputPlaces, NoOutputTakesANameWindowsKeepsForADevice)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "Windows makes no such files by these names; the Windows programs' end-to-end test has them";
#endif
    const QStringList devices{QStringLiteral("aux.rte"),    QStringLiteral("CON.rte"),      QStringLiteral("nul.RTE"),
                              QStringLiteral("Com1.rte"),   QStringLiteral("lpt9 .rte"),    QStringLiteral("PRN.tocht.rte"),
                              QStringLiteral("COM0.rte"),   QStringLiteral("conin$.rte"),   QStringLiteral("LPT\u00B9.rte")};
    const QStringList ordinary{QStringLiteral("COM10.rte"), QStringLiteral("console.rte"), QStringLiteral("auxiliary.rte"),
                               QStringLiteral("Nul-punt.rte"), QStringLiteral("LPT.rte")};
    QStringList chosen;
    for (const QString& name : devices + ordinary)
        chosen << Route(name);
    Route(QStringLiteral("Lib/AUX/Haven.rte"));
    Route(QStringLiteral("Lib/Sluis.rte"));
    chosen << Routes(QStringLiteral("Lib"));
    RecordingHost host(Target());

    EXPECT_EQ(ConvertRoutes(ChosenFiles(chosen), host), ordinary.size() + 1);

    QStringList told;
    for (const QString& name : devices)
        told << Routes(name) + QStringLiteral(" | ") + name;
    told << Routes(QStringLiteral("Lib/AUX/Haven.rte")) + QStringLiteral(" | AUX");
    EXPECT_EQ(Told(host, TPassOver::poDeviceName), told);
    QStringList written{QStringLiteral("Sluis.kmz")};
    for (const QString& name : ordinary)
        written << ChangeFileExt(name, QStringLiteral(".kmz"));
    written.sort();
    EXPECT_EQ(EntriesUnder(Target()), written) << "no folder named AUX is made";
}

// Two folders named at once keep their trees apart below the target, each
// below its own name, so that routes of one relative path both stay.
TEST_F(OutputPlaces, SeveralFoldersEachGoBelowTheirOwnName)
{
    Route(QStringLiteral("lib/2019/Zomer/Dag 1.rte"));
    Route(QStringLiteral("lib/2020/Zomer/Dag 1.rte"));
    Route(QStringLiteral("a/Zomer/Haven.rte"));
    Route(QStringLiteral("b/zomer/Haven.rte"));
    RecordingHost host(Target());

    EXPECT_EQ(ConvertRoutes(ChosenFiles({Routes(QStringLiteral("lib/2019")), Routes(QStringLiteral("lib/2020/")),
                                         Routes(QStringLiteral("a/Zomer")), Routes(QStringLiteral("b/zomer"))}),
                            host),
              4);

    EXPECT_EQ(EntriesUnder(Target()),
              (QStringList{QStringLiteral("2019"), QStringLiteral("2019/Zomer"), QStringLiteral("2019/Zomer/Dag 1.kmz"),
                           QStringLiteral("2020"), QStringLiteral("2020/Zomer"), QStringLiteral("2020/Zomer/Dag 1.kmz"),
                           QStringLiteral("Zomer"), QStringLiteral("Zomer/Haven.kmz"), QStringLiteral("zomer (2)"),
                           QStringLiteral("zomer (2)/Haven.kmz")}));
    EXPECT_EQ(host.Warnings, QStringList());
    EXPECT_EQ(host.Statuses.constLast(), QStringLiteral("Klaar. Routes [4/4] geëxporteerd."));
}

// "." and a root are named by what the system calls them.
TEST_F(OutputPlaces, AFolderNamedAsDotTakesItsOwnName)
{
    Route(QStringLiteral("Vecht/Haven.rte"));
    Route(QStringLiteral("Amstel/Sluis.rte"));
    const CurrentFolderScope inVecht(Routes(QStringLiteral("Vecht")));
    RecordingHost host(Target());

    EXPECT_EQ(ConvertRoutes(ChosenFiles({QStringLiteral("."), QStringLiteral("../Amstel")}), host), 2);

    EXPECT_EQ(EntriesUnder(Target()), (QStringList{QStringLiteral("Amstel"), QStringLiteral("Amstel/Sluis.kmz"),
                                                   QStringLiteral("Vecht"), QStringLiteral("Vecht/Haven.kmz")}));
}

// The warning that an output replaced an earlier one of the run is given
// only when the file there is still the one the run wrote: a file another
// program wrote in its place since, even at its identity, is not the run's.
TEST_F(OutputPlaces, AReplacedOutputIsWarnedOfOnlyWhenTheRunWroteIt)
{
    const QString first = Route(QStringLiteral("a/Haven.rte"));
    const QString second = Route(QStringLiteral("b/Haven.rte"));
    const QString third = Route(QStringLiteral("c/Haven.rte"));
    const QString kmz = Target(QStringLiteral("Haven.kmz"));
    RecordingHost host(Target());
    host.OnStatus = [&](const QString& text) {
        static int exported = 0;
        if (text == u"Exporteer route: Haven.kmz" && ++exported == 2) {
            // Another program writes the file anew where it stands.
            QFile file(kmz);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
            file.write("another program's");
        }
    };

    EXPECT_EQ(ConvertRoutes(ChosenFiles({first, second, third}), host), 3);

    EXPECT_EQ(host.Warnings, QStringList{ReplacedOutputWarning(kmz, first, second)});
}

// Stop is heard while a long GPX document is written, not only while its
// input loads: the unfinished document leaves no file and no temporary one.
TEST_F(OutputPlaces, AStopIsHeardWhileAGpxIsWritten)
{
    const QString layer = Layer(QStringLiteral("Bakens.lay"), 20000);
    class StoppingHost : public RecordingHost {
    public:
        using RecordingHost::RecordingHost;
        bool StopAsked() override { return ++Asked > AskedBeforeTheWriting; }
        void Stopped(int left) override { Left = left; }
        int Asked = 0;
        int AskedBeforeTheWriting = 1 + 20000 / 4096; // before the input, then while it loads
        int Left = -1;
    } host(Target());
    host.Chosen.marks = true;

    EXPECT_EQ(ConvertRoutes(ChosenFiles({layer}), host), 0);

    EXPECT_EQ(host.Asked, host.AskedBeforeTheWriting + 1);
    EXPECT_EQ(host.Left, 1);
    EXPECT_EQ(FolderEntries(Target()), QStringList());
    EXPECT_EQ(host.Statuses.constLast(), QStringLiteral("Markeringen [0/1] geëxporteerd."));
}

} // namespace
