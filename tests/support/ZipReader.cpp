// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ZipReader.h"

#include <QtEndian>

#include <zlib.h>

#include <string>

namespace {

// Every format failure is reported through this check, and the error adds the fixed prefix to
// what.
void Check(bool holds, const char* what)
{
    if (!holds)
        throw TZipFormatError(what);
}

// Reads little-endian fields forward from an offset. Each read first checks that the field lies
// inside the bytes, so a cut-off archive raises an error rather than reading past the end. The
// reader holds only a reference, so the bytes must outlive it.
class FieldReader {
public:
    FieldReader(const QByteArray& bytes, qsizetype at) : fBytes(bytes), fAt(at) {}

    quint16 U16() { return qFromLittleEndian<quint16>(Take(2).data()); }
    quint32 U32() { return qFromLittleEndian<quint32>(Take(4).data()); }
    QByteArray Take(qsizetype size)
    {
        Check(fAt + size <= fBytes.size(), "a field beyond the end");
        const QByteArray field = fBytes.mid(fAt, size);
        fAt += size;
        return field;
    }
    qsizetype At() const { return fAt; }

private:
    const QByteArray& fBytes;
    qsizetype fAt;
};

// The most that deflate makes of one byte: a 258-byte match in two bits.
constexpr qint64 kMostInflatedPerByte = 1032;

QByteArray Inflate(const QByteArray& compressed, quint32 size)
{
    // This refuses a header size the data cannot reach before the output is allocated. For
    // example, 10 compressed bytes give at most 10 * 1032 = 10320 bytes.
    Check(size <= compressed.size() * kMostInflatedPerByte, "a size that the data cannot inflate to");
    z_stream stream{};
    // Negative window bits ask zlib for a raw deflate stream with no zlib header or trailer, the
    // form a ZIP entry stores.
    Check(inflateInit2(&stream, -MAX_WBITS) == Z_OK, "zlib does not start");
    // The extra byte gives data that inflates to more than the header's size room to do so, so the
    // caller's size check sees the surplus.
    QByteArray out(qsizetype(size) + 1, Qt::Uninitialized); // room to notice surplus
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // All input and output are handed over at once, so a single call with Z_FINISH must end the
    // stream.
    const int result = inflate(&stream, Z_FINISH);
    // Bytes left over after the stream's end mean the entry's data holds more than one deflate
    // stream.
    const bool wholeInput = stream.avail_in == 0;
    out.truncate(out.size() - stream.avail_out);
    // zlib's state is freed before the check, so a failing check does not leave it allocated.
    inflateEnd(&stream);
    Check(result == Z_STREAM_END && wholeInput, "the data is not one complete raw deflate stream");
    return out;
}

// The fields both headers share, from the version needed on.
struct EntryFields {
    quint16 VersionNeeded = 0;
    quint16 Flags = 0;
    quint16 Method = 0;
    TDosDateTime Stamp;
    quint32 Crc = 0;
    quint32 CompressedSize = 0;
    quint32 Size = 0;
    quint16 NameSize = 0;
    quint16 ExtraSize = 0;

    // Fields are read in the order both headers store them, with the time before the date.
    static EntryFields Read(FieldReader& r)
    {
        EntryFields f;
        f.VersionNeeded = r.U16();
        f.Flags = r.U16();
        f.Method = r.U16();
        f.Stamp.Time = r.U16();
        f.Stamp.Date = r.U16();
        f.Crc = r.U32();
        f.CompressedSize = r.U32();
        f.Size = r.U32();
        f.NameSize = r.U16();
        f.ExtraSize = r.U16();
        return f;
    }
    // The defaulted comparison covers every field, the stamp included, so the central header must
    // repeat the local one exactly.
    bool operator==(const EntryFields&) const = default;
};

} // namespace

TZipFormatError::TZipFormatError(const char* what)
    : std::runtime_error(std::string("not a single-entry archive: ") + what)
{
}

TZipEntry ReadSingleEntry(const QByteArray& archive)
{
    TZipEntry entry;
    FieldReader local(archive, 0);
    // The archive must open with the local file header signature, with nothing in front of it.
    Check(local.U32() == 0x04034B50, "no local header at the start");
    const EntryFields fields = EntryFields::Read(local);
    Check(fields.Method == 8, "not deflated");
    entry.Name = local.Take(fields.NameSize);
    entry.Extra = local.Take(fields.ExtraSize);
    // The data is taken by the local header's compressed size, right after the name and extra
    // field.
    entry.Content = Inflate(local.Take(fields.CompressedSize), fields.Size);
    Check(entry.Content.size() == qsizetype(fields.Size), "the size does not match the data");
    // The CRC-32 is computed over the inflated content, starting from 0.
    const auto crc = static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(entry.Content.constData()),
                                                static_cast<uInt>(entry.Content.size())));
    Check(crc == fields.Crc, "the CRC-32 does not match the data");
    entry.VersionNeeded = fields.VersionNeeded;
    entry.Flags = fields.Flags;
    entry.Stamp = fields.Stamp;

    // The central directory must begin right where the entry's data ends, so the archive can hold
    // no other data.
    const qsizetype directory = local.At();
    FieldReader central(archive, directory);
    Check(central.U32() == 0x02014B50, "no central header after the data");
    entry.VersionMadeBy = central.U16();
    Check(EntryFields::Read(central) == fields, "the central header differs from the local one");
    const quint16 commentSize = central.U16();
    Check(central.U16() == 0, "the entry starts on another disk");
    entry.InternalAttributes = central.U16();
    entry.ExternalAttributes = central.U32();
    // The offset of the local header must be 0, the only entry's place.
    Check(central.U32() == 0, "the central header points past the entry at the start");
    Check(central.Take(fields.NameSize) == entry.Name, "the central header names another entry");
    // The central extra field is skipped; it is not compared with the local one.
    central.Take(fields.ExtraSize);
    entry.Comment = central.Take(commentSize);

    FieldReader end(archive, central.At());
    Check(end.U32() == 0x06054B50, "no end record after the central directory");
    // && reads its right side after its left, so the two disk numbers are read in their stored
    // order; the same holds on the lines below.
    Check(end.U16() == 0 && end.U16() == 0, "the directory lies on another disk");
    Check(end.U16() == 1 && end.U16() == 1, "more than one entry");
    // The directory's size must equal the bytes from its start to the end record, and its offset
    // must point back at it.
    Check(end.U32() == central.At() - directory && end.U32() == directory, "the end record misplaces the directory");
    // The archive comment must be empty, and the end record must be the archive's last bytes.
    Check(end.U16() == 0 && end.At() == archive.size(), "bytes after the end record");
    return entry;
}

// The content is given to the writer through a read-only buffer as one deflated entry. Finish
// writes the directory, and the returned bytes are the whole archive.
QByteArray Zipped(QBuffer& archive, const QByteArray& content, const QString& name, const TDosDateTime& stamp,
                  quint32 attributes)
{
    archive.open(QIODevice::ReadWrite);
    QBuffer source;
    source.setData(content);
    source.open(QIODevice::ReadOnly);
    TZipWriter zip(archive);
    zip.AddEntry(source, name, TZipMethod::Deflate, {stamp, attributes});
    zip.Finish();
    return archive.data();
}
