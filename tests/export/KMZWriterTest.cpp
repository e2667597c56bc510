// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/uKMZWriter.h"
#include "platform/Error.h"
#include "support/RefusedWrite.h"
#include "support/TestSupport.h"
#include "support/ZipReader.h"
#include "util/uDeviceWrite.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// Tests the ZIP writer and the KMZ writer built on it in three ways: against a hand-assembled
// golden archive, against fixed byte offsets of the ZIP layout, and, on Linux, against python's
// zipfile and unzip as independent readers. Low-level tests send bytes through Zipped or
// TZipWriter to in-memory or size-limited devices. A TZipWriter takes AddEntry, or BeginEntry then
// EndEntry, and then Finish. The fixture tests write real files in a temporary folder with the
// time zone fixed, so a source's last-write time gives a known DOS stamp. A TKMZWriter that is
// never released leaves an earlier archive as it was.
const TDosDateTime kStamp{0x74BD, 0x5267}; // 2021-03-07 14:37:59

// Haven.kml holding "<kml/>\r\n", stamped kStamp, attributes 0x20.
const char kGoldenArchive[] =
    // local file header
    "50 4B 03 04  14 00  00 08  08 00  BD 74  67 52  2D E7 86 55  0A 00 00 00  08 00 00 00"
    "09 00  00 00  48 61 76 65 6E 2E 6B 6D 6C"
    // compressed data
    "B3 C9 CE CD D1 B7 E3 E5 02 00"
    // central directory file header
    "50 4B 01 02  14 00  14 00  00 08  08 00  BD 74  67 52  2D E7 86 55  0A 00 00 00  08 00 00 00"
    "09 00  00 00  00 00  00 00  00 00  20 00 00 00  00 00 00 00  48 61 76 65 6E 2E 6B 6D 6C"
    // end of central directory record
    "50 4B 05 06  00 00  00 00  01 00  01 00  37 00 00 00  31 00 00 00  00 00";

// Reads a little-endian field, which is the byte order of every ZIP header field, at a byte
// offset. The caller keeps the offset plus the field width inside bytes.
quint16 U16(const QByteArray& bytes, qsizetype at) { return qFromLittleEndian<quint16>(bytes.constData() + at); }
quint32 U32(const QByteArray& bytes, qsizetype at) { return qFromLittleEndian<quint32>(bytes.constData() + at); }

// Zips one entry into a fresh in-memory buffer through Zipped and returns the archive's bytes. The
// defaults give the golden archive's stamp and an attribute of 0x20.
QByteArray ZipOnDevice(const QByteArray& content, const QString& name, TDosDateTime stamp = kStamp,
                       quint32 attributes = 0x20)
{
    QBuffer archive;
    return Zipped(archive, content, name, stamp, attributes);
}

// Opens the file for ReadWrite because setFileTime needs an open file. A failing ASSERT returns
// only from this helper, so the caller carries on after it.
void SetLastWrite(const QString& path, const QDateTime& moment)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(moment, QFileDevice::FileModificationTime));
}

// Waits with no time limit. It returns standard output followed by standard error, so a failing
// program's complaint lands in the test message. An abnormal exit reports -1 instead of an exit
// code that means nothing.
QByteArray Run(const QString& program, const QStringList& arguments, int* exitCode)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(-1);
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput() + process.readAllStandardError();
}

// What python's zipfile sees in the archive, after its own check of every
// entry, with zlib's raw deflate of each entry's content for comparison.
const char kPythonReader[] = R"(
import base64, json, sys, zipfile, zlib
entries = []
with zipfile.ZipFile(sys.argv[1]) as archive:
    bad = archive.testzip()
    for info in archive.infolist():
        data = archive.read(info)
        deflater = zlib.compressobj(6, zlib.DEFLATED, -15, 8, zlib.Z_DEFAULT_STRATEGY)
        deflated = b"".join(deflater.compress(data[i:i + 16384]) for i in range(0, len(data), 16384))
        deflated += deflater.flush()
        entries.append({"name": info.filename, "flags": info.flag_bits, "method": info.compress_type,
                        "crc": info.CRC, "compressedSize": info.compress_size, "size": info.file_size,
                        "offset": info.header_offset, "madeBy": info.create_version,
                        "system": info.create_system, "needed": info.extract_version,
                        "attributes": info.external_attr, "dateTime": list(info.date_time),
                        "extras": len(info.comment) + len(info.extra),
                        "content": base64.b64encode(data).decode(),
                        "deflated": base64.b64encode(deflated).decode()})
    comment = len(archive.comment)
