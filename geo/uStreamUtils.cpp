// SPDX-License-Identifier: GPL-3.0-or-later
#include "geo/uStreamUtils.h"

#include "platform/CodePage.h"
#include "platform/DeviceError.h"
#include "platform/Error.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

namespace {

// Writes the whole block or raises the device's error. A size of zero or less never calls the
// device, so an empty string writes only its count.
void WriteAll(QIODevice& stream, const char* data, qint64 size)
{
    if (size > 0 && stream.write(data, size) != size)
        RaiseWriteFailure(stream);
}

// Goes through a byte array of T's size so that the stream holds little-endian bytes whatever the
// host order. For example, the qint32 0x01020304 goes out as 04 03 02 01.
template <typename T>
void WriteLittleEndian(QIODevice& stream, T value)
{
    std::array<char, sizeof(T)> bytes;
    qToLittleEndian(value, bytes.data());
    WriteAll(stream, bytes.data(), bytes.size());
}

// Take raises before any byte is interpreted, so a short stream never yields a partial value. The
// view is read at once, before the reader can move on and invalidate it.
template <typename T>
T ReadLittleEndian(TStreamReader& stream)
{
    return qFromLittleEndian<T>(stream.Take(sizeof(T)).data());
}

// The reader's first look ahead is small by default, for a device read for a
// value or two; it grows with every further look.
constexpr qint64 kLargestWindow = 1 << 20;

// Decode looks for these marks and Encode writes them in front. Their first bytes all differ, so
// at most one of them can match a block.
const QByteArray kUtf8Bom("\xEF\xBB\xBF");
const QByteArray kUtf16LEBom("\xFF\xFE");
const QByteArray kUtf16BEBom("\xFE\xFF");

// Reports the encoding it found through `encoding`, so a list read and written again keeps its
// form. A block with no mark, including an empty one, is taken as Ansi and goes through FromAnsi.
QString Decode(QByteArrayView block, TTextEncoding& encoding)
{
    // The mark is skipped here; a second one after it is text, which the
    // decoder would otherwise drop as well.
    const auto decodeWith = [&block](QStringConverter::Encoding e, qsizetype bomSize) {
        // Stateless, because each block is decoded whole in a single call.
        QStringDecoder decoder(e, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        return QString(decoder(block.sliced(bomSize)));
    };
    if (block.startsWith(kUtf8Bom)) {
        encoding = TTextEncoding::Utf8;
        return decodeWith(QStringConverter::Utf8, kUtf8Bom.size());
    }
    if (block.startsWith(kUtf16LEBom)) {
        encoding = TTextEncoding::Utf16LE;
        return decodeWith(QStringConverter::Utf16LE, kUtf16LEBom.size());
    }
    if (block.startsWith(kUtf16BEBom)) {
        encoding = TTextEncoding::Utf16BE;
        return decodeWith(QStringConverter::Utf16BE, kUtf16BEBom.size());
    }
    encoding = TTextEncoding::Ansi;
    return FromAnsi(block);
}

// The inverse of Decode. Each Unicode form gets its mark in front so that the next Decode
// recognises it; Ansi text gets no mark.
QByteArray Encode(const QString& text, TTextEncoding encoding)
{
    const auto encodeWith = [&text](QStringConverter::Encoding e, const QByteArray& bom) {
        QStringEncoder encoder(e, QStringConverter::Flag::Stateless);
        return bom + QByteArray(encoder(text));
    };
    switch (encoding) {
    case TTextEncoding::Utf8:
        return encodeWith(QStringConverter::Utf8, kUtf8Bom);
    case TTextEncoding::Utf16LE:
        return encodeWith(QStringConverter::Utf16LE, kUtf16LEBom);
    case TTextEncoding::Utf16BE:
        return encodeWith(QStringConverter::Utf16BE, kUtf16BEBom);
    // Ansi, and any value outside the listed ones, leaves the switch and goes through ToAnsi.
    case TTextEncoding::Ansi:
        break;
    }
    return ToAnsi(text);
}

QString InvalidGuidText(const QString& text)
{
    return QStringLiteral("'%1' is not a valid GUID value").arg(text);
}

// These overloads let ParseGuidText check a QStringView and raw bytes alike. A char is widened
// through uchar, so bytes above 127 become 128..255 rather than negative, and HexDigit then
// refuses them.
char16_t CodeUnit(QChar c) { return c.unicode(); }
char16_t CodeUnit(char c) { return static_cast<uchar>(c); }

// The value of a hexadecimal digit, -1 for any other character. A table:
// every point of a layer file carries 32 of them.
constexpr std::array<signed char, 128> kHexDigits = [] {
    // Every entry starts at -1, so each code unit below 128 other than the 22 hexadecimal digits
    // maps to -1.
    std::array<signed char, 128> digits{};
    digits.fill(-1);
    for (int i = 0; i < 10; ++i)
        digits['0' + i] = static_cast<signed char>(i);
    for (int i = 0; i < 6; ++i)
        digits['a' + i] = digits['A' + i] = static_cast<signed char>(10 + i);
    return digits;
}();

// Code units from 128 up lie outside the table and count as non-digits, which keeps the index in
// range.
int HexDigit(char16_t c) { return c < kHexDigits.size() ? kHexDigits[c] : -1; }

// Where the two digits of each byte of a GUID stand in its text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", in the byte order of RFC 4122.
constexpr std::array<qsizetype, 16> kGuidBytesAt = {1, 3, 5, 7, 10, 12, 15, 17, 20, 22, 25, 27, 29, 31, 33, 35};

// The GUID of a text of that one form, in either letter case; false for any
// other text.
template <typename Text>
bool ParseGuidText(Text text, QUuid& guid)
{
    // The length is checked first: 38 = 32 digits + 4 hyphens + 2 braces. That check keeps every
    // index below 38.
    if (text.size() != 38 || CodeUnit(text[0]) != u'{' || CodeUnit(text[37]) != u'}')
        return false;
    // Each hyphen follows a group of digits. The first group spans 1..8, so its hyphen stands at
    // 9.
    for (const qsizetype hyphen : {9, 14, 19, 24}) {
        if (CodeUnit(text[hyphen]) != u'-')
            return false;
    }
    std::array<char, 16> bytes;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Byte 4 takes its digits from positions 10 and 11, just after the hyphen at 9.
        const int high = HexDigit(CodeUnit(text[kGuidBytesAt[i]]));
        const int low = HexDigit(CodeUnit(text[kGuidBytesAt[i] + 1]));
        if (high < 0 || low < 0)
            return false;
        // A high digit of 0xA and a low digit of 0x3 give the byte 0xA3.
        bytes[i] = static_cast<char>(high << 4 | low);
    }
    // The bytes are in the order the digits are written, which is the big-endian layout
    // fromRfc4122 reads.
    guid = QUuid::fromRfc4122(QByteArrayView(bytes.data(), bytes.size()));
    return true;
}

} // namespace

