// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "util/uCrLfWriter.h"

#include <QString>
#include <QStringView>

#include <string>

// A text as XML element content: "&", "<" and ">" escaped, and characters
// XML cannot carry at all (control characters from a damaged file, lone
// surrogates) replaced by U+FFFD.
QString XmlText(QStringView text);

// The same as UTF-8, appended; and onto `writer`, a piece at a time: a long
// text is never escaped whole in memory.
void AppendXmlText(std::string& to, QStringView text);
void WriteXmlText(TCrLfWriter& writer, QStringView text);