json.dump({"bad": bad, "comment": comment, "entries": entries}, sys.stdout)
)";

// What ReadWithIndependentReaders hands back: python's description of the single entry, the
// content python extracted, and zlib's own raw deflate of that content, for a byte-for-byte
// comparison with the writer's data.
struct ReadBack {
    QJsonObject entry; // of the one entry
    QByteArray content;
    QByteArray zlibDeflated;
};

// Both independent readers must accept the archive and find exactly one
// entry with the expected content. They are Linux programs: on Windows
// there is nothing to read back with, and the same bytes are read back on
// Linux.
std::optional<ReadBack> ReadWithIndependentReaders(const QString& archivePath, const QByteArray& expectedContent)
{
#ifdef Q_OS_WIN
    // Callers test the optional, so on Windows their read-back expectations are skipped.
    Q_UNUSED(archivePath);
    Q_UNUSED(expectedContent);
    return std::nullopt;
#endif
    int exitCode = 0;
    // The archive path becomes sys.argv[1] of the script passed with -c.
    const QByteArray json = Run(QStringLiteral("python3"), {QStringLiteral("-c"), QLatin1String(kPythonReader), archivePath}, &exitCode);
    EXPECT_EQ(exitCode, 0) << json.toStdString();
    const QJsonObject result = QJsonDocument::fromJson(json).object();
    // testzip gives None, which is JSON null, when every entry's CRC checks out; otherwise it
    // gives the first bad entry's name.
    EXPECT_TRUE(result.value(u"bad").isNull());
    EXPECT_EQ(result.value(u"comment").toInt(), 0);
    const QJsonArray entries = result.value(u"entries").toArray();
    EXPECT_EQ(entries.size(), 1);
    // The other two fields are decoded from the base64 the script wrote, since JSON cannot carry
    // raw bytes.
    ReadBack back{entries.at(0).toObject(), {}, {}};
    back.content = QByteArray::fromBase64(back.entry.value(u"content").toString().toLatin1());
    back.zlibDeflated = QByteArray::fromBase64(back.entry.value(u"deflated").toString().toLatin1());
    EXPECT_EQ(back.content, expectedContent);

    // -t checks every entry without extracting it, and -qq keeps unzip quiet so that only problems
    // reach the message.
    const QByteArray test = Run(QStringLiteral("unzip"), {QStringLiteral("-t"), QStringLiteral("-qq"), archivePath}, &exitCode);
    EXPECT_EQ(exitCode, 0) << test.toStdString();
    QProcess extract;
    // -p extracts to standard output, which gives a second, independent copy of the content to
    // compare.
    extract.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archivePath});
    extract.waitForFinished(-1);
    EXPECT_EQ(extract.exitCode(), 0);
    EXPECT_EQ(extract.readAllStandardOutput(), expectedContent);
    return back;
}

// Every call writes check.kmz in the same folder, so inside a loop each case overwrites the one
// before.
QString SaveArchive(const QTemporaryDir& dir, const QByteArray& archive)
{
    const QString path = dir.filePath(QStringLiteral("check.kmz"));
    WriteFile(path, archive);
    return path;
}

TEST(ZipWriter, WritesTheGoldenArchive)
{
    const QByteArray archive = ZipOnDevice("<kml/>\r\n", QStringLiteral("Haven.kml"));
    EXPECT_EQ(archive, Hex(kGoldenArchive));

    QTemporaryDir dir;
    if (const auto back = ReadWithIndependentReaders(SaveArchive(dir, archive), "<kml/>\r\n")) {
        EXPECT_EQ(back->entry.value(u"name").toString(), QStringLiteral("Haven.kml"));
        // DOS time keeps seconds in two-second steps, so the stamp's odd second reads back one
        // lower.
        EXPECT_EQ(back->entry.value(u"dateTime").toArray(), (QJsonArray{2021, 3, 7, 14, 37, 58}));
        EXPECT_EQ(back->entry.value(u"attributes").toInt(), 0x20);
        EXPECT_EQ(back->entry.value(u"system").toInt(), 0); // MS-DOS
    }
}

