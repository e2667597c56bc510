// SPDX-License-Identifier: GPL-3.0-or-later
// What rte2kmz reads and what it makes of what it cannot read: a run never
// writes over a file it reads; a head that cannot be read is never passed
// over in silence, and a failure of the machine while it is read ends the
// run; a file another program holds is not waited for; nothing of the
// kernel's own file systems is read.

#include "ConverterRun.h"

#include "geo/uGeoObjects.h"
#include "support/LayerBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class Inputs : public ConverterTestBase {
protected:
    // A layer file of two marks at the path below the temporary folder.
    QString WriteLayer(const QString& name) const
    {
        TGeoList layer;
        layer.setCaption(QStringLiteral("Bakens"));
        for (int i = 0; i < 2; ++i) {
            TGeoPoint& mark = *layer.Add();
            mark.setLatitude(51.9 + i / 100.0);
            mark.setLongitude(4.1);
        }
        QDir().mkpath(QFileInfo(Path(name)).path());
        return WriteFile(name, Saved(layer, 6));
    }
    void InTheFolder(QProcess& process) const { process.setWorkingDirectory(fDir.path()); }
    // A command before rte2kmz that makes one call fail on the path, as the
    // system would, or nothing where strace is missing.
    QStringList Failing(const QString& path, const char* call, const char* error) const
    {
        if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
            return {};
        return {QStringLiteral("strace"),
                QStringLiteral("-f"),
                QStringLiteral("-o"),
                Path(QStringLiteral("trace")),
                QStringLiteral("-P"),
                path,
                QStringLiteral("-e"),
                QStringLiteral("trace=%1").arg(QLatin1String(call)),
                QStringLiteral("-e"),
                QStringLiteral("inject=%1:error=%2").arg(QLatin1String(call), QLatin1String(error))};
    }
    static void WithoutLeakCheck(QProcess& process)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        process.setProcessEnvironment(environment);
    }
    void SkipWithoutStrace() const
    {
        if (!QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
            return;
        if (qEnvironmentVariable("CI") == u"true")
            FAIL() << "strace is missing";
        GTEST_SKIP() << "strace is missing";
    }
};

// A layer named as an input, whose GPX would be itself, stays as it was.
TEST_F(Inputs, ALayerIsNeverReplacedByItsOwnGpx)
{
    const QByteArray layer = ReadFile(WriteLayer(QStringLiteral("Bakens/Bakens.gpx")));

    const Outcome run =
        RunConverter({QStringLiteral("--marks"), QStringLiteral("--target"), QStringLiteral("Bakens"),
                      QStringLiteral("Bakens/Bakens.gpx")},
                     [this](QProcess& process) { InTheFolder(process); });

    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.err, QStringLiteral("rte2kmz: passed over \"Bakens/Bakens.gpx\": its output \"Bakens/Bakens.gpx\" "
                                      "is itself a file this run reads; it was left as it is\n"));
    EXPECT_EQ(run.out, (QStringList{QStringLiteral("Klaar. Routes [0/0] geëxporteerd."),
                                    QStringLiteral("Markeringen [0/1] geëxporteerd.")}));
    EXPECT_EQ(ReadFile(Path(QStringLiteral("Bakens/Bakens.gpx"))), layer);
    EXPECT_EQ(FolderEntries(Path(QStringLiteral("Bakens"))), QStringList{QStringLiteral("Bakens.gpx")});
}

// A named route that cannot be read is shown as loading before its error.
TEST_F(Inputs, ARouteThatCannotBeReadIsShownBeforeItsError)
{
    const QStringList runAs = AsNobody();
    if (runAs.isEmpty())
        GTEST_SKIP() << "needs root and setpriv to run as a user who may not read the file";
    const QString route = WriteRoute(QStringLiteral("Geheim.rte"), QStringLiteral("Geheim"), kBiesbosch);
    ASSERT_EQ(::chmod(QFile::encodeName(route).constData(), 0600), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(fDir.path()).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(Target()).constData(), 0777), 0);

    const Outcome run = RunConverter({QStringLiteral("--target"), Target(), route}, {}, runAs);

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, QStringList{QStringLiteral("Route laden: Geheim.rte")});
    EXPECT_EQ(run.err, QStringLiteral("Cannot open file \"%1\". Permission denied.\n").arg(route));
}

