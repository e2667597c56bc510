// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/uOutputPlan.h"

#include "platform/PathSyntax.h"
#include "util/uFileUtils.h"

#include <optional>
#include <utility>

namespace {

// Why an output may not take the name in the folder; none when it may.
std::optional<TPassOver> InTheWay(const THeldFolder& folder, const QString& name, const TKnownInputs& known)
{
    const auto entry = EntryStateIn(folder, name);
    if (!entry)
        return std::nullopt;
    if (known.Reads(entry->identity))
        return TPassOver::poOutputIsInput;
    if (entry->readOnly)
        return TPassOver::poReadOnlyOutput;
    return std::nullopt;
}

} // namespace

TOutputPlan PlanOutputs(const TInputFile& input, TInputKind kind, const THeldFolderPtr& folder,
                        const TRunOptions& options, const TKnownInputs& known)
{
    TOutputPlan plan;
    bool first = true;
    for (const TOutputRow& row : OutputRows()) {
        if (row.input != kind || !row.wanted(options))
            continue;
        const bool convertedFor = std::exchange(first, false);
        TFilePlace place(folder, ChangeFileExt(input.name, QString(row.extension)));
        if (const auto way = InTheWay(*folder, place.name, known)) {
            plan.left.append({input.path, *way, {}, place.path});
            if (convertedFor)
                return plan;
            continue;
        }
        bool keep = row.keeps(options);
        if (keep) {
            const QString kept = ChangeFileExt(input.name, QString(row.keptExtension));
            if (const auto way = InTheWay(*folder, kept, known)) {
                plan.left.append({input.path, *way, {}, folder->PathOf(kept)});
                keep = false;
            }
        }
        plan.outputs.push_back({&row, std::move(place), keep});
    }
    return plan;
}

QString DeviceNameOnTheWay(const TInputFile& input)
{
    for (const QString& name : input.targetSubFolder.split(PathDelimiter(), Qt::SkipEmptyParts)) {
        if (IsWindowsDeviceName(name))
            return name;
    }
    return IsWindowsDeviceName(input.name) ? input.name : QString();
}
