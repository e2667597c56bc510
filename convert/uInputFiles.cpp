// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/uInputFiles.h"

#include "geo/uGeoObjects.h"
#include "platform/Error.h"
#include "platform/FolderListing.h"
#include "platform/ReadOnlyFile.h"
#include "util/uFileUtils.h"

#include <QDir>

#include <algorithm>
#include <exception>
#include <future>
#include <system_error>
#include <thread>

namespace {

// Extensions are compared in ASCII upper case: other letters never appear
// in ".rte" or ".trk", and a locale's case rules must not decide it.
QString UpperExtension(const QString& path)
{
    QString upper = ExtractFileExt(path);
    for (QChar& c : upper) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return upper;
}

bool HasRouteExtension(const QString& path) { return UpperExtension(path) == u".RTE"; }
bool HasTrackExtension(const QString& path) { return UpperExtension(path) == u".TRK"; }

// Whether an opened file begins with a layer's head.
bool HasLayerHead(TReadOnlyFile& file) { return IsLayerHead(ParseFileHead(file.read(cLongestFileHead))); }

// A found file whose head may be a layer's, when layers are asked for.
bool MayBeLayer(const TFolderEntry& entry)
{
    return entry.name.valid && (entry.kind == TEntryKind::etFile || entry.kind == TEntryKind::etFileLink)
           && !HasRouteExtension(entry.name.text);
}

// Below this many files to look at, other threads cost more than they save.
constexpr std::size_t kLookedAtAlone = 64;

// For each entry, whether it may be a layer and its head is a layer's. Each
// look is an open, a read and a close, which the system does as well side
// by side: a library of many other files is looked at on a few threads.
std::vector<char> LayerHeads(const THeldFolder& folder, const QList<TFolderEntry>& entries)
{
    std::vector<qsizetype> candidates;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (MayBeLayer(entries[i]))
            candidates.push_back(i);
    }
    std::vector<char> layerHeads(std::size_t(entries.size()), 0);
    const std::size_t shares =
        candidates.size() < kLookedAtAlone ? 1 : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 4);
    const auto lookAt = [&](std::size_t share) {
        for (std::size_t k = share; k < candidates.size(); k += shares) {
            const TFolderEntry& entry = entries[candidates[k]];
            layerHeads[std::size_t(candidates[k])] = IsLayerHead(ParseFileHead(
                HeadOfEntry(folder, entry.name.text, entry.kind == TEntryKind::etFileLink, cLongestFileHead)));
        }
    };
    // A thread the system will not give leaves its share to this one.
    std::vector<std::future<void>> others;
    std::vector<std::size_t> ownShares{0};
    for (std::size_t share = 1; share < shares; ++share) {
        try {
            others.push_back(std::async(std::launch::async, lookAt, share));
        } catch (const std::system_error&) {
            ownShares.push_back(share);
        }
    }
    std::exception_ptr failure;
    try {
        for (const std::size_t share : ownShares)
            lookAt(share);
    } catch (...) {
        failure = std::current_exception();
    }
    for (std::future<void>& other : others) {
        try {
            other.get();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    return layerHeads;
}

// UTF-16 units compare as code points once the surrogates, which stand for
// code points above all others, are moved above the units that follow them.
char16_t CodePointRank(char16_t unit)
{
    if (unit >= 0xE000)
        return char16_t(unit - 0x800);
    if (unit >= 0xD800)
        return char16_t(unit + 0x2000);
    return unit;
}

bool CodePointLess(const QString& a, const QString& b)
{
    const auto [left, right] = std::mismatch(a.cbegin(), a.cend(), b.cbegin(), b.cend());
    if (right == b.cend())
        return false;
    if (left == a.cend())
        return true;
    return CodePointRank(left->unicode()) < CodePointRank(right->unicode());
}

} // namespace

TChosenFiles ChosenFiles(const QStringList& paths)
{
    TChosenFiles files;
    files.reserve(paths.size());
    for (const QString& path : paths)
        files.append({QDir::toNativeSeparators(path)});
    return files;
}

TInputFiles::TInputFiles(const TChosenFiles& chosen, TInputHost& host, TInputKinds kinds)
    : fHost(host), fKinds(kinds)
{
    fNamed.reserve(chosen.size());
    for (auto file = chosen.crbegin(); file != chosen.crend(); ++file)
        fNamed.append(*file);
}

TInputFiles::~TInputFiles() = default;

std::optional<TInputFile> TInputFiles::Next()
{
    for (;;) {
        if (fLevels.empty()) {
            if (fNamed.isEmpty())
                return std::nullopt;
            const TChosenFile file = fNamed.takeLast();
            if (auto next = TakeNamed(file))
                return next;
            continue;
        }
        TLevel& level = fLevels.back();
        if (level.entries.isEmpty()) {
            if (level.named && fFound == level.foundBefore)
                PassOver(level.folder->Path(), TPassOver::poEmptyFolder);
            fLevels.pop_back();
            continue;
        }
        const TFolderEntry entry = level.entries.takeLast();
        const bool layerHead = !level.layerHeads.empty() && level.layerHeads.back();
        if (!level.layerHeads.empty())
            level.layerHeads.pop_back();
        if (auto next = TakeFound(level, entry, layerHead))
            return next;
    }
}

