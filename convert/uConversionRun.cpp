// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/uConversionRun.h"

#include "convert/uInputLoad.h"
#include "convert/uOutputPlan.h"
#include "geo/uRouteLibrary.h"
#include "platform/Error.h"
#include "platform/FileIdentity.h"
#include "platform/HeldFolder.h"
#include "platform/ReadOnlyFile.h"
#include "platform/PathSyntax.h"
#include "util/uFileUtils.h"
#include "util/uSafeFile.h"
#include "util/uSharedSettings.h"
#include "util/uVisibleText.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <map>
#include <new>

namespace {

// The folders outputs go to: the target, held from when it is first used,
// and below it the folders of the input in hand, each made where missing and
// entered by name in the one above, never through a link. The folders of one
// input are kept for the next when they are the same. Those an input made go
// again when it is not exported, if they stayed empty.
class TOutputFolders {
public:
    TOutputFolders() = default;
    ~TOutputFolders() { RemoveMade(); }
    TOutputFolders(const TOutputFolders&) = delete;
    TOutputFolders& operator=(const TOutputFolders&) = delete;

    // The folder below the target that the input's outputs go to.
    const THeldFolderPtr& Enter(const QString& target, const QString& subFolder)
    {
        if (fLevels.empty() || target != fTarget) {
            fLevels.clear();
            TFolderOpening opening = OpenFolder(target);
            if (!opening.folder)
                throw Error::CannotCreateFilesIn(target, opening.problem);
            fTarget = target;
            fLevels.push_back({QString(), nullptr, std::move(opening.folder)});
        }
        const QStringList names = subFolder.split(PathDelimiter(), Qt::SkipEmptyParts);
        std::size_t same = 0;
        while (same < std::size_t(names.size()) && same + 1 < fLevels.size() && fLevels[same + 1].name == names[same])
            ++same;
        fLevels.resize(same + 1);
        for (qsizetype i = qsizetype(same); i < names.size(); ++i) {
            TSubFolder sub = MakeSubFolder(fLevels.back().folder, names[i]);
            fLevels.push_back({names[i], std::move(sub.made), std::move(sub.folder)});
        }
        return fLevels.back().folder;
    }

    // The input is exported: the folders it made stay.
    void Keep()
    {
        for (TLevel& level : fLevels) {
            if (level.made)
                level.made->Keep();
            level.made.reset();
        }
    }

    // The input is not exported: the folders it made go, the deepest first.
    void RemoveMade()
    {
        while (fLevels.size() > 1 && fLevels.back().made)
            fLevels.pop_back();
    }

private:
    // The folder is let go before its removal is tried: on Windows a
    // folder held open cannot be removed.
    struct TLevel {
        QString name;
        std::unique_ptr<TMadeFolder> made; // while this run may still remove it
        THeldFolderPtr folder;
    };

    QString fTarget;
    std::vector<TLevel> fLevels; // the target first
};

// Where an output of this run came from: the input's folder's path, which
// every file of the folder shares, and its name, so that a library's paths,
// each as long as its depth, are never all kept at once; and the output's
// stamp as it was made, which another file that took its identity since has
// not.
struct TOutputSource {
    QString folder;
    QString name;
    TFileStamp stamp;
};

// The outputs a run made, by the entry they are, whatever path named them,
// with the input each came from. Not a QHash: its insertion cannot report
// memory that runs out.
using TOutputsMade = std::map<TFileIdentity, TOutputSource>;

// Ends a run that its host stopped, from wherever the run is.
struct TRunStopped {};

// How often an input that loads asks whether to stop: often enough that a
// route of millions of waypoints stops at once, seldom enough to cost nothing.
constexpr int kPointsBetweenStopQuestions = 4096;

// What a run keeps from one input to the next.
struct TRun {
    explicit TRun(const TKnownInputs& inputs) : known(inputs) {}