// With marks, a named file whose kind cannot be read ends the run as a
// route that cannot be read does; one found in a folder is passed over with
// the system's reason.
TEST_F(Inputs, AHeadThatCannotBeReadIsNeverPassedOverInSilence)
{
    const QStringList runAs = AsNobody();
    if (runAs.isEmpty())
        GTEST_SKIP() << "needs root and setpriv to run as a user who may not read the file";
    const QString named = WriteLayer(QStringLiteral("Bakens.dat"));
    const QString found = WriteLayer(QStringLiteral("bib/Geheim.dat"));
    WriteLayer(QStringLiteral("bib/Open.dat"));
    for (const QString& file : {named, found})
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
    for (const QString& folder : {fDir.path(), Path(QStringLiteral("bib")), Target()})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);

    const Outcome namedRun = RunConverter({QStringLiteral("--marks"), QStringLiteral("--target"), Target(), named},
                                          {}, runAs);
    const Outcome foundRun = RunConverter(
        {QStringLiteral("--marks"), QStringLiteral("--target"), Target(), Path(QStringLiteral("bib"))}, {}, runAs);

    EXPECT_EQ(namedRun.exitCode, 1);
    EXPECT_EQ(namedRun.err, QStringLiteral("Cannot open file \"%1\". Permission denied.\n").arg(named));
    EXPECT_EQ(foundRun.exitCode, 3);
    EXPECT_EQ(foundRun.err,
              QStringLiteral("rte2kmz: passed over \"%1\": it cannot be read (Permission denied)\n").arg(found));
    EXPECT_EQ(foundRun.out, (QStringList{QStringLiteral("Markeringen laden: Open.dat"),
                                         QStringLiteral("Exporteer markeringen: Open.gpx"),
                                         QStringLiteral("Klaar. Routes [0/1] geëxporteerd."),
                                         QStringLiteral("Markeringen [1/1] geëxporteerd.")}));
}

