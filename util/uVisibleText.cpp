// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/uVisibleText.h"

#include <algorithm>

namespace {

// Covers C0, DEL and C1; surrogate halves lie outside these ranges, so a character beyond the BMP
// passes through whole.
bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

} // namespace

QString VisibleText(const QString& text)
{
    // Text without a control character is returned as given, and no copy is built.
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return IsControl(c.unicode()); }))
        return text;
    QString visible;
    visible.reserve(text.size() + 16);
    for (const QChar c : text) {
        // Each control becomes four zero-padded hex digits, which are uppercased, so 0x1F gives
        // "<U+001F>".
        if (IsControl(c.unicode()))
            visible += QStringLiteral("<U+%1>").arg(uint(c.unicode()), 4, 16, QChar(u'0')).toUpper();
        else
            visible += c;
    }
    return visible;
}
