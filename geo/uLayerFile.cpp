// SPDX-License-Identifier: GPL-3.0-or-later
#include "geo/uGeoObjects.h"

#include "geo/uEasyCrypt.h"
#include "geo/uStreamUtils.h"
#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/ReadOnlyFile.h"
#include "util/uSafeFile.h"

#include <QScopeGuard>

#include <algorithm>
#include <exception>

// The layer file format: the version header, the point and layer records and
// the files that hold them.

namespace {

// The kind written into new layers; IsLayerHead also accepts any other kind beginning "L-", and
// "LAYER".
const QByteArray kLayerKind("L-GEO");
const QByteArray kLayerClass("TGeoList");

// The last entry of cVersions, so appending an entry changes the version every save without an
// explicit version writes; with IDs 0 to 6 it is 6.
quint16 CurrentVersion() { return cVersions.back().ID(); }

// Points read from versions 1 to 5 do not keep their stored GUIDs.
bool HasStaleGuids(quint16 version) { return version >= 1 && version <= 5; }

// A long file is read ahead in large pieces from the start.
constexpr qint64 kFileWindow = 64 * 1024;

// The head of the file `reader` reads, which stays unread.
TFileHead PeekFileHead(TStreamReader& reader) { return ParseFileHead(reader.PeekUpTo(cLongestFileHead)); }

// An error of a notification, carried past the load's damage containment:
// it is none of the file's.
struct TNotificationError {
    // The exception thrown by fOnPointLoaded; both loaders rethrow it unwrapped, so even an
    // ekDamage Error from a callback is never taken for file damage.
    std::exception_ptr Raised;
};

// The head of a file; none when the name is no existing regular file.
std::optional<TFileHead> ReadFileHead(const QString& fileName)
{
    // Errors raised by Open pass to the caller; IsValidLayer turns the ekCannotOpen kind into
    // false.
    TReadOnlyFile file;
    if (!file.Open(fileName))
        return std::nullopt;
    // The buffer holds just cLongestFileHead bytes, as only the head is looked at.
    TStreamReader reader(file, cLongestFileHead);
    return PeekFileHead(reader);
}

} // namespace

// ---------------------------------------------------------------- TkdVersion

TkdVersion::TkdVersion(const QByteArray& fileID, quint16 id, const QByteArray& className)
    : fID(id)
{
    setFileID(fileID);
    setClassName(className);
}

// The cleared ID 0 is itself a known version, as cVersions lists it.
void TkdVersion::Clear()
{
    fFileID.clear();
    fID = 0;
    fClassName.clear();
}

// Only the IDs are looked at, by IsKnownVersion and CurrentVersion, so the order matters: the last
// entry is the current version.
const std::array<TkdVersion, 7> cVersions = {
    TkdVersion({}, 0, {}), TkdVersion({}, 1, {}), TkdVersion({}, 2, {}), TkdVersion({}, 3, {}),
    TkdVersion({}, 4, {}), TkdVersion({}, 5, {}), TkdVersion({}, 6, {})};

bool IsKnownVersion(quint16 id)
{
    return std::ranges::any_of(cVersions, [id](const TkdVersion& v) { return v.ID() == id; });
}

// The layout is a counted kind text, a 16-bit ID low byte first, then a counted class name; e.g.
// 05 "L-GEO" 06 00 08 "TGeoList" gives Kind "L-GEO" and Version 6. Kind is set as soon as its text
// is whole; Version only when all three parts are.
TFileHead ParseFileHead(QByteArrayView bytes)
{
    TFileHead head;
    // A short text: a count byte, then the bytes; none when cut short.
    qsizetype at = 0;
    const auto text = [&]() -> std::optional<QByteArrayView> {
        if (at >= bytes.size())
            return std::nullopt;
        // The count byte is read unsigned, so 0xFF is a length of 255, not -1.
        const qsizetype size = static_cast<uchar>(bytes[at]);
        // Comparing what is left after the count byte never adds to `at`, so it cannot overflow;
        // with 3 bytes left and a count of 5 the text is none.
        if (bytes.size() - at - 1 < size)
            return std::nullopt;
        const QByteArrayView result = bytes.sliced(at + 1, size);
        at += 1 + size;
        return result;
    };
    const std::optional<QByteArrayView> kind = text();
    if (!kind)
        return head;
    // Kind keeps at most FileIDCapacity bytes, but the whole kind text has been skipped, so the ID
    // is still read after it.
    head.Kind = kind->first(std::min(kind->size(), TkdVersion::FileIDCapacity)).toByteArray();
    if (bytes.size() - at < 2)
        return head;
    // Low byte first: bytes 06 00 give 6, bytes 01 02 give 0x0201 = 513.
    const auto id = static_cast<quint16>(static_cast<uchar>(bytes[at]) | static_cast<uchar>(bytes[at + 1]) << 8);
    at += 2;
    // A cut class name leaves Version none while Kind stays set, which is all IsLayerHead needs.
    if (const std::optional<QByteArrayView> className = text())
        head.Version = TkdVersion(kind->toByteArray(), id, className->toByteArray());
    return head;
}

