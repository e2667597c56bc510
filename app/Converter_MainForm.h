// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "convert/uConversionRun.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QCheckBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class TDirListBox;
class TRouteFileDialog;
class TStatusLabel;

// The program's only window: a target folder, three check boxes and the button that
// starts a conversion run, with the run's status below.
class TMainForm : public QWidget {
    Q_OBJECT

public:
    using TFileChooser = std::function<QStringList()>;
    using TMessageBox = std::function<void(const QString&)>;
    using TWarningBox = std::function<void(const QString& heading, const QStringList& warnings)>;
    using TConversion = std::function<int(const QStringList&, TConversionHost&)>;

    // The file dialog opens in routesFolder; empty leaves the platform's default.
    explicit TMainForm(const QString& routesFolder, QWidget* parent = nullptr);

    // The window as designed, with one check box; it starts taller by the
    // boxes added since.
    static QSize DesignedSize();
    // Window caption and title of the program's message boxes.
    static QString Title();
    // The warning box's heading: how many files it lists, of how many the
    // run had; and its list of a run's warnings.
    static QString WarningsHeading(int listed, int files);
    static QString WarningsList(const QStringList& warnings);

    // Chooses the files of a run, an empty list when the user cancels; the
    // file dialog by default.
    void SetFileChooser(TFileChooser chooser) { fChooseFiles = std::move(chooser); }
    // Shows an error's text; a stop message box by default.
    void SetMessageBox(TMessageBox messageBox) { fShowError = std::move(messageBox); }
    // Lists a run's warnings under their heading, one text each; a warning
    // box by default.
    void SetWarningBox(TWarningBox warningBox) { fShowWarnings = std::move(warningBox); }
    // The conversion a run performs; ConvertRoutes by default.
    void SetConversion(TConversion conversion) { fConvert = std::move(conversion); }
    // How often a run of dropped files handles events at most (so lets the
    // window repaint and hears a stop); 40 ms by default, none to handle
    // them at every step.
    void SetEventInterval(std::chrono::milliseconds interval) { fEventInterval = interval; }

    // The box's line for a run stopped with `left` route files not handled.
    static QString StoppedWarning(int left);
    // What a run is told whose target folder is not there.
    static QString TargetGoneText(const QString& folder);
    // What a drag of files over the window during a run is told.
    static QString RunGoingOnText();

public slots:
    // Starts a run, or stops the one going on.
    void btnOpenClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class THost;

    void FormCreate();
    // A run of dropped files converts into the folder current at the drop,
    // `droppedInto`, and shows each status no longer than it takes.
    void Run(const TFileChooser& chooseFiles, const std::optional<QString>& droppedInto = std::nullopt);
    void RunConversion(const QStringList& files, const std::optional<QString>& droppedInto);
    void StopRun();
    // Tells why a drag of files is refused during a run.
    void RefuseDuringRun(const QDropEvent& event);
    void ShowErrorBox(const QString& message);
    void ShowWarningBox(const QString& heading, const QStringList& warnings);

    QLabel* lblTop;
    QFrame* pnlMain;
    QLabel* lblPathExplain;
    QLabel* lblDirectory;
    TDirListBox* DirListBox;
    QCheckBox* cbDeleteTempFiles;
    QCheckBox* cbMakeGpx;
    QCheckBox* cbMarks;
    QPushButton* btnOpen;
    TStatusLabel* lblStatus;
    QProgressBar* pbProgress;
    TRouteFileDialog* OpenDialog;

    const QString fRoutesFolder;
    TFileChooser fChooseFiles;
    TMessageBox fShowError;
    TWarningBox fShowWarnings;
    TConversion fConvert;
    std::chrono::milliseconds fEventInterval{40};
    // A run handles events between its steps, so a click, a drop or a close
    // can arrive while it works: the click and Escape stop it, the drop is
    // refused, the close stops it and then closes the window.
    bool fRunning = false;
    bool fStopRequested = false;
    bool fCloseRequested = false;
};

// The main window while the program runs.
extern TMainForm* MainForm;
