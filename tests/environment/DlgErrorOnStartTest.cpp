// SPDX-License-Identifier: GPL-3.0-or-later
#include "environment/DialogPictures.h"
#include "environment/uDlgErrorOnStart.h"
#include "support/TestSupport.h"
#include "support/TextFit.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The one address the link label must hand to the opener callback.
// LinkOpensTheSupportSiteAndLeavesTheDialogOpen compares the whole recorded list against just this
// value, so a second or different address fails it.
const QUrl kSupportUrl(QStringLiteral("http://support.ostrelon.nl"));

// Looks up a child by object name and type; findChild searches the whole tree below the dialog. A
// missing or differently typed child fails the current test with its name in the message, yet null
// is still returned to the caller.
template <typename T>
T* Control(const QWidget& dialog, const char* name)
{
    T* control = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// The fade timer's ticks, one by one, without waiting for the clock.
void Tick(TDlgErrorOnStart& dialog, int ticks = 1)
{
    // Each tick calls the timer's slot by name through the meta-object system, so the dialog must
    // keep an invokable slot named AlphaTimerTimer. An ASSERT in a void helper ends only the
    // helper, not the calling test.
    for (int i = 0; i < ticks; ++i)
        ASSERT_TRUE(QMetaObject::invokeMethod(&dialog, "AlphaTimerTimer"));
}

// Scales windowOpacity's 0.0 to 1.0 onto 0 to 255 and rounds. The tests then compare whole steps:
// 255 at rest, and 5 less per tick, giving 250, 205 and 5 after 1, 10 and 50 ticks.
int Opacity(const QWidget& dialog)
{
    return qRound(dialog.windowOpacity() * 255);
}

// Shown, but not modally: the test runs the dialog's events itself.
class ErrorOnStartDialog : public ::testing::Test {
protected:
    // The dialog gets an opener that records each address it is asked to open in fOpened. It is
    // shown non-modally, so each test drives its keys and ticks itself.
    ErrorOnStartDialog()
        : fDialog(new TDlgErrorOnStart([this](const QUrl& url) { fOpened.append(url); }))
    {
        fDialog->show();
    }
    // fDialog is a QPointer, so once the dialog has deleted itself it reads null and this delete
    // does nothing.
    ~ErrorOnStartDialog() override { delete fDialog; }

    // Turns null when the dialog is destroyed, which is how
    // ClosesOnTheFiftyFirstTickAndFreesItself sees the self-deletion.
    QPointer<TDlgErrorOnStart> fDialog;
    // Every address handed to the opener callback, in order.
    QList<QUrl> fOpened;
};

TEST_F(ErrorOnStartDialog, LaysOutItsControls)
{
    // All positions below are in this 359 by 206 design. For example, btnClose at x 276 and 75
    // wide ends at 351, inside the frame.
    EXPECT_EQ(fDialog->size(), QSize(359, 206));
    EXPECT_TRUE(fDialog->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(fDialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(fDialog->windowTitle(), QStringLiteral("DlgErrorOnStart"));
    EXPECT_EQ(fDialog->palette().color(QPalette::Window), QColor(Qt::white));
    // Fully opaque before any fade has started.
    EXPECT_EQ(Opacity(*fDialog), 255);

    // Expected geometry per object name. Shape2 covers the whole 359 by 206 client area, the frame
    // the other checks stay within.
    const struct {
        const char* name;
        QRect geometry;
    } placed[] = {{"Image", {3, 56, 353, 138}},      {"Shape2", {0, 0, 359, 206}},
                  {"imgLogoKovalt", {3, 4, 353, 45}}, {"LabelMessage", {128, 67, 219, 100}},
                  {"btnClose", {276, 173, 75, 25}}};
    for (const auto& [name, geometry] : placed)
        EXPECT_EQ(Control<QWidget>(*fDialog, name)->geometry(), geometry) << name;
    // Only positions are fixed for the title and the link. Their sizes follow the font and are
    // checked in TextsFitTheirControlsInTheFontAtHand.
    EXPECT_EQ(Control<QWidget>(*fDialog, "LabelTitle")->pos(), QPoint(128, 7));
    EXPECT_EQ(Control<QWidget>(*fDialog, "lblSupportURL")->pos(), QPoint(128, 181));

    const auto* title = Control<QLabel>(*fDialog, "LabelTitle");
    EXPECT_EQ(title->text(), QStringLiteral("Fout situatie gevonden"));
    EXPECT_TRUE(title->font().bold());
    // right() is the last pixel column, so the limit 357 leaves column 358 for the one-pixel
    // frame.
    EXPECT_LE(title->geometry().right(), fDialog->width() - 2) << "the title runs over the frame";
    EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(52, 81, 144));
    const auto* message = Control<QLabel>(*fDialog, "LabelMessage");
    EXPECT_TRUE(message->wordWrap());
    EXPECT_EQ(message->font().pixelSize(), 11);
    EXPECT_EQ(message->palette().color(QPalette::WindowText), QColor(52, 81, 144));
    EXPECT_EQ(Control<QLabel>(*fDialog, "lblSupportURL")->text(),
              QStringLiteral("<a href=\"http://support.ostrelon.nl\">Ostrelon Support</a>"));

    auto* ok = Control<QPushButton>(*fDialog, "btnClose");
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(ok->nextInFocusChain(), Control<QWidget>(*fDialog, "lblSupportURL"));

    const auto* timer = Control<QTimer>(*fDialog, "AlphaTimer");
    // A 1 ms interval, inactive until OK or a key starts the fade.
    EXPECT_EQ(timer->interval(), 1);
    EXPECT_FALSE(timer->isActive());
}

// Run once per font set: a face wider than the designed one shrinks the
// title until it fits within the frame, one that fits keeps the design.
TEST_F(ErrorOnStartDialog, TextsFitTheirControlsInTheFontAtHand)
{
    const auto* title = Control<QLabel>(*fDialog, "LabelTitle");
    // The client area minus one pixel of frame on each side: for 359 by 206 that is x 1 to 357 and
    // y 1 to 204.
    const QRect inside = fDialog->rect().marginsRemoved({1, 1, 1, 1});
    EXPECT_TRUE(inside.contains(title->geometry())) << "the title runs over the frame";
    EXPECT_EQ(TextCutOff(*title), QString());
    QFont designed = title->font();
    designed.setPixelSize(19);
    // The width from the title's left edge to the last inside column. With the title at x 128 and
    // inside.right() at 357, that is 357 + 1 - 128 = 230 pixels.
    const int room = inside.right() + 1 - title->x();
    // 19 pixels is the designed size. The branch follows whether the installed fonts fit the title
    // at that size, so the test holds for any font set.
    if (QFontMetrics(designed).horizontalAdvance(title->text()) <= room) {
        EXPECT_EQ(title->font().pixelSize(), 19);
    } else {
        EXPECT_LT(title->font().pixelSize(), 19);
        // Shrunk no further than needed: one pixel more would not fit.
        designed.setPixelSize(title->font().pixelSize() + 1);
        EXPECT_GT(QFontMetrics(designed).horizontalAdvance(title->text()), room);
    }

    EXPECT_EQ(TextCutOff(*Control<QPushButton>(*fDialog, "btnClose")), QString());
    EXPECT_EQ(TextCutOff(*Control<QLabel>(*fDialog, "lblSupportURL"), QStringLiteral("Ostrelon Support")), QString());
}

TEST(DialogPictures, HaveTheirSizesAndDepths)
{
    // The chart picture has no alpha channel while the logo strip has one, so only the strip's
    // transparency is sampled.
    const QImage chart = ChartPicture();
    EXPECT_EQ(chart.size(), QSize(353, 156));
    EXPECT_EQ(chart.format(), QImage::Format_RGB888);
    const QImage logo = LogoStrip();
    EXPECT_EQ(logo.size(), QSize(353, 44));
    EXPECT_TRUE(logo.hasAlphaChannel());
    EXPECT_EQ(qAlpha(logo.pixel(340, 5)), 0) << "the strip is see-through beside the logo";
    EXPECT_EQ(qAlpha(logo.pixel(10, 42)), 255) << "the rule runs along the bottom";
}

TEST_F(ErrorOnStartDialog, MessageIsEightBitText)
{
    // The message is given as 8-bit code-page bytes, and the label must show their Unicode forms.
    // The bracketed path and the trailing space are kept as given.
    fDialog->SetMessage("Map \x80 \xEB \x84 (C:\\Data) ");
    EXPECT_EQ(Control<QLabel>(*fDialog, "LabelMessage")->text(), QStringLiteral("Map \u20AC \u00EB \u201E (C:\\Data) "));
}

TEST_F(ErrorOnStartDialog, EnterStartsTheFade)
{
    // Two override cursors are stacked. After the key none is left, so starting the fade pops
    // every pushed override cursor, not only the top one.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    QTest::keyClick(fDialog, Qt::Key_Return);

    EXPECT_TRUE(Control<QTimer>(*fDialog, "AlphaTimer")->isActive());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(fDialog->isVisible()) << "OK alone does not close";
    Tick(*fDialog);
    EXPECT_EQ(Opacity(*fDialog), 250);
}

// Only the fade closes the dialog: Escape, which would close it at once, is OK.
TEST_F(ErrorOnStartDialog, EscapeFadesOutLikeOk)
{
    QTest::keyClick(fDialog, Qt::Key_Escape);

    EXPECT_TRUE(fDialog->isVisible());
    EXPECT_TRUE(Control<QTimer>(*fDialog, "AlphaTimer")->isActive());
    Tick(*fDialog);
    EXPECT_EQ(Opacity(*fDialog), 250);
    EXPECT_TRUE(fDialog->isVisible());
    // Fifty more ticks make fifty-one in all, the tick on which the fade hides the dialog.
    Tick(*fDialog, 50);
    // Hiding comes first, and deletion waits for deferred deletes. The ASSERT stops the test
    // before a dereference should the dialog already be gone.
    ASSERT_FALSE(fDialog.isNull());
    EXPECT_FALSE(fDialog->isVisible());
}

TEST_F(ErrorOnStartDialog, OkDuringTheFadeStartsItOver)
{
    auto* ok = Control<QPushButton>(*fDialog, "btnClose");
    ok->click();
    // Ten ticks after the first click: 255 - 10 × 5 = 205.
    Tick(*fDialog, 10);
    EXPECT_EQ(Opacity(*fDialog), 205);

    // A second click restarts the fade from full opacity, so one more tick gives 250 rather than
    // 200.
    QTest::mouseClick(ok, Qt::LeftButton);
    Tick(*fDialog);
    EXPECT_EQ(Opacity(*fDialog), 250);
}

TEST_F(ErrorOnStartDialog, ClosesOnTheFiftyFirstTickAndFreesItself)
{
    Control<QPushButton>(*fDialog, "btnClose")->click();
    // After 50 ticks the opacity is 255 - 250 = 5, and the dialog still shows.
    Tick(*fDialog, 50);
    EXPECT_EQ(Opacity(*fDialog), 5);
    EXPECT_TRUE(fDialog->isVisible());

    // The fifty-first tick would reach 0: it hides the dialog and stops the timer instead.
    Tick(*fDialog);
    ASSERT_FALSE(fDialog.isNull());
    EXPECT_FALSE(fDialog->isVisible());
    EXPECT_FALSE(Control<QTimer>(*fDialog, "AlphaTimer")->isActive());
    // The dialog is only freed once the posted DeferredDelete events are delivered, after which
    // the QPointer reads null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(fDialog.isNull());
}

TEST_F(ErrorOnStartDialog, LinkOpensTheSupportSiteAndLeavesTheDialogOpen)
{
    auto* link = Control<QLabel>(*fDialog, "lblSupportURL");
    // A click on the centre of the label follows the link. The opener gets the support address
    // once, and no fade starts.
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());

    EXPECT_EQ(fOpened, QList<QUrl>{kSupportUrl});
    EXPECT_TRUE(fDialog->isVisible());
    EXPECT_FALSE(Control<QTimer>(*fDialog, "AlphaTimer")->isActive());
}

// The real thing: modal, faded by the real timer, gone when it returns;
// Escape as well as Enter.
TEST(ErrorOnStart, ShowsTheMessageModallyUntilTheFadeHasEnded)
{
    // Both keys go through the blocking ErrorOnStart call, whose modal loop runs the queued
    // lambdas below.
    for (const Qt::Key key : {Qt::Key_Enter, Qt::Key_Escape}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        QString shown;
        bool modal = false;
        bool visibleAfterKey = false;
        double opacityWhileFading = 1.0;
        bool visibleWhileFading = false;
        // A zero-delay timer fires only once the modal loop inside ErrorOnStart runs, so the
        // dialog can be inspected and sent the key from within it. DlgErrorOnStart is checked for
        // null, since the dialog may already be gone.
        QTimer::singleShot(0, [&] {
            ASSERT_FALSE(DlgErrorOnStart.isNull());
            shown = Control<QLabel>(*DlgErrorOnStart, "LabelMessage")->text();
            modal = DlgErrorOnStart->isModal();
            QTest::keyClick(DlgErrorOnStart, key);
            visibleAfterKey = DlgErrorOnStart && DlgErrorOnStart->isVisible();
            // 51 ticks of at least a millisecond each: still fading after 10.
            QTimer::singleShot(10, [&] {
                visibleWhileFading = DlgErrorOnStart && DlgErrorOnStart->isVisible();
                if (DlgErrorOnStart)
                    opacityWhileFading = DlgErrorOnStart->windowOpacity();
            });
        });
        // Should the fade never end, the test fails instead of hanging.
        bool stuck = false;
        QTimer guard;
        guard.setSingleShot(true);
        // If the fade never ends, the guard ends the dialog with done(0) after 30 seconds, so
        // ErrorOnStart returns and stuck records the failure.
        QObject::connect(&guard, &QTimer::timeout, [&] {
            stuck = true;
            if (DlgErrorOnStart)
                DlgErrorOnStart->done(0);
        });
        guard.start(30000);

        // Blocks until the dialog's modal loop has ended.
        ErrorOnStart("De almanak is niet gevonden. (\x80) ");

        EXPECT_FALSE(stuck);
        EXPECT_EQ(shown, QStringLiteral("De almanak is niet gevonden. (\u20AC) "));
        EXPECT_TRUE(modal);
        EXPECT_TRUE(visibleAfterKey);
        EXPECT_TRUE(visibleWhileFading);
        EXPECT_LT(opacityWhileFading, 1.0);
        // By the time ErrorOnStart returns, the dialog has been destroyed, so the next key starts
        // with a new dialog.
        EXPECT_TRUE(DlgErrorOnStart.isNull());
    }
}

} // namespace

int main(int argc, char* argv[])
{
    // Discovery runs this program at build time, where there is no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application must exist before any widget is made, and it lives until RUN_ALL_TESTS
    // returns.
    const QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
