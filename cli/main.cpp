// SPDX-License-Identifier: GPL-3.0-or-later
// rte2kmz: the conversion run of the window program, from the command line.

#include "convert/uConversionRun.h"
#include "convert/uPassagePlanRun.h"
#include "geo/uFormatRecords.h"
#include "platform/AtomicFile.h"
#include "platform/Console.h"
#include "platform/DateTime.h"
#include "platform/Error.h"
#include "platform/FolderAccess.h"
#include "platform/HeldFolder.h"
#include "util/uVisibleText.h"

#include <QCoreApplication>

#include <cstdio>
#include <optional>

namespace {

// Printed after every usage error, and before kHelp for --help.
const char kUsage[] = "Usage: rte2kmz [--keep-kml] [--gpx] [--marks] [--target DIR] PATH...\n"
                       "       rte2kmz --plan PATH...\n";

const char kHelp[] =
    "Converts route files (.rte) into KMZ archives, one per route with waypoints.\n"
    "Each PATH is a route file or a folder. A folder stands for every .rte file\n"
    "under it, at any depth, in the order of their paths; each archive goes to the\n"
    "same folder below the target, made when needed. Links to folders inside are\n"
    "not entered; other files inside are left alone.\n"
    "\n"
    "  --target DIR  write the archives into DIR (default: the current folder)\n"
    "  --keep-kml    keep the .kml document beside each archive\n"
    "  --gpx         write a GPX 1.1 file NAME.gpx beside each archive NAME.kmz\n"
    "  --marks       convert layer files (marks such as harbours, bridges and\n"
    "                locks) too, each into a GPX 1.1 file NAME.gpx of waypoints;\n"
    "                a layer file is known by its first bytes, whatever its\n"
    "                extension, named or inside a folder\n"
    "  --help        show this text\n"
    "  --version     show the version\n"
    "  --plan        print each route's passage plan (positions, courses and\n"
    "                distances of its legs) instead; write no files\n"
    "\n"
    "A named file that does not exist, cannot be read, is not a regular file,\n"
    "has another extension than .rte (unless it is a layer file and --marks is\n"
    "given), is no route file or whose name is not valid in this locale is\n"
    "passed over with a line on standard error, as are a .rte file found in a\n"
    "folder that is no route file (nor a layer file, with --marks) or cannot be\n"
    "read and a folder that cannot be read.\n"
    "A damaged route or layer file is converted as far as it can be read, with\n"
    "a warning on standard error that gives the points kept and the points\n"
    "claimed. A waypoint or mark without a valid position is left out of the\n"
    ".gpx file, with a warning on standard error. An output that replaces one\n"
    "this run wrote before is warned of on standard error. Control characters\n"
    "in a status line are shown as <U+XXXX>.\n"
    "\n"
    "Exit status:\n"
    "  0  every route (and layer) file was converted, or had no points\n"
    "  1  an error ended the run: the target folder, a file that could not be\n"
    "     written, memory that ran out, output that could not be written\n"
    "  2  a usage error\n"
    "  3  the run reached its end, but files or folders were passed over\n";

// The exit status named under "Exit status" in kHelp for a run that finished but passed something
// over.
constexpr int kPassedOver = 3;

// All of the text; false when the stream failed.
bool Print(std::FILE* stream, const QString& text) { return WriteText(stream, text).isEmpty(); }

// Output that is lost would let a script believe what did not happen.
void PrintOrFail(std::FILE* stream, const QString& text)
{
    // WriteText returns an empty string on success and the reason for failure otherwise. The Error
    // thrown here ends the run through main with status 1.
    if (const QString reason = WriteText(stream, text); !reason.isEmpty()) {
        throw Error(TErrorKind::ekWriteFailed, QStringLiteral("Cannot write to standard %1. %2")
                                                   .arg(stream == stdout ? u"output" : u"error", reason));
    }
}

// Sends statuses to standard output and warnings and passed-over lines to standard error. Any
// failed write throws, so no lost line goes unnoticed. It also counts what was passed over, for
// the exit status.
class ConsoleHost : public TConversionHost {
public:
    explicit ConsoleHost(TRunOptions options) : fOptions(std::move(options)) {}

    TRunOptions Options() const override { return fOptions; }
    void ShowStatus(const QString& text) override { PrintOrFail(stdout, text + u'\n'); }
    void Warn(const QString& text) override { PrintOrFail(stderr, text + u'\n'); }
    void PassedOver(const TPassedOver& passedOver) override
    {
        // An empty reason prints nothing and is not counted, so it cannot turn the exit status
        // into 3.
        const QString reason = PassedOverReason(passedOver);
        if (reason.isEmpty())
            return;
        PrintOrFail(stderr, QStringLiteral("rte2kmz: passed over \"%1\": %2\n")
                                .arg(VisibleText(passedOver.path), VisibleText(reason)));
        ++PassedOverCount;
    }
    void Pause(int) override {} // nobody watches a status line go by here

