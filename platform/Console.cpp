// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Console.h"

#include <cerrno>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>
#endif

namespace {

// Encodes the text as UTF-8 and writes it with one fwrite, then flushes. The stream's error flag
// after the flush tells whether any part failed, and the reason is read from errno as the failing
// call left it. An empty result means everything was written.
QString WriteBytes(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    if (std::fflush(stream) == 0 && !std::ferror(stream))
        return {};
    return qt_error_string(errno);
}

} // namespace

#ifdef Q_OS_WIN

QList<TSystemName> ProgramArguments(int, char*[])
{
    int count = 0;
    wchar_t** const arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    QList<TSystemName> result;
    // Index 0 is the program's name, so the arguments start at 1. They come from the UTF-16
    // command line, and argv is not used.
    for (int i = 1; i < count; ++i)
        result.append({QString::fromWCharArray(arguments[i])});
    LocalFree(arguments);
    return result;
}

QString WriteText(std::FILE* stream, const QString& text)
{
    // Only stdout gets the output handle; any other stream is treated as standard error.
    const HANDLE handle = GetStdHandle(stream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    // GetConsoleMode succeeds only for a console handle.
    if (!GetConsoleMode(handle, &mode)) {
        // A pipe or a file gets the bytes as they are, as on other systems.
        _setmode(_fileno(stream), _O_BINARY);
        return WriteBytes(stream, text);
    }
    // Bytes still buffered in the C stream go out first, so they come before the text written
    // straight to the console.
    std::fflush(stream);
    for (qsizetype done = 0; done < text.size();) {
        DWORD written = 0;
        // The text is written in pieces of at most 8192 UTF-16 units. For 20000 units that is
        // 8192, 8192 and 3616, unless a surrogate pair falls on a boundary.
        qsizetype piece = std::min<qsizetype>(text.size() - done, 8192);
        // A character made of two units is written whole.
        if (piece < text.size() - done && text.at(done + piece - 1).isHighSurrogate())
            --piece;
        // A call that took nothing counts as a failure, so the loop cannot spin. Otherwise the
        // text advances by what the console took.
        if (!WriteConsoleW(handle, text.utf16() + done, static_cast<DWORD>(piece), &written, nullptr) || written == 0)
            return qt_error_string();
        done += written;
    }
    return {};
}

bool IsSystemHelpSwitch(const QString& argument) { return argument == u"/?"; }

#else

QList<TSystemName> ProgramArguments(int argc, char* argv[])
{
    QList<TSystemName> result;
    // Each argument's raw bytes are decoded as a system name, with no code-page guess.
    for (int i = 1; i < argc; ++i)
        result.append(DecodeSystemName(QByteArray(argv[i])));
    return result;
}

QString WriteText(std::FILE* stream, const QString& text) { return WriteBytes(stream, text); }

bool IsSystemHelpSwitch(const QString&) { return false; }

#endif
