// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/uSafeFile.h"

#include "util/uCrLfWriter.h"

std::unique_ptr<TAtomicFile> CreateSafeFile(const TFilePlace& place)
{
    auto file = std::make_unique<TAtomicFile>(place);
    // When the raise leaves this function, the unique_ptr destroys the uncommitted file.
    if (!file->Create())
        file->RaiseFailure();
    return file;
}

void CommitSafeFile(TAtomicFile& file)
{
    if (!file.Commit())
        file.RaiseFailure();
}

void WriteSafeFile(const TFilePlace& place, const std::function<void(QIODevice&)>& write)
{
    // When `write` raises, the file is destroyed uncommitted as the exception leaves, and no
    // commit happens.
    const auto file = CreateSafeFile(place);
    write(*file);
    CommitSafeFile(*file);
}

void SaveTextFileUtf8Crlf(const QString& path, const QString& text)
{
    WriteSafeFile(path, [&text](QIODevice& file) {
        TCrLfWriter writer(file);
        writer.Write(text.toUtf8());
        // Finish must run before the commit, or the buffered bytes and the last line's CR LF would
        // not reach the file.
        writer.Finish();
    });
}
