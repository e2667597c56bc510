// SPDX-License-Identifier: GPL-3.0-or-later
// bench_window_drop TARGET FOLDER: drops FOLDER on the window, whose folder
// list shows TARGET, as a file manager does, and prints the seconds from the
// drop to the run's closing line. Run it with QT_QPA_PLATFORM=offscreen.
#include "app/Converter_MainForm.h"
#include "app/TDirListBox.h"

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QMimeData>
#include <QUrl>
#include <QWindow>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_window_drop TARGET FOLDER\n");
        return 2;
    }
    TMainForm form(QString{});
    form.SetWarningBox([](const QString&, const QStringList&) {});
    bool failed = false;
    form.SetMessageBox([&failed](const QString& message) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        failed = true;
    });
    form.findChild<TDirListBox*>(QStringLiteral("DirListBox"))->SetDirectory(QString::fromLocal8Bit(argv[1]));
    form.show();
    const auto* status = form.findChild<QLabel*>(QStringLiteral("lblStatus"));

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromLocal8Bit(argv[2]))});
    const QPoint centre = form.rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.windowHandle(), &enter);
    QElapsedTimer clock;
    clock.start();
    QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.windowHandle(), &drop);
    while (!failed && !status->text().startsWith(QStringLiteral("Klaar.")))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (failed)
        return 1;
    std::printf("%.6f\n", double(clock.nsecsElapsed()) / 1e9);
    return 0;
}
