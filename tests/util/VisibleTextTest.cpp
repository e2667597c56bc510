// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/uVisibleText.h"

#include <gtest/gtest.h>

namespace {

TEST(VisibleText, ControlCharactersBecomeTheirCodeAndNothingElseChanges)
{
    // The cases cover text without controls (markup and non-ASCII left as is), NUL, CR LF and tab,
    // both edges of C0, DEL and C1 with U+00A0 just past them, and a character outside the BMP
    // whose surrogate halves are no controls.
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("Haven \u00EB \u20AC <b>&amp;"), QStringLiteral("Haven \u00EB \u20AC <b>&amp;")},
        {QString(QChar(0)) + QStringLiteral("A"), QStringLiteral("<U+0000>A")},
        {QStringLiteral("a\r\nb\tc"), QStringLiteral("a<U+000D><U+000A>b<U+0009>c")},
        {QStringLiteral("\u001F \u007F \u0080 \u009F \u00A0"), QStringLiteral("<U+001F> <U+007F> <U+0080> <U+009F> \u00A0")},
        {QStringLiteral("\U0001F6A2"), QStringLiteral("\U0001F6A2")},
    };
    // The input is attached to the failure message so that a failing case can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ(VisibleText(c.text), c.shown) << c.text.toStdString();
}

} // namespace
