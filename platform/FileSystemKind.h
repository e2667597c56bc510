// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

// Whether an open file or folder lies on a file system of the kernel's own
// (/proc, /sys, debugfs and their like), whose files are interfaces rather
// than data: reading one can take something away (/proc/kmsg) or reach
// another process's memory. None are read for their kind. Windows has none.
bool OnPseudoFileSystem(qintptr handle);
// The same for the entry a path names, through links.
bool PathOnPseudoFileSystem(const QString& path);
