// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PathSyntax.h"

#ifdef Q_OS_WIN

bool IsPathDelimiter(QChar c) { return c == u'\\' || c == u'/'; }
QChar PathDelimiter() { return u'\\'; }

qsizetype DrivePrefixLength(const QString& path)
{
    // Only an ASCII letter and a colon count: "d:notes" gives 2, while "1:x" or a lone "C" gives
    // 0, since the size is checked first.
    const bool drive = path.size() >= 2 && path.at(1) == u':'
                       && ((path.at(0) >= u'A' && path.at(0) <= u'Z') || (path.at(0) >= u'a' && path.at(0) <= u'z'));
    return drive ? 2 : 0;
}

#else

// Only "/" separates here, so a backslash stays part of a name.
bool IsPathDelimiter(QChar c) { return c == u'/'; }
QChar PathDelimiter() { return u'/'; }

qsizetype DrivePrefixLength(const QString&) { return 0; }

#endif