// ------------------------------------------------------------ TStreamReader

TStreamReader::TStreamReader(QIODevice& stream, qint64 firstWindow)
    : fStream(stream), fNextWindow(std::clamp<qint64>(firstWindow, 1, kLargestWindow))
{
}

// Moves the device past exactly the bytes handed out, including after a throw. Looked-at but
// unread bytes stay in the device, which is why the QIODevice forms below can make a reader for
// each value.
TStreamReader::~TStreamReader() { Consume(); }

// Bytes handed out are not yet skipped on the device, so they are taken off what the device
// reports.
qint64 TStreamReader::BytesLeft() const { return ::BytesLeft(fStream) - fTaken; }

// The device skip is put off until here, because peek left the device where it was.
void TStreamReader::Consume()
{
    if (fTaken > 0)
        fStream.skip(fTaken);
    fWindow.resize(0); // keeps the room
    fTaken = 0;
}

// With a first window of 64, Refill(8) looks at 64 bytes, the next Refill at 128, and so on up to
// 1 MiB. A count above the window is read at its own size. A failed peek (negative) is clamped to
// 0 so the resize stays valid, and then counts as a short read.
void TStreamReader::Refill(qint64 count)
{
    Consume();
    const qint64 size = std::max(count, fNextWindow);
    fNextWindow = std::min(fNextWindow * 2, kLargestWindow);
    fWindow.resize(size);
    fWindow.resize(std::max<qint64>(fStream.peek(fWindow.data(), size), 0));
    if (fWindow.size() < count)
        RaiseReadFailure(fStream);
}

// Checking against BytesLeft before Refill means a damaged count, such as 2^30 in a 100-byte
// stream, raises before room for it is allocated.
QByteArrayView TStreamReader::TakeBeyondWindow(qint64 count)
{
    if (count < 0 || count > BytesLeft())
        throw Error::StreamRead();
    Refill(count);
    return Take(count);
}