// One layout case: a trace label, the entry name and the content to pack.
struct EntryCase {
    const char* label;
    QString name;
    QByteArray content;
};

// Numbered placemark lines give text that varies from line to line. At 5000 lines it is long
// enough for the case labelled many input pieces.
QByteArray TextLines(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "<Placemark><name>Boei " + QByteArray::number(i) + "</name></Placemark>\r\n";
    return text;
}

// Every archive has one local header at 0, the data, one central directory
// header at 30 + n + z and the end record: 98 + 2n + z bytes in all.
TEST(ZipWriter, LaysOutEveryArchiveTheSameWay)
{
    // The cases cover an empty entry, a single byte, long text, noise larger than one output
    // buffer, and a name outside ASCII whose byte count differs from its character count.
    const EntryCase cases[] = {
        {"empty", QStringLiteral("Leeg.kml"), QByteArray()},
        {"one byte", QStringLiteral("a"), QByteArray("x")},
        {"many input pieces", QStringLiteral("Biesbosch.kml"), TextLines(5000)},
        {"more output than one buffer", QStringLiteral("Ruis.bin"), Noise(200000)},
        {"name outside ASCII", QStringLiteral("Zeeën en Wadden ⚓.kml"), QByteArray("<kml/>\r\n")},
    };
    QTemporaryDir dir;
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Attributes 0x21 are used instead of the default, so the attribute check cannot pass on a
        // hard-coded 0x20.
        const QByteArray archive = ZipOnDevice(c.content, c.name, kStamp, 0x21);
        // Offsets count the UTF-8 bytes of the name, not QString characters.
        const QByteArray name = c.name.toUtf8();
        const qsizetype n = name.size();
        // z is the compressed size, which the ZIP format places at offset 18 of the local header.
        const qsizetype z = U32(archive, 18);
        const qsizetype central = 30 + n + z;
        const qsizetype end = central + 46 + n;
        // The local header is 30 bytes, the central header 46 and the end record 22, which makes
        // 98, and the name appears twice. For a 7-byte name and 10 bytes of data that is 98 + 14 +
        // 10 = 122.
        ASSERT_EQ(archive.size(), 98 + 2 * n + z);

        EXPECT_EQ(U32(archive, 0), 0x04034B50u);
        // These bytes run from version needed to the start of the time field and are the same in
        // every case.
        EXPECT_EQ(archive.mid(4, 8), Hex("14 00 00 08 08 00 BD 74"));
        // Offset 22 holds the uncompressed size, 26 the name length and 28 the extra-field length,
        // which stays 0.
        EXPECT_EQ(U32(archive, 22), static_cast<quint32>(c.content.size()));
        EXPECT_EQ(U16(archive, 26), n);
        EXPECT_EQ(U16(archive, 28), 0);
        EXPECT_EQ(archive.mid(30, n), name);

        // The central header starts right after the entry's data, at 30 + n + z.
        EXPECT_EQ(U32(archive, central), 0x02014B50u);
        // Version made by is 20 in its low byte and 0 in its high byte; that high byte is the
        // system python reports later.
        EXPECT_EQ(U16(archive, central + 4), 20);
        EXPECT_EQ(archive.mid(central + 6, 26), archive.mid(4, 26)) << "fields shared with the local header";
        // After the shared fields come the comment length, the disk, the internal attributes, the
        // external attributes and the local header's offset. All are zero except the 0x21
        // attributes at central + 38.
        EXPECT_EQ(archive.mid(central + 32, 14), Hex("00 00 00 00 00 00 21 00 00 00 00 00 00 00"));
        EXPECT_EQ(archive.mid(central + 46, n), name);

        EXPECT_EQ(archive.mid(end, 12), Hex("50 4B 05 06 00 00 00 00 01 00 01 00"));
        // The end record gives the central directory's size, 46 + n for its single header, then
        // its offset, then an archive comment length of 0.
        EXPECT_EQ(U32(archive, end + 12), 46 + n);
        EXPECT_EQ(U32(archive, end + 16), central);
        EXPECT_EQ(U16(archive, end + 20), 0);

        if (const auto back = ReadWithIndependentReaders(SaveArchive(dir, archive), c.content)) {
            EXPECT_EQ(back->entry.value(u"name").toString(), c.name);
            // 0x0800 marks the name as UTF-8 and 8 is deflate; python must read the same values
            // the header bytes carry.
            EXPECT_EQ(back->entry.value(u"flags").toInt(), 0x0800);
            EXPECT_EQ(back->entry.value(u"method").toInt(), 8);
            EXPECT_EQ(back->entry.value(u"crc").toInteger(), U32(archive, 14));
            EXPECT_EQ(back->entry.value(u"size").toInteger(), c.content.size());
            EXPECT_EQ(back->entry.value(u"offset").toInt(), 0);
            EXPECT_EQ(back->entry.value(u"extras").toInt(), 0);
            // Equality with zlib's output pins the writer's data byte for byte, not only its
            // readability.
            EXPECT_EQ(archive.mid(30 + n, z), back->zlibDeflated) << "raw deflate, level 6, 32 KiB window";
        }
    }
}