// The system's own failures as a look at a head meets them: those of the
// file are its reason, passed over; a device that fails, or an error at a
// named file, ends the run with the system's words; none is taken for a kind.
TEST_F(Inputs, WhatGoesWrongWhileAHeadIsReadIsTold)
{
    SkipWithoutStrace();
    const QString named = WriteLayer(QStringLiteral("Bakens.dat"));
    const QString found = WriteLayer(QStringLiteral("bib/diep/Boeien.dat"));
    const QString deep = Path(QStringLiteral("bib/diep"));
    const struct {
        const char* name;
        QString chosen;
        QString failingAt; // the path strace looks at: for an opening, a found file's folder
        const char* call;
        const char* error;
        int exitCode;
        QString err;
    } cases[] = {
        {"a stale handle of a found file", Path(QStringLiteral("bib")), deep, "openat", "ESTALE", 3,
         QStringLiteral("rte2kmz: passed over \"%1\": it cannot be read (Stale file handle)\n").arg(found)},
        {"a network that does not answer for a found file", Path(QStringLiteral("bib")), deep, "openat", "ETIMEDOUT",
         3, QStringLiteral("rte2kmz: passed over \"%1\": it cannot be read (Connection timed out)\n").arg(found)},
        {"a part of a found file locked by another program", Path(QStringLiteral("bib")), found, "pread64", "EAGAIN",
         3, QStringLiteral("rte2kmz: passed over \"%1\": it cannot be read (Another program holds the file)\n").arg(found)},
        {"a device that fails under a found file", Path(QStringLiteral("bib")), found, "pread64", "EIO", 1,
         QStringLiteral("Cannot read file \"%1\". Input/output error.\n").arg(found)},
        {"a network that does not answer for a named file", named, named, "openat", "ETIMEDOUT", 1,
         QStringLiteral("Cannot open file \"%1\". Connection timed out.\n").arg(named)},
        {"a device that fails under a named file", named, named, "pread64", "EIO", 1,
         QStringLiteral("Cannot read file \"%1\". Input/output error.\n").arg(named)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = RunConverter({QStringLiteral("--marks"), QStringLiteral("--target"), Target(), c.chosen},
                                         WithoutLeakCheck, Failing(c.failingAt, c.call, c.error));
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(FolderEntries(Target()), QStringList());
    }
}

// A file under another program's lease is refused at once, never waited
// for until the lease is broken: found, it is passed over saying so; named,
// it ends the run saying so.
TEST_F(Inputs, AFileAnotherProgramHoldsIsNotWaitedFor)
{
    const QString held = WriteRoute(QStringLiteral("bib/Haven.rte"), QStringLiteral("Haven"), kBiesbosch);
    WriteRoute(QStringLiteral("bib/Sluis.rte"), QStringLiteral("Sluis"), kBiesbosch);
    // The holder is told when someone opens the file; this test holds on.
    const auto before = std::signal(SIGIO, SIG_IGN);
    const int lease = ::open(QFile::encodeName(held).constData(), O_RDONLY);
    ASSERT_GE(lease, 0);
    if (::fcntl(lease, F_SETLEASE, F_WRLCK) != 0) {
        ::close(lease);
        std::signal(SIGIO, before);
        GTEST_SKIP() << "the file system gives no leases";
    }

    const Outcome found =
        RunConverter({QStringLiteral("--target"), Target(), Path(QStringLiteral("bib"))}, WithoutLeakCheck);
    const Outcome named = RunConverter({QStringLiteral("--target"), Target(), held}, WithoutLeakCheck);

    ::fcntl(lease, F_SETLEASE, F_UNLCK);
    ::close(lease);
    std::signal(SIGIO, before);
    EXPECT_EQ(found.exitCode, 3);
    EXPECT_EQ(found.err,
              QStringLiteral("rte2kmz: passed over \"%1\": it cannot be read (Another program holds the file)\n").arg(held));
    EXPECT_EQ(named.exitCode, 1);
    EXPECT_EQ(named.err, QStringLiteral("Cannot open file \"%1\". Another program holds the file.\n").arg(held));
    EXPECT_EQ(FolderEntries(Target()), QStringList{QStringLiteral("Sluis.kmz")});
}

// Files of the kernel's own file systems are not read for their kind,
// named or found in a folder: not even opened, though they look like files.
TEST_F(Inputs, NothingOfTheKernelsOwnFileSystemsIsRead)
{
    SkipWithoutStrace();
    const QString folder = QStringLiteral("/proc/sys/kernel/random");
    if (!QFileInfo(folder).isDir())
        GTEST_SKIP() << "no /proc here";
    // Reading /proc/kmsg would take the kernel's messages away from whoever reads them.
    QStringList named{QStringLiteral("/proc/version"), QStringLiteral("/proc/self/mem")};
    if (QFileInfo::exists(QStringLiteral("/proc/kmsg")))
        named << QStringLiteral("/proc/kmsg");
    const QStringList trace{QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-o"),
                            Path(QStringLiteral("trace")), QStringLiteral("-e"), QStringLiteral("trace=open,openat")};

    const Outcome run =
        RunConverter(QStringList{QStringLiteral("--marks"), QStringLiteral("--target"), Target(), folder} + named,
                     WithoutLeakCheck, trace);

    EXPECT_EQ(run.exitCode, 3);
    for (const QString& path : named)
        EXPECT_TRUE(run.err.contains(QStringLiteral("\"%1\": its extension is not .rte").arg(path))) << run.err.toStdString();
    const QString traced = QString::fromUtf8(ReadFile(Path(QStringLiteral("trace"))));
    for (const QString& line : traced.split(u'\n')) {
        const bool ofNamed = std::ranges::any_of(named, [&line](const QString& path) {
            return line.contains(u'"' + path + u'"');
        });
        const bool inHeldFolder = line.contains(u"openat(") && !line.contains(u"AT_FDCWD");
        if ((ofNamed || inHeldFolder) && !line.contains(u"resumed")) {
            EXPECT_TRUE(line.contains(u"O_DIRECTORY")) << line.toStdString();
        }
    }
    EXPECT_EQ(FolderEntries(Target()), QStringList());
}

} // namespace
