// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "convert/uInputFiles.h"

#include <QString>
#include <QStringList>

#include <functional>

// Hands the passage plan of every route file the chosen paths stand for
// (TInputFiles, route files only), in order, to `write`, an empty line between two plans;
// writes no file. Files are passed over and damage is warned of as in the
// conversion run, and its errors end this run too. A route without
// waypoints has a plan without rows.
void PrintPassagePlans(const TChosenFiles& files, TInputHost& host, const std::function<void(const QString&)>& write);
