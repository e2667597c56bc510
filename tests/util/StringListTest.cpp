// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/uStringList.h"

#include <gtest/gtest.h>

namespace {

TEST(StringList, SplitsAtEveryKindOfLineBreak)
{
    TStringList list;
    // CR LF, lone LF and lone CR each end one line, and the final CR LF adds no empty line, which
    // leaves four lines.
    list.SetText(QStringLiteral("a\r\nb\nc\rd\r\n"));
    EXPECT_EQ(list.Lines, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
    // An empty line between two breaks is kept, as "a" followed by an empty line; only the final
    // break is dropped.
    list.SetText(QStringLiteral("a\r\n\r\n"));
    EXPECT_EQ(list.Lines, (QStringList{QStringLiteral("a"), QString()}));
    list.SetText(QString());
    EXPECT_TRUE(list.Lines.isEmpty());
    list.Lines = {QStringLiteral("x"), QStringLiteral("y")};
    // Every line gets CR LF, the last one included.
    EXPECT_EQ(list.Text(), QStringLiteral("x\r\ny\r\n"));
}

} // namespace