    // Public so that Main can read it after the run to choose between exit status 0 and 3.
    int PassedOverCount = 0;

private:
    const TRunOptions fOptions;
};

// Paths are kept as given: the system resolves them, a link or ".." included.
struct Options {
    TRunOptions run;
    std::optional<QString> target;
    TChosenFiles files;
    bool plan = false;
};

int UsageError(const QString& problem)
{
    // The result of Print is ignored: a usage error exits with 2 whether or not the text reached
    // standard error.
    Print(stderr, QStringLiteral("rte2kmz: %1\n").arg(VisibleText(problem)) + QString::fromLatin1(kUsage));
    return 2;
}

int Main(int argc, char* argv[])
{
    InitFormatSettings();
    LoadTimeZone();
    CleanUpOnSignals();
    AllowHeldFoldersAtAnyDepth();

    // Qt sees the program's name alone: it would take options such as
    // -qmljsdebugger out of the arguments, even after "--".
    int qtArgc = 1;
    // qtArgc is 1, so Qt sees only argv[0]; the real arguments come from ProgramArguments below.
    QCoreApplication app(qtArgc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("rte2kmz"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ROUTE_CONVERSIE_VERSION));

    Options options;
    // Each argument carries its text and whether its name is valid. An invalid path is still added
    // to the files, so the run can pass it over with a reason instead of failing here.
    const QList<TSystemName> args = ProgramArguments(argc, argv);
    bool onlyFiles = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i].text;
        // Help is looked for only before "--". After it, "--help" is taken as a path.
        if (!onlyFiles && (arg == u"--help" || arg == u"-h" || IsSystemHelpSwitch(arg)))
            return Print(stdout, QString::fromLatin1(kUsage) + u'\n' + QString::fromLatin1(kHelp)) ? 0 : 1;
        // A lone "-" is taken as a path, not as an option.
        if (onlyFiles || !arg.startsWith(u'-') || arg == u"-") {
            options.files.append({arg, args[i].valid});
        } else if (arg == u"--") {
            onlyFiles = true;
        } else if (arg == u"--version") {
            return Print(stdout, QStringLiteral("rte2kmz %1\n").arg(QCoreApplication::applicationVersion())) ? 0 : 1;
        } else if (arg == u"--plan") {
            options.plan = true;
        } else if (arg == u"--keep-kml") {
            options.run.keepKml = true;
        } else if (arg == u"--gpx") {
            options.run.makeGpx = true;
        } else if (arg == u"--marks") {
            options.run.marks = true;
        } else if (arg == u"--target" || arg.startsWith(u"--target=")) {
            TSystemName dir;
            if (arg == u"--target") {
                // A --target as the last argument is a usage error.
                if (++i == args.size())
                    return UsageError(QStringLiteral("--target needs a folder"));
                dir = args[i];
            } else {
                // Nine is the length of "--target=", so "--target=out" gives "out". The name's
                // validity is that of the whole argument.
                dir = {arg.mid(9), args[i].valid};
            }
            // An empty folder, as in "--target=", is a usage error.
            if (dir.text.isEmpty())
                return UsageError(QStringLiteral("--target needs a folder"));
            // An invalid target name ends the run with status 1, not 2. Its reason comes from the
            // same text used for a passed-over file with an invalid name.
            if (!dir.valid) {
                Print(stderr, QStringLiteral("rte2kmz: the target folder \"%1\": %2\n")
                                  .arg(VisibleText(dir.text), PassedOverReason({dir.text, TPassOver::poInvalidName, {}})));
                return 1;
            }
            // When --target is given more than once, the last one wins.
            options.target = dir.text;
        } else {
            // Also catches single-dash forms such as "-x" and options with an unexpected value,
            // such as "--gpx=1".
            return UsageError(QStringLiteral("unknown option %1").arg(arg));
        }
    }
    // A target ending in \" swallows the rest of the line on Windows: the
    // target taken shows what became of it.
    if (options.files.isEmpty() && options.target)
        return UsageError(QStringLiteral("no route files or folders given (the target folder taken is \"%1\")")
                              .arg(*options.target));
    if (options.files.isEmpty())
        return UsageError(QStringLiteral("no route files or folders given"));
    // --plan writes nothing, so combining it with any option that only affects writing is a usage
    // error, not a silent no-op.
    if (options.plan && (options.run.keepKml || options.run.makeGpx || options.run.marks || options.target))
        return UsageError(QStringLiteral("--plan writes no files: it takes no --keep-kml, --gpx, --marks or --target"));

    // Without --target, outputs go to the current folder.
    options.run.targetFolder = options.target.value_or(QStringLiteral("."));
    const QString& target = options.run.targetFolder;
    // Before any route is read: a run that cannot write ends at once.
    if (const QString problem = options.plan ? QString() : FolderWriteProblem(target); !problem.isEmpty())
        throw Error::CannotCreateFilesIn(target, problem);

    ConsoleHost host(options.run);
    // The plan's text goes through PrintOrFail, so a failed write to standard output ends the run
    // with status 1.
    if (options.plan)
        PrintPassagePlans(options.files, host, [](const QString& text) { PrintOrFail(stdout, text); });
    else
        ConvertRoutes(options.files, host);
    // Errors never reach this line: they leave Main as exceptions, and main turns them into status
    // 1.
    return host.PassedOverCount > 0 ? kPassedOver : 0;
}

} // namespace

// Whatever ends the run ends it with its message and exit status 1.
int main(int argc, char* argv[])
{
    try {
        // Catches every exception from Main, including the Error that PrintOrFail throws when
        // output cannot be written.
        return Main(argc, argv);
    } catch (...) {
        try {
            // CurrentErrorText rethrows the current exception to find its text: an Error gives its
            // message, bad_alloc the out-of-memory text, other standard exceptions their what().
            // ErrorMessageText adds a full stop when the last character sorts after '.', so "disk
            // full" becomes "disk full." and "gone!" stays as it is.
            Print(stderr, ErrorMessageText(CurrentErrorText()) + u'\n');
        } catch (...) {
            // Building the message can itself throw. The fallback writes a fixed literal instead.
            std::fputs("Out of memory.\n", stderr);
        }
        return 1;
    }
}
