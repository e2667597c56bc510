// SPDX-License-Identifier: GPL-3.0-or-later
#include "geo/uEasyCrypt.h"
#include "geo/uGeoObjects.h"
#include "geo/uStreamUtils.h"
#include "platform/Error.h"
#include "platform/ReadOnlyFile.h"
#include "support/RefusedWrite.h"
#include "support/LayerBytes.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <functional>
#include <utility>
#include <vector>

namespace {

// A layer with every kind of metadata and three points: a scrambled one,
// one with texts beyond ASCII, and a selected one at 0,0.
std::unique_ptr<TGeoList> Sample()
{
    auto layer = std::make_unique<TGeoList>();
    // SetSampleMetadata fills the layer's metadata fields; the round trip expects its date created
    // of 45000.25 and its notes to come back, and the damage tests search for the text "notitie"
    // in the notes.
    SetSampleMetadata(*layer);
    // Turning deletion off makes the stored permission visible: the round trip expects false where
    // a version stores the layer's permissions and the fresh layer's true where it does not.
    layer->setCanDelete(false);

    TGeoPoint* haven = layer->Add();
    haven->setCaption(QStringLiteral("Haven"));
    haven->setTags("boei");
    // A byte above 0x7F in the text of the scrambled point checks that such bytes come back
    // unchanged through scrambling and every version.
    haven->setText("Kade \x80 5");
    haven->setLatitude(51.44);
    haven->setLongitude(3.57);
    haven->setCanDelete(false);
    // Only this point is scrambled, so a damage test that rewrites the first point's tags touches
    // a scrambled record, and a too-long text on it makes a save fail.
    haven->setEncrypt(true);

    TGeoPoint* sluis = layer->Add();
    // Characters beyond ASCII in a caption must come back unchanged from every version the round
    // trip writes.
    sluis->setCaption(QStringLiteral("Sluis \u00E9\u20AC"));
    sluis->setLatitude(-33.9);
    sluis->setLongitude(18.4);
    sluis->setCanEdit(false);

    // The third point keeps its defaults apart from being selected; with the first point also
    // selected, the selection test expects exactly these two back.
    layer->Add()->setSelected(true);
    return layer;
}

// A layer with a name and notes of its own, to show what a load replaced.
void Preset(TGeoList& layer)
{
    // Every value here differs from the sample, so each check can tell whether a load replaced it
    // or left it, e.g. category "Oud" stays after a version-0 load.
    layer.SetFileVersion_FileID("L-OLD");
    layer.setCaption(QStringLiteral("Vorig"));
    layer.setCategory(QStringLiteral("Oud"));
    layer.Notes().Lines = {QStringLiteral("oud")};
}

// The fixture gives each test its own temporary folder, through which WriteFile, Path and fDir
// work.
class TempFiles : public ::testing::Test, protected TempFolder {};

// ------------------------------------------------------------------ writing

TEST(LayerFormat, EmptyLayerByteForByte)
{
    TGeoList layer;
    layer.setDateCreated(1.5);
    // The layer GUID is written as a 4-byte little-endian length, 0x26 = 38, then its 38 Latin-1
    // characters: 42 bytes.
    const QByteArray guid = Hex("26 00 00 00") + layer.GUIDStr().toLatin1();
    const QByteArray head = Hex("05") + "L-GEO";
    // After the version come the class name with its length byte (9 bytes), the GUID (42) and the
    // date created as a little-endian double: 1.5 is 0x3FF8000000000000.
    const QByteArray afterVersion = Hex("08") + "TGeoList" + guid + Hex("00 00 00 00 00 00 F8 3F");
    const QByteArray emptyText = Hex("00 00 00 00");

    // Size at version 6: head 6 + version 2 + 59 = 67, six empty texts 24 = 91, two permission
    // bytes = 93, and a final zero count of four bytes = 97.
    const QByteArray v6 = Saved(layer, 6);
    EXPECT_EQ(v6.size(), 97);
    EXPECT_EQ(v6, head + Hex("06 00") + afterVersion + emptyText + emptyText + emptyText.repeated(4) + Hex("01 01")
                      + emptyText);

    // Version 0 has one empty text fewer and no permission bytes: 67 + 5 × 4 + 4 = 91.
    const QByteArray v0 = Saved(layer, 0);
    EXPECT_EQ(v0.size(), 91);
    EXPECT_EQ(v0, head + Hex("00 00") + afterVersion + emptyText + emptyText.repeated(4) + emptyText);
}

TEST(LayerFormat, ScrambledPointTextsKeepTheirLength)
{
    TGeoPoint point;
    point.setEncrypt(true);
    point.setCaption(QStringLiteral("Haven"));
    const QByteArray record = Written([&](QIODevice& s) { point.SaveToStream(s, 6); });
    // GUID, flag, two dates, two empty texts, then the caption.
    const qsizetype caption = 42 + 1 + 16 + 4 + 4;
    EXPECT_EQ(record.mid(42, 1), Hex("01"));
    // The length field still says 5 and five bytes follow; only their values are scrambled, so the
    // record's size does not depend on scrambling.
    EXPECT_EQ(record.mid(caption, 9), Hex("05 00 00 00 4D 67 7D 6D 77"));
    // After the 9 caption bytes come 16 more bytes and the two permission bytes: 67 + 9 + 16 + 2 =
    // 94.
    EXPECT_EQ(record.size(), caption + 9 + 16 + 2);

    QByteArray data = record;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    TGeoPoint loaded;
    // Reading the same version back undoes the scrambling and restores the flag, so the plain
    // caption returns.
    loaded.LoadFromStream(buffer, 6);
    EXPECT_EQ(loaded.Caption(), QStringLiteral("Haven"));
    EXPECT_TRUE(loaded.Encrypt());
}

TEST(LayerFormat, VersionZeroRecordLacksThePermissions)
{
    TGeoPoint point;
    const QByteArray v0 = Written([&](QIODevice& s) { point.SaveToStream(s, 0); });
    const QByteArray v3 = Written([&](QIODevice& s) { point.SaveToStream(s, 3); });
    // MinRecordSize(0) is the smallest record version 0 can write, reached here because every text
    // is empty.
    EXPECT_EQ(v0.size(), TGeoPoint::MinRecordSize(0));
    // The two bytes 01 01 are the default permissions, which version-0 records do not carry.
    EXPECT_EQ(v3, v0 + Hex("01 01")); // later versions all write the newest record
}

TEST(LayerFormat, SavingAtAnotherVersionLeavesTheFileVersion)
{
    auto layer = Sample();
    layer->SetFileVersion_FileID("ROUTE");
    layer->SetFileVersion_Classname("TRoute");
    const QByteArray bytes = Saved(*layer, 2);
    // The head takes the kind and class name from the layer's own FileVersion and only the version
    // number from the argument.
    EXPECT_TRUE(bytes.startsWith(Header("ROUTE", 2, "TRoute")));
    // Saving at version 2 leaves the layer's FileVersion at 6, the version it was created with.
    EXPECT_EQ(layer->FileVersion().ID(), 6);
}

TEST(LayerFormat, SelectionWritesOnlySelectedPointsWithTheirCount)
{
    auto layer = Sample();
    // With points 0 and 2 selected, only those two are written, in list order, and the count field
    // says 2, so a load stops cleanly after them.
    layer->GetItem(0)->setSelected(true);
    TGeoList loaded;
    LoadBytes(loaded, Saved(*layer, 6, true));
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.GetItem(0)->GUID(), layer->GetItem(0)->GUID());
    EXPECT_EQ(loaded.GetItem(1)->GUID(), layer->GetItem(2)->GUID());
}