TEST(ZipWriter, AnEmptySourceIsAnEmptyFinalBlock)
{
    const QByteArray archive = ZipOnDevice(QByteArray(), QStringLiteral("Leeg.kml"));
    // The CRC is 0, the compressed size 2 and the size 0. The two data bytes at 30 + 8 = 38 form
    // one final deflate block holding only its end, which gives z = 2 and a total of 98 + 16 + 2 =
    // 116.
    EXPECT_EQ(archive.mid(14, 12), Hex("00 00 00 00  02 00 00 00  00 00 00 00"));
    EXPECT_EQ(archive.mid(30 + 8, 2), Hex("03 00"));
    EXPECT_EQ(archive.size(), 98 + 2 * 8 + 2);
}

TEST(ZipWriter, NameBytesAreCountedNotCharacters)
{
    const QByteArray archive = ZipOnDevice("x", QStringLiteral("Zeeën.kml"));
    // Flag bit 11 tells readers the name is UTF-8. "ë" takes two bytes, so the nine-character name
    // is 10 bytes long.
    EXPECT_EQ(U16(archive, 6), 0x0800);
    EXPECT_EQ(U16(archive, 26), 10);
    EXPECT_EQ(archive.mid(30, 10), Hex("5A 65 65 C3 AB 6E 2E 6B 6D 6C"));
}

TEST(ZipWriter, AWriteThatFallsShortIsAnError)
{
    const QByteArray content = Noise(100000);
    const qsizetype total = ZipOnDevice(content, QStringLiteral("Ruis.bin")).size();
    // Every capacity is below the archive's total size, so each run must fail somewhere. They fall
    // in the header, in the data and, with the 8-byte name leaving a 76-byte tail, in the central
    // header (total - 60) and the end record (total - 1).
    for (const qint64 capacity : {qint64(0), qint64(3), qint64(29), qint64(50), qint64(70000), total - 60, total - 1}) {
        FullDevice archive(capacity);
        QBuffer source;
        source.setData(content);
        source.open(QIODevice::ReadOnly);
        // Each capacity gets a fresh device and source. Whichever step meets the shortfall, the
        // error must be the same stream-write error.
        EXPECT_EQ(ErrorOf([&] {
                      TZipWriter zip(archive);
                      zip.AddEntry(source, QStringLiteral("Ruis.bin"), TZipMethod::Deflate, {kStamp, 0x20});
                      zip.Finish();
                  }),
                  ErrorText::StreamWrite())
            << capacity;
    }
}

// Sizes and name lengths the 16- and 32-bit fields cannot hold would make a
// broken archive; they are refused before anything is written.
class HugeSource : public QIODevice {
public:
    // Opened on construction, so AddEntry can take it as a readable source.
    HugeSource() { open(QIODevice::ReadOnly); }
    // 2^32 is one more than a 32-bit size field holds. readData yields nothing, so the refusal
    // must come from size() alone.
    qint64 size() const override { return qint64(1) << 32; }

protected:
    qint64 readData(char*, qint64) override { return 0; }
    qint64 writeData(const char*, qint64) override { return -1; }
};

