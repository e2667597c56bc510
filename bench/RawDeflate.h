// SPDX-License-Identifier: GPL-3.0-or-later
// Raw deflate with the archive writer's zlib settings and output buffer,
// shared by the floors so that they deflate alike.
#pragma once

#include <zlib.h>

#include <array>
#include <span>

// One deflate state for every input, reset between them, as the archive
// writer keeps its own: making one anew for each input is no work a
// conversion must do.
class RawDeflater {
public:
    RawDeflater()
        : fReady(deflateInit2(&fStream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK)
    {
    }
    ~RawDeflater() { deflateEnd(&fStream); }
    RawDeflater(const RawDeflater&) = delete;
    RawDeflater& operator=(const RawDeflater&) = delete;

    // Deflates `input` as one stream, handing each filled piece of the output
    // buffer (and the last, partly filled one) to `sink(const Bytef*, size_t)`.
    // False when zlib refuses.
    template <typename Sink>
    bool Deflate(std::span<const char> input, Sink&& sink)
    {
        if (!fReady || deflateReset(&fStream) != Z_OK)
            return false;
        fStream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        fStream.avail_in = static_cast<uInt>(input.size());
        int result = Z_OK;
        while (result == Z_OK) {
            fStream.next_out = fOutput.data();
            fStream.avail_out = static_cast<uInt>(fOutput.size());
            result = deflate(&fStream, Z_FINISH);
            sink(fOutput.data(), fOutput.size() - fStream.avail_out);
        }
        return result == Z_STREAM_END;
    }

private:
    z_stream fStream{}; // zlib's state points back at it: never moved
    bool fReady;
    std::array<Bytef, 65536> fOutput;
};