// ---------------------------------------------------------------- round trip

struct VersionRow {
    // Version number written and read in this row of the table.
    quint16 version;
    // Whether points keep their saved GUIDs; versions 1 to 5 give each loaded point a new one.
    bool pointGuidsKept;
    // Whether points carry their permission bytes; only version 0 lacks them.
    bool pointPermissionsStored;
    // Whether the layer's category and permissions are stored; only version 0 lacks them, so the
    // preset category and the default permissions stay.
    bool categoryAndPermissionsStored;
};

class LayerRoundTrip : public ::testing::TestWithParam<VersionRow> {};

TEST_P(LayerRoundTrip, ReadsBackWhatTheVersionStores)
{
    const VersionRow row = GetParam();
    const auto saved = Sample();
    TGeoList loaded;
    // Presetting the target shows which fields a load overwrites and which it leaves as they were.
    Preset(loaded);
    LoadBytes(loaded, Saved(*saved, row.version));

    // The kind, class name and version number come from the file, replacing the preset "L-OLD".
    EXPECT_EQ(loaded.FileVersion().FileID(), QByteArray("L-GEO"));
    EXPECT_EQ(loaded.FileVersion().ID(), row.version);
    EXPECT_EQ(loaded.FileVersion().ClassName(), QByteArray("TGeoList"));
    EXPECT_EQ(loaded.GUID(), saved->GUID());
    EXPECT_EQ(loaded.DateCreated(), 45000.25);
    EXPECT_EQ(loaded.Caption(), saved->Caption());
    EXPECT_EQ(loaded.Description().Lines, saved->Description().Lines);
    EXPECT_EQ(loaded.Tags().Lines, saved->Tags().Lines);
    EXPECT_EQ(loaded.Notes().Lines, saved->Notes().Lines);
    EXPECT_EQ(loaded.Colofon().Lines, saved->Colofon().Lines);
    EXPECT_EQ(loaded.Category(), row.categoryAndPermissionsStored ? saved->Category() : QStringLiteral("Oud"));
    // Where the version does not store permissions, the loaded layer keeps its default true; where
    // it does, the sample's false comes back.
    EXPECT_EQ(loaded.CanDelete(), !row.categoryAndPermissionsStored);
    EXPECT_EQ(loaded.CanEdit(), !row.categoryAndPermissionsStored);

    ASSERT_EQ(loaded.Count(), saved->Count());
    for (int i = 0; i < saved->Count(); ++i) {
        SCOPED_TRACE(i);
        ExpectSamePoint(*loaded.GetItem(i), *saved->GetItem(i), row.pointGuidsKept, row.pointPermissionsStored);
    }
}