TEST(ZipWriter, RefusesWhatTheFieldsCannotHold)
{
    QBuffer archive;
    archive.open(QIODevice::ReadWrite);
    TZipWriter zip(archive);
    HugeSource huge;
    EXPECT_EQ(ErrorOf([&] { zip.AddEntry(huge, QStringLiteral("Groot.kml"), TZipMethod::Deflate, {kStamp, 0x20}); }),
              QStringLiteral("\"Groot.kml\" is too large for a ZIP archive"));

    QBuffer small;
    small.open(QIODevice::ReadOnly);
    // 65536 ASCII characters are 65536 bytes, one past what the 16-bit name-length field holds.
    const QString longName(65536, u'a');
    EXPECT_EQ(ErrorOf([&] { zip.AddEntry(small, longName, TZipMethod::Deflate, {kStamp, 0x20}); }),
              QStringLiteral("Archive entry name \"%1\" is too long").arg(longName));
    // Both refusals came before any byte reached the archive.
    EXPECT_EQ(archive.size(), 0);
}

// An entry written in steps records the stamp given at its end, with the
// CRC and sizes of all that was written. When the archive refuses the data,
// the write to the entry that meets it raises the archive's error.
TEST(ZipWriter, AnEntryWrittenInSteps)
{
    const QByteArray content = Noise(200000);
    // Writes in 1000-byte pieces, 200 of them for 200000 bytes, and stops at the first refused
    // write.
    const auto writeAll = [&content](QIODevice& data) {
        for (qsizetype at = 0; at < content.size(); at += 1000) {
            if (data.write(content.constData() + at, 1000) < 0)
                return;
        }
    };
    QBuffer whole;
    whole.open(QIODevice::ReadWrite);
    TZipWriter made(whole);
    // The device from BeginEntry takes the content; the stamp and attributes are given only at
    // EndEntry.
    writeAll(made.BeginEntry(QStringLiteral("Ruis.bin"), TZipMethod::Deflate));
    made.EndEntry({kStamp, 0x21});
    made.Finish();
    QBuffer expected;
    // Writing in steps must produce exactly what the one-call path produces for the same content,
    // stamp and attributes.
    EXPECT_EQ(whole.data(), Zipped(expected, content, QStringLiteral("Ruis.bin"), kStamp, 0x21));

    FullDevice full(1000);
    TZipWriter refused(full);
    QIODevice& data = refused.BeginEntry(QStringLiteral("Ruis.bin"), TZipMethod::Deflate);
    EXPECT_EQ(ErrorOf([&] {
                  for (qsizetype at = 0; at < content.size(); at += 1000)
                      WriteFully(data, QByteArrayView(content).sliced(at, 1000));
                  // Reaching the end of the lambda without a throw fails the expectation, so the
                  // refusal must surface from a write or from EndEntry.
                  refused.EndEntry({kStamp, 0x21});
              }),
              ErrorText::StreamWrite());
}

#ifndef Q_OS_WIN
// A file that fails is named with the system's reason, raised in the thread
// that writes the entry, though the compressing thread met it first.
TEST(ZipWriter, AFileThatFailsGivesItsNameAndReason)
{
    const QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("Ruis.zip")));
    // Unbuffered, so the writer's own writes reach the file at once and meet the size limit.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const FileSizeLimitScope limit(1000);
    // 1000000 bytes in 1000-byte pieces, far more than the 1000 given to the limit.
    const QByteArray content = Noise(1000000);
    TZipWriter zip(file);
    QIODevice& data = zip.BeginEntry(QStringLiteral("Ruis.bin"), TZipMethod::Deflate);
    try {
        for (qsizetype at = 0; at < content.size(); at += 1000)
            WriteFully(data, QByteArrayView(content).sliced(at, 1000));
        zip.EndEntry({kStamp, 0x20});
        // Reaching this line means the limit never stopped the writes.
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        // Both the kind and the message are checked; the message must carry the file's name and
        // the system's text for a file that grew too large.
        EXPECT_EQ(e.Kind(), TErrorKind::ekCannotCreate);
        EXPECT_EQ(e.Message(), ErrorText::CannotCreateFile(file.fileName(), QStringLiteral("File too large")));
    }
}
#endif

