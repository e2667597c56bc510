// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/uCrLfWriter.h"

#include "util/uDeviceWrite.h"

#include <algorithm>
#include <cstring>

namespace {

// Put sends a piece larger than this straight to the device, past the buffer.
constexpr std::size_t kChunk = 65536;

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

} // namespace

TCrLfWriter::TCrLfWriter(QIODevice& device)
    : fDevice(device), fBuffer(std::make_unique_for_overwrite<char[]>(kChunk))
{
}

// Example: Write("a\r") puts "a" and CR LF and leaves fAfterCr set; Write("\nb") then skips the LF
// and puts "b"; Finish adds CR LF, giving "a\r\nb\r\n".
void TCrLfWriter::Write(QByteArrayView text)
{
    const char* p = text.begin();
    const char* const end = text.end();
    // An LF at the start completes a CR that ended the previous write, so it must not give a
    // second line break.
    if (p != end && fAfterCr && *p == '\n')
        ++p;
    // Most text holds no CR at all: its lines are then found by the system's
    // fast search for LF alone.
    const bool anyCr = p != end && std::memchr(p, '\r', std::size_t(end - p));
    const auto nextBreak = [&](const char* from) {
        if (anyCr)
            return std::find_if(from, end, IsLineBreak);
        const void* lf = std::memchr(from, '\n', std::size_t(end - from));
        return lf ? static_cast<const char*>(lf) : end;
    };
    while (p != end) {
        const char* const lineEnd = nextBreak(p);
        // An empty line puts no bytes of its own, but it still gets its CR LF below.
        if (lineEnd != p) {
            Put(QByteArrayView(p, lineEnd));
            fLineOpen = true;
        }
        fAfterCr = false;
        if (lineEnd == end)
            return;
        Put("\r\n");
        fLineOpen = false;
        p = lineEnd + 1;
        // A CR directly followed by an LF consumes both bytes and yields a single CR LF.
        if (*lineEnd == '\r') {
            if (p == end)
                fAfterCr = true;
            else if (*p == '\n')
                ++p;
        }
    }
}

void TCrLfWriter::Finish()
{
    // Text that ended in a break leaves fLineOpen false here, so no extra empty line is added.
    if (fLineOpen)
        Put("\r\n");
    fLineOpen = false;
    Flush();
}

void TCrLfWriter::Put(QByteArrayView bytes)
{
    const auto size = static_cast<std::size_t>(bytes.size());
    // Example: with 65000 bytes used, a 1000-byte piece flushes the buffer first and is then
    // copied to the start of it.
    if (fUsed + size > kChunk) {
        Flush();
        if (size > kChunk) {
            WriteFully(fDevice, bytes);
            return;
        }
    }
    std::copy(bytes.begin(), bytes.end(), fBuffer.get() + fUsed);
    fUsed += size;
}

void TCrLfWriter::Flush()
{
    // With nothing buffered, the view is empty and WriteFully offers nothing to the device.
    WriteFully(fDevice, QByteArrayView(fBuffer.get(), static_cast<qsizetype>(fUsed)));
    fUsed = 0;
}