// Version 7 is not one the writer knows; the row expects it to read like version 6. The lambda
// names each case after its version, as in "Version7".
INSTANTIATE_TEST_SUITE_P(EveryVersion, LayerRoundTrip,
                         ::testing::Values(VersionRow{0, true, false, false}, VersionRow{1, false, true, true},
                                           VersionRow{2, false, true, true}, VersionRow{3, false, true, true},
                                           VersionRow{4, false, true, true}, VersionRow{5, false, true, true},
                                           VersionRow{6, true, true, true},
                                           // unknown newer versions read as the newest
                                           VersionRow{7, true, true, true}),
                         [](const auto& info) { return "Version" + std::to_string(info.param.version); });

TEST(LayerFormat, PointsFromVersionsOneToFiveGetDistinctNewGuids)
{
    auto layer = Sample();
    // Two points with the same GUID, saved at version 3 whose point GUIDs are not kept, must each
    // get a fresh non-null GUID on load.
    layer->GetItem(1)->setGUID(layer->GetItem(0)->GUID());
    TGeoList loaded;
    LoadBytes(loaded, Saved(*layer, 3));
    EXPECT_NE(loaded.GetItem(0)->GUID(), loaded.GetItem(1)->GUID());
    EXPECT_FALSE(loaded.GetItem(0)->GUID().isNull());
}

// ------------------------------------------------------------ damaged input

// Where the fields of the sample's version-6 image lie.
struct SampleImage {
    // The version-6 image of the sample, built piece by piece so the offsets below are known.
    QByteArray bytes;
    // Offset of the 4-byte point count, just after the layer metadata.
    qsizetype count;              // the point count
    // Offset where each point's record starts, in list order.
    std::vector<qsizetype> point; // each point record

    explicit SampleImage(const TGeoList& layer)
    {
        // SaveLayer writes only the head and metadata; the count and records are appended here by
        // hand in the same order a whole save uses.
        bytes = Written([&](QIODevice& s) { layer.SaveLayer(s, 6); });
        count = bytes.size();
        bytes += Int32(layer.Count());
        for (int i = 0; i < layer.Count(); ++i) {
            point.push_back(bytes.size());
            bytes += Written([&](QIODevice& s) { layer.GetItem(i)->SaveToStream(s, 6); });
        }
    }
};

// The order matters: the checks compare with >=, so each value means everything up to it came
// through.
enum class Read { Header, UpToDescription, AllMetadata };

struct Damage {
    const char* name;
    std::function<void(SampleImage&)> apply;
    // How far the metadata was read before the damage.
    Read read;
    // How many complete points the load kept.
    int points;
};

void Cut(SampleImage& image, qsizetype at) { image.bytes.truncate(at); }

class DamagedLayerFiles : public TempFiles {};

