// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "convert/uInputFiles.h"
#include "convert/uOutputs.h"

#include <QList>
#include <QString>

#include <vector>

// An output an input is to have: its row, where it goes, and whether it
// keeps its document beside it.
struct TPlannedOutput {
    const TOutputRow* row;
    TFilePlace place;
    bool keepDocument;
};

// The outputs the options ask for of an input of its kind, in table order,
// and those left out: an output never takes the place of a file the run
// reads (of any name, a hard link or another letter case of one too), nor
// replaces a file its user made read-only. When the first output, the one
// the input is converted for, is left out, the input has none.
struct TOutputPlan {
    std::vector<TPlannedOutput> outputs;
    QList<TPassedOver> left; // each naming the input and the output left out
};

TOutputPlan PlanOutputs(const TInputFile& input, TInputKind kind, const THeldFolderPtr& folder,
                        const TRunOptions& options, const TKnownInputs& known);

// The first name on the way to the input's outputs that Windows takes for a
// device: of a folder below the target, or the input's own, which its
// outputs share up to the extension; empty when there is none. Such outputs
// are made on no system, so that a library converted anywhere can be
// carried to Windows.
QString DeviceNameOnTheWay(const TInputFile& input);
