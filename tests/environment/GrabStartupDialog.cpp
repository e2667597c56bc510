// SPDX-License-Identifier: GPL-3.0-or-later
// Saves a picture of the start-up dialog for the documentation:
//   grab-startup-dialog docs/startup-dialog.png
#include "environment/uDlgErrorOnStart.h"
#include "environment/uNautivaControl.h"
#include "platform/CodePage.h"

#include <QApplication>
#include <QPixmap>

#include <cstdio>

// Renders the start-up error dialog, filled with the environment report for missing maps, into an
// image and saves it to the single file named on the command line. It exits with 2 on wrong usage,
// 1 if saving fails and 0 on success.
int main(int argc, char* argv[])
{
    // Without a display the dialog still renders offscreen, and a platform the caller has already
    // chosen is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: grab-startup-dialog FILE.png\n");
        return 2;
    }
    gMapsDataPath = QStringLiteral("C:\\ProgramData\\Ostrelon\\Nautiva\\maps");
    TDlgErrorOnStart dialog;
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    dialog.SetMessage(ToAnsi(EnvironmentReport(ecMissingMaps)));
    return dialog.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
