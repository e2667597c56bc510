// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/uDeviceWrite.h"

#include "platform/DeviceError.h"

void WriteFully(QIODevice& device, QByteArrayView bytes)
{
    if (!TryWriteFully(device, bytes))
        RaiseWriteFailure(device);
}

bool TryWriteFully(QIODevice& device, QByteArrayView bytes)
{
    // A partial write slices off the bytes the device took and offers the rest; a result of 0 or
    // -1 stops with false, leaving the reason in the device's error.
    while (!bytes.isEmpty()) {
        const qint64 written = device.write(bytes.data(), bytes.size());
        if (written <= 0)
            return false;
        bytes = bytes.sliced(written);
    }
    return true;
}
