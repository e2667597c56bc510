// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/uRouteExport.h"

#include "export/uKMZWriter.h"
#include "export/uTRouteHelper.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "util/uFileUtils.h"
#include "util/uSafeFile.h"
#include "util/uTeeDevice.h"

#include <new>

TRouteExport::TRouteExport(const TGeoList& route, const TFilePlace& kml, const TFilePlace& kmz, bool keepKml)
    : fRoute(route), fKmlPlace(kml), fKmzPlace(kmz), fKeepKml(keepKml)
{
}

// Without Finish, the archive and the document go without a trace.
TRouteExport::~TRouteExport() = default;

void TRouteExport::PointLoaded(const TGeoPoint& point)
{
    ReportingMemory([&] {
        if (!fDocument)
            Begin();
        fDocument->Point(point);
    });
}

void TRouteExport::Finish()
{
    ReportingMemory([this] {
        if (!fDocument)
            Begin();
        fDocument->End();
        if (fKml)
            CommitSafeFile(*fKml);
        // An entry of a document that is not kept has the stamp that document would have had.
        fArchive->EndEntry(fKml ? EntryStampOf(*fKml) : NewFileStamp());
        fArchive->Release();
    });
}

void TRouteExport::Begin()
{
    if (fKeepKml)
        fKml = CreateSafeFile(fKmlPlace);
    fArchive = std::make_unique<TKMZWriter>(fKmzPlace);
    QIODevice& entry = fArchive->BeginEntry(ExtractFileName(fKmlPlace.path), TZipMethod::Deflate);
    if (fKml)
        fBoth = std::make_unique<TTeeDevice>(*fKml, entry);
    fDocument = std::make_unique<TRouteHelper::TKmlPathWriter>(fBoth ? static_cast<QIODevice&>(*fBoth) : entry);
    fDocument->Begin(fRoute);
}

// Memory that runs out is put on the archive, since it names no file; every
// other error is raised where it happens, naming its file.
template <typename Step>
void TRouteExport::ReportingMemory(Step&& step)
{
    try {
        step();
    } catch (const std::bad_alloc&) {
        throw Error::OutOfMemory(fKmzPlace.path, false);
    }
}
