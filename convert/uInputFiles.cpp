// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/uInputFiles.h"

#include "geo/uGeoObjects.h"
#include "platform/Error.h"
#include "platform/FolderListing.h"
#include "platform/PathSyntax.h"
#include "platform/ReadOnlyFile.h"
#include "util/uFileUtils.h"

#include <QDir>
#include <QFileInfo>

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

// A found file whose head may be a layer's, when layers are asked for.
bool MayBeLayer(const TFolderEntry& entry)
{
    return entry.name.valid && (entry.kind == TEntryKind::etFile || entry.kind == TEntryKind::etFileLink)
           && !HasRouteExtension(entry.name.text);
}

// Below this many files to look at, other threads cost more than they save.
constexpr std::size_t kLookedAtAlone = 64;

// For each entry that may be a layer, whether its head is a layer's or why
// it cannot be read. Each look is an open, a read and a close, which the
// system does as well side by side: a library of many other files is looked
// at on a few threads.
std::vector<THeadVerdict> LookAtHeads(const THeldFolder& folder, const QList<TFolderEntry>& entries)
{
    std::vector<qsizetype> candidates;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (MayBeLayer(entries[i]))
            candidates.push_back(i);
    }
    std::vector<THeadVerdict> verdicts(std::size_t(entries.size()));
    const std::size_t shares =
        candidates.size() < kLookedAtAlone ? 1 : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 4);
    const auto lookAt = [&](std::size_t share) {
        for (std::size_t k = share; k < candidates.size(); k += shares) {
            const TFolderEntry& entry = entries[candidates[k]];
            const THeadLook look =
                HeadOfEntry(folder, entry.name.text, entry.kind == TEntryKind::etFileLink, cLongestFileHead);
            verdicts[std::size_t(candidates[k])] = {IsLayerHead(ParseFileHead(look.head)), look.problem};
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
    return verdicts;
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

// The name a named folder's own folder below the target takes: its last
// name as given, or, for ".", ".." or a root, as the system names it (a
// drive by its letter).
QString FolderOwnName(const QString& path)
{
    QString given = path;
    while (given.size() > 1 && IsPathDelimiter(given.back()))
        given.chop(1);
    QString name = ExtractFileName(given);
    if (!name.isEmpty() && name != u"." && name != u"..")
        return name;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    name = QFileInfo(canonical).fileName();
    if (!name.isEmpty())
        return name;
    return DrivePrefixLength(canonical) == 2 ? canonical.left(1) : QStringLiteral("hoofdmap");
}

// Where the files of each named folder go below the target: nowhere of its
// own when one folder is named, else a folder of its own name; one named
// twice (by two paths too) is one folder, and two of one name (in any letter
// case, which a file system may ignore) are told apart by a number.
QStringList TargetFoldersOfNamed(const TChosenFiles& chosen)
{
    QStringList targets(chosen.size());
    std::vector<std::pair<qsizetype, std::optional<TFileIdentity>>> folders;
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        if (chosen[i].nameValid && EntryAt(chosen[i].path).kind == TEntryKind::etFolder)
            folders.emplace_back(i, FileIdentity(chosen[i].path, true));
    }
    const auto sameAsFirst = [&folders](const auto& folder) {
        return folder.second && folder.second == folders.front().second;
    };
    if (folders.empty() || std::ranges::all_of(folders, sameAsFirst))
        return targets;
    struct TGiven {
        QString name;
        std::optional<TFileIdentity> folder;
    };
    std::vector<TGiven> given;
    for (const auto& folder : folders) {
        const qsizetype i = folder.first;
        const std::optional<TFileIdentity>& identity = folder.second;
        const auto same = std::ranges::find_if(given, [&](const TGiven& g) { return identity && g.folder == identity; });
        if (same != given.end()) {
            targets[i] = same->name;
            continue;
        }
        const QString own = FolderOwnName(chosen[i].path);
        QString name = own;
        for (int n = 2; std::ranges::any_of(given, [&](const TGiven& g) {
                 return g.name.compare(name, Qt::CaseInsensitive) == 0;
             });
             ++n)
            name = QStringLiteral("%1 (%2)").arg(own).arg(n);
        given.push_back({name, identity});
        targets[i] = name;
    }
    return targets;
}

} // namespace

bool TKnownInputs::Reads(const TFileIdentity& entry) const { return std::ranges::binary_search(fEntries, entry); }

THeadVerdict TKnownInputs::VerdictOn(const TFileIdentity& folder, const QString& name) const
{
    const auto found = fVerdicts.find({folder, name});
    return found == fVerdicts.end() ? THeadVerdict{} : found->second;
}

