// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/DeviceError.h"

#include <QIODevice>
#include <QString>

class THeldFolder;

// How opening an entry of a held folder went.
enum class TOpenOutcome {
    ooOpened,
    ooMissing,  // it is gone
    ooNotAFile, // a folder, a pipe, a device
    ooRefused,  // the system refuses it, for a reason of the file's own (another program holding it among them)
};

// A regular file opened for reading, shared so that the program that owns it
// may keep it open, read it, write it or delete it meanwhile. It is read by
// position, so that a look ahead and a skip cost no call into the system,
// and its size is the one found at the open: a file that shrinks while it is
// read fails to read, saying so. A read that fails raises "Cannot read file
// "%s". %s" with the name it was opened by.
class TReadOnlyFile : public QIODevice, public TFailingDevice {
public:
    TReadOnlyFile() = default;
    ~TReadOnlyFile() override;
    TReadOnlyFile(const TReadOnlyFile&) = delete;
    TReadOnlyFile& operator=(const TReadOnlyFile&) = delete;

    // False, with nothing open, when the name is no existing regular file
    // (a folder, a pipe or a device is never opened, nor waited for) or one
    // of the kernel's own file systems (/proc, /sys). One that cannot be
    // opened raises "Cannot open file "%s". %s"; one that another program
    // holds (a lease, on Windows its sharing) is not waited for.
    bool Open(const QString& fileName);
    // Opens the entry `name` of `folder`, through a link only when
    // `followLink`; `reason` tells why it was refused. A failure of the
    // machine raises "Cannot open file "%s". %s".
    TOpenOutcome OpenIn(const THeldFolder& folder, const QString& name, bool followLink, QString& reason);
    const QString& FileName() const { return fFileName; }
    // The first bytes, at most `size`, with the file left at its start; none
    // of an empty file, which is not read. A read that fails raises "Cannot
    // read file "%s". %s".
    QByteArray Head(qint64 size);

    bool isSequential() const override { return false; }
    qint64 size() const override { return fSize; }
    bool seek(qint64 pos) override;
    void close() override;
    [[noreturn]] void RaiseFailure() override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    // Reads the open regular file `handle` of `size` bytes from its start.
    void Take(const QString& fileName, qintptr handle, qint64 size);
#ifdef Q_OS_WIN
    // Takes the file just opened as `handle` when it is a regular file, else
    // closes it.
    bool TakeIfRegular(const QString& fileName, qintptr handle);
#endif
    void CloseSystemHandle();
    // What the system read at fOffset: a count, or -1 with the system's reason.
    qint64 ReadAt(char* data, qint64 maxSize, QString& reason);

    QString fFileName;
    qintptr fHandle = -1; // a file descriptor, or a Windows handle
    qint64 fSize = 0;
    qint64 fOffset = 0; // where the next readData reads
    bool fReadFailed = false;
};

// What a look at the head of a file found in a folder saw.
struct THeadLook {
    // The first bytes; none of what is not looked into: no regular file (or
    // none any more), an empty one, one of the kernel's own file systems.
    QByteArray head;
    // Why the file cannot be read, as the system words it (another program
    // holding it among the reasons); empty when nothing stood in the way.
    QString problem;
};

// The first bytes, at most `size`, of the entry `name` of `folder`, through
// a link only when `listedAsLink`. For a look at the head of each of many
// files: what it costs is what a library of many other files costs. A
// failure of the machine raises "Cannot open file "%s". %s" or "Cannot read
// file "%s". %s".
THeadLook HeadOfEntry(const THeldFolder& folder, const QString& name, bool listedAsLink, qint64 size);