TEST_F(DamagedLayerFiles, KeepEverythingCompleteBeforeTheDamage)
{
    // The layer GUID's length field starts at offset 17: kind length 1, "L-GEO" 5, version 2,
    // class name length 1, "TGeoList" 8.
    const qsizetype layerGuid = 1 + 5 + 2 + 1 + 8;
    // Each case damages a fresh image at one spot. Text lengths are replaced in their 4-byte field
    // just before the text, the first point's tags sit after its GUID, flag and dates (42 + 1 +
    // 16), and offset 7 of the second point is inside its GUID text. A count above the records
    // left keeps all three points, and the count of two billion must not make the load reserve
    // room for it.
    const Damage damages[] = {
        {"cut in the layer GUID", [&](SampleImage& m) { Cut(m, layerGuid + 10); }, Read::Header, 0},
        {"layer GUID not a GUID", [&](SampleImage& m) { m.bytes[layerGuid + 5] = 'X'; }, Read::Header, 0},
        {"cut in the notes", [](SampleImage& m) { Cut(m, m.bytes.indexOf("notitie") + 3); }, Read::UpToDescription, 0},
        {"notes longer than the file",
         [](SampleImage& m) { m.bytes.replace(m.bytes.indexOf("notitie") - 4, 4, Int32(0x7FFFFFF0)); },
         Read::UpToDescription, 0},
        {"cut in the point count", [](SampleImage& m) { Cut(m, m.count + 2); }, Read::AllMetadata, 0},
        {"negative point count", [](SampleImage& m) { m.bytes.replace(m.count, 4, Int32(-1)); }, Read::AllMetadata, 0},
        {"first point's tags longer than the file",
         [](SampleImage& m) { m.bytes.replace(m.point[0] + 42 + 1 + 16, 4, Int32(0x7FFFFFFF)); }, Read::AllMetadata, 0},
        {"cut in the second point's caption", [](SampleImage& m) { Cut(m, m.bytes.indexOf("Sluis") + 2); },
         Read::AllMetadata, 1},
        {"second point's GUID not a GUID", [](SampleImage& m) { m.bytes[m.point[1] + 4 + 3] = 'g'; },
         Read::AllMetadata, 1},
        {"last point one byte short", [](SampleImage& m) { Cut(m, m.bytes.size() - 1); }, Read::AllMetadata, 2},
        {"count of five for three points", [](SampleImage& m) { m.bytes.replace(m.count, 4, Int32(5)); },
         Read::AllMetadata, 3},
        {"count of two billion for three points",
         [](SampleImage& m) { m.bytes.replace(m.count, 4, Int32(2000000000)); }, Read::AllMetadata, 3},
    };
    const auto sample = Sample();
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        SampleImage image(*sample);
        damage.apply(image);
        const QString path = WriteFile(QString::fromLatin1(damage.name), image.bytes);

        TGeoList layer;
        Preset(layer);
        int afterLoad = 0;
        layer.setOnAfterLoad([&](TGeoList&) { ++afterLoad; });
        // A damaged file does not raise here: the load keeps what it read in full and still runs
        // the after-load notification exactly once.
        layer.LoadFromFile(path);

        EXPECT_EQ(afterLoad, 1);
        EXPECT_EQ(layer.Filename(), path);
        EXPECT_FALSE(layer.HasChanged());
        EXPECT_EQ(layer.FileVersion().FileID(), QByteArray("L-GEO"));
        // When only the head came through, the preset caption stays; the description is empty
        // either way, since the preset sets none.
        EXPECT_EQ(layer.Caption(), damage.read >= Read::UpToDescription ? sample->Caption() : QStringLiteral("Vorig"));
        EXPECT_EQ(layer.Description().Lines, damage.read >= Read::UpToDescription ? sample->Description().Lines
                                                                                  : QStringList());
        // Notes come back only when the whole metadata was read; a cut inside them leaves the
        // preset notes.
        EXPECT_EQ(layer.Notes().Lines,
                  damage.read == Read::AllMetadata ? sample->Notes().Lines : QStringList{QStringLiteral("oud")});
        // The sample's CanEdit of false comes back only with the whole metadata; otherwise the
        // default true stays.
        EXPECT_EQ(layer.CanEdit(), damage.read != Read::AllMetadata);
        ASSERT_EQ(layer.Count(), damage.points);
        for (int i = 0; i < layer.Count(); ++i)
            ExpectSamePoint(*layer.GetItem(i), *sample->GetItem(i), true, true);
    }
}

TEST_F(DamagedLayerFiles, ADamagedCountReservesNoMoreThanTheFileCouldHold)
{
    SampleImage image(*Sample());
    image.bytes.replace(image.count, 4, Int32(2000000000));
    TGeoList layer;
    layer.LoadFromFile(WriteFile(QStringLiteral("huge.lay"), image.bytes));
    EXPECT_EQ(layer.Count(), 3);
    // With a count of two billion, the room reserved stays within what the file's remaining bytes
    // could hold, at most 16 here, not the stored count.
    EXPECT_LE(layer.Capacity(), 16);
}

TEST(LayerFormat, ReservesRoomForTheStoredCountOnce)
{
    // Points with empty texts take the fewest bytes a record can.
    TGeoList saved;
    for (int i = 0; i < 10; ++i)
        saved.Add();
    // Each version must reserve exactly the stored count of 10 in one step, with no growth past
    // it.
    for (const quint16 version : {0, 3, 6}) {
        TGeoList loaded;
        LoadBytes(loaded, Saved(saved, version));
        EXPECT_EQ(loaded.Capacity(), 10) << version;
    }
}

// A layer that records the points it had to give up.
class TDiscardingList : public TGeoList {
public:
    // Indexes passed to DiscardPoint, in call order.
    std::vector<int> discarded;

protected:
    void DiscardPoint(int index) override
    {
        discarded.push_back(index);
        // The base call still removes the point; the override only records the index.
        TGeoList::DiscardPoint(index);
    }
};

TEST(LayerFormat, StreamLoadRaisesAndDropsTheRecordCutShort)
{
    SampleImage cut(*Sample());
    Cut(cut, cut.bytes.size() - 1);
    TDiscardingList layer;
    // The layer already holds a point, so the stream load appends after it and indexes start at 1.
    layer.Add();
    EXPECT_EQ(ErrorOf([&] { LoadBytes(layer, cut.bytes); }), QStringLiteral("Stream read error"));
    EXPECT_EQ(layer.Count(), 3); // the point it had, and two complete ones
    // Only the cut third record, at index 3 after the existing point, is dropped; the two complete
    // records stay.
    EXPECT_EQ(layer.discarded, std::vector<int>{3});

    SampleImage negative(*Sample());
    negative.bytes.replace(negative.count, 4, Int32(-1));
    TDiscardingList other;
    // A negative count is refused before any record is read, so nothing is added and nothing
    // discarded.
    EXPECT_EQ(ErrorOf([&] { LoadBytes(other, negative.bytes); }), QStringLiteral("Argument out of range"));
    EXPECT_EQ(other.Count(), 0);
    EXPECT_TRUE(other.discarded.empty());
}

