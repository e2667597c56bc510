// SPDX-License-Identifier: GPL-3.0-or-later
// Saves a picture of the file dialog for the documentation:
//   build/bin/grab-open-dialog docs/open-dialog.png

#include "app/Converter_MainForm.h"
#include "app/QtTranslations.h"
#include "geo/uRouteLibrary.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// A route library of sample routes and a track, so the picture shows no
// folder of this machine.
bool WriteSamples(const QTemporaryDir& library)
{
    // Each sample route's caption is its file name without the four characters of ".rte", so
    // "Biesbosch.rte" gets "Biesbosch".
    for (const char* name : {"Biesbosch.rte", "Grevelingen.rte", "Waddenzee.rte", "Zeeland.rte"}) {
        TRoute route(QString{});
        route.setCaption(QString::fromLatin1(name).chopped(4));
        // Twelve points, each 0.01 further in both coordinates than the one before, from (51.8,
        // 4.7) to (51.91, 4.81).
        for (int i = 0; i < 12; ++i)
            route.Add(51.8 + i / 100.0, 4.7 + i / 100.0);
        // Any sample that cannot be saved ends the writing with false.
        if (!route.SaveToFile(library.filePath(QString::fromLatin1(name)), 6, false))
            return false;
    }
    // The track stays empty: opening it for writing creates the file, and that success is the
    // result.
    QFile track(library.filePath(QStringLiteral("Markermeer.trk")));
    return track.open(QIODevice::WriteOnly);
}

} // namespace

int main(int argc, char* argv[])
{
    // Unless the caller chose a platform, the grab runs without a display; it must be set before
    // the QApplication exists.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    // The program's own name comes first, so exactly one picture path is wanted.
    if (arguments.size() != 2) {
        QTextStream(stderr) << "usage: grab-open-dialog PICTURE.png\n";
        return 2;
    }
    // Without the translation the grab still goes on.
    if (!InstallDutchQtTexts())
        QTextStream(stderr) << "Qt's Dutch translation is missing; the picture shows English texts\n";

    // The library and its samples are removed when main returns, after the picture is saved.
    const QTemporaryDir library;
    if (!WriteSamples(library)) {
        QTextStream(stderr) << "cannot write the sample routes\n";
        return 1;
    }
    // The form points its dialog at the library folder.
    TMainForm form(library.path());
    auto* dialog = form.findChild<QFileDialog*>(QStringLiteral("OpenDialog"));
    dialog->show();
    // The folder is read in the background.
    const auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    // Waits at most 5000 ms for the list to show a row, handling events in slices of up to 50 ms;
    // after the deadline the picture is taken anyway.
    for (QDeadlineTimer deadline(5000); list->model()->rowCount(list->rootIndex()) == 0 && !deadline.hasExpired();)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QApplication::processEvents();

    if (!dialog->grab().save(arguments[1])) {
        QTextStream(stderr) << "cannot write " << arguments[1] << '\n';
        return 1;
    }
    return 0;
}