void TInputFiles::PassOver(const QString& path, TPassOver reason, const QString& systemReason)
{
    fHost.PassedOver({path, reason, systemReason});
}

std::optional<TInputFile> TInputFiles::TakeNamed(const TChosenFile& file)
{
    const TPathEntry entry = file.nameValid ? EntryAt(file.path) : TPathEntry{};
    if (file.nameValid && entry.kind == TEntryKind::etFolder) {
        Enter(OpenFolder(file.path), file.path, QString(), true);
        return std::nullopt;
    }
    ++fCount;
    if (!file.nameValid)
        PassOver(file.path, TPassOver::poInvalidName);
    else if (!entry.problem.isEmpty())
        PassOver(file.path, TPassOver::poUnreadableFile, entry.problem);
    else if (entry.kind == TEntryKind::etDangling)
        PassOver(file.path, TPassOver::poMissing);
    else if (entry.kind == TEntryKind::etOther)
        PassOver(file.path, TPassOver::poNotAFile);
    else if (!HasRouteExtension(file.path) && !TakesOtherFile(file))
        PassOver(file.path, HasTrackExtension(file.path) ? TPassOver::poTrack : TPassOver::poOtherExtension);
    else if (const QString listed = ListedName(file.path); !listed.isEmpty())
        return TInputFile{file.path, QString(), nullptr, listed, false};
    else
        return TInputFile{file.path, QString(), nullptr, ExtractFileName(file.path), false};
    return std::nullopt;
}

std::optional<TInputFile> TInputFiles::TakeFound(TLevel& level, const TFolderEntry& entry, bool layerHead)
{
    const QString path = level.folder->PathOf(entry.name.text);
    if (entry.kind == TEntryKind::etFolder) {
        if (!entry.name.valid)
            PassOver(path, TPassOver::poInvalidName);
        else
            Enter(OpenSubFolder(level.folder, entry.name.text), path, PathInFolder(level.subFolder, entry.name.text),
                  false);
        return std::nullopt;
    }
    if (entry.kind == TEntryKind::etFolderLink || (!HasRouteExtension(entry.name.text) && !layerHead))
        return std::nullopt;
    ++fCount;
    ++fFound;
    if (!entry.name.valid)
        PassOver(path, TPassOver::poInvalidName);
    else if (entry.kind == TEntryKind::etDangling)
        PassOver(path, TPassOver::poMissing);
    else if (entry.kind == TEntryKind::etOther)
        PassOver(path, TPassOver::poNotAFile);
    else
        return TInputFile{path, level.subFolder, level.folder, entry.name.text, entry.kind == TEntryKind::etFileLink};
    return std::nullopt;
}

// A named file that cannot be opened is passed over for its extension.
bool TInputFiles::TakesOtherFile(const TChosenFile& named) const
{
    if (fKinds != TInputKinds::ikRoutesAndLayers)
        return false;
    try {
        TReadOnlyFile file;
        return file.Open(named.path) && HasLayerHead(file);
    } catch (const Error& error) {
        if (error.Kind() != TErrorKind::ekCannotOpen)
            throw;
        return false;
    }
}

bool TInputFiles::OnTheWayDown(const TFileIdentity& folder) const
{
    return std::any_of(fLevels.cbegin(), fLevels.cend(),
                       [&folder](const TLevel& level) { return level.folder->Identity() == folder; });
}

// Lists the folder so that its entries come next, in name order, and, for a
// named folder, the check whether any route file was found under it.
void TInputFiles::Enter(const TFolderOpening& opening, const QString& path, const QString& subFolder, bool named)
{
    if (!opening.folder) {
        PassOver(path, TPassOver::poUnreadableFolder, opening.problem);
        return;
    }
    // Where links show as plain folders, a loop is known by the folder's identity.
    if (!named && OnTheWayDown(opening.folder->Identity()))
        return;
    TFolderListing listing = ListFolder(*opening.folder);
    if (!listing.problem.isEmpty()) {
        PassOver(path, TPassOver::poUnreadableFolder, listing.problem);
        return;
    }
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const TFolderEntry& a, const TFolderEntry& b) { return CodePointLess(b.name.text, a.name.text); });
    std::vector<char> layerHeads;
    if (fKinds == TInputKinds::ikRoutesAndLayers)
        layerHeads = LayerHeads(*opening.folder, listing.entries);
    fLevels.push_back({opening.folder, subFolder, std::move(listing.entries), std::move(layerHeads), named, fFound});
}