TKnownInputs KnowInputs(const TChosenFiles& chosen, TInputKinds kinds)
{
    class TSilentHost : public TInputHost {
        void Warn(const QString&) override {}
        void PassedOver(const TPassedOver&) override {}
    } silent;
    TKnownInputs known;
    const auto add = [&known](const std::optional<TFileIdentity>& entry) {
        if (entry)
            known.fEntries.push_back(*entry);
    };
    // Whatever a named path turns out to be, the user named it as an input;
    // a link and what it leads to alike.
    for (const TChosenFile& named : chosen) {
        if (named.nameValid) {
            add(FileIdentity(named.path, false));
            add(FileIdentity(named.path, true));
        }
    }
    TInputFiles walk(chosen, silent, kinds);
    walk.fLearning = &known;
    while (const auto input = walk.Next()) {
        if (input->folder) {
            add(IdentityIn(*input->folder, input->name, false));
            if (input->listedAsLink)
                add(IdentityIn(*input->folder, input->name, true));
        }
    }
    known.fCount = walk.Count();
    std::ranges::sort(known.fEntries);
    known.fEntries.erase(std::unique(known.fEntries.begin(), known.fEntries.end()), known.fEntries.end());
    return known;
}

TChosenFiles ChosenFiles(const QStringList& paths)
{
    TChosenFiles files;
    files.reserve(paths.size());
    for (const QString& path : paths)
        files.append({QDir::toNativeSeparators(path)});
    return files;
}

TInputFiles::TInputFiles(const TChosenFiles& chosen, TInputHost& host, TInputKinds kinds, const TKnownInputs* known)
    : fHost(host), fKinds(kinds), fKnown(known)
{
    const QStringList targets = TargetFoldersOfNamed(chosen);
    fNamed.reserve(chosen.size());
    for (qsizetype i = chosen.size() - 1; i >= 0; --i)
        fNamed.append({chosen[i], targets[i]});
}

TInputFiles::~TInputFiles() = default;

std::optional<TInputFile> TInputFiles::Next()
{
    for (;;) {
        if (fLevels.empty()) {
            if (fNamed.isEmpty())
                return std::nullopt;
            const TNamed named = fNamed.takeLast();
            if (auto next = TakeNamed(named))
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
        THeadVerdict verdict;
        if (!level.verdicts.empty()) {
            verdict = std::move(level.verdicts.back());
            level.verdicts.pop_back();
        }
        if (auto next = TakeFound(level, entry, verdict))
            return next;
    }
}

void TInputFiles::PassOver(const QString& path, TPassOver reason, const QString& systemReason)
{
    fHost.PassedOver({path, reason, systemReason});
}

std::optional<TInputFile> TInputFiles::TakeNamed(const TNamed& named)
{
    const TChosenFile& file = named.file;
    const TPathEntry entry = file.nameValid ? EntryAt(file.path) : TPathEntry{};
    if (file.nameValid && entry.kind == TEntryKind::etFolder) {
        Enter(OpenFolder(file.path), file.path, named.targetFolder, true);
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

std::optional<TInputFile> TInputFiles::TakeFound(TLevel& level, const TFolderEntry& entry, const THeadVerdict& verdict)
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
    const bool otherInput = verdict.layer || !verdict.problem.isEmpty();
    if (entry.kind == TEntryKind::etFolderLink || (!HasRouteExtension(entry.name.text) && !otherInput))
        return std::nullopt;
    ++fCount;
    ++fFound;
    if (!entry.name.valid)
        PassOver(path, TPassOver::poInvalidName);
    else if (entry.kind == TEntryKind::etDangling)
        PassOver(path, TPassOver::poMissing);
    else if (entry.kind == TEntryKind::etOther)
        PassOver(path, TPassOver::poNotAFile);
    else if (!verdict.problem.isEmpty())
        PassOver(path, TPassOver::poUnreadableFile, verdict.problem);
    else
        return TInputFile{path, level.subFolder, level.folder, entry.name.text, entry.kind == TEntryKind::etFileLink};
    return std::nullopt;
}

// A named file whose head cannot be read ends the run, as a named route
// that cannot be read does.
bool TInputFiles::TakesOtherFile(const TChosenFile& named) const
{
    if (fKinds != TInputKinds::ikRoutesAndLayers)
        return false;
    TReadOnlyFile file;
    return file.Open(named.path) && IsLayerHead(ParseFileHead(file.Head(cLongestFileHead)));
}

std::vector<THeadVerdict> TInputFiles::VerdictsOn(const THeldFolder& folder, const QList<TFolderEntry>& entries)
{
    if (!fKnown) {
        std::vector<THeadVerdict> verdicts = LookAtHeads(folder, entries);
        if (fLearning) {
            for (qsizetype i = 0; i < entries.size(); ++i) {
                const THeadVerdict& verdict = verdicts[std::size_t(i)];
                if (verdict.layer || !verdict.problem.isEmpty())
                    fLearning->fVerdicts.insert_or_assign({folder.Identity(), entries[i].name.text}, verdict);
            }
        }
        return verdicts;
    }
    std::vector<THeadVerdict> verdicts(std::size_t(entries.size()));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (MayBeLayer(entries[i]))
            verdicts[std::size_t(i)] = fKnown->VerdictOn(folder.Identity(), entries[i].name.text);
    }
    return verdicts;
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
    std::vector<THeadVerdict> verdicts;
    if (fKinds == TInputKinds::ikRoutesAndLayers)
        verdicts = VerdictsOn(*opening.folder, listing.entries);
    fLevels.push_back({opening.folder, subFolder, std::move(listing.entries), std::move(verdicts), named, fFound});
}
