// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RecordingHost.h"

#include "geo/uRouteLibrary.h"
#include "support/LayerBytes.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

// A library of route files under "routes/" and a target folder "out/", in a
// temporary folder of the test's own.
class LibraryFolder : public ::testing::Test, protected TempFolder {
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(Target())); }

    // The path as the run shows it.
    static QString Shown(const QString& path) { return QDir::toNativeSeparators(path); }
    QString Routes(const QString& relative = {}) const
    {
        return Shown(Path(QStringLiteral("routes/") + relative));
    }
    QString Target(const QString& relative = {}) const { return Shown(Path(QStringLiteral("out/") + relative)); }

    // A route file with as many waypoints at `routes/relative`, folders made.
    QString Route(const QString& relative, int waypoints = 2) const
    {
        const QString path = Path(QStringLiteral("routes/") + relative);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        TRoute route{QString()};
        route.setCaption(QFileInfo(path).completeBaseName());
        for (int i = 0; i < waypoints; ++i)
            route.Add(52 + i / 100.0, 4 + i / 100.0);
        EXPECT_TRUE(route.SaveToFile(path, 6, false));
        return Shown(path);
    }

    QString Other(const QString& relative, const QByteArray& bytes) const
    {
        const QString path = Path(QStringLiteral("routes/") + relative);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        ::WriteFile(path, bytes);
        return Shown(path);
    }

    // The route files the paths stand for, each with the folder its
    // archive goes to, "|" between.
    static QStringList Walked(const QStringList& paths, RecordingHost& host, int* count = nullptr)
    {
        TInputFiles files(ChosenFiles(paths), host);
        QStringList walked;
        while (const auto file = files.Next())
            walked << file->path + u'|' + file->targetSubFolder;
        if (count)
            *count = files.Count();
        return walked;
    }

    // Every entry under the folder, folders too, by its relative path with "/".
    static QStringList EntriesUnder(const QString& folder)
    {
        QStringList entries;
        const QDir root(folder);
        std::function<void(const QString&)> visit = [&](const QString& relative) {
            for (const QFileInfo& entry : QDir(root.filePath(relative))
                                              .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                                             QDir::Name)) {
                const QString path = relative.isEmpty() ? entry.fileName() : relative + u'/' + entry.fileName();
                entries << path;
                if (entry.isDir() && !entry.isSymLink())
                    visit(path);
            }
        };
        visit({});
        return entries;
    }
};