    const TKnownInputs& known;
    TOutputFolders folders;
    TOutputsMade made;
    int routesExported = 0;
    int layersMet = 0;
    int layersExported = 0;
};

// The texts of an input's statuses, by its kind.
struct TStatusTexts {
    QLatin1StringView loading;  // before its file name
    QLatin1StringView input;    // before what names it when it is empty
    QLatin1StringView exported; // before the first output's file name
};

const TStatusTexts& StatusTextsOf(TInputKind kind)
{
    static const TStatusTexts kRoute{QLatin1StringView("Route laden: "), QLatin1StringView("Route "),
                                     QLatin1StringView("Exporteer route: ")};
    static const TStatusTexts kLayer{QLatin1StringView("Markeringen laden: "), QLatin1StringView("Markeringen "),
                                     QLatin1StringView("Exporteer markeringen: ")};
    return kind == TInputKind::ikRoute ? kRoute : kLayer;
}

// An output of the input in hand, being made.
struct TInputOutput {
    const TPlannedOutput& planned;
    std::unique_ptr<TOutput> output;
};

// The planned outputs made before the input's load: an archive is written
// as its route loads, and takes its name only once the route proves worth
// converting.
std::vector<TInputOutput> MakeOutputs(const TGeoList& list, const TOutputPlan& plan)
{
    std::vector<TInputOutput> outputs;
    for (const TPlannedOutput& planned : plan.outputs)
        outputs.push_back({planned, planned.row->make(list, planned.place, planned.keepDocument)});
    return outputs;
}

// Tells a point written or loaded, asking now and then whether to stop:
// often enough that millions of points stop at once, seldom enough to cost
// nothing.
class TStopQuestions {
public:
    explicit TStopQuestions(TConversionHost& host) : fHost(host) {}
    void Point()
    {
        if (++fPoints % kPointsBetweenStopQuestions == 0 && fHost.StopAsked())
            throw TRunStopped();
    }

private:
    TConversionHost& fHost;
    int fPoints = 0;
};

// Writes an input's outputs and keeps the folders made for them. What this
// run made that they replace is told first, and what they are is kept last,
// so that memory running out in either leaves each output whole or as it was.
void FinishOutputs(const TInputFile& input, TInputKind kind, const THeldFolderPtr& folder,
                   const std::vector<TInputOutput>& outputs, TRun& run, TConversionHost& host)
{
    for (const TInputOutput& output : outputs) {
        const QString& name = output.planned.place.name;
        const auto replaced = EntryStateIn(*folder, name);
        const auto earlier = replaced ? run.made.find(replaced->identity) : run.made.end();
        if (earlier == run.made.end())
            continue;
        const TOutputSource& source = earlier->second;
        if (source.stamp == replaced->stamp)
            host.Warn(ReplacedOutputWarning(output.planned.place.path, PathIn(source.folder, source.name), input.path,
                                            kind));
        run.made.erase(earlier);
    }
    TStopQuestions stop(host);
    for (const TInputOutput& output : outputs) {
        const int leftOut = output.output->Finish([&stop] { stop.Point(); });
        run.folders.Keep();
        if (leftOut > 0 && output.planned.row->leftOutWarning)
            host.Warn(output.planned.row->leftOutWarning(input.path, leftOut));
    }
    for (const TInputOutput& output : outputs) {
        if (const auto made = EntryStateIn(*folder, output.planned.place.name)) {
            TOutputSource source = input.folder ? TOutputSource{input.folder->Path(), input.name, made->stamp}
                                                : TOutputSource{QString(), input.path, made->stamp};
            run.made.insert_or_assign(made->identity, std::move(source));
        }
    }
}

// Loads one input and, when it has points, writes its outputs into the
// folder below the target; true when it was exported. Whatever it held in
// that folder is let go on return, so that a folder made for nothing can go:
// on Windows neither a folder held open nor one with a file in it can. An
// input whose outputs would take a name Windows keeps for a device is
// passed over before any folder is made for it; one whose first output is
// in the way is passed over before it is read.
bool ConvertInput(const TInputFile& input, TRun& run, TConversionHost& host)
{
    const TRunOptions options = host.Options();
    const QString& name = input.name;
    if (const QString device = DeviceNameOnTheWay(input); !device.isEmpty()) {
        host.PassedOver({input.path, TPassOver::poDeviceName, {}, device});
        return false;
    }
    const THeldFolderPtr& folder = run.folders.Enter(options.targetFolder, input.targetSubFolder);
    // Without marks every input is a route, told as it is opened; with them
    // its head must be read first to know what it is.
    TReadOnlyFile file;
    TInputKind kind = TInputKind::ikRoute;
    if (options.marks) {
        if (!OpenInput(file, input, host)) {
            host.ShowStatus(StatusTextsOf(TInputKind::ikRoute).loading + VisibleText(name));
            return false;
        }
        kind = InputKindOf(file, true);
        if (kind == TInputKind::ikLayer)
            ++run.layersMet;
    }
    const TOutputPlan plan = PlanOutputs(input, kind, folder, options, run.known);
    if (plan.outputs.empty()) {
        for (const TPassedOver& left : plan.left)
            host.PassedOver(left);
        return false;
    }
    const TStatusTexts& texts = StatusTextsOf(kind);
    host.ShowStatus(texts.loading + VisibleText(name));
    if (!options.marks && !OpenInput(file, input, host))
        return false;

    // A new route beside the file it is read from; a layer of marks.
    const std::unique_ptr<TGeoList> list = kind == TInputKind::ikRoute
                                               ? std::make_unique<TRoute>(QFileInfo(input.path).path())
                                               : std::make_unique<TGeoList>();
    const std::vector<TInputOutput> outputs = MakeOutputs(*list, plan);
    TStopQuestions stop(host);
    list->setOnPointLoaded([&](const TGeoPoint& point) {
        for (const TInputOutput& output : outputs)
            output.output->PointLoaded(point);
        stop.Point();
    });
    const TGeoList::TLoadOutcome outcome = LoadInput(*list, kind, file, input.path, host);
    if (list->Count() == 0) {
        if (outcome.Loaded())
            host.PassedOver({input.path, kind == TInputKind::ikRoute ? TPassOver::poEmptyRoute : TPassOver::poEmptyLayer});
        // A route shows its caption, as it was loaded or made; a layer, whose
        // caption may be anything, its file's name.
        const QString shown = kind == TInputKind::ikRoute ? list->Caption() : name;
        host.ShowStatus(texts.input + VisibleText(shown) + QStringLiteral(" leeg en overgeslagen."));
        host.Pause(50);
        return false;
    }
    FinishOutputs(input, kind, folder, outputs, run, host);
    for (const TPassedOver& left : plan.left)
        host.PassedOver(left);
    host.ShowStatus(texts.exported + VisibleText(outputs.front().planned.place.name));
    host.Pause(10);
    if (kind == TInputKind::ikLayer)
        ++run.layersExported;
    else
        ++run.routesExported;
    return true;
}

} // namespace

