// SPDX-License-Identifier: GPL-3.0-or-later
#include "geo/uFormatRecords.h"

#include "geo/uGeoObjects.h"
#include "util/uSharedSettings.h"

void InitFormatSettings()
{
    // Builds the point model's records from the system locale before the shared ones.
    InitGeoFormatSettings();
    InitSharedSettings();
}