// Each point is handed on as soon as it is read in full, in order, with the
// layer holding the points up to it; a point cut short never is.
TEST(LayerFormat, HandsOnEachPointAsSoonAsItIsRead)
{
    const auto sample = Sample();
    SampleImage cut(*sample);
    Cut(cut, cut.bytes.size() - 1);
    TGeoList layer;
    std::vector<std::pair<QString, int>> seen; // caption, points in the layer then
    // Records the count at the moment of each call, showing the point is already in the layer when
    // it is handed on.
    layer.setOnPointLoaded([&](const TGeoPoint& point) { seen.emplace_back(point.Caption(), layer.Count()); });
    EXPECT_EQ(ErrorOf([&] { LoadBytes(layer, cut.bytes); }), QStringLiteral("Stream read error"));
    ASSERT_EQ(layer.Count(), sample->Count() - 1);
    std::vector<std::pair<QString, int>> expected;
    for (int i = 0; i < layer.Count(); ++i)
        expected.emplace_back(sample->GetItem(i)->Caption(), i + 1);
    EXPECT_EQ(seen, expected);
}

// ------------------------------------------------------------------ validity

class LayerValidity : public TempFiles {};

TEST_F(LayerValidity, ByKindOnly)
{
    const struct {
        const char* name;
        QByteArray bytes;
        bool valid;
    } files[] = {
        {"plain layer", Header("L-GEO", 6, "TGeoList"), true},
        {"LAYER", Header("LAYER", 6, "TGeoList"), true},
        {"other L- kind", Header("L-ABC", 2, "X"), true},
        {"kind cut to LAYER", Header("LAYERS", 6, "TGeoList"), true},
        {"version 7", Header("L-GEO", 7, "TGeoList"), true},
        {"nothing after the kind", Hex("05") + "L-GEO", true},
        {"route", Header("ROUTE", 6, "TRoute"), false},
        {"routes", Header("ROUTES", 6, "TRoute"), false},
        {"lower-case kind", Header("l-geo", 6, "TGeoList"), false},
        {"kind cut short", Hex("05") + "L-G", false},
        {"empty", QByteArray(), false},
    };
    for (const auto& f : files) {
        const QString path = WriteFile(QString::fromLatin1(f.name), f.bytes);
        EXPECT_EQ(IsValidLayer(path), f.valid) << f.name;
        EXPECT_EQ(TGeoList().IsValidFile(path), f.valid) << f.name;
    }
    // A missing file and a folder are no layers.
    EXPECT_FALSE(IsValidLayer(Path(QStringLiteral("missing"))));
    EXPECT_FALSE(IsValidLayer(fDir.path()));
}

TEST_F(LayerValidity, FileVersionOfTheHeader)
{
    const std::optional<TkdVersion> route =
        ReadFileVersion(WriteFile(QStringLiteral("a"), Header("ROUTES", 3, QByteArray(30, 'C')) + "rest"));
    ASSERT_TRUE(route);
    EXPECT_EQ(route->FileID(), QByteArray("ROUTE"));
    EXPECT_EQ(route->ID(), 3);
    EXPECT_EQ(route->ClassName(), QByteArray(25, 'C'));

    // Without the class name after the version, or with the version cut to one byte, no file
    // version is read.
    EXPECT_FALSE(ReadFileVersion(WriteFile(QStringLiteral("b"), Hex("05") + "ROUTE" + Hex("06 00"))));
    EXPECT_FALSE(ReadFileVersion(WriteFile(QStringLiteral("c"), Hex("05") + "ROUTE" + Hex("06"))));
    EXPECT_FALSE(ReadFileVersion(Path(QStringLiteral("missing"))));
}

// ----------------------------------------------------------- loading a file

class LayerFileLoad : public TempFiles {};

TEST_F(LayerFileLoad, InvalidFileChangesNothing)
{
    // Overwriting the five kind bytes at offset 1 turns an otherwise intact layer image into a
    // route.
    const QString path = WriteFile(QStringLiteral("route.rte"), Saved(*Sample(), 6).replace(1, 5, "ROUTE"));
    TGeoList layer;
    bool notified = false;
    layer.setOnBeforeLoad([&](TGeoList&) { notified = true; });
    layer.LoadFromFile(path);
    layer.LoadFromFile(Path(QStringLiteral("missing")));
    EXPECT_TRUE(layer.Filename().isEmpty());
    EXPECT_EQ(layer.Count(), 0);
    // Neither file is loaded, so the before-load notification never runs and Filename stays empty.
    EXPECT_FALSE(notified);
}