int ConvertRoutes(const TChosenFiles& files, TConversionHost& host)
{
    // Later users of the shared record count on the decimal point a run leaves.
    SharedSettings().DecimalSeparator = u'.';
    const TInputKinds kinds = host.Options().marks ? TInputKinds::ikRoutesAndLayers : TInputKinds::ikRoutes;
    // Before anything is written, the run knows every file it will read.
    const TKnownInputs known = KnowInputs(files, kinds);
    const int total = known.Count();
    int handled = 0;
    bool stopped = false;
    TRun run(known);
    TInputFiles inputFiles(files, host, kinds, &known);
    const auto showProgress = [&] {
        if (host.ShowsProgress())
            host.Progress(handled, std::max(total, handled));
    };
    showProgress();
    try {
        while (!(stopped = host.StopAsked())) {
            const auto input = inputFiles.Next();
            if (!input)
                break;
            if (!ConvertInput(*input, run, host))
                run.folders.RemoveMade();
            handled = inputFiles.Count();
            showProgress();
        }
    } catch (const TRunStopped&) {
        stopped = true;
        run.folders.RemoveMade();
    }
    // A library's files that changed since they were counted count as they are now.
    const int all = stopped ? std::max(total, inputFiles.Count()) : inputFiles.Count();
    if (stopped)
        host.Stopped(std::max(total - handled, 0));
    host.ShowClosing(
        QStringLiteral("Klaar. Routes [%1/%2] geëxporteerd.").arg(run.routesExported).arg(all - run.layersMet),
        run.layersMet > 0
            ? QStringLiteral("Markeringen [%1/%2] geëxporteerd.").arg(run.layersExported).arg(run.layersMet)
            : QString());
    return run.routesExported;
}

QString ReplacedOutputWarning(const QString& output, const QString& earlier, const QString& later,
                              TInputKind laterKind)
{
    const QString document = ExtractFileExt(output).mid(1).toUpper() + QStringLiteral("-bestand");
    const QString input = laterKind == TInputKind::ikRoute ? QStringLiteral("de route") : QStringLiteral("de markeringen");
    return QStringLiteral("%1 \"%2\" van \"%3\" is vervangen door %4 uit \"%5\".")
        .arg(document, VisibleText(output), VisibleText(earlier), input, VisibleText(later));
}

QString CurrentErrorText()
{
    try {
        throw;
    } catch (const Error& error) {
        return error.Message();
    } catch (const std::bad_alloc&) {
        return ErrorText::OutOfMemory();
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QStringLiteral("Internal error");
    }
}

QString ErrorMessageText(const QString& message)
{
    const QString shown = VisibleText(message);
    if (!shown.isEmpty() && shown.back() > u'.')
        return shown + u'.';
    return shown;
}
