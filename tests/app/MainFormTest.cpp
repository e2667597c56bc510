// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Converter_MainForm.h"
#include "app/QtTranslations.h"

#include "app/TDirListBox.h"
#include "geo/uRouteLibrary.h"
#include "platform/Error.h"
#include "util/uFileUtils.h"

#include "support/ArchiveReaders.h"
#include "support/LayerBytes.h"
#include "support/LibraryTree.h"
#include "support/TestSupport.h"
#include "support/TextFit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QHeaderView>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTranslator>
#include <QTreeView>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>
#include <stdexcept>

namespace {

// What a message box showed.
struct ShownBox {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    Qt::TextFormat format = Qt::AutoText;
};

// Records the next message box and accepts it as soon as it is shown.
void AcceptMessageBox(ShownBox& shown)
{
    QTimer::singleShot(0, [&shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // If no modal message box is up when the timer fires, the assertion returns from this
        // lambda only, and the fields of shown keep their defaults.
        ASSERT_NE(box, nullptr);
        // The braces fill ShownBox in the order its fields are declared, so that order and this
        // list must change together.
        shown = {box->icon(), box->windowTitle(), box->text(), box->standardButtons(), box->textFormat()};
        box->accept();
    });
}

// The actions a file manager offers for a drag of files.
constexpr Qt::DropActions kFileManagerActions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

// What a file manager drags: the files' local URLs.
std::unique_ptr<QMimeData> FileUrls(const QStringList& paths)
{
    // Each path becomes a file: URL, so names with spaces, '#' or '%' reach the window
    // percent-encoded, as they do from a file manager.
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    // The data sits on the heap and is returned as a unique_ptr so that it outlives every drag
    // event built on it; the events and TDrag hold only a pointer or a reference to it.
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

// A drag of data over the shown window at pos, sent as the platform sends
// it: to the native window, which hands it to the control under pos.
struct TDrag {
    // Events go to the native window, as the platform delivers them, so the window's own routing
    // to the widget under pos is part of what a test covers.
    QWindow* window;
    // Only a reference is held, so the QMimeData must live at least as long as this TDrag and
    // every event sent through it.
    const QMimeData& data;
    QPoint pos;
    // The file manager's choice of actions and no keys held; a test may change either after
    // building the drag, before sending anything.
    Qt::DropActions actions = kFileManagerActions;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;

    // Enters and moves; the action the window takes, at enter and at move
    // alike, IgnoreAction when it refuses the drag.
    Qt::DropAction Over() const
    {
        // The enter event carries the same position, actions, data and keys as the move and drop
        // that follow.
        QDragEnterEvent enter(pos, actions, &data, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(window, &enter);
        // A move on the same spot follows right away, because a window may answer the enter and
        // the move differently; the check below requires the two answers to agree.
        const Qt::DropAction moved = Move();
        // An enter that no handler accepted counts as IgnoreAction, whatever dropAction the event
        // still carries.
        EXPECT_EQ(moved, enter.isAccepted() ? enter.dropAction() : Qt::IgnoreAction);
        return moved;
    }

    // Moves on the spot, as the platform does while the drag is held.
    Qt::DropAction Move() const
    {
        QDragMoveEvent move(pos, actions, &data, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(window, &move);
        // As with the enter, only an accepted move counts as a taken action.
        return move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
    }

    // Lets go; the action the window took, IgnoreAction when it refused.
    Qt::DropAction Drop() const
    {
        QDropEvent drop(pos, actions, &data, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(window, &drop);
        // A drop that was refused reports IgnoreAction; a test that expects a refusal compares
        // against that.
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    }

    // Drops what the window takes and leaves otherwise; the action taken.
    Qt::DropAction DragAndDrop() const
    {
        // Only a drag that was taken at both the enter and the move is let go.
        if (Over() != Qt::IgnoreAction)
            return Drop();
        // A refused drag ends with a leave event, so the window is not left thinking a drag is
        // still held over it.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(window, &leave);
        return Qt::IgnoreAction;
    }
};

// A window in a home folder of its own, with the user's Documents folder
// missing unless a test makes one, and the error box recorded.
class MainFormTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The home and route folders are temporary; if either could not be made, the test stops
        // before any form exists.
        ASSERT_TRUE(fHome.isValid());
        ASSERT_TRUE(fRoutes.isValid());
        // The route library is the temporary folder fRoutes, so the file dialog opens there and
        // Route() names files inside it.
        fForm = NewForm(fRoutes.path());
        // The error box is replaced by a recorder, so an error shows no modal box and a test reads
        // fMessages instead.
        fForm->SetMessageBox([this](const QString& text) { fMessages << text; });
        // Warning boxes are recorded as a heading and the list of warnings; a box shown once per
        // run gives one entry in each list.
        fForm->SetWarningBox([this](const QString& heading, const QStringList& warnings) {
            fHeadings << heading;
            fWarningBoxes << warnings;
        });
    }

    // Every step of a run handles events, so that a test sees each.
    std::unique_ptr<TMainForm> NewForm(const QString& routesFolder) const
    {
        // The argument is the route library folder; an empty string stands for having no library,
        // as one test uses.
        auto form = std::make_unique<TMainForm>(routesFolder);
        // A zero interval makes the run handle events at every step, which is what lets zero-delay
        // timers in the tests look at the window while a run is going on.
        form->SetEventInterval(std::chrono::milliseconds(0));
        return form;
    }

    // The name is matched against the object names of all of the form's descendants; the result is
    // nullptr when nothing of that name and type exists, and most callers dereference it straight
    // away.
    template <class T>
    T* Control(const char* name) const
    {
        return fForm->findChild<T*>(QString::fromLatin1(name));
    }

    // The status label's current text, as the run last left it.
    QString Status() const { return Control<QLabel>("lblStatus")->text(); }

    // The panel's check boxes, top-down.
    static QList<QCheckBox*> CheckBoxes(const TMainForm& form)
    {
        // findChildren returns children in creation order, not in the order the layout shows them,
        // hence the sort by layout index below.
        const QWidget* panel = form.findChild<QWidget*>(QStringLiteral("pnlMain"));
        QList<QCheckBox*> boxes = panel->findChildren<QCheckBox*>(Qt::FindDirectChildrenOnly);
        std::sort(boxes.begin(), boxes.end(), [panel](const QWidget* above, const QWidget* below) {
            // A widget outside the layout has index -1 and would sort first; the check boxes are
            // expected to be in the layout.
            return panel->layout()->indexOf(above) < panel->layout()->indexOf(below);
        });
        return boxes;
    }

    // The controls the window shows: the one above its panel and the panel's.
    QList<const QWidget*> ShownControls() const
    {
        // The introduction lies outside the panel and is listed first whether or not it is
        // visible; the panel's direct children follow only when visible.
        QList<const QWidget*> shown{Control<QWidget>("lblTop")};
        for (const QWidget* control : Control<QWidget>("pnlMain")->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (control->isVisible())
                shown << control;
        }
        return shown;
    }

    // Where a control lies in the window.
    QRect InWindow(const QWidget& control) const
    {
        // Position in the form's coordinates; the size is the control's own, since mapping does
        // not change it.
        return {control.mapTo(fForm.get(), QPoint()), control.size()};
    }

    void Choose(const QStringList& files)
    {
        // The files are captured by value, so the chooser returns them on every click without
        // showing a dialog.
        fForm->SetFileChooser([files] { return files; });
    }

    // Lets answer act on the file dialog once it is shown. A dialog left
    // open, as one that did not take the answer, is cancelled.
    static void AnswerFileDialog(const std::function<void(QFileDialog&)>& answer)
    {
        // A zero-delay timer fires once the event loop next runs, which is the modal loop of the
        // dialog that btnOpenClick opens, so the active modal widget is that dialog.
        QTimer::singleShot(0, [answer] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            answer(*dialog);
            // Rejecting a dialog still open ends its modal loop, so btnOpenClick returns even when
            // the answer neither accepted nor rejected it.
            if (dialog->isVisible())
                dialog->reject();
        });
    }

    // The name may hold subfolders, as in "bieb/Haven.rte"; the path is not checked to exist.
    QString Route(const char* name) const { return fRoutes.filePath(QString::fromLatin1(name)); }

    // Empty files of these names in the route library.
    void Touch(std::initializer_list<const char*> names) const
    {
        for (const char* name : names) {
            QFile file(Route(name));
            // Opening for writing creates the file, or empties one already there; it closes again
            // when file goes out of scope.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }

    // The files a run gets when the file dialog is answered so.
    QStringList ChosenInDialog(const std::function<void(QFileDialog&)>& answer)
    {
        QStringList chosen;
        // The run is replaced by a recorder that keeps the file list and reports success with 0;
        // chosen stays valid because btnOpenClick returns only once the run is over.
        fForm->SetConversion([&chosen](const QStringList& files, TConversionHost&) {
            chosen = files;
            return 0;
        });
        // The answer is armed before the click, since the click blocks in the dialog's modal loop,
        // and the timer fires there.
        AnswerFileDialog(answer);
        fForm->btnOpenClick();
        return chosen;
    }

    QPoint Centre(const char* control) const
    {
        const QWidget* widget = Control<QWidget>(control);
        // The control's centre in the form's coordinates, which is where TDrag sends its events.
        return widget->mapTo(fForm.get(), widget->rect().center());
    }

    // A drag over the centre of a control of the window, which it shows.
    TDrag DragOver(const QMimeData& data, const char* control) const
    {
        // Showing the form first creates its native window; windowHandle() would be null for a
        // form never shown.
        fForm->show();
        return {fForm->windowHandle(), data, Centre(control)};
    }

    enum class TStart { stClick, stDrop };

    // Starts a run with files as the user does, by the button and the file
    // dialog or by dropping them on the window, and returns when it is over.
    void StartRun(TStart start, const QStringList& files)
    {
        // A click takes its files from the chooser set up by Choose, so no dialog appears.
        if (start == TStart::stClick) {
            Choose(files);
            fForm->btnOpenClick();
            return;
        }
        // The data lives until this function returns, beyond the drag and the events processed
        // after it.
        const auto data = FileUrls(files);
        // The drop lands on the button; a drop of local files is expected to be taken as a copy
        // anywhere on the window.
        EXPECT_EQ(DragOver(*data, "btnOpen").DragAndDrop(), Qt::CopyAction);
        // The run starts once the drop is answered.
        QCoreApplication::processEvents();
    }

    // Members are built in declaration order, so fHome exists before the environment scopes below
    // read its path.
    QTemporaryDir fHome;
    // HOME points to the temporary folder, so the user's Documents folder and settings are looked
    // for only there.
    EnvironmentScope fHomeVariable{"HOME", fHome.path()};
    // The configuration folder also lies in the temporary home, so settings never come from the
    // real user.
    EnvironmentScope fConfigVariable{"XDG_CONFIG_HOME", fHome.filePath(QStringLiteral(".config"))};
    QTemporaryDir fRoutes;
    // Declared after the folders and environment scopes, so the form is destroyed first, while
    // they still exist.
    std::unique_ptr<TMainForm> fForm;
    // Texts of error boxes, in the order they were shown.
    QStringList fMessages;
    // One entry per warning box shown, holding that box's warnings in order; fHeadings holds the
    // matching headings.
    QList<QStringList> fWarningBoxes;
    QStringList fHeadings;
};

// The warning text expected for a file the run passed over, built by the same function the program
// uses, with the third field left empty.
QString PassedOver(const QString& path, TPassOver reason)
{
    return PassedOverWarning({path, reason, {}});
}

TEST_F(MainFormTest, ControlsCarryTheirTextsAndHints)
{
    struct Case {
        const char* name;
        const char* className;
        // A null text skips the text check for controls whose text changes or is not fixed; hint
        // is always compared, and an empty one means the control has no tooltip.
        const char16_t* text; // nullptr: not a fixed text
        const char16_t* hint;
    };
    // Each control is found by object name and then checked for its exact class, its text and its
    // tooltip.
    for (const Case& c : {
             Case{"lblTop", "QLabel",
                  u"Dit programma helpt om vaarroutes gemaakt in de Nautiva software 2021 of eerder om te "
                  u"zetten naar het KMZ bestandsformaat, zoals gebruikt in de Nautiva App op iOS, Android "
                  u"en Windows editie 2022.",
                  u""},
             Case{"pnlMain", "QFrame", nullptr, u""},
             Case{"lblPathExplain", "QLabel", u"Kies hieronder de doelmap voor de nieuwe KMZ bestanden.", u""},
             Case{"lblDirectory", "QLabel", nullptr, u"Dit is de doelmap waar de geëxporteerde routes komen te staan"},
             Case{"DirListBox", "TDirListBox", nullptr, u"Selecteer de doelmap"},
             Case{"cbDeleteTempFiles", "QCheckBox", u"Verwijder tijdelijke KML bestanden",
                  u"KML bestanden zijn ook te gebruiken in de Nautiva app voor Windows"},
             Case{"cbMakeGpx", "QCheckBox", u"Maak ook een GPX-bestand van elke route", u""},
             Case{"cbMarks", "QCheckBox", u"Zet ook markeringen om naar GPX",
                  u"Bestanden met markeringen (havens, bruggen, sluizen) worden GPX-bestanden met waypoints"},
             Case{"btnOpen", "QPushButton", u"Selecteer routes om te converteren", u""},
             Case{"lblStatus", "TStatusLabel", u"", u""},
         }) {
        SCOPED_TRACE(c.name);
        const QWidget* control = Control<QWidget>(c.name);
        ASSERT_NE(control, nullptr);
        // The class name comes from the meta-object, so a subclass does not pass for its base: the
        // status must be a TStatusLabel, not just a QLabel.
        EXPECT_STREQ(control->metaObject()->className(), c.className);
        if (c.text) {
            // The text is read through the Qt property, which labels and buttons alike provide.
            EXPECT_EQ(control->property("text").toString(), QString::fromUtf16(c.text));
        }
        EXPECT_EQ(control->toolTip(), QString::fromUtf16(c.hint));
    }
    EXPECT_EQ(fForm->windowTitle(), QStringLiteral("Nautiva Route Conversie"));
    // Only the temporary-files box starts ticked; the GPX and marks boxes start unticked.
    EXPECT_TRUE(Control<QCheckBox>("cbDeleteTempFiles")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>("cbMakeGpx")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>("cbMarks")->isChecked());
    // Sizes are set in pixels: 12 for the window, 13 for the panel and status, and 15 for the
    // introduction.
    EXPECT_EQ(fForm->font().pixelSize(), 12);
    EXPECT_EQ(Control<QWidget>("pnlMain")->font().pixelSize(), 13);
    EXPECT_EQ(Control<QWidget>("lblStatus")->font().pixelSize(), 13);
    EXPECT_EQ(Control<QWidget>("lblTop")->font().pixelSize(), 15);
}

// Inside the window's margins every control spans its width, none over
// another, in the designed order; each is as high as it asks to be, and the
// status closes the window.
TEST_F(MainFormTest, ControlsStackTopDownInsideTheWindowEachAsHighAsItAsks)
{
    fForm->show();
    QApplication::processEvents();
    // The order in which the controls are expected to appear top-down.
    const char* order[] = {"lblTop",    "lblPathExplain", "lblDirectory", "DirListBox", "cbDeleteTempFiles",
                           "cbMakeGpx", "cbMarks",        "btnOpen",      "lblStatus"};
    const auto top = [this](const char* name) { return InWindow(*Control<QWidget>(name)).top(); };
    // Each control's top must lie strictly below the top of the one before it.
    for (size_t i = 1; i < std::size(order); ++i)
        EXPECT_LT(top(order[i - 1]), top(order[i])) << order[i - 1] << " above " << order[i];

    QList<const QWidget*> controls = ShownControls();
    // Sorting by top lets the loop below compare each shown control with the one just above it.
    std::sort(controls.begin(), controls.end(),
              [this](const QWidget* a, const QWidget* b) { return InWindow(*a).top() < InWindow(*b).top(); });
    // The area inside the layout's margins, which every control must fill from left to right.
    const QRect inside = fForm->rect().marginsRemoved(fForm->layout()->contentsMargins());
    for (qsizetype i = 0; i < controls.size(); ++i) {
        const QWidget& control = *controls.at(i);
        SCOPED_TRACE(control.objectName().toStdString());
        const QRect frame = InWindow(control);
        EXPECT_EQ(frame.left(), inside.left());
        EXPECT_EQ(frame.right(), inside.right());
        EXPECT_TRUE(inside.contains(frame)) << "inside the window's margins";
        if (i > 0) {
            // QRect::bottom() is the last row inside, so a top strictly greater than it means the
            // two controls do not overlap.
            EXPECT_GT(frame.top(), InWindow(*controls.at(i - 1)).bottom())
                << "below " << controls.at(i - 1)->objectName().toStdString();
        }
        // The folder list is left out: it takes whatever height is left over and may be lower than
        // it asks.
        if (&control != Control<QWidget>("DirListBox")) {
            // Controls whose height depends on their width, such as wrapping labels, are measured
            // at their actual width.
            EXPECT_GE(control.height(), control.hasHeightForWidth() ? control.heightForWidth(control.width())
                                                                    : control.sizeHint().height());
        }
    }
    // The status label ends where the layout's inner area ends.
    EXPECT_EQ(InWindow(*Control<QWidget>("lblStatus")).bottom(), inside.bottom());
    // The introduction takes the height its text needs and no more.
    const QWidget* lblTop = Control<QWidget>("lblTop");
    // The introduction's height is its height for its width, but never below its minimum height.
    EXPECT_EQ(lblTop->height(), std::max(lblTop->minimumHeight(), lblTop->heightForWidth(lblTop->width())));
    // The open button has a fixed height of 65 pixels.
    EXPECT_EQ(Control<QWidget>("btnOpen")->height(), 65);
}

// Whatever height the window is given, taller or lower, goes to the folder
// list alone.
TEST_F(MainFormTest, TheFolderListTakesAnyChangeInTheWindowsHeight)
{
    fForm->show();
    QApplication::processEvents();
    const QWidget* list = Control<QWidget>("DirListBox");
    // Heights of every shown control except the folder list, keyed by object name, to compare
    // before and after a resize.
    const auto othersHeights = [this, list] {
        QMap<QString, int> heights;
        for (const QWidget* control : ShownControls()) {
            if (control != list)
                heights.insert(control->objectName(), control->height());
        }
        return heights;
    };
    const QSize start = fForm->size();
    const int listHeight = list->height();
    const QMap<QString, int> others = othersHeights();
    // The window grows by 200, by a single pixel, and then shrinks by 20 from where it started;
    // each resize starts from the starting size, not from the one before.
    for (const int change : {200, 1, -20}) {
        SCOPED_TRACE(change);
        fForm->resize(start + QSize(0, change));
        QApplication::processEvents();
        // The list alone absorbs the change: with a change of -20, a list 300 high becomes 280.
        EXPECT_EQ(list->height(), listHeight + change);
        // No other control changes height.
        EXPECT_EQ(othersHeights(), others);
    }
}

// The boxes added since the window was designed make it taller, not its
// folder list lower: the list starts as high as in the window as designed,
// with its one check box, and shows a good many folders.
TEST_F(MainFormTest, TheFolderListStartsAsHighAsInTheWindowAsDesigned)
{
    // A second form stands for the window as designed: only the original check box stays shown and
    // it takes the designed size.
    const auto designed = NewForm(fRoutes.path());
    for (QCheckBox* box : CheckBoxes(*designed)) {
        if (box->objectName() != u"cbDeleteTempFiles")
            box->hide();
    }
    designed->resize(TMainForm::DesignedSize());
    designed->show();
    fForm->show();
    QApplication::processEvents();

    const auto* list = Control<TDirListBox>("DirListBox");
    // The real form's list must be exactly as high as the designed form's, so the added check
    // boxes make the window taller instead.
    EXPECT_EQ(list->height(), designed->findChild<TDirListBox*>()->height());
    // The width stays the designed width; only the height grows.
    EXPECT_EQ(fForm->width(), TMainForm::DesignedSize().width());
    // At least eight rows of the list's first-row height fit in its viewport.
    EXPECT_GE(list->viewport()->height(), 8 * list->sizeHintForRow(0)) << "eight folders in view";
}

// Run once per font set: every text shows whole, status lines too, however
// long their words; the status takes the height it needs from the folder
// list, and the window keeps its size.
TEST_F(MainFormTest, NoTextIsCutOffInTheFontAtHand)
{
    fForm->show();
    QApplication::processEvents();
    auto* status = Control<QLabel>("lblStatus");
    const QWidget* list = Control<QWidget>("DirListBox");
    // The status and the folder list share this height: whatever the status needs in addition
    // comes out of the list.
    const int sharedHeight = status->height() + list->height();
    const QSize size = fForm->size();
    // Controls whose text never changes; each must show that text whole for every status below.
    QList<const QWidget*> fixedTexts;
    for (const char* name : {"lblTop", "lblPathExplain", "lblDirectory", "btnOpen"})
        fixedTexts << Control<QWidget>(name);
    for (const QCheckBox* box : CheckBoxes(*fForm))
        fixedTexts << box;
    // A name of 236 characters with no break points, to check that even a single unbreakable word
    // is shown whole.
    const QString longName = QString(232, u'R') + QStringLiteral(".rte");
    for (const QString& text : {
             QString(),
             QStringLiteral("Route Route '28-sep-24 (14.05)' leeg en overgeslagen."),
             QStringLiteral("Route laden: Vaarroute van de Biesbosch naar Dordrecht over de Nieuwe Merwede.rte"),
             QStringLiteral("Route laden: ") + longName,
             QStringLiteral("Exporteer route: ") + QString(232, u'W') + QStringLiteral(".kmz"),
             QStringLiteral("Route ") + longName + QStringLiteral(" leeg en overgeslagen."),
             QStringLiteral("Route Van de Biesbosch via de Nieuwe Merwede, de Oude Maas en het Spui naar het "
                            "Haringvliet, terug over het Hollands Diep en de Amer leeg en overgeslagen."),
             QStringLiteral("Route Eerste regel\nTweede regel leeg en overgeslagen."),
             QStringLiteral("Klaar. Routes [1234/5678] geëxporteerd."),
             QStringLiteral("Markeringen laden: ") + QString(232, u'M') + QStringLiteral(".lay"),
             QStringLiteral("Exporteer markeringen: ") + QString(232, u'W') + QStringLiteral(".gpx"),
             QStringLiteral("Klaar. Routes [1234/5678] geëxporteerd.\nMarkeringen [1234/5678] geëxporteerd."),
         }) {
        SCOPED_TRACE(text.toStdString());
        // The text goes straight into the label, without a run, and the layout is settled by
        // processing events.
        status->setText(text);
        QApplication::processEvents();
        // The text is kept as given, with no eliding or shortening.
        EXPECT_EQ(status->text(), text);
        // An empty result means every part of the wrapped text is visible.
        EXPECT_EQ(WrappedTextCutOff(*status), QString());
        for (const QWidget* control : fixedTexts)
            EXPECT_EQ(TextCutOff(*control), QString()) << control->objectName().toStdString();
        // The window's own size never changes, however many lines the status needs.
        EXPECT_EQ(fForm->size(), size);
        EXPECT_EQ(status->height() + list->height(), sharedHeight);
        // The status ends on the panel's last pixel row, since a QRect's bottom is its height
        // minus one.
        EXPECT_EQ(status->geometry().bottom(), Control<QWidget>("pnlMain")->height() - 1);
    }
}

TEST_F(MainFormTest, TabGoesFromTheButtonToTheFolderListToTheCheckBoxes)
{
    // The chain starts at the button, because Tab is expected to lead from the button to the list.
    QList<const QWidget*> chain{Control<QWidget>("btnOpen")};
    // Following nextInFocusChain until it returns to the button visits each widget of the form
    // once.
    for (const QWidget* next = chain.front()->nextInFocusChain(); next != chain.front();
         next = next->nextInFocusChain()) {
        // Only widgets that take focus by Tab and would be visible once the form is shown can
        // receive focus in this order.
        if ((next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(fForm.get()))
            chain << next;
    }
    // The expected order is the button, then the folder list, then the check boxes top-down.
    QList<const QWidget*> expected{Control<QWidget>("btnOpen"), Control<QWidget>("DirListBox")};
    for (const QCheckBox* box : CheckBoxes(*fForm))
        expected << box;
    EXPECT_EQ(chain, expected);
}

TEST_F(MainFormTest, TheFileDialogOffersRoutesAndTracksInTheRouteLibrary)
{
    // The dialog is a child of the form with the object name "OpenDialog" and exists before any
    // click.
    const auto* dialog = Control<QFileDialog>("OpenDialog");
    ASSERT_NE(dialog, nullptr);
    // Layer files of marks have any name.
    EXPECT_EQ(dialog->nameFilters(),
              QStringList({QStringLiteral("Nautiva Routes (*.rte)"), QStringLiteral("Nautiva Tracks (*.trk)"),
                           QStringLiteral("Alle bestanden (*)")}));
    // The default suffix is upper case, so a name typed without an extension gets ".RTE", as later
    // tests expect.
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("RTE"));
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_TRUE(dialog->isSizeGripEnabled());
    // With a route library, the dialog starts in that folder.
    EXPECT_EQ(dialog->directory().path(), fRoutes.path());

    // Without a route library the dialog opens where any new one would.
    const auto withoutLibrary = NewForm(QString());
    // Compared against a freshly made dialog, whatever folder that picks on this system.
    EXPECT_EQ(withoutLibrary->findChild<QFileDialog*>(QStringLiteral("OpenDialog"))->directory(),
              QFileDialog().directory());
}

// The names in the dialog's file list, once its folder is read.
QStringList ListedNames(QFileDialog& dialog)
{
    // The dialog's list view, found by the object name Qt's own file dialog gives it.
    auto* list = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    EXPECT_NE(list, nullptr);
    if (!list)
        return {};
    const QAbstractItemModel& model = *list->model();
    // The folder is read in the background, so this waits until at least one row appears; an empty
    // folder would make it wait out the timeout and fail.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.rowCount(list->rootIndex()) > 0; }));
    QStringList names;
    for (int row = 0; row < model.rowCount(list->rootIndex()); ++row) {
        const QModelIndex index = model.index(row, 0, list->rootIndex());
        // Rows that do not match the chosen filter may still be listed, greyed out and disabled,
        // so only enabled rows count as listed.
        if (index.flags().testFlag(Qt::ItemIsEnabled))
            names << index.data().toString();
    }
    return names;
}

TEST_F(MainFormTest, TheFileDialogsFilterEntriesAreNamesThatStillFilter)
{
    // One file per entry of the filter list, and one that matches only the last entry.
    Touch({"Haven.rte", "Spoor.trk", "notities.txt"});
    QStringList entries;
    int selected = -1;
    // One sorted list of names per filter entry, in the order the entries are visited.
    QList<QStringList> listed; // under each entry
    AnswerFileDialog([&](QFileDialog& dialog) {
        auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        for (int i = 0; i < types->count(); ++i)
            entries << types->itemText(i);
        // The entry selected when the dialog opens; the routes filter, at index 0, is expected.
        selected = types->currentIndex();
        const auto shown = [&dialog] {
            QStringList names = ListedNames(dialog);
            // Sorted without regard to case, so the expected lists do not depend on the order the
            // folder was read in.
            names.sort(Qt::CaseInsensitive);
            return names;
        };
        listed << shown();
        // Entry 0 was recorded above, so each Down key moves to the next entry and records its
        // list.
        for (int i = 1; i < types->count(); ++i) {
            QTest::keyClick(types, Qt::Key_Down);
            // The list is filtered anew in the background.
            static_cast<void>(QTest::qWaitFor([&] { return shown() != listed.back(); }));
            listed << shown();
        }
    });

    fForm->btnOpenClick();

    EXPECT_EQ(entries, QStringList({QStringLiteral("Nautiva Routes"), QStringLiteral("Nautiva Tracks"),
                                    QStringLiteral("Alle bestanden")}));
    EXPECT_EQ(selected, 0);
    // Routes shows only the .rte file, tracks only the .trk file, and all files shows all three.
    EXPECT_EQ(listed, QList<QStringList>({{QStringLiteral("Haven.rte")},
                                          {QStringLiteral("Spoor.trk")},
                                          {QStringLiteral("Haven.rte"), QStringLiteral("notities.txt"),
                                           QStringLiteral("Spoor.trk")}}));
}

TEST_F(MainFormTest, TheFileDialogSpeaksDutch)
{
    // Null means no Dutch Qt translation could be installed on this system.
    QTranslator* dutch = InstallDutchQtTexts();
    ASSERT_NE(dutch, nullptr) << "Qt's Dutch translation is not installed";
    // The guard deletes the translator whenever the test leaves this scope, including by a failed
    // assertion.
    const auto englishAgain = qScopeGuard([dutch] { delete dutch; });
    QStringList texts;
    AnswerFileDialog([&texts](QFileDialog& dialog) {
        // Labels of the dialog's fields, found by the object names of Qt's own file dialog.
        for (const char* label : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
            texts << dialog.findChild<QLabel*>(QString::fromLatin1(label))->text();
        const auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        for (const QPushButton* button : {buttons->button(QDialogButtonBox::Open), buttons->button(QDialogButtonBox::Cancel)})
            texts << button->text();
    });

    fForm->btnOpenClick();

    // Bestands&naam keeps its ampersand, which marks the letter of the keyboard shortcut.
    EXPECT_EQ(texts, QStringList({QStringLiteral("Zoeken in:"), QStringLiteral("Bestands&naam:"),
                                  QStringLiteral("Bestanden van type:"), QStringLiteral("Openen"),
                                  QStringLiteral("Annuleren")}));
}

// Typing a name and Enter, while the name's completion list is up: once the
// dialog has closed, nothing of it is left on screen.
TEST_F(MainFormTest, NothingOfTheFileDialogStaysOnScreenAfterAnEnteredName)
{
    // Two files that both start with "Haven", so the name field's completion list has something to
    // offer.
    for (const char* name : {"Haven.rte", "Havenkade.rte"}) {
        QFile file(Route(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    fForm->show();
    QStringList chosen;
    fForm->SetConversion([&chosen](const QStringList& files, TConversionHost&) {
        chosen = files;
        return 0;
    });
    // QPointer becomes null if the popup is deleted, so the checks at the end never touch a
    // deleted widget.
    QPointer<QWidget> popup;
    AnswerFileDialog([&popup](QFileDialog& dialog) {
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        ASSERT_NE(name->completer(), nullptr);
        popup = name->completer()->popup();
        // Waiting until the folder is listed gives the completer names to offer.
        ListedNames(dialog);
        QTest::keyClicks(name, QStringLiteral("Haven.r"));
        // Typing goes on only once the completion list is visible, so the following keys meet the
        // situation this test is about.
        ASSERT_TRUE(QTest::qWaitFor([&popup] { return popup->isVisible(); }));
        // Keys go to the completion list while it is up, as the platform
        // sends them; it may close and open again as the list is read anew.
        const auto target = [name] {
            QWidget* up = QApplication::activePopupWidget();
            return up ? up : name;
        };
        QTest::keyClicks(target(), QStringLiteral("te"));
        QTest::keyClick(target(), Qt::Key_Return);
    });

    // Returns once the dialog has closed and the recording run is over.
    fForm->btnOpenClick();
    // A list shown again later on would be up by now.
    QTest::qWait(200);

    EXPECT_EQ(chosen, QStringList{Route("Haven.rte")});
    QStringList shown;
    // Every visible top-level widget except the form counts as something left behind; class and
    // object name identify it in the failure message.
    for (const QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget != fForm.get())
            shown << QString::fromLatin1(widget->metaObject()->className()) + u' ' + widget->objectName();
    EXPECT_EQ(shown, QStringList());
    EXPECT_FALSE(popup && popup->isVisible());
}

TEST_F(MainFormTest, TheFileDialogTakesSeveralNamesMissingOnesTooAndAddsTheDefaultExtension)
{
    const QStringList chosen = ChosenInDialog([](QFileDialog& dialog) {
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        // Several names are given in quotes, one without an extension and all naming files that do
        // not exist.
        name->setText(QStringLiteral("\"Haven\" \"Biesbosch.rte\" \"Markermeer.trk\""));
        static_cast<QDialog&>(dialog).accept();
    });

    // "Haven" becomes "Haven.RTE" through the default suffix; names that already have an extension
    // keep it as typed, and missing files are taken all the same.
    EXPECT_EQ(chosen, QStringList({Route("Haven.RTE"), Route("Biesbosch.rte"), Route("Markermeer.trk")}));
}

// A file system that minds letter case holds "Amstel.rte" where the dialog
// makes "Amstel.RTE" of a typed "Amstel": the one file that differs only in
// the extension's letter case is taken; of two, neither.
TEST_F(MainFormTest, ATypedNameFindsItsRouteFileWhateverTheExtensionsLetterCase)
{
    // One Amstel file, and two Vecht files that differ only in the case of their extension.
    Touch({"Amstel.rte", "Vecht.rte", "Vecht.Rte"});

    const QStringList chosen = ChosenInDialog([](QFileDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
            ->setText(QStringLiteral("\"Amstel\" \"Vecht\" \"Amstel.rTe\""));
        static_cast<QDialog&>(dialog).accept();
    });

    // "Amstel" finds Amstel.rte; "Vecht" has two candidates and so keeps the dialog's "Vecht.RTE";
    // "Amstel.rTe" also finds Amstel.rte, so the same file appears twice.
    EXPECT_EQ(chosen, QStringList({Route("Amstel.rte"), Route("Vecht.RTE"), Route("Amstel.rte")}));
}

// The details show a file's size and date whole, in whatever font, and the
// dialog opens wide enough to show every column with room for the name.
TEST_F(MainFormTest, TheFileDialogsColumnsAreNotCut)
{
    // A file with content, so the details have a size and date to show.
    WriteFile(Route("Een route met een lange naam.rte"), QByteArray(531, 'x'));
    QList<int> cut;
    bool allShown = false;
    int nameWidth = 0;
    int nameNeeded = 0;
    AnswerFileDialog([&](QFileDialog& dialog) {
        // Detail mode shows the tree view with its columns of size, type and date.
        dialog.setViewMode(QFileDialog::Detail);
        auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(details, nullptr);
        // Waits until the folder's one file is listed.
        ASSERT_TRUE(QTest::qWaitFor([details] { return details->model()->rowCount(details->rootIndex()) == 1; }));
        QApplication::processEvents();
        // A view's item keeps a focus frame's margin and one pixel on each side of its text.
        const int margins = 2 * (details->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, details) + 1);
        const QModelIndex row = details->model()->index(0, 0, details->rootIndex());
        // Column 0, the name, is left out here; its width is checked separately below.
        for (int column = 1; column < details->header()->count(); ++column) {
            const QString text = row.siblingAtColumn(column).data().toString();
            // A column needs at least its header's own width and the width of its text plus the
            // margins.
            const int needed = std::max(details->header()->sectionSizeHint(column),
                                        details->fontMetrics().horizontalAdvance(text) + margins);
            if (details->header()->sectionSize(column) < needed)
                cut << column;
        }
        // The sections' total width must fit in the viewport, so no column is scrolled out of
        // view.
        allShown = details->header()->length() <= details->viewport()->width();
        nameWidth = details->header()->sectionSize(0);
        // Room for 25 average characters, as the expectation below names.
        nameNeeded = details->fontMetrics().averageCharWidth() * 25;
    });

    fForm->btnOpenClick();

    EXPECT_EQ(cut, QList<int>());
    EXPECT_TRUE(allShown);
    EXPECT_GE(nameWidth, nameNeeded) << "room for a name of 25 characters";
}

TEST_F(MainFormTest, SeveralFilesCanBePickedInTheDialogsList)
{
    Touch({"Haven.rte", "Biesbosch.rte"});

    QStringList chosen = ChosenInDialog([](QFileDialog& dialog) {
        auto* list = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
        ASSERT_NE(list, nullptr);
        // The folder is read in the background.
        ASSERT_TRUE(QTest::qWaitFor([list] { return list->model()->rowCount(list->rootIndex()) == 2; }));
        // Selecting every row of the list picks both files at once.
        list->selectAll();
        static_cast<QDialog&>(dialog).accept();
    });

    // Sorted, because the order in which the dialog reports a selection is not fixed.
    chosen.sort();
    EXPECT_EQ(chosen, QStringList({Route("Biesbosch.rte"), Route("Haven.rte")}));
}

TEST_F(MainFormTest, CancellingTheDialogChangesNothing)
{
    // A status from an earlier run, which a cancelled dialog must leave as it is.
    Control<QLabel>("lblStatus")->setText(QStringLiteral("Klaar. Routes [1/1] geëxporteerd."));
    bool converted = false;
    fForm->SetConversion([&converted](const QStringList&, TConversionHost&) {
        converted = true;
        return 0;
    });
    // The dialog is rejected as soon as it shows.
    AnswerFileDialog([](QFileDialog& dialog) { dialog.reject(); });

    fForm->btnOpenClick();

    // A cancelled dialog starts no run and shows no message.
    EXPECT_FALSE(converted);
    EXPECT_EQ(Status(), QStringLiteral("Klaar. Routes [1/1] geëxporteerd."));
    EXPECT_TRUE(fMessages.isEmpty());
}

TEST_F(MainFormTest, TheFolderListStartsInTheUsersDocumentsWhenThereIsOne)
{
    const QString documents = fHome.filePath(QStringLiteral("Documents"));
    // Without a Documents folder in the temporary home, the list starts in the current directory.
    EXPECT_EQ(NewForm(fRoutes.path())->findChild<TDirListBox*>()->Directory(), QDir::currentPath());

    ASSERT_TRUE(QDir().mkdir(documents));
    // A new form is needed because the list picks its starting folder when the form is built.
    EXPECT_EQ(NewForm(fRoutes.path())->findChild<TDirListBox*>()->Directory(), documents);
}

TEST_F(MainFormTest, ARunReportsInTheStatusLabel)
{
    // Names the dialog offers but the run passes over.
    Choose({Route("Markermeer.trk"), Route("IJssel.trk")});

    fForm->btnOpenClick();

    // Both files count as routes to do, but none is exported, and the run ends without an error
    // box.
    EXPECT_EQ(Status(), QStringLiteral("Klaar. Routes [0/2] geëxporteerd."));
    EXPECT_TRUE(fMessages.isEmpty());
}

// Routes written by our own writer, converted by the real run into the
// folder list's folder.
class MainFormRunTest : public MainFormTest {
protected:
    QString WriteRoute(const char* name, int waypoints) const
    {
        // A route with no file behind it, given its caption and waypoints here and then saved.
        TRoute route(QString{});
        route.setCaption(QString::fromLatin1(name));
        for (int i = 0; i < waypoints; ++i)
            route.Add(52 + i / 100.0, 4 + i / 100.0);
        const QString path = Route(name);
        // A failed save fails the test, but the path is returned all the same.
        EXPECT_TRUE(route.SaveToFile(path, 6, false));
        return path;
    }

    // A layer file of these marks, whatever its name.
    QString WriteLayer(const char* name, const std::vector<TNamedLatLon>& marks) const
    {
        TGeoList layer;
        // The layer gets sample metadata before its marks are added.
        SetSampleMetadata(layer);
        for (const TNamedLatLon& mark : marks) {
            TGeoPoint* point = layer.Add();
            point->setCaption(mark.name);
            point->setLatitude(mark.lat);
            point->setLongitude(mark.lon);
        }
        const QString path = Route(name);
        // The layer is written with the bytes of a saved layer, so the file's content and not its
        // name makes it a layer file.
        WriteFile(path, Saved(layer, NewLayerVersion().ID()));
        return path;
    }

    // The folder list's folder is the folder the run writes into.
    void Target(const QString& folder) const { Control<TDirListBox>("DirListBox")->SetDirectory(folder); }

    // A temporary target folder, empty at the start of each test.
    QTemporaryDir fTarget;
};

TEST_F(MainFormRunTest, ConvertsRoutesIntoTheFolderListsFolder)
{
    Target(fTarget.path());
    // Unticked, so the intermediate KML stays beside the archive and can be checked below.
    Control<QCheckBox>("cbDeleteTempFiles")->setChecked(false);
    // One route with three waypoints, one with none, and a track file that is never written.
    Choose({WriteRoute("Haven.rte", 3), WriteRoute("Leeg.rte", 0), Route("Spoor.trk")});

    fForm->btnOpenClick();

    // One of three exported: the empty route and the missing track are passed over.
    EXPECT_EQ(Status(), QStringLiteral("Klaar. Routes [1/3] geëxporteerd."));
    EXPECT_TRUE(fMessages.isEmpty());
    const QStringList passedOver{PassedOver(Route("Leeg.rte"), TPassOver::poEmptyRoute),
                                 PassedOver(Route("Spoor.trk"), TPassOver::poMissing)};
    // One warning box, listing the empty route and then the missing file in the order chosen.
    EXPECT_EQ(fWarningBoxes, QList<QStringList>{passedOver});
    EXPECT_EQ(QDir(fTarget.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("Haven.kml"), QStringLiteral("Haven.kmz")}));
    // The archive must hold the three waypoints written by WriteRoute.
    EXPECT_EQ(ArchiveProblems(fTarget.filePath(QStringLiteral("Haven.kmz")), {{52, 4}, {52.01, 4.01}, {52.02, 4.02}}),
              QString());
    EXPECT_EQ(XmlProblems(fTarget.filePath(QStringLiteral("Haven.kml"))), QString());
}

TEST_F(MainFormRunTest, TheGpxBoxTickedWritesAGpxBesideEachArchive)
{
    Target(fTarget.path());
    // The temporary-files box keeps its default tick, so only the archive and the GPX remain.
    Control<QCheckBox>("cbMakeGpx")->setChecked(true);
    Choose({WriteRoute("Haven.rte", 3), WriteRoute("Leeg.rte", 0)});

    fForm->btnOpenClick();

    EXPECT_EQ(Status(), QStringLiteral("Klaar. Routes [1/2] geëxporteerd."));
    EXPECT_TRUE(fMessages.isEmpty());
    EXPECT_EQ(fWarningBoxes, QList<QStringList>{{PassedOver(Route("Leeg.rte"), TPassOver::poEmptyRoute)}});
    EXPECT_EQ(QDir(fTarget.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("Haven.gpx"), QStringLiteral("Haven.kmz")}));
    // The GPX waypoints are named "Waypoint 1" onwards and lie where WriteRoute placed them.
    EXPECT_EQ(GpxProblems(fTarget.filePath(QStringLiteral("Haven.gpx")),
                          {{QStringLiteral("Waypoint 1"), 52, 4},
                           {QStringLiteral("Waypoint 2"), 52.01, 4.01},
                           {QStringLiteral("Waypoint 3"), 52.02, 4.02}}),
              QString());
}

// With the marks box ticked, layer files chosen or dropped, under the
// route extension or any other, become GPX documents of their marks whether
// the GPX box is ticked or not, and the status counts them on a line of its
// own; without it they are passed over and listed as ever.
TEST_F(MainFormRunTest, TheMarksBoxTickedTurnsLayerFilesIntoGpxWaypoints)
{
    // All files live in a subfolder, so dropping that folder offers the same files as choosing
    // them.
    ASSERT_TRUE(QDir(fRoutes.path()).mkdir(QStringLiteral("bieb")));
    // One mark carries a non-ASCII letter, so the GPX must keep the name's characters.
    const std::vector<TNamedLatLon> bakens{{QStringLiteral("Boei \u00EB"), 51.44, 3.57},
                                           {QStringLiteral("Boei 2"), 51.45, 3.58}};
    const std::vector<TNamedLatLon> bruggen{{QStringLiteral("Zeelandbrug"), 51.6, 3.9}};
    // A route, a layer file under the route extension and a layer file under another extension.
    const QStringList files{WriteRoute("bieb/Haven.rte", 3), WriteLayer("bieb/Bakens.rte", bakens),
                            WriteLayer("bieb/Bruggen.lay", bruggen)};
    const QStringList library{Route("bieb")};
    // With marks, the status has a second line that counts the marks files.
    const QString allExported = QStringLiteral("Klaar. Routes [1/1] geëxporteerd.\nMarkeringen [2/2] geëxporteerd.");
    const QStringList marksWritten{QStringLiteral("Bakens.gpx"), QStringLiteral("Bruggen.gpx"),
                                   QStringLiteral("Haven.kmz")};
    const struct {
        const char* what;
        TStart start;
        QStringList paths;
        bool marks;
        bool gpx;
        QString status;
        QStringList written;
        QStringList passedOver;
    } cases[] = {
        {"files chosen", TStart::stClick, files, true, false, allExported, marksWritten, {}},
        {"files dropped, the GPX box ticked too", TStart::stDrop, files, true, true, allExported,
         {QStringLiteral("Bakens.gpx"), QStringLiteral("Bruggen.gpx"), QStringLiteral("Haven.gpx"),
          QStringLiteral("Haven.kmz")},
         {}},
        {"folder dropped", TStart::stDrop, library, true, false, allExported, marksWritten, {}},
        {"files chosen without marks", TStart::stClick, files, false, false,
         QStringLiteral("Klaar. Routes [1/3] geëxporteerd."), {QStringLiteral("Haven.kmz")},
         {PassedOver(files.at(1), TPassOver::poLayerFile), PassedOver(files.at(2), TPassOver::poOtherExtension)}},
        // A file found in a folder that is no route file is no part of the run.
        {"folder dropped without marks", TStart::stDrop, library, false, false,
         QStringLiteral("Klaar. Routes [1/2] geëxporteerd."), {QStringLiteral("Haven.kmz")},
         {PassedOver(QStringLiteral("Bakens.rte"), TPassOver::poLayerFile)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Warnings are cleared per case, since the fixture keeps collecting them across runs.
        fWarningBoxes.clear();
        // A fresh target per case, so files written by an earlier case do not show up in the list
        // of written files.
        QTemporaryDir target;
        Target(target.path());
        Control<QCheckBox>("cbMarks")->setChecked(c.marks);
        Control<QCheckBox>("cbMakeGpx")->setChecked(c.gpx);

        StartRun(c.start, c.paths);

        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(fWarningBoxes, c.passedOver.isEmpty() ? QList<QStringList>() : QList<QStringList>{c.passedOver});
        EXPECT_EQ(QDir(target.path()).entryList(QDir::Files, QDir::Name), c.written);
        // With marks ticked, each GPX must hold its layer's marks, both by name and position and
        // compared with the layer file itself.
        if (c.marks) {
            EXPECT_EQ(GpxWaypointProblems(target.filePath(QStringLiteral("Bakens.gpx")), bakens), QString());
            EXPECT_EQ(GpxWaypointProblems(target.filePath(QStringLiteral("Bruggen.gpx")), bruggen), QString());
            EXPECT_EQ(MarksProblems(files.at(1), target.filePath(QStringLiteral("Bakens.gpx"))), QString());
            EXPECT_EQ(MarksProblems(files.at(2), target.filePath(QStringLiteral("Bruggen.gpx"))), QString());
        }
    }
    // No case ends in an error box.
    EXPECT_TRUE(fMessages.isEmpty());
}

// A target folder gone since it was chosen is told before any route is
// read, for a run of chosen files and of dropped ones alike.
TEST_F(MainFormRunTest, ATargetFolderThatIsGoneIsToldBeforeTheFirstRoute)
{
    const QString gone = fTarget.filePath(QStringLiteral("gone"));
    for (const TStart start : {TStart::stClick, TStart::stDrop}) {
        SCOPED_TRACE(start == TStart::stDrop ? "dropped files" : "chosen files");
        fMessages.clear();
        // The folder is made, chosen in the list and then removed, so the list holds a folder that
        // no longer exists.
        ASSERT_TRUE(QDir().mkpath(gone));
        Target(gone);
        ASSERT_TRUE(QDir(gone).removeRecursively());
        // Cleared so that any status a run would show is noticed.
        Control<QLabel>("lblStatus")->clear();

        StartRun(start, {WriteRoute("Haven.rte", 3), WriteRoute("Sluis.rte", 2)});

        // The status stays empty: the missing folder is told before any route is loaded.
        EXPECT_EQ(Status(), QString());
        // The message names the folder with the platform's native separators.
        EXPECT_EQ(fMessages, QStringList{TMainForm::TargetGoneText(QDir::toNativeSeparators(gone))});
        EXPECT_TRUE(fWarningBoxes.isEmpty());
    }
}

TEST_F(MainFormTest, TheRunSeesTheControlsAsTheyAreAtEachStep)
{
    const QString other = fHome.filePath(QStringLiteral("kmz"));
    ASSERT_TRUE(QDir().mkdir(other));
    auto* list = Control<TDirListBox>("DirListBox");
    // The target starts as the route library, the first value expected below.
    list->SetDirectory(fRoutes.path());
    QStringList seen;
    bool eventsHandled = false;
    // The run's options as strings: the target folder and the three boxes as "0" or "1".
    const auto options = [](const TConversionHost& host) {
        const TRunOptions chosen = host.Options();
        return QStringList{chosen.targetFolder, QString::number(chosen.keepKml), QString::number(chosen.makeGpx),
                           QString::number(chosen.marks)};
    };
    // The first read happens before anything changes; the second after the controls change during
    // the run.
    fForm->SetConversion([&](const QStringList& files, TConversionHost& host) {
        seen << options(host);
        // What the user changes while the run works applies to what follows.
        list->SetDirectory(other);
        Control<QCheckBox>("cbDeleteTempFiles")->setChecked(false);
        Control<QCheckBox>("cbMakeGpx")->setChecked(true);
        Control<QCheckBox>("cbMarks")->setChecked(true);
        seen << options(host);

        // A timer of no delay; it fires only if showing the status handles events.
        QTimer::singleShot(0, [&eventsHandled] { eventsHandled = true; });
        host.ShowStatus(QStringLiteral("Route laden: ") + QFileInfo(files.front()).fileName());
        // ShowStatus handled events, so the timer has fired and the label has been repainted with
        // the new text.
        EXPECT_TRUE(eventsHandled);
        EXPECT_EQ(Status(), QStringLiteral("Route laden: Haven.rte"));
        return 0;
    });
    Choose({Route("Haven.rte")});

    fForm->btnOpenClick();

    // At the start, keepKml is 0 because the temporary-files box is ticked; after unticking it,
    // keepKml becomes 1, and the GPX and marks values follow their boxes.
    EXPECT_EQ(seen, QStringList({fRoutes.path(), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), other,
                                 QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")}));
}

TEST_F(MainFormTest, AnErrorEndsTheRunInAMessageBoxAndANewRunCanStart)
{
    struct Case {
        // Throws one kind of exception; shown is the message the error box must show for it.
        std::function<void()> raise;
        const char16_t* shown;
    };
    for (const Case& c : {
             Case{[] { throw Error::CannotCreateFile(QStringLiteral("/kmz/Haven.kml"),
                                                               QStringLiteral("Permission denied")); },
                  u"Cannot create file \"/kmz/Haven.kml\". Permission denied."},
             Case{[] { throw std::runtime_error("out of memory"); }, u"out of memory."},
             Case{[] { throw std::bad_alloc(); }, u"Out of memory."},
             Case{[] { throw 42; }, u"Internal error."},
         }) {
        SCOPED_TRACE(QString::fromUtf16(c.shown).toStdString());
        fMessages.clear();
        // c is captured by reference and stays valid, since the run is over before the loop moves
        // on.
        fForm->SetConversion([&c](const QStringList&, TConversionHost& host) {
            host.ShowStatus(QStringLiteral("Route laden: Haven.rte"));
            c.raise();
            // Never reached: the exception ends the run after the first status.
            host.ShowStatus(QStringLiteral("Klaar. Routes [1/1] geëxporteerd."));
            // The run's result is not reached; the error is what ends it.
            return 1;
        });
        Choose({Route("Haven.rte")});

        fForm->btnOpenClick();

        // Exactly one error box per run, so a new run can start after an error.
        EXPECT_EQ(fMessages, QStringList{QString::fromUtf16(c.shown)});
        // The status keeps the last text shown before the error.
        EXPECT_EQ(Status(), QStringLiteral("Route laden: Haven.rte"));
    }
}

TEST_F(MainFormTest, TheErrorBoxIsAStopMessageWithTheProgramsTitle)
{
    // A form of its own without a recorder for the error box, so the real message box is shown.
    const auto form = NewForm(fRoutes.path());
    form->SetFileChooser([this] { return QStringList{Route("Haven.rte")}; });
    form->SetConversion([](const QStringList&, TConversionHost&) -> int {
        throw Error::CannotOpenFile(QStringLiteral("Haven.rte"), QStringLiteral("Sharing violation"));
    });
    ShownBox shown;
    // Armed before the click, so the box is read and accepted inside its modal loop.
    AcceptMessageBox(shown);

    form->btnOpenClick();

    // A critical icon, the program's title, only an OK button and plain text, so a message is
    // never read as markup.
    EXPECT_EQ(shown.icon, QMessageBox::Critical);
    EXPECT_EQ(shown.title, QStringLiteral("Nautiva Route Conversie"));
    EXPECT_EQ(shown.text, QStringLiteral("Cannot open file \"Haven.rte\". Sharing violation."));
    EXPECT_EQ(shown.buttons, QMessageBox::Ok);
    EXPECT_EQ(shown.format, Qt::PlainText);
}

TEST_F(MainFormRunTest, ARunWithDamagedRoutesListsThemInOneWarningBoxAfterItsClosingText)
{
    Target(fTarget.path());
    const QString sound = WriteRoute("Haven.rte", 3);
    const QString cut = WriteRoute("Sluis.rte", 3);
    // The route is read back so that its last 10 bytes can be cut off, leaving two of its three
    // waypoints whole.
    const QByteArray bytes = ReadFile(cut);
    WriteFile(cut, bytes.left(bytes.size() - 10));
    const QString caption = WriteRoute("Leeg.rte", 0);
    const QByteArray empty = ReadFile(caption);
    // An empty route cut by 2 bytes, which leaves a waypoint count that cannot be read.
    WriteFile(caption, empty.left(empty.size() - 2)); // cut inside the waypoint count
    QList<QStringList> boxes;
    QString statusWhenShown;
    // The recorder also notes the status when the box is shown, to check that the closing text is
    // already there.
    fForm->SetWarningBox([&](const QString&, const QStringList& warnings) {
        boxes << warnings;
        statusWhenShown = Status();
    });

    Choose({sound, cut, caption});
    // The first run meets damage; the second, of the sound route alone, must show no box.
    fForm->btnOpenClick();
    Choose({sound});
    fForm->btnOpenClick();

    EXPECT_TRUE(fMessages.isEmpty());
    ASSERT_EQ(boxes.size(), 1) << "a run without damage shows none";
    // The damaged route, then the unreadable one, which is also passed over as empty, all in one
    // box.
    EXPECT_EQ(boxes.at(0), (QStringList{DamageWarning(cut, 2, 3), DamageWarning(caption, 0, std::nullopt),
                                        PassedOver(caption, TPassOver::poEmptyRoute)}));
    // The box appears after the status shows the run's result: two of three exported, the partly
    // saved route counted among them.
    EXPECT_EQ(statusWhenShown, QStringLiteral("Klaar. Routes [2/3] geëxporteerd."));
    // The damage warning names how many waypoints were taken out of how many; when the count is
    // unreadable, it says so instead.
    EXPECT_EQ(DamageWarning(cut, 2, 3),
              QStringLiteral("Route \"%1\" is beschadigd: 2 van de 3 waypoints overgenomen.").arg(cut));
    EXPECT_EQ(DamageWarning(caption, 0, std::nullopt),
              QStringLiteral("Route \"%1\" is beschadigd: 0 waypoints overgenomen; het aantal in het bestand is "
                             "onleesbaar.")
                  .arg(caption));
}

// The list scrolls, so a library that leaves many files out still shows
// them all, and its entries are apart, a path that wraps too.
TEST_F(MainFormTest, TheWarningBoxListsTheWarningsInDutch)
{
    const auto form = NewForm(fRoutes.path());
    form->SetFileChooser([this] { return QStringList{Route("Haven.rte")}; });
    // The second warning holds angle brackets, so the list must show them as text.
    QStringList warnings{QStringLiteral("Route \"a.rte\" is beschadigd: 1 van de 2 waypoints overgenomen."),
                         QStringLiteral("Route \"<b>.rte\" is beschadigd: 0 van de 9 waypoints overgenomen.")};
    // 200 long paths, built by repeating "/routes/i/" ten times, so the list must scroll and its
    // entries must wrap.
    for (int i = 0; i < 200; ++i)
        warnings << PassedOver(QStringLiteral("/routes/%1/").arg(i).repeated(10) + QStringLiteral("x.rte"), TPassOver::poNoRoute);
    // Every warning is handed to the host; the box shows them once the run has ended.
    form->SetConversion([&warnings](const QStringList&, TConversionHost& host) {
        for (const QString& warning : warnings)
            host.Warn(warning);
        return 1;
    });
    QString title;
    QString heading;
    QString list;
    bool iconShown = false;
    bool fitsOnScreen = false;
    QString copied;
    // Armed before the click, so it reads the warning box inside its modal loop.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        for (const QLabel* label : box->findChildren<QLabel*>()) {
            // A label with a pixmap is the icon; the other label holds the heading.
            if (label->pixmap().isNull())
                heading = label->text();
            else
                iconShown = true;
        }
        list = box->findChild<QPlainTextEdit*>(QStringLiteral("WarningList"))->toPlainText();
        // The box, frame included, fits on the screen it was shown on, however long its list.
        fitsOnScreen = box->screen()->availableGeometry().contains(box->frameGeometry());
        // Cleared first, so the copied text can only come from the copy button.
        QGuiApplication::clipboard()->clear();
        box->findChild<QPushButton*>(QStringLiteral("CopyList"))->click();
        copied = QGuiApplication::clipboard()->text();
        // OK closes the box, which lets the click return.
        box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });

    form->btnOpenClick();

    EXPECT_EQ(title, QStringLiteral("Nautiva Route Conversie"));
    // The heading counts the warnings: two damaged routes and 200 passed over, out of 202 files.
    EXPECT_EQ(heading, QStringLiteral("202 van 202 bestanden zijn niet (helemaal) omgezet:"));
    EXPECT_TRUE(iconShown);
    // In the box, the entries are separated by blank lines.
    EXPECT_EQ(list, warnings.join(QStringLiteral("\n\n")));
    EXPECT_TRUE(fitsOnScreen);
    // The box is the only record of the run, so its list can be copied as text.
    EXPECT_EQ(copied, heading + u'\n' + warnings.join(u'\n') + u'\n');
}

TEST_F(MainFormTest, TheStatusLabelShowsACaptionAsItIsNeverAsMarkup)
{
    // A caption with tags, an entity and an escaped code point, which must be shown exactly as
    // written.
    const QString text = QStringLiteral("Route <b>Haven</b> &amp; <U+000A> leeg en overgeslagen.");
    fForm->SetConversion([&text](const QStringList&, TConversionHost& host) {
        host.ShowStatus(text);
        return 0;
    });
    Choose({Route("Haven.rte")});

    fForm->btnOpenClick();

    const auto* label = Control<QLabel>("lblStatus");
    EXPECT_EQ(label->text(), text);
    // The label shows its text as plain text, so nothing in a caption is read as markup.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST(ErrorMessageTextTest, AddsAFullStopAfterACharacterThatSortsAfterIt)
{
    // A full stop is added when the last character's code is above '.': "abc", "9" and "ë" get
    // one; ".", ")" and "-" have codes at or below it and stay as they are; an empty message stays
    // empty.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("abc"), QStringLiteral("abc.")}, {QStringLiteral("x."), QStringLiteral("x.")},
        {QStringLiteral("(y)"), QStringLiteral("(y)")},  {QStringLiteral("9"), QStringLiteral("9.")},
        {QString(), QString()},                          {QStringLiteral("ë"), QStringLiteral("ë.")},
        {QStringLiteral("a-"), QStringLiteral("a-")},
    };
    for (const auto& [message, shown] : cases)
        EXPECT_EQ(ErrorMessageText(message), shown) << message.toStdString();
}

// The button stops a run, so a click during one starts nothing else.
TEST_F(MainFormTest, AClickDuringARunStopsIt)
{
    int chooserCalls = 0;
    // The chooser clicks the button itself, as a click while the dialog is up would.
    fForm->SetFileChooser([&] {
        ++chooserCalls;
        // This nested click happens before any run exists, so it must neither start a run nor ask
        // one to stop.
        fForm->btnOpenClick();
        return QStringList{Route("Haven.rte"), Route("Biesbosch.rte")};
    });
    int runs = 0;
    QStringList asked;
    fForm->SetConversion([&](const QStringList& files, TConversionHost& host) {
        ++runs;
        // The click inside the chooser did not count as a stop.
        EXPECT_FALSE(host.StopAsked()) << "a click in the file dialog is no stop";
        for (const QString& file : files) {
            Control<QPushButton>("btnOpen")->click();
            asked << (host.StopAsked() ? QStringLiteral("stop") : QStringLiteral("go"));
            host.ShowStatus(QFileInfo(file).fileName());
        }
        return 0;
    });

    fForm->btnOpenClick();
    // The nested click opened no second chooser, and only one run started.
    EXPECT_EQ(chooserCalls, 1);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(asked, QStringList({QStringLiteral("stop"), QStringLiteral("stop")}));

    // Once the run is over the button works again.
    fForm->btnOpenClick();
    // The second click starts a run again, with its own nested click inside the chooser.
    EXPECT_EQ(runs, 2);
}

TEST_F(MainFormTest, ClosingDuringARunTakesEffectWhenTheRunEnds)
{
    for (const TStart start : {TStart::stClick, TStart::stDrop}) {
        for (const bool fails : {false, true}) {
            SCOPED_TRACE(start == TStart::stDrop ? "dropped files" : "chosen files");
            SCOPED_TRACE(fails ? "run ends in an error" : "run ends normally");
            fMessages.clear();
            // Shown again in every case, since the case before ended with the window closed.
            fForm->show();
            QStringList handled;
            fForm->SetConversion([&](const QStringList& files, TConversionHost& host) {
                for (const QString& file : files) {
                    // Closing is tried once, at the first file; it is refused while the run goes
                    // on.
                    if (handled.isEmpty()) {
                        EXPECT_FALSE(fForm->close());
                    }
                    // The window stays up for every file of the run.
                    EXPECT_TRUE(fForm->isVisible());
                    host.ShowStatus(QFileInfo(file).fileName());
                    handled << QFileInfo(file).fileName();
                }
                if (fails)
                    throw Error::CannotCreateFile(QStringLiteral("x"), QStringLiteral("Disk full"));
                return 0;
            });
            StartRun(start, {Route("Haven.rte"), Route("Biesbosch.rte")});

            // Closing did not stop the run: both files were handled.
            EXPECT_EQ(handled, QStringList({QStringLiteral("Haven.rte"), QStringLiteral("Biesbosch.rte")}));
            // The refused close takes effect once the run ends, normally or through an error,
            // which shows its one box first.
            EXPECT_FALSE(fForm->isVisible());
            EXPECT_EQ(fMessages.size(), fails ? 1 : 0);
        }
    }
}

TEST_F(MainFormTest, DragsOfLocalFilesAreTakenAsACopyAnywhereOnTheWindowAndRunAsDropped)
{
    // Names with spaces, '#', '%', a letter outside ASCII, an upper-case extension and a file that
    // does not exist; each must reach the run exactly as written.
    const QStringList files{Route("Zuid.rte"), Route("Haven en Sluis.rte"), Route("IJssel #1 100%.rte"),
                            fRoutes.filePath(QStringLiteral("Ĳmuiden.RTE")), Route("ontbreekt.trk")};
    const auto withText = [] {
        auto data = std::make_unique<QMimeData>();
        data->setText(QStringLiteral("/routes/Haven.rte"));
        return data;
    };
    const auto withUrls = [](const QList<QUrl>& urls) {
        auto data = std::make_unique<QMimeData>();
        data->setUrls(urls);
        return data;
    };
    struct Case {
        const char* what;
        std::unique_ptr<QMimeData> data;
        Qt::DropActions actions;
        Qt::KeyboardModifiers modifiers;
        Qt::DropAction taken;
        // An empty list means the drag is refused and no run starts.
        QStringList run; // the files the run gets; none when refused
    };
    Case cases[] = {
        {"local files", FileUrls(files), kFileManagerActions, Qt::NoModifier, Qt::CopyAction, files},
        {"a folder", FileUrls({fRoutes.path()}), kFileManagerActions, Qt::NoModifier, Qt::CopyAction, {fRoutes.path()}},
        // The run only reads the files; a move could lose them.
        {"shift asks for a move", FileUrls(files), kFileManagerActions, Qt::ShiftModifier, Qt::CopyAction, files},
        {"a move only", FileUrls(files), Qt::MoveAction, Qt::NoModifier, Qt::IgnoreAction, {}},
        {"text", withText(), kFileManagerActions, Qt::NoModifier, Qt::IgnoreAction, {}},
        {"no URLs", withUrls({}), kFileManagerActions, Qt::NoModifier, Qt::IgnoreAction, {}},
        {"a web address", withUrls({QUrl(QStringLiteral("https://example.org/Haven.rte"))}), kFileManagerActions,
         Qt::NoModifier, Qt::IgnoreAction, {}},
        {"a local file and a web address",
         withUrls({QUrl::fromLocalFile(files.front()), QUrl(QStringLiteral("sftp://host/Haven.rte"))}),
         kFileManagerActions, Qt::NoModifier, Qt::IgnoreAction, {}},
    };
    QList<QStringList> runs;
    // Each run records the files it was given, so a drop must start at most one run.
    fForm->SetConversion([&runs](const QStringList& dropped, TConversionHost&) {
        runs << dropped;
        return 0;
    });
    int dialogs = 0;
    // Counts dialogs, so that a drop never opens the file dialog.
    fForm->SetFileChooser([&dialogs] {
        ++dialogs;
        return QStringList();
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The drop is tried over each of these controls in turn, so every part of the window takes
        // it alike.
        for (const char* control :
             {"lblTop", "lblPathExplain", "lblDirectory", "DirListBox", "cbDeleteTempFiles", "cbMarks", "btnOpen",
              "lblStatus"}) {
            SCOPED_TRACE(control);
            runs.clear();
            // The drag aims at the control's centre; the case's actions and keys are set before
            // anything is sent.
            TDrag drag = DragOver(*c.data, control);
            drag.actions = c.actions;
            drag.modifiers = c.modifiers;
            EXPECT_EQ(drag.DragAndDrop(), c.taken);
            // The run must not start inside the drop's handling, so the platform gets its answer
            // first.
            EXPECT_TRUE(runs.isEmpty()) << "the run waits until the drop is answered";
            // Handling events lets a queued run start.
            QCoreApplication::processEvents();
            EXPECT_EQ(runs, c.run.isEmpty() ? QList<QStringList>() : QList<QStringList>{c.run});
        }
    }
    // No drag, taken or not, opened the file dialog.
    EXPECT_EQ(dialogs, 0);
}

// A drop during a run is refused, and the drag is told why.
TEST_F(MainFormTest, NeitherAClickNorADropDuringARunStartsAnother)
{
    const auto other = FileUrls({Route("Sluis.rte")});
    for (const TStart start : {TStart::stClick, TStart::stDrop}) {
        SCOPED_TRACE(start == TStart::stDrop ? "run of dropped files" : "run of chosen files");
        QStringList runs;
        QString told;
        // Starts as CopyAction, so a drag that is never tried would fail the check.
        Qt::DropAction taken = Qt::CopyAction;
        fForm->SetConversion([&](const QStringList& files, TConversionHost& host) {
            runs << QFileInfo(files.front()).fileName();
            // Only the first run tries a drop and a click; a run they started would show up as a
            // second entry in runs.
            if (runs.size() == 1) {
                // Hidden first, so the text read afterwards comes from this refused drop.
                QToolTip::hideText();
                taken = DragOver(*other, "DirListBox").DragAndDrop();
                told = QToolTip::text();
                // A click during the run asks it to stop; it starts nothing.
                Control<QPushButton>("btnOpen")->click();
                host.ShowStatus(QFileInfo(files.front()).fileName());
            }
            return 0;
        });

        StartRun(start, {Route("Haven.rte")});
        // A run the refused drop had queued would start here.
        QCoreApplication::processEvents();

        EXPECT_EQ(taken, Qt::IgnoreAction);
        // The drag is told why it was refused through a tooltip.
        EXPECT_EQ(told, TMainForm::RunGoingOnText());
        EXPECT_EQ(runs, QStringList{QStringLiteral("Haven.rte")});

        // Once the run is over a drop works again.
        StartRun(TStart::stDrop, {Route("Biesbosch.rte")});
        EXPECT_EQ(runs, QStringList({QStringLiteral("Haven.rte"), QStringLiteral("Biesbosch.rte")}));
    }
}

// A drag taken before a run starts is refused as it moves on, and a drop
// the platform delivers all the same starts nothing.
TEST_F(MainFormTest, ADragHeldOverTheWindowWhileARunStartsIsRefused)
{
    const auto other = FileUrls({Route("Sluis.rte")});
    // Built before any run, over the button, and kept for use during the run.
    const TDrag held = DragOver(*other, "btnOpen");
    // Taken as a copy before the run starts.
    ASSERT_EQ(held.Over(), Qt::CopyAction);
    QStringList runs;
    Qt::DropAction moved = Qt::CopyAction;
    Qt::DropAction dropped = Qt::CopyAction;
    fForm->SetConversion([&](const QStringList& files, TConversionHost&) {
        runs << QFileInfo(files.front()).fileName();
        if (runs.size() == 1) {
            // The same drag moves and drops while the run is going on, as the platform may keep
            // delivering it.
            moved = held.Move();
            dropped = held.Drop();
        }
        return 0;
    });

    // The run is started by the button, so the held drag did not start it.
    StartRun(TStart::stClick, {Route("Haven.rte")});
    // A run queued by the late drop would start here.
    QCoreApplication::processEvents();

    EXPECT_EQ(moved, Qt::IgnoreAction);
    EXPECT_EQ(dropped, Qt::IgnoreAction);
    EXPECT_EQ(runs, QStringList{QStringLiteral("Haven.rte")});
}

TEST_F(MainFormRunTest, DroppedFilesAreConvertedIntoTheFolderListsFolderWithTheCheckBoxAsSet)
{
    const QString folder = fRoutes.filePath(QStringLiteral("map"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // A text file naming a route, which is passed over for its extension.
    const QString notes = Route("notities.txt");
    WriteFile(notes, "Haven.rte\n");
    const QString noRoute = Route("Kapot.rte");
    // A file under the route extension that holds no route.
    WriteFile(noRoute, "geen route");
    // A route, a text file, an empty folder, an empty route and a file that is not a route, all
    // dropped together.
    const QStringList dropped{WriteRoute("Haven.rte", 3), notes, folder, WriteRoute("Leeg.rte", 0), noRoute};
    QList<QStringList> warnings;
    fForm->SetWarningBox([&warnings](const QString&, const QStringList& shown) { warnings << shown; });
    for (const bool deleteKml : {true, false}) {
        SCOPED_TRACE(deleteKml ? "kml deleted" : "kml kept");
        QTemporaryDir target;
        Target(target.path());
        // The box as the user left it applies to a dropped run as well.
        Control<QCheckBox>("cbDeleteTempFiles")->setChecked(deleteKml);

        StartRun(TStart::stDrop, dropped);

        // One of four exported; the text file, the folder, the empty route and the non-route are
        // the ones passed over.
        EXPECT_EQ(Status(), QStringLiteral("Klaar. Routes [1/4] geëxporteerd."));
        QStringList written{QStringLiteral("Haven.kmz")};
        // KML is kept only when the box is unticked; Haven.kml sorts before Haven.kmz.
        if (!deleteKml)
            written.prepend(QStringLiteral("Haven.kml"));
        EXPECT_EQ(QDir(target.path()).entryList(QDir::Files, QDir::Name), written);
        EXPECT_EQ(ArchiveProblems(target.filePath(QStringLiteral("Haven.kmz")), {{52, 4}, {52.01, 4.01}, {52.02, 4.02}}),
                  QString());
    }
    EXPECT_TRUE(fMessages.isEmpty());
    const QStringList passedOver{PassedOver(notes, TPassOver::poOtherExtension),
                                 PassedOver(folder, TPassOver::poEmptyFolder),
                                 PassedOver(Route("Leeg.rte"), TPassOver::poEmptyRoute),
                                 PassedOver(noRoute, TPassOver::poNoRoute)};
    // Both runs show the same warning box, in the order the files were dropped.
    EXPECT_EQ(warnings, QList<QStringList>({passedOver, passedOver}));
}

// A folder dropped on the window converts as on the command line: each
// archive in the same folder below the list's folder, and every file that
// did not become an archive listed with its reason.
TEST_F(MainFormRunTest, AFolderDroppedConvertsTheLibraryIntoTheSameFoldersBelowTheTarget)
{
    // A prepared library of routes in nested folders inside the temporary home.
    const TLibraryTree tree(fHome.filePath(QStringLiteral("bibliotheek")));
    Target(fTarget.path());

    StartRun(TStart::stDrop, {tree.Library()});

    // Four of the library's six route files become archives.
    EXPECT_EQ(Status(), QStringLiteral("Klaar. Routes [4/6] geëxporteerd."));
    EXPECT_TRUE(fMessages.isEmpty());
    // Shown below the dropped folder, so that the box stays narrow.
    const QStringList passedOver{PassedOver(QStringLiteral("Bakens.rte"), TPassOver::poNoRoute),
                                 PassedOver(QStringLiteral("Stil.Rte"), TPassOver::poEmptyRoute)};
    EXPECT_EQ(fWarningBoxes, QList<QStringList>{passedOver});
    // The heading counts the files that did not become archives out of all route files.
    EXPECT_EQ(fHeadings, QStringList{QStringLiteral("2 van 6 bestanden zijn niet (helemaal) omgezet:")});
    QStringList written;
    // Every file written below the target, named relative to it, to compare with the archives the
    // library should give.
    for (QDirIterator files(fTarget.path(), QDir::Files, QDirIterator::Subdirectories); files.hasNext();)
        written << QDir(fTarget.path()).relativeFilePath(files.next());
    written.sort();
    QStringList archives = tree.Archives();
    archives.sort();
    EXPECT_EQ(written, archives);
    for (const TLibraryTree::TInputFile& file : tree.RouteFiles()) {
        // Routes without waypoints have no archive to check.
        if (file.points.empty())
            continue;
        // Each archive sits at the route's relative path with ".kmz" in place of its extension.
        EXPECT_EQ(ArchiveProblems(fTarget.filePath(ChangeFileExt(file.relative, QStringLiteral(".kmz"))), file.points),
                  QString());
    }
}

// Two folders dropped at once each go below a folder of their own name, so
// that routes of one relative path in both become two archives.
TEST_F(MainFormRunTest, SeveralFoldersDroppedEachGoBelowTheirOwnName)
{
    // The two folders hold a route of the same relative path, "Zomer/Dag 1.rte".
    for (const char* folder : {"lib/2019/Zomer", "lib/2020/Zomer"})
        ASSERT_TRUE(QDir(fRoutes.path()).mkpath(QString::fromLatin1(folder)));
    WriteRoute("lib/2019/Zomer/Dag 1.rte", 3);
    // Different waypoint counts tell the two archives apart.
    WriteRoute("lib/2020/Zomer/Dag 1.rte", 4);
    Target(fTarget.path());

    // Both folders are dropped in a single drop.
    StartRun(TStart::stDrop, {Route("lib/2019"), Route("lib/2020")});

    EXPECT_EQ(Status(), QStringLiteral("Klaar. Routes [2/2] geëxporteerd."));
    EXPECT_TRUE(fWarningBoxes.isEmpty());
    // Each archive lies under its own folder's name and holds its own route's waypoints.
    for (const auto& [archive, waypoints] : {std::pair{"2019/Zomer/Dag 1.kmz", 3}, std::pair{"2020/Zomer/Dag 1.kmz", 4}}) {
        std::vector<TLatLon> points;
        // Same placement as WriteRoute: (52 + i/100, 4 + i/100).
        for (int i = 0; i < waypoints; ++i)
            points.push_back({52 + i / 100.0, 4 + i / 100.0});
        EXPECT_EQ(ArchiveProblems(fTarget.filePath(QString::fromLatin1(archive)), points), QString()) << archive;
    }
}

// Types into the file dialog's name field as a user does, the keys going to
// the completion list while it is up, and presses Enter.
void TypeAndEnter(QFileDialog& dialog, const QString& text)
{
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    // Keys go to the popup while one is up, else to the name field, as the platform sends them.
    const auto target = [name] {
        QWidget* up = QApplication::activePopupWidget();
        return up ? up : static_cast<QWidget*>(name);
    };
    // The dialog rewrites the field from what its list shows picked unless the field has the focus.
    QApplication::setActiveWindow(&dialog);
    // The window is made active and the field gets the focus, so what it shows picked does not
    // replace what was typed.
    name->setFocus();
    // One letter per call, so that each key goes to whatever is up at that moment.
    for (const QChar letter : text)
        QTest::keyClicks(target(), QString(letter));
    // Enter goes to the popup if one is up, otherwise to the field.
    QTest::keyClick(target(), Qt::Key_Return);

}

// The dialog shows the existing files among typed names as picked; every
// name counts all the same, in every mix of names with and without an
// extension and of names of no file at all.
TEST_F(MainFormRunTest, EveryNameTypedInTheDialogIsConvertedOrListed)
{
    Target(fTarget.path());
    // Three routes; names typed below may leave the extension out, or name no file at all.
    WriteRoute("Dag 18 Huizen-Urk.rte", 3);
    WriteRoute("Dag 31 Medemblik-Harlingen.rte", 2);
    WriteRoute("Dag 99 Den Helder-Harlingen.rte", 4);
    const struct {
        const char* typed;
        const char* status;
        std::vector<const char*> archives;
        std::vector<const char*> passedOver;
    } cases[] = {
        {R"("Dag 18 Huizen-Urk.rte" "Dag 31 Medemblik-Harlingen")", "Klaar. Routes [2/2] geëxporteerd.",
         {"Dag 18 Huizen-Urk.kmz", "Dag 31 Medemblik-Harlingen.kmz"}, {}},
        {R"("Dag 31 Medemblik-Harlingen" "Dag 18 Huizen-Urk.rte")", "Klaar. Routes [2/2] geëxporteerd.",
         {"Dag 18 Huizen-Urk.kmz", "Dag 31 Medemblik-Harlingen.kmz"}, {}},
        {R"("Typfout" "Dag 99 Den Helder-Harlingen.rte")", "Klaar. Routes [1/2] geëxporteerd.",
         {"Dag 99 Den Helder-Harlingen.kmz"}, {"Typfout.RTE"}},
        {R"("Dag 18 Huizen-Urk" "Typfout.rte" "Dag 99 Den Helder-Harlingen")", "Klaar. Routes [2/3] geëxporteerd.",
         {"Dag 18 Huizen-Urk.kmz", "Dag 99 Den Helder-Harlingen.kmz"}, {"Typfout.rte"}},
        {R"("Dag 18 Huizen-Urk.rte" "Dag 99 Den Helder-Harlingen.rte")", "Klaar. Routes [2/2] geëxporteerd.",
         {"Dag 18 Huizen-Urk.kmz", "Dag 99 Den Helder-Harlingen.kmz"}, {}},
        {"Dag 31 Medemblik-Harlingen", "Klaar. Routes [1/1] geëxporteerd.", {"Dag 31 Medemblik-Harlingen.kmz"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        fWarningBoxes.clear();
        AnswerFileDialog([&c](QFileDialog& dialog) {
            // Waits until the folder is listed before typing, so the completion list works on its
            // contents.
            ListedNames(dialog);
            TypeAndEnter(dialog, QString::fromUtf8(c.typed));
        });
        fForm->btnOpenClick();

        EXPECT_EQ(Status(), QString::fromUtf8(c.status));
        QStringList passedOver;
        for (const char* name : c.passedOver)
            passedOver << PassedOver(Route(name), TPassOver::poMissing);
        EXPECT_EQ(fWarningBoxes, passedOver.isEmpty() ? QList<QStringList>() : QList<QStringList>{passedOver});
        QStringList archives;
        for (const char* archive : c.archives)
            archives << QString::fromUtf8(archive);
        EXPECT_EQ(QDir(fTarget.path()).entryList(QDir::Files, QDir::Name), archives);
        // The archives are removed between cases, so each case sees only what it wrote.
        for (const QString& archive : QDir(fTarget.path()).entryList(QDir::Files))
            QFile::remove(fTarget.filePath(archive));
    }
    EXPECT_TRUE(fMessages.isEmpty());
}

// A typed name that is a folder, relative or whole, opens it in the dialog,
// which stays up with its name field empty; the next name is taken there.
TEST_F(MainFormTest, AFolderTypedInTheDialogOpensIt)
{
    ASSERT_TRUE(QDir(fRoutes.path()).mkpath(QStringLiteral("2019")));
    ASSERT_TRUE(QDir(fHome.path()).mkpath(QStringLiteral("tracks")));
    Touch({"2019/Amstel.rte"});
    WriteFile(fHome.filePath(QStringLiteral("tracks/Amstel.rte")), "");
    // Canonical paths, so the folder compares equal whatever symbolic links lie in the temporary
    // path.
    const QString tracks = QDir(fHome.filePath(QStringLiteral("tracks"))).canonicalPath();
    const struct {
        QString typed;
        QString opened;
    } cases[] = {
        {QStringLiteral("2019"), QDir(Route("2019")).canonicalPath()},
        {QDir::toNativeSeparators(QDir(fRoutes.path()).relativeFilePath(tracks)), tracks},
        {QDir::toNativeSeparators(tracks), tracks},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        QString opened;
        QString left;
        bool listUp = true;
        const QStringList chosen = ChosenInDialog([&](QFileDialog& dialog) {
            // Each case starts in the library, where the relative names are meant.
            dialog.setDirectory(fRoutes.path());
            ListedNames(dialog);
            TypeAndEnter(dialog, c.typed);
            // Typing a folder name must not close the dialog.
            ASSERT_TRUE(dialog.isVisible());
            // The completion list of the typed name goes with it.
            listUp = QApplication::activePopupWidget() != nullptr;
            // Canonical, so it compares against the opened folder of each case.
            opened = QDir(dialog.directory()).canonicalPath();
            left = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            // "Amstel" is typed in the opened folder and finds that folder's Amstel.rte.
            TypeAndEnter(dialog, QStringLiteral("Amstel"));
        });
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(left, QString());
        EXPECT_FALSE(listUp);
        // The chosen file lies in the folder that was opened, not in the library.
        EXPECT_EQ(chosen, QStringList{QDir(c.opened).filePath(QStringLiteral("Amstel.rte"))});
    }
    // Nothing typed before stays in the field for the next time.
    QString shown;
    // A fresh dialog opening, which does nothing but read the name field.
    ChosenInDialog([&shown](QFileDialog& dialog) {
        shown = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
    });
    EXPECT_EQ(shown, QString());
}

// A run of the real conversion watched from within: it handles events as it
// goes, so a timer of no delay looks at the window at every step.
class MainFormWatchedRunTest : public MainFormRunTest {
protected:
    void SetUp() override
    {
        MainFormRunTest::SetUp();
        // Each test writes its library into "bieb", which must exist before the first route.
        ASSERT_TRUE(QDir(fRoutes.path()).mkdir(QStringLiteral("bieb")));
    }

    // Acts once, as soon as the status line shows `status`; records what
    // the progress bar shows at every look.
    void When(const QString& status, const std::function<void()>& act)
    {
        fBar.clear();
        // A new timer replaces the old one, so the watch from an earlier call stops with it.
        fWatch = std::make_unique<QTimer>();
        fWatch->setInterval(0);
        // Shared so that the copied lambda keeps one flag between timeouts; act runs only once.
        auto acted = std::make_shared<bool>(false);
        QObject::connect(fWatch.get(), &QTimer::timeout, [this, status, act, acted] {
            const auto* bar = Control<QProgressBar>("pbProgress");
            // Only looks while the bar is visible, so it records the progress of a run, not the
            // bar between runs.
            if (bar->isVisible())
                fBar << QPoint(bar->value(), bar->maximum());
            // act runs at the first look on which the status matches exactly.
            if (!*acted && Status() == status) {
                *acted = true;
                act();
            }
        });
        // With zero interval, it fires each time the run handles events.
        fWatch->start();
    }

    // The files below the target, relative to it, with their contents.
    QMap<QString, QByteArray> Written() const
    {
        QMap<QString, QByteArray> written;
        for (QDirIterator files(fTarget.path(), QDir::Files, QDirIterator::Subdirectories); files.hasNext();) {
            const QString path = files.next();
            // Keyed by relative path; QMap keeps the keys sorted.
            written.insert(QDir(fTarget.path()).relativeFilePath(path), ReadFile(path));
        }
        return written;
    }

    std::unique_ptr<QTimer> fWatch;
    QList<QPoint> fBar; // value and maximum
};

// A run stops at the button, at Escape and when the window is closed: the
// route in hand leaves no file and the archive it would replace stays, the
// archives made before stay, and the box tells how many files were not reached.
TEST_F(MainFormWatchedRunTest, AStoppedRunLeavesNoFileOfTheRouteInHand)
{
    WriteRoute("bieb/A.rte", 3);
    WriteRoute("bieb/B.rte", 3);
    // 20000 waypoints make this route's load long enough that the stop arrives while it is being
    // handled.
    WriteRoute("bieb/C Groot.rte", 20000);
    WriteRoute("bieb/D.rte", 3);
    const struct {
        const char* how;
        std::function<void()> stop;
        bool closes;
    } ways[] = {
        {"the button", [this] { Control<QPushButton>("btnOpen")->click(); }, false},
        {"Escape", [this] { QTest::keyClick(Control<QWidget>("DirListBox"), Qt::Key_Escape); }, false},
        {"closing the window", [this] { fForm->close(); }, true},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        fWarningBoxes.clear();
        // Everything an earlier way wrote is removed, so each way starts with an empty target.
        for (const QString& written : Written().keys())
            ASSERT_TRUE(QFile::remove(fTarget.filePath(written)));
        // An archive from an earlier run, which the stopped route must not replace.
        WriteFile(fTarget.filePath(QStringLiteral("C Groot.kmz")), "an earlier archive");
        Target(fTarget.path());
        fForm->show();
        // The window is made active so that Escape reaches the form.
        QApplication::setActiveWindow(fForm.get());
        // The stop comes once the status shows the big route being loaded.
        When(QStringLiteral("Route laden: C Groot.rte"), way.stop);

        StartRun(TStart::stDrop, {Route("bieb")});

        // Two of four exported: A and B before the stop.
        EXPECT_EQ(Status(), QStringLiteral("Klaar. Routes [2/4] geëxporteerd."));
        // The box tells that two files were not reached, the route in hand and the one after it.
        EXPECT_EQ(fWarningBoxes, QList<QStringList>{{TMainForm::StoppedWarning(2)}});
        const QMap<QString, QByteArray> written = Written();
        EXPECT_EQ(written.keys(), (QStringList{QStringLiteral("A.kmz"), QStringLiteral("B.kmz"),
                                               QStringLiteral("C Groot.kmz")}));
        // The earlier archive keeps its content, so the stopped route wrote nothing.
        EXPECT_EQ(written.value(QStringLiteral("C Groot.kmz")), QByteArray("an earlier archive"));
        // Only the close leaves the window hidden.
        EXPECT_EQ(fForm->isVisible(), !way.closes);
        // The button shows its starting text again once the run is over.
        EXPECT_EQ(Control<QPushButton>("btnOpen")->text(), QStringLiteral("Selecteer routes om te converteren"));
    }
    EXPECT_TRUE(fMessages.isEmpty());
}

// The bar counts the route files handled out of all there are from the
// first route on, while the button offers to stop.
TEST_F(MainFormWatchedRunTest, ARunShowsHowFarItIsOutOfAllItsFiles)
{
    WriteRoute("bieb/A.rte", 3);
    WriteRoute("bieb/B.rte", 3);
    WriteRoute("bieb/Leeg.rte", 0);
    WriteRoute("bieb/Z.rte", 2);
    // A text file in the library, which is not counted as a route file.
    WriteFile(Route("bieb/notities.txt"), "geen route");
    Target(fTarget.path());
    fForm->show();
    QString button;
    // The button's text is read while the run is busy with B.
    When(QStringLiteral("Route laden: B.rte"), [this, &button] { button = Control<QPushButton>("btnOpen")->text(); });

    StartRun(TStart::stDrop, {Route("bieb")});

    // Three of four route files exported; the empty route is not.
    EXPECT_EQ(Status(), QStringLiteral("Klaar. Routes [3/4] geëxporteerd."));
    EXPECT_EQ(button, QStringLiteral("Stoppen"));
    ASSERT_FALSE(fBar.isEmpty());
    for (qsizetype i = 0; i < fBar.size(); ++i) {
        // The maximum is 4 at every look: the four route files, without the text file.
        EXPECT_EQ(fBar.at(i).y(), 4) << i;
        if (i > 0) {
            // The value never goes back.
            EXPECT_GE(fBar.at(i).x(), fBar.at(i - 1).x()) << i;
        }
    }
    // The last look shows all four files handled.
    EXPECT_EQ(fBar.back().x(), 4);
    // The bar is hidden once the run is over.
    EXPECT_FALSE(Control<QProgressBar>("pbProgress")->isVisible());
}

// A drop converts into the folder the list showed when it was dropped, for
// the whole run, whatever is chosen in the list meanwhile.
TEST_F(MainFormWatchedRunTest, ADroppedLibraryGoesWholeIntoTheFolderOfTheDrop)
{
    WriteRoute("bieb/A.rte", 3);
    WriteRoute("bieb/B.rte", 3);
    WriteRoute("bieb/C.rte", 3);
    const QString other = fHome.filePath(QStringLiteral("elders"));
    ASSERT_TRUE(QDir().mkdir(other));
    Target(fTarget.path());
    // The list's folder changes while the run is busy with B.
    When(QStringLiteral("Route laden: B.rte"), [this, &other] { Target(other); });

    StartRun(TStart::stDrop, {Route("bieb")});

    EXPECT_EQ(Status(), QStringLiteral("Klaar. Routes [3/3] geëxporteerd."));
    // All three archives, including C made after the change, lie in the folder of the drop.
    EXPECT_EQ(Written().keys(),
              (QStringList{QStringLiteral("A.kmz"), QStringLiteral("B.kmz"), QStringLiteral("C.kmz")}));
    // Nothing at all is written into the folder chosen during the run.
    EXPECT_EQ(QDir(other).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

} // namespace