std::optional<TkdVersion> ReadFileVersion(const QString& fileName)
{
    const std::optional<TFileHead> head = ReadFileHead(fileName);
    // None both when the file cannot be opened and when its head is incomplete.
    return head ? head->Version : std::nullopt;
}

bool IsLayerHead(const TFileHead& head)
{
    // Unlike IsRouteHead, the version is not checked: "L-GEO" with any ID passes, "ROUTE" fails.
    return head.Kind && (head.Kind->startsWith("L-") || *head.Kind == "LAYER");
}

bool IsValidLayer(const QString& fileName, QString* problem)
{
    // Only ekCannotOpen becomes false with a message; `problem` is left untouched when the file is
    // missing or of another kind.
    try {
        const std::optional<TFileHead> head = ReadFileHead(fileName);
        return head && IsLayerHead(*head);
    } catch (const Error& error) {
        if (error.Kind() != TErrorKind::ekCannotOpen)
            throw;
        if (problem)
            *problem = error.Message();
        return false;
    }
}

TkdVersion NewLayerVersion() { return TkdVersion(kLayerKind, CurrentVersion(), kLayerClass); }

// ------------------------------------------------------------- point records

void TGeoPoint::WriteStrEncrypt(QIODevice& stream, const QByteArray& text) const
{
    // ReadStrEncrypt undoes AnsiCode with AnsiDeCode, so fEncrypt must be known before any of
    // these strings is read back.
    WriteString(stream, fEncrypt ? AnsiCode(text) : text);
}

QByteArray TGeoPoint::ReadStrEncrypt(TStreamReader& stream) const
{
    const QByteArrayView text = TakeString(stream);
    return fEncrypt ? AnsiDeCode(text) : text.toByteArray();
}

void TGeoPoint::ReadCaption(TStreamReader& stream)
{
    const QByteArrayView stored = TakeString(stream);
    // The decoded bytes get their own array so that the view `text` points at memory that outlives
    // this statement.
    const QByteArray decoded = fEncrypt ? AnsiDeCode(stored) : QByteArray();
    // Without bytes 0x80 to 0x9F Latin-1 gives the same characters as FromAnsi, e.g. 0xE9 is é
    // either way.
    const QByteArrayView text = fEncrypt ? QByteArrayView(decoded) : stored;
    // Windows-1252 differs from Latin-1 only from 0x80 to 0x9F.
    if (std::none_of(text.begin(), text.end(), [](char b) { return (static_cast<uchar>(b) & 0xE0) == 0x80; }))
        fCaption.AssignLatin1(text);
    else
        fCaption.Assign(FromAnsi(text));
}

void TGeoPoint::LoadFromStream(QIODevice& stream, quint16 version)
{
    TStreamReader reader(stream);
    LoadFromStream(reader, version);
}

void TGeoPoint::LoadFromStream(TStreamReader& stream, quint16 version)
{
    // Versions 1 to 5 skip the stored GUID text and make a fresh one, so each load of such a file
    // gives its points new GUIDs.
    if (HasStaleGuids(version)) {
        SkipString(stream);
        RecreateGuid();
    } else {
        fGuid = ReadGUID(stream);
    }
    // Fields come in SaveToStream's order; the flag comes before the texts that depend on it.
    fEncrypt = ReadBoolean(stream);
    fDateCreated = ReadDateTime(stream);
    fDateChanged = ReadDateTime(stream);
    QByteArray tags = ReadStrEncrypt(stream);
    QByteArray text = ReadStrEncrypt(stream);
    SetExtras(std::move(tags), std::move(text));
    ReadCaption(stream);
    fLatitude = ReadDouble(stream);
    fLongitude = ReadDouble(stream);
    // Version 0 has no permission flags; the point's own values stay as they were.
    if (version != 0) {
        fCanDelete = ReadBoolean(stream);
        fCanEdit = ReadBoolean(stream);
    }
}

// The GUID is written at every version; readers of versions 1 to 5 skip it as text.
void TGeoPoint::SaveToStream(QIODevice& stream, quint16 version) const
{
    WriteGUID(stream, fGuid);
    WriteBoolean(stream, fEncrypt);
    WriteDateTime(stream, fDateCreated);
    WriteDateTime(stream, fDateChanged);
    WriteStrEncrypt(stream, Tags());
    WriteStrEncrypt(stream, Text());
    // The caption is stored as ANSI bytes, matching ReadCaption's decoding.
    WriteStrEncrypt(stream, ToAnsi(Caption()));
    WriteDouble(stream, fLatitude);
    WriteDouble(stream, fLongitude);
    if (version != 0) {
        WriteBoolean(stream, fCanDelete);
        WriteBoolean(stream, fCanEdit);
    }
}