// A load tells what it made of a file, so that nobody need look at it again
// to tell a user why it was not taken.
TEST_F(LayerFileLoad, TellsWhatTheFileWas)
{
    using TOutcome = TGeoList::TLoadOutcome;
    const QByteArray whole = Saved(*Sample(), 6);
    const struct {
        const char* name;
        QByteArray bytes;
        TOutcome::TResult result;
        const char* kind; // as the head tells it; none for too short a head
        bool damaged;
    } files[] = {
        {"a layer", whole, TOutcome::lrLoaded, "L-GEO", false},
        {"a layer cut short", whole.left(whole.size() - 3), TOutcome::lrLoaded, "L-GEO", true},
        {"a route", QByteArray(whole).replace(1, 5, "ROUTE"), TOutcome::lrOtherKind, "ROUTE", false},
        {"something else", "Havens\r\n", TOutcome::lrOtherKind, nullptr, false},
        {"empty", QByteArray(), TOutcome::lrEmpty, nullptr, false},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        TReadOnlyFile file;
        ASSERT_TRUE(file.Open(WriteFile(QString::fromLatin1(f.name), f.bytes)));
        TGeoList layer;
        const TOutcome outcome = layer.LoadFromFile(file);
        EXPECT_EQ(outcome.Result, f.result);
        EXPECT_EQ(outcome.Head.Kind, f.kind ? std::optional<QByteArray>(f.kind) : std::nullopt);
        EXPECT_EQ(outcome.Damage.has_value(), f.damaged);
        EXPECT_EQ(outcome.Loaded(), f.result == TOutcome::lrLoaded);
    }
    TReadOnlyFile again;
    ASSERT_TRUE(again.Open(Path(QStringLiteral("a layer"))));
    TGeoList layer;
    layer.LoadFromFile(Path(QStringLiteral("a layer")));
    // The layer has loaded this file by its path already, so loading it again through an open file
    // is reported as loaded already.
    EXPECT_EQ(layer.LoadFromFile(again).Result, TOutcome::lrLoadedAlready);
    TReadOnlyFile unopened;
    // A file object that was never opened is reported as no file.
    EXPECT_EQ(TGeoList().LoadFromFile(unopened).Result, TOutcome::lrNotAFile);
}

TEST_F(LayerFileLoad, NotifiesAroundTheLoadAndLoadsAGivenNameOnce)
{
    const QString path = WriteFile(QStringLiteral("a.lay"), Saved(*Sample(), 6));
    TGeoList layer;
    QStringList events;
    layer.setOnBeforeLoad([&](TGeoList& sender) {
        // The before-load notification sees the new file name already set and the layer still
        // empty: "before 1 0".
        events << QStringLiteral("before %1 %2").arg(sender.Filename() == path).arg(sender.Count());
    });
    layer.setOnAfterLoad([&](TGeoList& sender) {
        events << QStringLiteral("after %1 %2").arg(sender.Filename() == path).arg(sender.Count());
    });
    layer.LoadFromFile(path);
    // A second load of the same path runs no notifications and adds no points, so three points
    // stay.
    layer.LoadFromFile(path);
    EXPECT_EQ(events, (QStringList{QStringLiteral("before 1 0"), QStringLiteral("after 1 3")}));
    EXPECT_EQ(layer.Count(), 3);
    EXPECT_FALSE(layer.HasChanged());

    // Constructing with a path loads that file.
    const TGeoList constructed(path);
    EXPECT_EQ(constructed.Count(), 3);
    EXPECT_EQ(constructed.Caption(), Sample()->Caption());
}

TEST_F(LayerFileLoad, ANotificationsErrorReachesTheCallerAfterTheLoadIsClosed)
{
    const QString path = WriteFile(QStringLiteral("a.lay"), Saved(*Sample(), 6));
    TGeoList layer;
    // An error raised after the load has finished reaches the caller unchanged, while the loaded
    // points stay and the layer counts as unchanged.
    layer.setOnAfterLoad([](TGeoList&) { throw Error(TErrorKind::ekInvalidValue, QStringLiteral("gestopt")); });
    EXPECT_EQ(ErrorOf([&] { layer.LoadFromFile(path); }), QStringLiteral("gestopt"));
    EXPECT_EQ(layer.Count(), 3);
    EXPECT_FALSE(layer.HasChanged());
}

// What a point's notification raises is its own, whatever its kind: never
// taken for damage in the file, nor for a failure to read it.
TEST_F(LayerFileLoad, APointNotificationsErrorIsNeitherDamageNorTheFilesFailure)
{
    const QString path = WriteFile(QStringLiteral("a.lay"), Saved(*Sample(), 6));
    // The four errors include the kinds a damaged or unreadable file would raise, so the test can
    // show that none of them is taken for damage.
    const Error raised[] = {Error::RangeCheck(), Error::StreamRead(),
                            Error::CannotReadFile(Path(QStringLiteral("ander.kml")), QStringLiteral("Input/output error")),
                            Error::CannotCreateFile(Path(QStringLiteral("a.kmz")), QStringLiteral("File too large"))};
    for (const Error& error : raised) {
        SCOPED_TRACE(error.Message().toStdString());
        TGeoList layer;
        // Throws a copy of each error from the first point loaded; the catch checks that its kind
        // and message arrive unchanged.
        layer.setOnPointLoaded([&error](const TGeoPoint&) { throw error; });
        try {
            layer.LoadFromFile(path);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.Kind(), error.Kind());
            EXPECT_EQ(e.Message(), error.Message());
        }
        // An error from a notification leaves no damage recorded for the load.
        EXPECT_FALSE(layer.LoadDamage());
    }
}