// A moment, and the stamp DosDateTimeOf must turn it into.
struct StampCase {
    QDateTime moment;
    TDosDateTime stamp;
};

TEST(DosDateTime, LocalTimeInTwoSecondStepsWithinTheYearsTheFieldsHold)
{
    // The stamp holds local time, so the zone is fixed for the whole test.
    const TimeZoneScope zone("Europe/Amsterdam");
    SKIP_UNLESS_ZONE(zone);
    // Seconds count in two-second steps, so 58.999 lands in the same step as 59. UTC moments are
    // converted to local time first: the noon UTC case is 14:00 under summer time, and 14 shifted
    // left by 11 bits is 0x7000. The year counts from 1980 in 7 bits, so 2107 is the last year it
    // holds. Moments outside that range, and an invalid one, give the empty stamp.
    const StampCase cases[] = {
        {QDateTime(QDate(2021, 3, 7), QTime(14, 37, 59)), {0x74BD, 0x5267}},
        {QDateTime(QDate(2021, 3, 7), QTime(14, 37, 58, 999)), {0x74BD, 0x5267}},
        {QDateTime(QDate(2021, 3, 7), QTime(13, 37, 59), Qt::UTC), {0x74BD, 0x5267}},
        {QDateTime(QDate(2021, 7, 1), QTime(12, 0, 0), Qt::UTC), {0x7000, 0x52E1}},
        {QDateTime(QDate(1980, 1, 1), QTime(0, 0)), {0x0000, 0x0021}},
        {QDateTime(QDate(2107, 12, 31), QTime(23, 59, 59)), {0xBF7D, 0xFF9F}},
        {QDateTime(QDate(1979, 12, 31), QTime(23, 59, 59)), {}},
        {QDateTime(QDate(2108, 1, 1), QTime(0, 0)), {}},
        {QDateTime(), {}},
    };
    for (const StampCase& c : cases) {
        const TDosDateTime stamp = DosDateTimeOf(c.moment);
        EXPECT_EQ(stamp.Time, c.stamp.Time) << c.moment.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(stamp.Date, c.stamp.Date) << c.moment.toString(Qt::ISODate).toStdString();
    }
}

// Fixture that writes sources into the temporary folder and converts them with TKMZWriter. The
// zone is fixed so that a source's last-write time maps to a known stamp.
class KMZWriterTest : public ::testing::Test, protected TempFolder {
protected:
    // Haven.kml written 2021-03-07 14:37:59 local time.
    QString MakeSource(const QByteArray& content = "<kml/>\r\n", const QString& name = QStringLiteral("Haven.kml"))
    {
        // The last-write time is set after writing, since writing would stamp the current time. In
        // the fixed zone it becomes exactly kStamp.
        const QString path = Path(name);
        WriteFile(path, content);
        SetLastWrite(path, QDateTime(QDate(2021, 3, 7), QTime(14, 37, 59)));
        return path;
    }

    QString Convert(const QString& source, const QString& archiveName = {})
    {
        // Always writes Haven.kmz, so each case in a loop replaces the same archive.
        const QString archive = Path(QStringLiteral("Haven.kmz"));
        TKMZWriter zip(archive);
        // An empty archiveName leaves the entry named after the source file, as the first fixture
        // test shows.
        zip.AddFile(source, archiveName, TZipMethod::Deflate);
        // Release puts the archive in place. A writer destroyed without it leaves an earlier file
        // untouched, as the never released case shows.
        zip.Release();
        return archive;
    }

    // A fixture member, so every test runs in the zone that MakeSource's local time assumes.
    const TimeZoneScope fZone{"Europe/Amsterdam"};
};

TEST_F(KMZWriterTest, PacksTheFileUnderItsOwnName)
{
    // Same content, same name, same local time and a writable file's 0x20: the result must be the
    // golden bytes.
    const QString archive = Convert(MakeSource());
    EXPECT_EQ(ReadFile(archive), Hex(kGoldenArchive));
    ReadWithIndependentReaders(archive, "<kml/>\r\n");
    // Only the source and the archive are in the folder, so no temporary file is left behind.
    EXPECT_EQ(FolderEntries(fDir.path()), (QStringList{QStringLiteral("Haven.kml"), QStringLiteral("Haven.kmz")}));
}