// The smallest record a version can take, used to bound ReservePoints: version 0 gives 42 + 45 =
// 87 bytes, versions 1 to 5 give 4 + 45 + 2 = 51, version 6 gives 89.
qint64 TGeoPoint::MinRecordSize(quint16 version)
{
    constexpr qint64 guid = 4 + 38;
    constexpr qint64 skippedGuid = 4; // any text at all
    constexpr qint64 common = 1 + 8 + 8 + 3 * 4 + 8 + 8; // flag, dates, texts, position
    constexpr qint64 permissions = 2;
    if (version == 0)
        return guid + common;
    return (HasStaleGuids(version) ? skippedGuid : guid) + common + permissions;
}

// --------------------------------------------------------------------- files

bool TGeoList::IsValidHead(const TFileHead& head) const { return IsLayerHead(head); }

// IsValidHead is virtual, so a route checks for its own "ROUTE" kind here.
bool TGeoList::IsValidFile(const QString& fileName) const
{
    const std::optional<TFileHead> head = ReadFileHead(fileName);
    return head && IsValidHead(*head);
}

bool TGeoList::LoadFromFile(const QString& value)
{
    // Read-only: a file others may not write still loads. Opened once: the
    // head read for the load tells the file's kind.
    TReadOnlyFile file;
    // A file that fails to open gives false without anything being read.
    return file.Open(value) && LoadFromFile(file).Loaded();
}

TGeoList::TLoadOutcome TGeoList::LoadFromFile(TReadOnlyFile& file)
{
    TLoadOutcome outcome;
    if (!file.isOpen())
        return outcome;
    // Preset so an invalid head reports why: an empty file can never have a valid head.
    outcome.Result = file.size() == 0 ? TLoadOutcome::lrEmpty : TLoadOutcome::lrOtherKind;
    // The peeked head stays in the reader's window, so LoadLayer reads it again as the layer
    // record.
    TStreamReader reader(file, kFileWindow);
    outcome.Head = PeekFileHead(reader);
    if (!IsValidHead(outcome.Head))
        return outcome;
    // A file of the layer's own name is not reloaded; its points and changed mark stay.
    if (file.FileName() == fFilename) {
        outcome.Result = TLoadOutcome::lrLoadedAlready;
        return outcome;
    }
    fFilename = file.FileName();
    fClaimedCount.reset();
    fLoadDamage.reset();
    // The guard runs on every exit, a throw included, so the layer counts as unchanged after any
    // load that got this far.
    const auto done = qScopeGuard([this] { fHasChanged = false; });
    Notify(fOnBeforeLoad);
    try {
        LoadFromReader(reader);
    } catch (const TNotificationError& notification) {
        std::rethrow_exception(notification.Raised);
    } catch (const Error& e) {
        if (e.Kind() != TErrorKind::ekDamage)
            throw;
        // What was read before the damage stays.
        fLoadDamage = TLoadDamage{fClaimedCount};
    }
    Notify(fOnAfterLoad);
    outcome.Result = TLoadOutcome::lrLoaded;
    outcome.Damage = fLoadDamage;
    return outcome;
}

// The new name stays even when the save fails; SaveSelection restores the old one itself.
bool TGeoList::SaveToFile(const QString& value, quint16 version, bool selection)
{
    fFilename = value;
    return SaveToFile(version, selection);
}

bool TGeoList::SaveToFile(const QString& value, bool selection)
{
    fFilename = value;
    return SaveToFile(selection);
}

bool TGeoList::SaveToFile(bool selection) { return SaveToFile(CurrentVersion(), selection); }

bool TGeoList::SaveToFile(quint16 version, bool selection)
{
    // The old file is replaced only by a complete new one; an uncommitted
    // one is discarded with `file`.
    const auto done = qScopeGuard([this] { fHasChanged = false; });
    Notify(fOnBeforeSave);
    bool saved = false;
    try {
        // Any std::exception while creating, writing or committing gives false, and fOnAfterSave
        // is still sent; other exceptions pass on without it.
        const auto file = CreateSafeFile(fFilename);
        SaveToStream(*file, version, selection);
        CommitSafeFile(*file);
        saved = true;
    } catch (const std::exception&) {
        saved = false;
    }
    Notify(fOnAfterSave);
    return saved;
}

