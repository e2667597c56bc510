// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Converter_MainForm.h"
#include "app/QtTranslations.h"
#include "environment/uDlgErrorOnStart.h"
#include "environment/uNautivaControl.h"
#include "geo/uFormatRecords.h"
#include "platform/AtomicFile.h"
#include "platform/DateTime.h"
#include "platform/HeldFolder.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>

namespace {

int Main(int argc, char* argv[])
{
    InitFormatSettings();
    LoadTimeZone();
    CleanUpOnSignals();
    AllowHeldFoldersAtAnyDepth();

    QApplication application(argc, argv);
    // Ties the window to its menu entry, and takes that entry's icon where the
    // desktop has it installed (a Windows program has its own).
    const QString appId = QStringLiteral(ROUTE_CONVERSIE_APP_ID);
    QApplication::setDesktopFileName(appId);
    QApplication::setWindowIcon(QIcon::fromTheme(appId));
    // Without Qt's Dutch translation the file dialog speaks English; the
    // program works all the same.
    InstallDutchQtTexts();

    SetStartupReporter(ErrorOnStart);
    // Whatever the check reports, start-up goes on.
    static_cast<void>(EnvironmentCheck({stCheckAll}));

    // Only now: Qt adds the display name to every window's title, the
    // start-up dialog's too, whose title is its own.
    QApplication::setApplicationDisplayName(TMainForm::Title());

    TMainForm form(gRoutesDataPath);
    MainForm = &form;
    form.show();
    return QApplication::exec();
}

} // namespace

// A run's errors end in the window's message box; what escapes before or
// after the window ends the program with its message.
int main(int argc, char* argv[])
{
    try {
        return Main(argc, argv);
    } catch (...) {
        std::fputs(qUtf8Printable(ErrorMessageText(CurrentErrorText()) + u'\n'), stderr);
        return 1;
    }
}
