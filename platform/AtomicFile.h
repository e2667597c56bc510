// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/DeviceError.h"
#include "platform/HeldFolder.h"
#include "platform/TemporaryNames.h"

#include <QDateTime>
#include <QIODevice>
#include <QString>

#include <algorithm>
#include <string>
#include <vector>

// Where a file is written: a name in a held folder, or a path, whose folder
// is opened by its path when the file is made.
struct TFilePlace {
    TFilePlace(const QString& path); // NOLINT(google-explicit-constructor): a path is a place
    TFilePlace(const char* path) : TFilePlace(QString::fromUtf8(path)) {}
    TFilePlace(THeldFolderPtr folder, const QString& name);

    QString path;          // to show
    THeldFolderPtr folder; // none: the path's folder
    QString name;          // in the folder
};

// A new file, written in its target's folder without a name (or, where the
// file system cannot make such files, under a short temporary name of its
// own), that takes the target's name only on Commit. It then replaces
// whatever entry had that name: a link is replaced, never written through.
// Without a commit nothing of it is left, also when the program is ended by
// a signal (Ctrl+C on Windows) once CleanUpOnSignals has run. A file that
// replaces another has its permissions (a new one gets the umask's, or on
// Windows its folder's) and, on Windows, its attributes hidden and system.
// Commit needs no memory, so memory that runs out cannot leave a temporary
// file behind. On Windows every file is written under a temporary name.
// Writes are gathered in a buffer of its own and written at their position,
// so that nothing asks the system where the file stands; the reason of a
// call that fails is taken at that call. A write that fails raises "Cannot
// create file "%s". %s" with the target's name.
class TAtomicFile : public QIODevice, public TFailingDevice {
public:
    explicit TAtomicFile(const TFilePlace& place);
    ~TAtomicFile() override;
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    const QString& Path() const { return fPath; }

    // Makes the file, open for writing. False, with errorString(), when it
    // cannot be made, or when the target's name is a folder's, which the
    // file could never take.
    bool Create();
    // Writes out what is buffered, syncs the file to disk and gives it its
    // name; the file stays open. False, with errorString(), when any of that
    // failed; the target is then as it was.
    bool Commit();
    // When the file was last written, and its attributes as an archive
    // records them; invalid and 0 when the system will not tell.
    QDateTime ModificationTime() const;
    quint32 WindowsAttributes() const;

    bool isSequential() const override { return false; }
    qint64 size() const override { return std::max(fSize, fBufferStart + qint64(fBuffer.size())); }
    bool seek(qint64 pos) override;
    [[noreturn]] void RaiseFailure() override;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    bool Fail(int error);
    bool OpenForWriting();
    // Writes out the buffer; false, with errorString(), when the system took
    // less than all of it.
    bool Flush();
    // Writes all the bytes at the position, or fails with the system's reason.
    bool WriteAt(qint64 position, const char* data, qint64 count);
    // One write at the position: the bytes the system took, or -1 with
    // errorString() set.
    qint64 WriteOnceAt(qint64 position, const char* data, qint64 count);
    bool TakeTemporaryName(qintptr handle);
    void DropTemporaryName();
    void KeepPermissionsOfTarget();
    void CloseHandle();

#ifdef Q_OS_WIN
    using TNativePath = std::wstring;
#else
    using TNativePath = std::string;
#endif

    QString fPath;
    THeldFolderPtr fFolder; // none until Create when the place was a path
#ifdef Q_OS_WIN
    TNativePath fNativePath;
    TNativePath fNativeTemporary; // room for a temporary name beside the target
#else
    bool OpenFolder();
    TNativePath fNativeName;      // in the folder
    TNativePath fNativeTemporary; // room for a temporary name in the folder
    TNativePath fNativeFolder;    // the folder's path, while it is not held
#endif
    TTemporaryName fTemporaryName; // registered from Create on
    bool fRegistered = false;
    qintptr fHandle = -1;  // a file descriptor, or a Windows handle
    unsigned fMode = 0666; // before the umask
    std::vector<char> fBuffer;
    qint64 fBufferStart = 0; // where the buffer's bytes go
    qint64 fSize = 0;        // what is written out
};

// From now on SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1 and SIGUSR2
// remove the temporary names of the files in progress before the program
// ends as the signal would end it; one that was ignored when the program
// started stays ignored. SIGPIPE and SIGXFSZ are ignored, so that a closed
// pipe or a file-size limit fails the write that meets it. On Windows Ctrl+C,
// Ctrl+Break and closing the console do the same, ending the program with
// STATUS_CONTROL_C_EXIT, unless it was started with Ctrl+C ignored.
void CleanUpOnSignals();
