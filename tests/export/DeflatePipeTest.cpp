// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/uDeflatePipe.h"

#include "platform/Error.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QRandomGenerator>

#include <zlib.h>

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <thread>
#include <vector>

namespace {

// Text that compresses like a route's document, with some noise in it.
QByteArray Document(qsizetype size)
{
    QByteArray bytes;
    QRandomGenerator generator(1852);
    while (bytes.size() < size)
        bytes += QByteArray::number(3.5 + generator.bounded(1.0), 'f', 8) + ','
                 + QByteArray::number(51.4 + generator.bounded(2.0), 'f', 8) + "\r\n";
    bytes.truncate(size);
    return bytes;
}

// Writes the data in pieces of 64 KiB until a write is refused; false then.
bool WriteInPieces(QIODevice& pipe, const QByteArray& data)
{
    for (qsizetype at = 0; at < data.size(); at += 65536) {
        if (pipe.write(data.constData() + at, std::min<qsizetype>(65536, data.size() - at)) < 0)
            return false;
    }
    return true;
}

// The whole data deflated in one call, with the archive's settings.
QByteArray DeflatedAtOnce(const QByteArray& data)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, data.size())), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.truncate(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return out;
}

struct WriteCase {
    qsizetype size;
    qsizetype piece; // the size of each write
};

class DeflatePipeWrites : public ::testing::TestWithParam<WriteCase> {};

} // namespace

// However the data arrives, the stream is that of deflating it at once, and
// the CRC and sizes are those of the whole.
TEST_P(DeflatePipeWrites, GiveTheBytesOfOneDeflate)
{
    const auto [size, piece] = GetParam();
    const QByteArray data = Document(size);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    TDeflateResult result;
    {
        TDeflatePipe pipe(out);
        for (qsizetype at = 0; at < size; at += piece)
            ASSERT_EQ(pipe.write(data.constData() + at, std::min(piece, size - at)), std::min(piece, size - at));
        result = pipe.Finish();
    }
    const QByteArray expected = DeflatedAtOnce(data);
    EXPECT_EQ(out.data(), expected);
    EXPECT_EQ(result.CompressedSize, expected.size());
    EXPECT_EQ(result.UncompressedSize, size);
    EXPECT_EQ(result.Crc, crc32(0, reinterpret_cast<const Bytef*>(data.constData()), static_cast<uInt>(size)));
}

INSTANTIATE_TEST_SUITE_P(Sizes, DeflatePipeWrites,
                         ::testing::Values(WriteCase{0, 1}, WriteCase{1, 1}, WriteCase{3000, 1},
                                           WriteCase{65536, 65536}, WriteCase{65537, 65536},
                                           WriteCase{300000, 4093}, WriteCase{1000000, 1000000},
                                           WriteCase{2000000, 65535}));

// A device that takes no more stops the stream: writes fail from then on,
// with the device's reason, and Finish or RaiseFailure raises the device's
// error.
TEST(DeflatePipe, AnOutputThatFailsStopsTheStream)
{
    const QByteArray noise = Noise(1000000);
    for (const qint64 capacity : {qint64(0), qint64(100), qint64(200000)}) {
        SCOPED_TRACE(capacity);
        FullDevice out(capacity);
        TDeflatePipe pipe(out);
        const bool refused = !WriteInPieces(pipe, noise);
        if (refused) {
            EXPECT_EQ(pipe.errorString(), QStringLiteral("No space left on device"));
        }
        // Either a write failed, or the failure comes with the end.
        try {
            if (refused)
                pipe.RaiseFailure();
            pipe.Finish();
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.Message(), ErrorText::StreamWrite());
            EXPECT_EQ(e.Reason(), QStringLiteral("No space left on device"));
        }
        EXPECT_LE(out.size(), capacity);
    }
}

// A stream left without Finish, as when making its data failed, ends its
// thread when it goes.
TEST(DeflatePipe, AStreamCanBeAbandonedAtAnyMoment)
{
    const QByteArray data = Document(500000);
    for (const qsizetype written : {qsizetype(0), qsizetype(10), qsizetype(300000), data.size()}) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        TDeflatePipe pipe(out);
        ASSERT_EQ(pipe.write(data.constData(), written), written);
    }
}

// What one pipe leaves for the next on its thread, however it ended, does not
// show in the next one's stream.
TEST(DeflatePipe, APipeAfterAnyOtherGivesTheBytesOfOneDeflate)
{
    constexpr qint64 kNoLimit = std::numeric_limits<qint64>::max();
    struct Earlier {
        const char* how;
        qsizetype written;
        qint64 capacity; // of its output
        bool finished;
    };
    const Earlier earlier[] = {
        {"finished in one piece", 3000, kNoLimit, true},
        {"finished on the second thread", 300000, kNoLimit, true},
        {"abandoned in its first piece", 10, kNoLimit, false},
        {"abandoned on the second thread", 300000, kNoLimit, false},
        {"failed in one piece", 3000, 0, true},
        {"failed on the second thread", 300000, 100, true},
    };
    const QByteArray noise = Noise(300000);
    for (const Earlier& before : earlier) {
        // An empty stream gives no input of its own, so takes none left over.
        for (const qsizetype size : {qsizetype(0), qsizetype(3000), qsizetype(300000)}) {
            SCOPED_TRACE(std::string(before.how) + ", then " + std::to_string(size) + " bytes");
            {
                FullDevice out(before.capacity);
                TDeflatePipe pipe(out);
                if (WriteInPieces(pipe, noise.first(before.written)) && before.finished) {
                    try {
                        pipe.Finish();
                    } catch (const Error&) {
                        EXPECT_LT(before.capacity, kNoLimit);
                    }
                }
            }
            const QByteArray data = Document(size);
            QBuffer out;
            out.open(QIODevice::WriteOnly);
            TDeflatePipe pipe(out);
            ASSERT_TRUE(WriteInPieces(pipe, data));
            const TDeflateResult result = pipe.Finish();
            EXPECT_EQ(out.data(), DeflatedAtOnce(data));
            EXPECT_EQ(result.CompressedSize, out.size());
            EXPECT_EQ(result.UncompressedSize, size);
        }
    }
}

// Pipes on several threads at once, one after another on each, keep to
// their own streams.
TEST(DeflatePipe, PipesOnSeveralThreadsAtOnceGiveTheirOwnBytes)
{
    const std::array<QByteArray, 4> documents{Document(1), Document(3000), Document(70000), Document(300000)};
    std::array<QByteArray, 4> expected;
    for (std::size_t i = 0; i < documents.size(); ++i)
        expected[i] = DeflatedAtOnce(documents[i]);

    constexpr int kRounds = 3;
    std::array<std::vector<QByteArray>, 4> streams; // each thread's own
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < streams.size(); ++t) {
        threads.emplace_back([&documents, &stream = streams[t], t] {
            for (std::size_t i = 0; i < kRounds * documents.size(); ++i) {
                QBuffer out;
                out.open(QIODevice::WriteOnly);
                TDeflatePipe pipe(out);
                if (WriteInPieces(pipe, documents[(t + i) % documents.size()]))
                    pipe.Finish();
                stream.push_back(out.data());
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t t = 0; t < streams.size(); ++t) {
        ASSERT_EQ(streams[t].size(), kRounds * documents.size());
        for (std::size_t i = 0; i < streams[t].size(); ++i)
            EXPECT_EQ(streams[t][i], expected[(t + i) % documents.size()]) << "thread " << t << ", pipe " << i;
    }
}