QByteArrayView TStreamReader::PeekUpTo(qint64 count)
{
    // Near the end of the stream this returns fewer bytes rather than failing; a negative count
    // returns an empty view.
    const qint64 wanted = std::clamp<qint64>(count, 0, BytesLeft());
    // Refill consumes the bytes handed out, so fTaken is 0 afterwards and the view starts at the
    // window's beginning.
    if (wanted > fWindow.size() - fTaken)
        Refill(wanted);
    return {fWindow.constData() + fTaken, wanted};
}

void TStreamReader::Skip(qint64 count)
{
    const qint64 inWindow = fWindow.size() - fTaken;
    // A skip within the window only moves fTaken, with no call to the device.
    if (count >= 0 && count <= inWindow) {
        fTaken += count;
        return;
    }
    if (count < 0 || count > BytesLeft())
        throw Error::StreamRead();
    // If 10 bytes remain in the window and 1000 are skipped, the window is consumed and the device
    // skips the other 990 directly, without reading them.
    fTaken += inWindow;
    Consume();
    if (fStream.skip(count - inWindow) != count - inWindow)
        RaiseReadFailure(fStream);
}

// ----------------------------------------------------------------- values

qint64 ReadStringCount(TStreamReader& stream)
{
    // Read as signed, then reinterpreted as unsigned: a stored -1 becomes 4294967295 and is
    // refused like any count from 2^31 up, instead of passing on as negative.
    const auto count = static_cast<quint32>(ReadInteger(stream));
    if (count > static_cast<quint32>(std::numeric_limits<qint32>::max()))
        throw Error::RangeCheck();
    return count;
}

// Each QIODevice form makes a reader with the default 64-byte first window. On leaving, the reader
// sets the device just after the value.
qint64 ReadStringCount(QIODevice& stream)
{
    TStreamReader reader(stream);
    return ReadStringCount(reader);
}

qint64 BytesLeft(const QIODevice& stream)
{
    // For a sequential device only what is available now counts, so a longer read fails even if
    // more data would arrive later.
    return stream.isSequential() ? stream.bytesAvailable() : stream.size() - stream.pos();
}

void WriteByte(QIODevice& stream, quint8 value) { WriteLittleEndian(stream, value); }
void WriteWord(QIODevice& stream, quint16 value) { WriteLittleEndian(stream, value); }
void WriteInteger(QIODevice& stream, qint32 value) { WriteLittleEndian(stream, value); }
void WriteCardinal(QIODevice& stream, quint32 value) { WriteLittleEndian(stream, value); }
// bit_cast keeps the exact IEEE bits, including -0.0 and NaN payloads.
void WriteDouble(QIODevice& stream, double value) { WriteLittleEndian(stream, std::bit_cast<quint64>(value)); }
void WriteBoolean(QIODevice& stream, bool value) { WriteByte(stream, value ? 1 : 0); }
void WriteDateTime(QIODevice& stream, TDateTime value) { WriteDouble(stream, value); }

quint8 ReadByte(TStreamReader& stream) { return ReadLittleEndian<quint8>(stream); }
quint16 ReadWord(TStreamReader& stream) { return ReadLittleEndian<quint16>(stream); }
qint32 ReadInteger(TStreamReader& stream) { return ReadLittleEndian<qint32>(stream); }
double ReadDouble(TStreamReader& stream) { return std::bit_cast<double>(ReadLittleEndian<quint64>(stream)); }
bool ReadBoolean(TStreamReader& stream) { return ReadByte(stream) != 0; }
TDateTime ReadDateTime(TStreamReader& stream) { return ReadDouble(stream); }

quint8 ReadByte(QIODevice& stream)
{
    TStreamReader reader(stream);
    return ReadByte(reader);
}

quint16 ReadWord(QIODevice& stream)
{
    TStreamReader reader(stream);
    return ReadWord(reader);
}

qint32 ReadInteger(QIODevice& stream)
{
    TStreamReader reader(stream);
    return ReadInteger(reader);
}

double ReadDouble(QIODevice& stream)
{
    TStreamReader reader(stream);
    return ReadDouble(reader);
}

bool ReadBoolean(QIODevice& stream)
{
    TStreamReader reader(stream);
    return ReadBoolean(reader);
}

