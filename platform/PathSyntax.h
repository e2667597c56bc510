// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>
#include <QString>

// "/" separates a path's folders everywhere; on Windows "\" does as well.
bool IsPathDelimiter(QChar c);

// The separator put between a folder and a name: the one the system shows.
QChar PathDelimiter();

// The length of a drive letter and its colon that start the path ("C:" in
// "C:Amstel.rte", a name in the drive's current folder): 2 on Windows where
// there is one, else 0.
qsizetype DrivePrefixLength(const QString& path);