// Unlike LoadFromFile this sets no file name, sends no notifications and contains no damage: every
// Error passes on.
void TGeoList::LoadFromStream(QIODevice& stream)
{
    TStreamReader reader(stream);
    try {
        LoadFromReader(reader);
    } catch (const TNotificationError& notification) {
        std::rethrow_exception(notification.Raised);
    }
}

// The points are read at the version LoadLayer has just taken from the stream, so each file is
// read in its own format.
void TGeoList::LoadFromReader(TStreamReader& stream)
{
    LoadLayer(stream);
    LoadPOIs(stream, fFileVersion.ID());
}

// The header writes `version` with fFileVersion's kind and class, so a loaded layer saves under
// its own kind.
void TGeoList::SaveToStream(QIODevice& stream, quint16 version, bool selection) const
{
    SaveLayer(stream, version);
    SavePOIs(stream, version, selection);
}

void TGeoList::LoadLayer(TStreamReader& stream)
{
    // The file's own header replaces fFileVersion, which later saves write back.
    fFileVersion.setFileID(ReadString8(stream));
    fFileVersion.setID(ReadWord(stream));
    fFileVersion.setClassName(ReadString8(stream));
    fGUID = ReadGUID(stream);
    fDateCreated = ReadDateTime(stream);
    if (fFileVersion.ID() != 0)
        fCategory = FromAnsi(ReadString(stream));
    fCaption = FromAnsi(ReadString(stream));
    ReadStringList(stream, fDescription);
    ReadStringList(stream, fTags);
    ReadStringList(stream, fNotes);
    ReadStringList(stream, fColofon);
    if (fFileVersion.ID() != 0) {
        fCanDelete = ReadBoolean(stream);
        fCanEdit = ReadBoolean(stream);
    }
}

void TGeoList::SaveLayer(QIODevice& stream, quint16 version) const
{
    WriteString8(stream, fFileVersion.FileID());
    WriteWord(stream, version);
    WriteString8(stream, fFileVersion.ClassName());
    WriteGUID(stream, fGUID);
    WriteDateTime(stream, fDateCreated);
    if (version != 0)
        WriteString(stream, ToAnsi(fCategory));
    WriteString(stream, ToAnsi(fCaption));
    WriteStringList(stream, &fDescription);
    WriteStringList(stream, &fTags);
    WriteStringList(stream, &fNotes);
    WriteStringList(stream, &fColofon);
    if (version != 0) {
        WriteBoolean(stream, fCanDelete);
        WriteBoolean(stream, fCanEdit);
    }
}

void TGeoList::LoadPOIs(TStreamReader& stream, quint16 version)
{
    // Read signed: a negative count is refused by ReservePoints as damage.
    const qint32 count = ReadInteger(stream);
    ReservePoints(count, stream, version);
    for (qint32 i = 0; i < count; ++i) {
        // The point is added before it is read, so LoadPoint can delete it again if reading fails.
        TGeoPoint& point = *AddForLoading();
        LoadPoint(point, stream, version);
        if (!fOnPointLoaded)
            continue;
        try {
            fOnPointLoaded(point);
        } catch (...) {
            // Wrapped so the catch for damage in LoadFromFile cannot mistake it.
            throw TNotificationError{std::current_exception()};
        }
    }
}

void TGeoList::SavePOIs(QIODevice& stream, quint16 version, bool selection) const
{
    // This count tells LoadPOIs how many records follow.
    WriteInteger(stream, GetCount(selection));
    for (const TGeoPoint* const item : fItems) {
        if (!selection || item->fSelected)
            item->SaveToStream(stream, version);
    }
}

void TGeoList::ReservePoints(qint32 count, const TStreamReader& stream, quint16 version)
{
    if (count < 0) {
        // Cleared first, so the damage record carries no claimed count.
        fClaimedCount.reset();
        throw Error(TErrorKind::ekDamage, ErrorText::ArgumentOutOfRange());
    }
    fClaimedCount = count;
    // A damaged count must not claim more memory than the file could fill.
    const qint64 room = std::min<qint64>(count, stream.BytesLeft() / TGeoPoint::MinRecordSize(version));
    // Added to the items already there, as loading appends.
    fItems.reserve(fItems.size() + static_cast<std::size_t>(room));
    if (fBlocks)
        fBlocks->Expect(static_cast<std::size_t>(room));
}

void TGeoList::LoadPoint(TGeoPoint& point, TStreamReader& stream, quint16 version)
{
    try {
        point.LoadFromStream(stream, version);
    } catch (...) {
        // A half-read point is deleted before the error passes on, so only whole points stay.
        DiscardPoint(point.fIndex);
        throw;
    }
}

void TGeoList::DiscardPoint(int index) { Delete(index); }
