// SPDX-License-Identifier: GPL-3.0-or-later
#include "geo/uEasyCrypt.h"

#include "platform/Error.h"

QByteArray ansi_str_code(QByteArrayView s, encdec mode)
{
    // The file format's scrambling counts positions in 16 bits: a longer
    // text has no scrambled form.
    if (s.size() > 65535)
        throw Error::RangeCheck();
    // Each byte is written below, so the result has exactly the input's length and an empty input
    // gives an empty result.
    QByteArray result(s.size(), Qt::Uninitialized);
    // The offset runs 5, 6, …, 10, then down to 1 and back up, so positions 0, 5 and 14 use 5, 10
    // and 1.
    int offs = 5;
    bool dir_up = true;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const int byte = static_cast<unsigned char>(s.at(i));
        const int coded = mode == encdec::_encode ? byte + offs : byte - offs;
        // Masking wraps both ways, so decoding with the same offsets undoes encoding: 0xFE plus 5
        // gives 0x03, and 0x03 minus 5 gives 0xFE.
        result[i] = static_cast<char>(coded & 0xFF);
        if (dir_up) {
            if (++offs == 10)
                dir_up = false;
        } else if (--offs == 1) {
            dir_up = true;
        }
    }
    return result;
}

QByteArray AnsiCode(QByteArrayView s) { return ansi_str_code(s, encdec::_encode); }
QByteArray AnsiDeCode(QByteArrayView s) { return ansi_str_code(s, encdec::_decode); }
