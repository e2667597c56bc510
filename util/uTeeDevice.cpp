// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/uTeeDevice.h"

#include "platform/Error.h"
#include "util/uDeviceWrite.h"

TTeeDevice::TTeeDevice(QIODevice& first, QIODevice& second) : fFirst(first), fSecond(second)
{
    // The device is opened unbuffered at construction, so each write reaches writeData at once and
    // a failure shows in that very call.
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

void TTeeDevice::RaiseFailure()
{
    // When a write failed, the error raised is the error of the device that refused it.
    if (fFailed)
        RaiseWriteFailure(*fFailed);
    throw Error::StreamWrite(); // nothing was written: a read, which this device never gives
}

qint64 TTeeDevice::readData(char*, qint64) { return -1; }

qint64 TTeeDevice::writeData(const char* data, qint64 size)
{
    const QByteArrayView bytes(data, size);
    // The first device takes all the bytes before the second is tried, so when the second fails,
    // the first already holds them.
    for (QIODevice* device : {&fFirst, &fSecond}) {
        if (!TryWriteFully(*device, bytes)) {
            fFailed = device;
            // The reason is copied so that a caller that sees only this device can read why the
            // write failed.
            setErrorString(device->errorString());
            return -1;
        }
    }
    return size;
}
