// SPDX-License-Identifier: GPL-3.0-or-later
// Saves a picture of the main window for the documentation, after a run or,
// with --during-run, while one goes on (its bar and its stop button):
//   QT_QPA_PLATFORM=offscreen build/bin/grab-main-window docs/main-window.png
//   xvfb-run build/bin/grab-main-window --during-run docs/main-window-run.png

#include "app/Converter_MainForm.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char* argv[])
{
    const QApplication application(argc, argv);
    QStringList arguments = QApplication::arguments().mid(1);
    const bool duringRun = !arguments.isEmpty() && arguments.front() == u"--during-run";
    if (duringRun)
        arguments.removeFirst();
    if (arguments.size() != 1) {
        QTextStream(stderr) << "usage: grab-main-window [--during-run] PICTURE.png\n";
        return 2;
    }
    const QString picture = arguments.front();

    // A home of its own, so the picture shows sample folders, not this machine's.
    const QTemporaryDir home;
    const QDir documents(home.filePath(QStringLiteral("Documents")));
    for (const QString& folder : {QStringLiteral("Biesbosch"), QStringLiteral("Waddenzee"), QStringLiteral("Zeeland")})
        documents.mkpath(folder);
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toLocal8Bit());

    TMainForm form{QString()};
    form.SetFileChooser([] { return QStringList{QStringLiteral("Biesbosch.rte")}; });
    QPixmap grabbed;
    form.SetConversion([&](const QStringList& files, TConversionHost& host) {
        if (duringRun) {
            host.Progress(412, 2005);
            host.ShowStatus(QStringLiteral("Route laden: Dag 18 Huizen-Urk.rte"));
            grabbed = form.grab();
        }
        host.ShowStatus(QStringLiteral("Klaar. Routes [%1/%1] geëxporteerd.").arg(files.size()));
        return static_cast<int>(files.size());
    });
    form.show();
    form.btnOpenClick();
    QApplication::processEvents();

    if (!duringRun)
        grabbed = form.grab();
    if (!grabbed.save(picture)) {
        QTextStream(stderr) << "cannot write " << picture << '\n';
        return 1;
    }
    return 0;
}
