// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/uPassagePlanRun.h"

#include "convert/uInputLoad.h"
#include "export/uPassagePlan.h"
#include "geo/uRouteLibrary.h"
#include "platform/Error.h"
#include "platform/ReadOnlyFile.h"

#include <new>

namespace {

// Lines are handed on in pieces of about this many characters: a long route's
// plan need not be held whole, nor written line by line.
constexpr qsizetype kPiece = 1 << 15;

} // namespace

void PrintPassagePlans(const TChosenFiles& files, TInputHost& host, const std::function<void(const QString&)>& write)
{
    bool first = true;
    TInputFiles inputFiles(files, host);
    while (const auto input = inputFiles.Next()) {
        const QString& path = input->path;
        TReadOnlyFile file;
        TRoute route(path);
        if (!OpenInput(file, *input, host) || !LoadInput(route, TInputKind::ikRoute, file, path, host).Loaded())
            continue;
        QString piece = first ? QString() : QStringLiteral("\n");
        first = false;
        try {
            PassagePlan::Write(route, [&piece, &write](const QString& line) {
                piece += line;
                piece += u'\n';
                if (piece.size() >= kPiece) {
                    write(piece);
                    piece.clear();
                }
            });
        } catch (const std::bad_alloc&) {
            throw Error::OutOfMemory(path, true);
        }
        write(piece);
    }
}