#ifndef Q_OS_WIN
// The point count printed by the load tool, run as an unprivileged user when
// we are root (whom permission bits do not stop), else in this process.
QString LoadAsUnprivilegedUser(const QString& path, const QString& folder)
{
    // Permission bits stop a user who is not root, so the load runs in this process and returns
    // the count or the error message.
    if (geteuid() != 0) {
        try {
            TGeoList layer;
            layer.LoadFromFile(path);
            return QString::number(layer.Count());
        } catch (const Error& e) {
            return e.Message();
        }
    }
    // As root, the tool is copied into the test folder, whose permissions let other users read and
    // enter it, and then run as "nobody".
    const QString tool = folder + QStringLiteral("/load_layer");
    if (!QFile::exists(tool) && !QFile::copy(QString::fromUtf8(LOAD_LAYER_TOOL), tool))
        return QStringLiteral("cannot copy the load tool");
    QProcess process;
    process.start(QStringLiteral("runuser"),
                  {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), tool, path});
    // Waits up to 60 s; the output is the tool's trimmed standard output followed by its standard
    // error.
    if (!process.waitForFinished(60000))
        return QStringLiteral("load tool did not finish");
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed()
           + QString::fromUtf8(process.readAllStandardError());
}

TEST_F(LayerFileLoad, AFileNobodyMayWriteLoadsInFull)
{
    // Every bit except write for group and others, so "nobody" can enter the folder but not write
    // in it.
    const auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                     | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(fDir.path(), all));
    const QString readOnly = WriteFile(QStringLiteral("read-only.lay"), Saved(*Sample(), 6));
    ASSERT_TRUE(
        QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    EXPECT_EQ(LoadAsUnprivilegedUser(readOnly, fDir.path()), QStringLiteral("3"));

    const QString unreadable = WriteFile(QStringLiteral("unreadable.lay"), Saved(*Sample(), 6));
    // With no permission bits at all, the load fails with the open error and its message, as the
    // expected text shows.
    ASSERT_TRUE(QFile::setPermissions(unreadable, {}));
    EXPECT_EQ(LoadAsUnprivilegedUser(unreadable, fDir.path()),
              QStringLiteral("Cannot open file \"%1\". Permission denied").arg(unreadable));
}
#else
// The chart software may have a route file open, for writing too: it loads all the same.
TEST_F(LayerFileLoad, AFileAnotherProgramHasOpenLoadsInFull)
{
    const QString path = WriteFile(QStringLiteral("open.lay"), Saved(*Sample(), 6));
    // Holds the file open for reading and writing, sharing read, write and delete; the load must
    // still read all three points.
    const HANDLE held = CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    TGeoList layer;
    EXPECT_TRUE(layer.LoadFromFile(path));
    EXPECT_EQ(layer.Count(), 3);
    CloseHandle(held);
}
#endif

// A file that grows shorter while it loads is no damage in it: the load
// fails, and says what happened.
TEST_F(LayerFileLoad, AFileThatGrowsShorterWhileItLoadsFailsSayingSo)
{
    TGeoList big;
    // Enough points that the file is far longer than 1000 bytes and the first resize truncates it
    // while points are still to be read.
    for (int i = 0; i < 20000; ++i) // far beyond the first piece read
        big.Add()->setLatitude(i * 1e-4);
    const QString path = WriteFile(QStringLiteral("big.lay"), Saved(big, 6));
    TGeoList layer;
    // std::exchange returns the old flag and sets it, so the file is cut to 1000 bytes on the
    // first point only.
    layer.setOnPointLoaded([&path, cut = false](const TGeoPoint&) mutable {
        if (!std::exchange(cut, true))
            QFile::resize(path, 1000);
    });
    // The file shrinking mid-load is reported as a failure to read it, not as damage in it.
    EXPECT_EQ(ErrorOf([&] { layer.LoadFromFile(path); }),
              ErrorText::CannotReadFile(path, QStringLiteral("The file grew shorter while it was read")));
}

TEST_F(LayerFileLoad, WhatIsNoRegularFileIsNoLayerAndIsNotWaitedFor)
{
    // A name cut at a null character would name a layer.
    const QString layerFile = WriteFile(QStringLiteral("a.lay"), Saved(*Sample(), 6));
    ASSERT_TRUE(IsValidLayer(layerFile));
    // Paths holding a null character must be rejected whole, not read up to the null, where they
    // would name a valid layer.
    QStringList paths = {fDir.path(), Path(QStringLiteral("missing.lay")), QString(), layerFile + QChar(0),
                         layerFile + QChar(0) + QStringLiteral("x")};
#ifdef Q_OS_WIN
    paths << QStringLiteral("NUL") << QStringLiteral("\\\\.\\pipe\\route");
#else
    // A named pipe with no writer would block a plain open.
    const QString pipe = Path(QStringLiteral("pipe.lay"));
    // A named pipe, mode 0600, that nobody writes to: the checks must return rather than wait on
    // it.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString link = Path(QStringLiteral("dangling.lay"));
    // A link to a missing file: no regular file behind it.
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("nowhere.lay")), link));
    paths << pipe << link;
