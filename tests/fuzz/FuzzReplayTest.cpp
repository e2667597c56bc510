// SPDX-License-Identifier: GPL-3.0-or-later
// Every fuzz target keeps its promises for its seeds and for every input
// that once broke it (tests/fixtures/fuzz/<target>/).
#include "fuzz/FuzzTargets.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// Google Test uses this overload to print a TFuzzTarget parameter, so failure messages name the
// target instead of dumping its bytes.
void PrintTo(const TFuzzTarget& target, std::ostream* os) { *os << target.Name; }

namespace {

class FuzzReplay : public ::testing::TestWithParam<TFuzzTarget> {};

TEST_P(FuzzReplay, SeedsAndFormerCrashes)
{
    const TFuzzTarget& target = GetParam();
    // Every seed must run without throwing; a failure shows the input in hex.
    for (const QByteArray& seed : target.Seeds())
        EXPECT_NO_THROW(target.Run(seed)) << seed.toHex().toStdString();

    // Each target has a folder of former crash inputs named after it; a missing or empty folder
    // gives no entries and nothing to replay.
    const QDir fixtures(QStringLiteral(FUZZ_FIXTURES "/%1").arg(QLatin1String(target.Name)));
    for (const QString& name : fixtures.entryList(QDir::Files)) {
        QFile file(fixtures.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_NO_THROW(target.Run(file.readAll())) << name.toStdString();
    }
}

// Each target becomes its own test instance, named after the target.
INSTANTIATE_TEST_SUITE_P(EveryTarget, FuzzReplay, ::testing::ValuesIn(FuzzTargets().begin(), FuzzTargets().end()),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