TEST_F(KMZWriterTest, AGivenArchiveNameIsUsed)
{
    const QByteArray archive = ReadFile(Convert(MakeSource(), QStringLiteral("doc.kml")));
    // The entry name starts right after the 30-byte local header.
    EXPECT_EQ(archive.mid(30, 7), QByteArray("doc.kml"));
    // doc.kml's 7 bytes appear twice, around the same 10 bytes of data as the golden archive.
    EXPECT_EQ(archive.size(), 98 + 2 * 7 + 10);
}

// An extractor that takes "\\" for a separator, or "C:" for a drive, must
// find no path in the entry name: a document of any file name stays one
// file in the folder the archive is extracted into.
TEST_F(KMZWriterTest, TheEntryNameHoldsNoSeparatorOrDriveOfAnySystem)
{
    // Each backslash and colon becomes an underscore; every other character stays, spaces and
    // parentheses included.
    const struct {
        const char* document;
        const char* entry;
    } cases[] = {
        {"..\\..\\evil.kml", ".._.._evil.kml"},
        {"C:evil.kml", "C_evil.kml"},
        {"C:\\Windows\\evil.kml", "C__Windows_evil.kml"},
        {"Haven (2).kml", "Haven (2).kml"},
    };
    for (const auto& c : cases) {
#ifndef Q_OS_WIN // where such a name is a path, not a file's name
        const QString source = MakeSource("<kml/>\r\n", QString::fromUtf8(c.document));
        const QByteArray packed = ReadFile(Convert(source));
        EXPECT_EQ(ReadSingleEntry(packed).Name, QByteArray(c.entry)) << c.document;
#endif

        // The stepwise path through BeginEntry must map the name the same way.
        const QString archive = Path(QStringLiteral("Stepwise.kmz"));
        TKMZWriter zip(archive);
        zip.BeginEntry(QString::fromUtf8(c.document), TZipMethod::Deflate).write("<kml/>\r\n");
        // An empty stamp is enough here, since only the name is checked.
        zip.EndEntry({});
        zip.Release();
        EXPECT_EQ(ReadSingleEntry(ReadFile(archive)).Name, QByteArray(c.entry)) << c.document;
    }
}

TEST_F(KMZWriterTest, StampsAndAttributesComeFromTheSource)
{
    SKIP_UNLESS_ZONE(fZone);
    const QString source = MakeSource();
    // A read-only source adds 0x01 to the archive attribute 0x20. Last-write times outside the
    // years the DOS fields hold give four zero bytes. The UTC case is the same local moment as
    // kStamp.
    const struct {
        QDateTime lastWrite;
        QFileDevice::Permissions permissions;
        QByteArray fields; // time, date
        quint32 attributes;
    } cases[] = {
        {QDateTime(QDate(2021, 3, 7), QTime(13, 37, 59), Qt::UTC), QFileDevice::ReadOwner, Hex("BD 74 67 52"), 0x21},
        {QDateTime(QDate(1975, 6, 1), QTime(12, 0)), QFileDevice::ReadOwner | QFileDevice::WriteOwner, Hex("00 00 00 00"), 0x20},
        {QDateTime(QDate(2110, 6, 1), QTime(12, 0)), QFileDevice::ReadOwner | QFileDevice::WriteOwner, Hex("00 00 00 00"), 0x20},
    };
    for (const auto& c : cases) {
        SetLastWrite(source, c.lastWrite);
        // Permissions are set in every case, so the writable cases undo the read-only first one.
        ASSERT_TRUE(QFile::setPermissions(source, c.permissions));
        const QByteArray archive = ReadFile(Convert(source));
        // 9 is the byte length of Haven.kml, and the external attributes sit at central + 38.
        const qsizetype central = 30 + 9 + U32(archive, 18);
        EXPECT_EQ(archive.mid(10, 4), c.fields);
        EXPECT_EQ(U32(archive, central + 38), c.attributes);
        ReadWithIndependentReaders(Path(QStringLiteral("Haven.kmz")), "<kml/>\r\n");
    }
}

