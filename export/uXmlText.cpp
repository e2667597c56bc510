// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/uXmlText.h"

#include <algorithm>

namespace {

// Characters escaped and encoded at a time: a piece grows five-fold at most.
constexpr qsizetype kPiece = 16 * 1024;

// The Char production of XML 1.0: tab, LF, CR and the listed ranges. Other control characters,
// U+FFFE and U+FFFF fail.
bool IsXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

// Tells `character` each code point the text keeps as XML content, and
// `entity` each escape it needs; what XML cannot carry is U+FFFD.
template <typename Character, typename Entity>
void ForXmlContent(QStringView text, Character&& character, Entity&& entity)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A valid pair is joined into one code point above U+FFFF, which IsXmlChar accepts. A
        // surrogate without its partner falls through to U+FFFD below.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            character(QChar::surrogateToUcs4(c, text.at(++i)));
        else if (c == u'&')
            entity("&amp;");
        else if (c == u'<')
            entity("&lt;");
        else if (c == u'>')
            entity("&gt;");
        else if (c.isSurrogate() || !IsXmlChar(c.unicode()))
            character(char32_t(QChar::ReplacementCharacter));
        else
            character(char32_t(c.unicode()));
    }
}

} // namespace

QString XmlText(QStringView name)
{
    QString text;
    // The input size is a lower bound, since entities only make the text longer.
    text.reserve(name.size());
    ForXmlContent(
        name, [&text](char32_t c) { text += QStringView(QChar::fromUcs4(c)); },
        [&text](const char* entity) { text += QLatin1StringView(entity); });
    return text;
}

void AppendXmlText(std::string& to, QStringView text)
{
    ForXmlContent(
        text,
        [&to](char32_t c) {
            // UTF-8 by hand. For example, U+00FC gives 0xC3 0xBC, and U+20AC gives 0xE2 0x82 0xAC.
            if (c < 0x80) {
                to += char(c);
            } else if (c < 0x800) {
                to += char(0xC0 | c >> 6);
                to += char(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                to += char(0xE0 | c >> 12);
                to += char(0x80 | (c >> 6 & 0x3F));
                to += char(0x80 | (c & 0x3F));
            } else {
                to += char(0xF0 | c >> 18);
                to += char(0x80 | (c >> 12 & 0x3F));
                to += char(0x80 | (c >> 6 & 0x3F));
                to += char(0x80 | (c & 0x3F));
            }
        },
        [&to](const char* entity) { to += entity; });
}

void WriteXmlText(TCrLfWriter& writer, QStringView text)
{
    // Reused for every piece, so its capacity carries over from one piece to the next.
    std::string piece;
    while (!text.isEmpty()) {
        qsizetype size = std::min(text.size(), kPiece);
        // A surrogate pair stays whole.
        if (size < text.size() && text.at(size - 1).isHighSurrogate())
            ++size;
        piece.clear();
        AppendXmlText(piece, text.first(size));
        writer.Write(QByteArrayView(piece.data(), qsizetype(piece.size())));
        text = text.sliced(size);
    }
}