TDateTime ReadDateTime(QIODevice& stream)
{
    TStreamReader reader(stream);
    return ReadDateTime(reader);
}

void WriteString(QIODevice& stream, const QByteArray& text)
{
    // The count is cast to 32 bits; readers refuse any count from 2^31 up.
    WriteCardinal(stream, static_cast<quint32>(text.size()));
    WriteAll(stream, text.constData(), text.size());
}

// The view points into the reader's window. It is valid only until the next Take, PeekUpTo or
// Skip.
QByteArrayView TakeString(TStreamReader& stream) { return stream.Take(ReadStringCount(stream)); }

QByteArray ReadString(TStreamReader& stream) { return TakeString(stream).toByteArray(); }

QByteArray ReadString(QIODevice& stream)
{
    TStreamReader reader(stream);
    return ReadString(reader);
}

void SkipString(TStreamReader& stream) { stream.Skip(ReadStringCount(stream)); }

void SkipString(QIODevice& stream)
{
    TStreamReader reader(stream);
    SkipString(reader);
}

void WriteString8(QIODevice& stream, const QByteArray& text)
{
    // Checked before the count byte goes out, so a refused text leaves the stream untouched.
    if (text.size() > 255)
        throw Error::RangeCheck();
    WriteByte(stream, static_cast<quint8>(text.size()));
    WriteAll(stream, text.constData(), text.size());
}

// A one-byte count cannot exceed 255, so it needs no range check. Take still fails when the stream
// holds fewer bytes.
QByteArray ReadString8(TStreamReader& stream) { return stream.Take(ReadByte(stream)).toByteArray(); }

QByteArray ReadString8(QIODevice& stream)
{
    TStreamReader reader(stream);
    return ReadString8(reader);
}

QString GUIDToString(const QUuid& guid)
{
    // Braces and upper case give the 38-character form that ParseGuidText accepts.
    return guid.toString(QUuid::WithBraces).toUpper();
}

bool TryStringToGUID(const QString& text, QUuid& guid) { return ParseGuidText(QStringView(text), guid); }

QUuid StringToGUID(const QString& text)
{
    QUuid guid;
    if (!TryStringToGUID(text, guid))
        throw Error(TErrorKind::ekInvalidValue, InvalidGuidText(text));
    return guid;
}

void WriteGUID(QIODevice& stream, const QUuid& guid)
{
    // The text is ASCII, so it is one byte per character: a count of 38, then 38 bytes.
    WriteString(stream, GUIDToString(guid).toLatin1());
}

QUuid ReadGUID(TStreamReader& stream)
{
    // Parsed straight from the reader's bytes without a copy, and used before any further read.
    const QByteArrayView text = TakeString(stream);
    QUuid guid;
    // Bad text here is damage in the file, whereas StringToGUID reports an invalid value. The
    // message shows the bytes as decoded by FromAnsi.
    if (!ParseGuidText(text, guid))
        throw Error(TErrorKind::ekDamage, InvalidGuidText(FromAnsi(text)));
    return guid;
}

QUuid ReadGUID(QIODevice& stream)
{
    TStreamReader reader(stream);
    return ReadGUID(reader);
}

void WriteStringList(QIODevice& stream, const TStringList* list)
{
    // A null list writes a count of 0, which ReadStringList takes as leaving the list as it was.
    if (list == nullptr) {
        WriteInteger(stream, 0);
        return;
    }
    const QByteArray block = Encode(list->Text(), list->Encoding);
    // The count is of encoded bytes, mark included, not of lines.
    WriteInteger(stream, static_cast<qint32>(block.size()));
    WriteAll(stream, block.constData(), block.size());
}

void ReadStringList(TStreamReader& stream, TStringList& list)
{
    const qint32 count = ReadInteger(stream);
    // A count of 0 returns before decoding, so the list keeps both its text and its Encoding.
    if (count == 0)
        return;
    if (count < 0)
        throw Error::RangeCheck();
    TTextEncoding encoding = TTextEncoding::Ansi;
    // Take raises before decoding when the stream holds fewer than `count` bytes. The encoding
    // found is stored only after SetText.
    const QString text = Decode(stream.Take(count), encoding);
    list.SetText(text);
    list.Encoding = encoding;
}

void ReadStringList(QIODevice& stream, TStringList& list)
{
    TStreamReader reader(stream);
    ReadStringList(reader, list);
}
