// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Converter_MainForm.h"

#include "app/TDirListBox.h"
#include "app/TRouteFileDialog.h"
#include "app/TStatusLabel.h"
#include "platform/TaskbarProgress.h"
#include "util/uFileUtils.h"
#include "util/uVisibleText.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScreen>
#include <QShortcut>
#include <QStandardPaths>
#include <QStyle>
#include <QThread>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

TMainForm* MainForm = nullptr;

namespace {

// "Segoe UI" where it is installed, the platform's sans serif otherwise.
QFont FormFont(int pixelSize)
{
    QFont font(QStringLiteral("Segoe UI"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

// The files a drag carries, in its order; none when it carries anything but
// local files, so a run never gets part of a drop, or when it cannot be
// taken as a copy: the run only reads them, and a move could lose them.
QStringList DraggedFiles(const QDropEvent& event)
{
    if (!event.possibleActions().testFlag(Qt::CopyAction))
        return {};
    QStringList files;
    for (const QUrl& url : event.mimeData()->urls()) {
        if (!url.isLocalFile())
            return {};
        files << url.toLocalFile();
    }
    return files;
}

// Takes a drag of files as a copy, unless a run is going on, and gives the
// files taken; none when it is refused.
QStringList TakeDrag(QDropEvent& event, bool running)
{
    const QStringList files = running ? QStringList() : DraggedFiles(event);
    if (files.isEmpty()) {
        event.ignore();
        return files;
    }
    event.setDropAction(Qt::CopyAction);
    event.accept();
    return files;
}

QString OpenText() { return QStringLiteral("Selecteer routes om te converteren"); }

// A count as a Dutch reader writes it: 2.005.
QString DutchCount(int count)
{
    static const QLocale dutch(QLocale::Dutch, QLocale::Netherlands);
    return dutch.toString(count);
}
QString StopText() { return QStringLiteral("Stoppen"); }

} // namespace

// What the run sees of the window: it reads the controls anew on every call,
// so a change made during a run applies to the files that follow; a run of
// dropped files keeps the folder of the drop.
class TMainForm::THost : public TConversionHost {
public:
    THost(const TMainForm& form, const std::optional<QString>& droppedInto)
        : fForm(form), fDroppedInto(droppedInto), fTaskbar(form.winId())
    {
        fSinceEvents.start();
    }

    TRunOptions Options() const override
    {
        return {QDir::toNativeSeparators(fDroppedInto.value_or(fForm.DirListBox->Directory())),
                !fForm.cbDeleteTempFiles->isChecked(), fForm.cbMakeGpx->isChecked(), fForm.cbMarks->isChecked()};
    }
    void ShowStatus(const QString& text) override
    {
        fForm.lblStatus->setText(text);
        HandleEvents();
    }
    // The routes' line and the marks' line stay in view together.
    void ShowClosing(const QString& routes, const QString& marks) override
    {
        ShowStatus(marks.isEmpty() ? routes : routes + u'\n' + marks);
    }
    // Every file that did not become an archive whole, in run order.
    void Warn(const QString& text) override { Warnings << BelowChosenFolders(text); }
    void PassedOver(const TPassedOver& passedOver) override
    {
        Warnings << BelowChosenFolders(PassedOverWarning(passedOver));
    }
    // The button's run lets each status be read; a library dropped goes as fast as it can.
    void Pause(int milliseconds) override
    {
        if (!fDroppedInto)
            QThread::msleep(milliseconds);
    }
    bool StopAsked() override
    {
        HandleEvents();
        return fForm.fStopRequested;
    }
    bool ShowsProgress() const override { return true; }
    void Progress(int done, int total) override
    {
        Files = total;
        fForm.pbProgress->setRange(0, total);
        fForm.pbProgress->setValue(done);
        fForm.pbProgress->setFormat(QStringLiteral("%1 van %2 bestanden").arg(DutchCount(done), DutchCount(total)));
        fTaskbar.Show(done, total);
    }
    void Stopped(int left) override { Stop = StoppedWarning(left); }

    // Paths below a chosen folder, as a library dropped, are shown relative
    // to it, so that the box stays narrow; named files keep their whole path.
    void ChooseFolders(const QStringList& files)
    {
        for (const QString& file : files) {
            if (QFileInfo(file).isDir())
                fFolders << u'"' + VisibleText(QDir::toNativeSeparators(QDir::cleanPath(file))) + QDir::separator();
        }
    }

    QStringList Warnings; // one for each file that did not become an archive whole
    QString Stop;         // how many files a stop left
    int Files = 0;        // of the run, as far as it knows

private:
    QString BelowChosenFolders(QString text) const
    {
        for (const QString& folder : fFolders)
            text.replace(folder, QStringLiteral("\""));
        return text;
    }

    // The button's run shows every status; a drop handles events, and so
    // repaints, only now and then: a library of thousands of small routes
    // would otherwise spend more time showing its progress than converting.
    void HandleEvents()
    {
        const qint64 interval = fForm.fEventInterval.count();
        if (fDroppedInto && interval > 0 && !fSinceEvents.hasExpired(interval))
            return;
        QCoreApplication::processEvents();
        fSinceEvents.start();
    }

    QStringList fFolders; // each as a quoted path starts
    QElapsedTimer fSinceEvents;
    const TMainForm& fForm;
    const std::optional<QString> fDroppedInto;
    TTaskbarProgress fTaskbar;
};

TMainForm::TMainForm(const QString& routesFolder, QWidget* parent)
    : QWidget(parent),
      lblTop(new QLabel(this)),
      pnlMain(new QFrame(this)),
      lblPathExplain(new QLabel(pnlMain)),
      lblDirectory(new QLabel(pnlMain)),
      DirListBox(new TDirListBox(pnlMain)),
      cbDeleteTempFiles(new QCheckBox(pnlMain)),
      cbMakeGpx(new QCheckBox(pnlMain)),
      cbMarks(new QCheckBox(pnlMain)),
      btnOpen(new QPushButton(pnlMain)),
      lblStatus(new TStatusLabel(pnlMain)),
      pbProgress(new QProgressBar(pnlMain)),
      OpenDialog(new TRouteFileDialog(this)),
      fRoutesFolder(routesFolder),
      fChooseFiles([this] { return OpenDialog->Choose(); }),
      fShowError([this](const QString& message) { ShowErrorBox(message); }),
      fShowWarnings([this](const QString& heading, const QStringList& warnings) { ShowWarningBox(heading, warnings); }),
      fConvert([](const QStringList& files, TConversionHost& host) { return ConvertRoutes(ChosenFiles(files), host); })
{
    setWindowTitle(Title());
    setFont(FormFont(12));
    setAcceptDrops(true);

    lblTop->setObjectName(QStringLiteral("lblTop"));
    lblTop->setFont(FormFont(15));
    lblTop->setWordWrap(true);
    // 80 px holds the text in Segoe UI; a wider stand-in font gets the height it needs.
    lblTop->setMinimumHeight(80);
    lblTop->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblTop->setText(QStringLiteral(
        "Dit programma helpt om vaarroutes gemaakt in de Nautiva software 2021 of eerder om te "
        "zetten naar het KMZ bestandsformaat, zoals gebruikt in de Nautiva App op iOS, Android "
        "en Windows editie 2022."));

    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    pnlMain->setFrameShape(QFrame::NoFrame);
    pnlMain->setFont(FormFont(13));

    lblPathExplain->setObjectName(QStringLiteral("lblPathExplain"));
    // A face wider than Segoe UI takes a second line, not a wider window.
    lblPathExplain->setWordWrap(true);
    lblPathExplain->setText(QStringLiteral("Kies hieronder de doelmap voor de nieuwe KMZ bestanden."));

    // Shows the folder list's current folder, shortened by the list; the
    // label must not widen the window for a long path.
    lblDirectory->setObjectName(QStringLiteral("lblDirectory"));
    lblDirectory->setToolTip(QStringLiteral("Dit is de doelmap waar de geëxporteerde routes komen te staan"));
    lblDirectory->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    DirListBox->setObjectName(QStringLiteral("DirListBox"));
    DirListBox->setToolTip(QStringLiteral("Selecteer de doelmap"));
    DirListBox->SetDirLabel(lblDirectory);

    cbDeleteTempFiles->setObjectName(QStringLiteral("cbDeleteTempFiles"));
    cbDeleteTempFiles->setText(QStringLiteral("Verwijder tijdelijke KML bestanden"));
    cbDeleteTempFiles->setToolTip(QStringLiteral("KML bestanden zijn ook te gebruiken in de Nautiva app voor Windows"));
    cbDeleteTempFiles->setChecked(true);

    cbMakeGpx->setObjectName(QStringLiteral("cbMakeGpx"));
    cbMakeGpx->setText(QStringLiteral("Maak ook een GPX-bestand van elke route"));

    // Layer files, of harbours, bridges and locks, become GPX waypoints; GPX
    // is their only output, whatever the box above says.
    cbMarks->setObjectName(QStringLiteral("cbMarks"));
    cbMarks->setText(QStringLiteral("Zet ook markeringen om naar GPX"));
    cbMarks->setToolTip(QStringLiteral("Bestanden met markeringen (havens, bruggen, sluizen) worden GPX-bestanden "
                                       "met waypoints"));

    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    btnOpen->setText(OpenText());
    btnOpen->setFixedHeight(65);
    connect(btnOpen, &QPushButton::clicked, this, &TMainForm::btnOpenClick);

    // A status line longer than the window, as one with a long file name,
    // takes more lines; the folder list gives up the height.
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblStatus->setMinimumHeight(lblStatus->fontMetrics().height());

    // Shown while a run goes on.
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->hide();

    auto* stop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(stop, &QShortcut::activated, this, &TMainForm::StopRun);

    auto* panelLayout = new QVBoxLayout(pnlMain);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(5);
    panelLayout->addWidget(lblPathExplain);
    panelLayout->addWidget(lblDirectory);
    panelLayout->addWidget(DirListBox, 1);
    panelLayout->addWidget(cbDeleteTempFiles);
    panelLayout->addWidget(cbMakeGpx);
    panelLayout->addWidget(cbMarks);
    panelLayout->addWidget(btnOpen);
    panelLayout->addWidget(lblStatus);
    panelLayout->addWidget(pbProgress);

    auto* formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(10, 10, 10, 10);
    formLayout->setSpacing(10);
    formLayout->addWidget(lblTop);
    formLayout->addWidget(pnlMain, 1);

    setTabOrder(btnOpen, DirListBox);
    setTabOrder(DirListBox, cbDeleteTempFiles);
    setTabOrder(cbDeleteTempFiles, cbMakeGpx);
    setTabOrder(cbMakeGpx, cbMarks);
    btnOpen->setFocus();

    // Taller than designed by the boxes added since and their spacing, so
    // the folder list keeps its height.
    int added = 0;
    for (const QCheckBox* box : {cbMakeGpx, cbMarks})
        added += panelLayout->spacing() + box->sizeHint().height();
    resize(DesignedSize() + QSize(0, added));
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen()->availableGeometry()));

    FormCreate();
}

QSize TMainForm::DesignedSize()
{
    return {420, 478};
}

QString TMainForm::Title()
{
    return QStringLiteral("Nautiva Route Conversie");
}

void TMainForm::FormCreate()
{
    if (!fRoutesFolder.isEmpty())
        OpenDialog->setDirectory(fRoutesFolder);
    // A fresh user may have no Documents folder yet: the list then stays
    // in the process's current folder.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty())
        DirListBox->SetDirectory(documents);
}

void TMainForm::btnOpenClick()
{
    if (fRunning) {
        StopRun();
        return;
    }
    Run(fChooseFiles);
}

void TMainForm::StopRun()
{
    if (fRunning)
        fStopRequested = true;
}

void TMainForm::RefuseDuringRun(const QDropEvent& event)
{
    if (fRunning && !DraggedFiles(event).isEmpty())
        QToolTip::showText(mapToGlobal(event.position().toPoint()), RunGoingOnText(), this);
}

QString TMainForm::RunGoingOnText()
{
    return QStringLiteral("Er loopt al een conversie. Wacht tot die klaar is, of stop hem eerst.");
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    RefuseDuringRun(*event);
    TakeDrag(*event, fRunning);
}

void TMainForm::dragMoveEvent(QDragMoveEvent* event)
{
    RefuseDuringRun(*event);
    TakeDrag(*event, fRunning);
}

// The run starts once the drop is answered: the program the files come from
// waits for that answer, not for the run. It converts into the folder
// current at the drop, whatever is chosen in the list meanwhile.
void TMainForm::dropEvent(QDropEvent* event)
{
    RefuseDuringRun(*event);
    const QStringList files = TakeDrag(*event, fRunning);
    if (files.isEmpty())
        return;
    const QString target = DirListBox->Directory();
    QMetaObject::invokeMethod(
        this, [this, files, target] { Run([&files] { return files; }, target); }, Qt::QueuedConnection);
}

// Chooses the files within the run, so a click during the file dialog
// starts nothing else.
void TMainForm::Run(const TFileChooser& chooseFiles, const std::optional<QString>& droppedInto)
{
    if (fRunning)
        return;
    {
        const QScopedValueRollback running(fRunning, true);
        RunConversion(chooseFiles(), droppedInto);
    }
    if (std::exchange(fCloseRequested, false))
        close();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (fRunning) {
        fCloseRequested = true;
        StopRun();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TMainForm::RunConversion(const QStringList& files, const std::optional<QString>& droppedInto)
{
    if (files.isEmpty())
        return;
    THost host(*this, droppedInto);
    // A folder gone since it was chosen (a stick pulled out) is told before any route is read.
    if (const QString target = host.Options().targetFolder; !QFileInfo(target).isDir()) {
        fShowError(TargetGoneText(target));
        return;
    }
    host.ChooseFolders(files);
    fStopRequested = false;
    btnOpen->setText(StopText());
    pbProgress->show();
    {
        const auto idle = qScopeGuard([this] {
            btnOpen->setText(OpenText());
            pbProgress->hide();
        });
        // Whatever goes wrong ends the run; the window stays for a new one.
        try {
            fConvert(files, host);
        } catch (...) {
            fShowError(ErrorMessageText(CurrentErrorText()));
        }
    }
    if (host.Warnings.isEmpty() && host.Stop.isEmpty())
        return;
    const int listed = int(host.Warnings.size());
    fShowWarnings(WarningsHeading(listed, std::max(listed, host.Files)),
                  host.Stop.isEmpty() ? host.Warnings : host.Warnings + QStringList{host.Stop});
}

QString TMainForm::TargetGoneText(const QString& folder)
{
    return QStringLiteral("De doelmap \"%1\" bestaat niet (meer).").arg(VisibleText(folder));
}

QString TMainForm::StoppedWarning(int left)
{
    return left == 1 ? QStringLiteral("Gestopt: 1 bestand niet omgezet.")
                     : QStringLiteral("Gestopt: %1 bestanden niet omgezet.").arg(DutchCount(left));
}

void TMainForm::ShowErrorBox(const QString& message)
{
    QMessageBox box(QMessageBox::Critical, Title(), message, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// A warning box whose list scrolls: a library can leave more files out
// than a screen holds lines.
void TMainForm::ShowWarningBox(const QString& headingText, const QStringList& warnings)
{
    QDialog box(this);
    box.setObjectName(QStringLiteral("WarningBox"));
    box.setWindowTitle(Title());
    auto* icon = new QLabel(&box);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, &box).pixmap(iconSize));
    auto* heading = new QLabel(headingText, &box);
    auto* list = new QPlainTextEdit(WarningsList(warnings), &box);
    list->setObjectName(QStringLiteral("WarningList"));
    list->setReadOnly(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    // The box is the only record of the run: its list goes along as text.
    QPushButton* copy = buttons->addButton(QStringLiteral("Kopiëren"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("CopyList"));
    connect(copy, &QPushButton::clicked, &box, [headingText, warnings] {
        QGuiApplication::clipboard()->setText(headingText + u'\n' + warnings.join(u'\n') + u'\n');
    });

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(heading, 1);
    auto* layout = new QVBoxLayout(&box);
    layout->addLayout(top);
    layout->addWidget(list, 1);
    layout->addWidget(buttons);
    // As large as the list needs, within most of the screen; the rest scrolls.
    const QFontMetrics metrics = list->fontMetrics();
    int widest = 0;
    for (const QString& warning : warnings)
        widest = std::max(widest, metrics.horizontalAdvance(warning));
    const QRect screen = this->screen()->availableGeometry();
    const int besideList = 6 * metrics.averageCharWidth() + iconSize;
    const int listHeight = int(2 * warnings.size() + 1) * metrics.lineSpacing();
    const int aboveAndBelow = box.sizeHint().height() - list->sizeHint().height();
    box.resize(std::clamp(widest + besideList, 60 * metrics.averageCharWidth(), screen.width() * 4 / 5),
               std::min(aboveAndBelow + listHeight, screen.height() * 3 / 4));
    box.exec();
}

QString TMainForm::WarningsHeading(int listed, int files)
{
    return QStringLiteral("%1 van %2 %3 niet (helemaal) omgezet:")
        .arg(DutchCount(listed), DutchCount(files),
             listed == 1 ? QStringLiteral("bestanden is") : QStringLiteral("bestanden zijn"));
}

QString TMainForm::WarningsList(const QStringList& warnings)
{
    // An empty line between two entries, so that a long path that wraps
    // cannot run into the next.
    return warnings.join(QStringLiteral("\n\n"));
}