TEST_F(KMZWriterTest, ReplacesAnExistingArchive)
{
    const QString source = MakeSource(TextLines(2000));
    // An existing file of 300000 bytes, larger than the new archive, sits at the archive path.
    WriteFile(Path(QStringLiteral("Haven.kmz")), Noise(300000));
    const QByteArray archive = ReadFile(Convert(source));
    // The exact size shows that nothing of the longer old file survives at the end.
    EXPECT_EQ(archive.size(), 98 + 2 * 9 + U32(archive, 18));
    ReadWithIndependentReaders(Path(QStringLiteral("Haven.kmz")), TextLines(2000));
}

TEST_F(KMZWriterTest, AnArchiveThatCannotBeCreatedNamesItsPath)
{
    WriteFile(Path(QStringLiteral("plain")), "old");
    // A folder sits where the archive should go.
    ASSERT_TRUE(QDir(fDir.path()).mkdir(QStringLiteral("Haven.kmz")));
    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {Path(QStringLiteral("missing/Haven.kmz")), SystemText::MissingFolder()},
        {Path(QStringLiteral("plain/Haven.kmz")), SystemText::FileInTheWay()},
        {Path(QStringLiteral("Haven.kmz")), SystemText::FolderInTheWay()},
    };
    // The constructor alone must fail, naming the path and the system's reason.
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf([&] { TKMZWriter zip(c.path); }), ErrorText::CannotCreateFile(c.path, c.reason));
    // The failed attempts created and removed nothing.
    EXPECT_EQ(FolderEntries(fDir.path()), (QStringList{QStringLiteral("Haven.kmz"), QStringLiteral("plain")}));
}

// On any failure the earlier archive stays as it was and no temporary file
// is left behind.
TEST_F(KMZWriterTest, AFailedArchiveLeavesTheOldOneIntact)
{
    const QString archive = Path(QStringLiteral("Haven.kmz"));
    const QByteArray old = Noise(5000);
    WriteFile(archive, old);
    const QString source = MakeSource(Noise(100000), QStringLiteral("Ruis.kml"));
    const QString missing = Path(QStringLiteral("Weg.kml"));
    // A folder offered as a source; it cannot be opened for reading as a file.
    ASSERT_TRUE(QDir(fDir.path()).mkdir(QStringLiteral("Map")));

    const struct {
        const char* label;
        // std::function lets lambdas with different captures share one array.
        std::function<void()> run;
        QString message;
    } cases[] = {
        {"missing source",
         [&] {
             TKMZWriter zip(archive);
             zip.AddFile(missing, {}, TZipMethod::Deflate);
         },
         ErrorText::CannotOpenFile(missing, SystemText::MissingFile())},
        {"release after a failed add",
         [&] {
             TKMZWriter zip(archive);
             try {
                 zip.AddFile(Path(QStringLiteral("Map")), {}, TZipMethod::Deflate);
             } catch (const Error&) {
                 // Releasing after a failed add must not put a half-written archive in place.
                 zip.Release();
                 throw;
             }
         },
         ErrorText::CannotOpenFile(Path(QStringLiteral("Map")), SystemText::FolderOpenedForReading())},
        {"disk full",
         [&] {
             const RefusedWriteScope refused(archive);
             TKMZWriter zip(archive);
             zip.AddFile(source, {}, TZipMethod::Deflate);
             zip.Release();
         },
         ErrorText::CannotCreateFile(archive, RefusedWriteScope::Reason())},
        {"never released",
         [&] {
             // Destroying the writer without Release is not an error, and it still leaves the old
             // archive.
             TKMZWriter zip(archive);
             zip.AddFile(source, {}, TZipMethod::Deflate);
         },
         QStringLiteral("(no error)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ErrorOf(c.run), c.message);
        // After every case the earlier archive's bytes are unchanged.
        EXPECT_EQ(ReadFile(archive), old);
        // Exactly the entries the test set up remain, so no temporary file is left over.
        EXPECT_EQ(FolderEntries(fDir.path()),
                  (QStringList{QStringLiteral("Haven.kmz"), QStringLiteral("Map"), QStringLiteral("Ruis.kml")}));
    }
}

} // namespace