#endif
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        TGeoList layer;
        EXPECT_FALSE(IsValidLayer(path));
        EXPECT_FALSE(layer.IsValidFile(path));
        EXPECT_FALSE(ReadFileVersion(path).has_value());
        // Each path also leaves Filename empty, so a failed load sets no name.
        EXPECT_FALSE(layer.LoadFromFile(path));
        EXPECT_TRUE(layer.Filename().isEmpty());
    }
}

TEST(LayerFileHead, ParsedAsFarAsTheBytesGo)
{
    // The kind's length byte says 6 but only "L-GEO" counts; the version takes 2 bytes, then a
    // class-name length of 8.
    const QByteArray whole = Hex("06") + "L-GEOX" + Hex("06 00 08") + "TGeoList" + "rest";
    for (qsizetype cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        const TFileHead head = ParseFileHead(QByteArrayView(whole).first(cut));
        // The kind appears once its length byte and six characters are present: cut >= 7.
        EXPECT_EQ(head.Kind.has_value(), cut >= 7);
        if (head.Kind) {
            EXPECT_EQ(*head.Kind, QByteArray("L-GEO"));
        }
        // The version appears at 7 + 2 + 1 + 8 = 18 bytes, when the class name is complete; the
        // trailing "rest" is not needed.
        EXPECT_EQ(head.Version.has_value(), cut >= 18);
        if (head.Version) {
            EXPECT_EQ(head.Version->FileID(), QByteArray("L-GEO"));
            EXPECT_EQ(head.Version->ID(), 6);
            EXPECT_EQ(head.Version->ClassName(), QByteArray("TGeoList"));
        }
        // A head is a layer's as soon as its kind is, before any version is readable.
        EXPECT_EQ(IsLayerHead(head), cut >= 7);
    }
}

// ------------------------------------------------------------ saving a file

class LayerFileSave : public TempFiles {};

TEST_F(LayerFileSave, WritesTheFileAndNotifiesAroundIt)
{
    auto layer = Sample();
    QStringList events;
    // The before-save notification sees the new file name already set.
    layer->setOnBeforeSave(
        [&](TGeoList& sender) { events << QStringLiteral("before ") + QFileInfo(sender.Filename()).fileName(); });
    layer->setOnAfterSave([&](TGeoList&) { events << QStringLiteral("after"); });
    const QString path = Path(QStringLiteral("a.lay"));
    // Saving by path with no version writes version 6, byte for byte what Saved gives.
    EXPECT_TRUE(layer->SaveToFile(path, false));
    EXPECT_EQ(events, (QStringList{QStringLiteral("before a.lay"), QStringLiteral("after")}));
    EXPECT_EQ(layer->Filename(), path);
    EXPECT_FALSE(layer->HasChanged());
    EXPECT_EQ(ReadFile(path), Saved(*layer, 6));

    // The other overloads take a version and selection flag; those without a path save to the name
    // set by the first save.
    EXPECT_TRUE(layer->SaveToFile(path, 0, true));
    EXPECT_EQ(ReadFile(path), Saved(*layer, 0, true));
    EXPECT_TRUE(layer->SaveToFile(2, false));
    EXPECT_EQ(ReadFile(path), Saved(*layer, 2));
    EXPECT_TRUE(layer->SaveToFile(true));
    EXPECT_EQ(ReadFile(path), Saved(*layer, 6, true));
}

TEST_F(LayerFileSave, AFailedSaveReportsItAndKeepsTheOldFile)
{
    const QString path = WriteFile(QStringLiteral("a.lay"), "old content");
    auto layer = Sample();
    // The first point is scrambled, and a text this long cannot be scrambled, so the save fails.
    layer->GetItem(0)->setText(QByteArray(65536, 'x')); // too long to scramble
    int afterSave = 0;
    layer->setOnAfterSave([&](TGeoList&) { ++afterSave; });
    EXPECT_FALSE(layer->SaveToFile(path, false));
    EXPECT_EQ(ReadFile(path), QByteArray("old content"));
    // A failed save still runs the after-save notification once.
    EXPECT_EQ(afterSave, 1);
    EXPECT_FALSE(layer->HasChanged());

    const QString nowhere = Path(QStringLiteral("missing/a.lay"));
    // A save into a missing folder fails and creates nothing.
    EXPECT_FALSE(TGeoList().SaveToFile(nowhere, false));
    EXPECT_FALSE(QFile::exists(nowhere));

    // A layer small enough to stay in the file's buffer until the end.
    TGeoList small;
    for (int i = 0; i < 50; ++i)
        small.Add();
    bool saved = true;
    {
        // While the scope lasts, writes to this path are refused; a small layer stays buffered, so
        // the refusal shows only when the file is finished.
        const RefusedWriteScope refused(path);
        saved = small.SaveToFile(path, false);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFile(path), QByteArray("old content"));
    // The failed save leaves the old content and no other file in the folder, hidden ones
    // included.
    EXPECT_EQ(QDir(fDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.lay")});
}

} // namespace
