// SPDX-License-Identifier: GPL-3.0-or-later
// The signal handler removes every temporary name in use, however many.

#include "platform/TemporaryNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Far more names than a run has in use at once, each a file on disk: those
// marked taken go, the others stay, and a name unregistered is forgotten.
TEST(TemporaryNames, EveryNameTakenGoesHoweverMany)
{
    constexpr int kNames = 100;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
#ifndef Q_OS_WIN
    const int handle = ::open(QFile::encodeName(folder.path()).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(handle, 0);
#endif
    std::vector<std::string> names;
    std::vector<std::wstring> paths;
    std::vector<std::unique_ptr<TTemporaryName>> registered;
    for (int i = 0; i < kNames; ++i) {
        const QString name = QStringLiteral(".~rc%1").arg(i, 6, 10, QChar(u'0'));
        QFile(folder.filePath(name)).open(QIODevice::WriteOnly);
        names.push_back(name.toStdString());
        paths.push_back(QDir::toNativeSeparators(folder.filePath(name)).toStdWString());
    }
    for (int i = 0; i < kNames; ++i) {
        auto name = std::make_unique<TTemporaryName>();
#ifdef Q_OS_WIN
        name->path = paths[std::size_t(i)].c_str();
#else
        name->folder = handle;
        name->name = names[std::size_t(i)].c_str();
#endif
        name->taken = i % 3 != 0;
        RegisterTemporaryName(*name);
        registered.push_back(std::move(name));
    }
    UnregisterTemporaryName(*registered[1]);

    RemoveTemporaryNames();

    for (int i = 0; i < kNames; ++i) {
        const bool gone = i % 3 != 0 && i != 1;
        EXPECT_EQ(QFile::exists(folder.filePath(QString::fromStdString(names[std::size_t(i)]))), !gone) << i;
    }
    for (int i = 0; i < kNames; ++i) {
        if (i != 1)
            UnregisterTemporaryName(*registered[std::size_t(i)]);
    }
#ifndef Q_OS_WIN
    ::close(handle);
#endif
}

} // namespace
