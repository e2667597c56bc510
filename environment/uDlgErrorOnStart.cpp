// SPDX-License-Identifier: GPL-3.0-or-later
#include "environment/uDlgErrorOnStart.h"

#include "environment/DialogPictures.h"
#include "platform/CodePage.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

// Set by ErrorOnStart. Because it is a QPointer, it reads as null once the dialog has deleted
// itself on close.
QPointer<TDlgErrorOnStart> DlgErrorOnStart;

namespace {

const QColor kTextColour(52, 81, 144);

// Where MS Sans Serif is missing, a face of Arial's metrics keeps the
// title at its size within the dialog.
QFont PixelFont(int pixelSize, bool bold = false)
{
    QFont font;
    // The families are tried in this order.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// A face wider than the designed one gets a smaller size instead of
// running over what lies to the right.
void ShrinkToWidth(QLabel& label, int width)
{
    QFont font = label.font();
    // The font shrinks one pixel at a time until the label's preferred width fits. The loop stops
    // at 1 pixel, so it always ends. adjustSize then gives the label that preferred size.
    while (label.sizeHint().width() > width && font.pixelSize() > 1) {
        font.setPixelSize(font.pixelSize() - 1);
        label.setFont(font);
    }
    label.adjustSize();
}

void SetColour(QWidget& widget, QPalette::ColorRole role, const QColor& colour)
{
    // The widget's palette is copied, so every other role keeps its colour.
    QPalette palette = widget.palette();
    palette.setColor(role, colour);
    widget.setPalette(palette);
}

QString SupportHost()
{
    // Going through tr lets a translation give another host. Both the link's text and its click
    // use this host.
    return TDlgErrorOnStart::tr("support.ostrelon.nl");
}

} // namespace

TDlgErrorOnStart::TDlgErrorOnStart(TUrlOpener openUrl) : fOpenUrl(std::move(openUrl))
{
    setObjectName(QStringLiteral("DlgErrorOnStart"));
    setWindowTitle(QStringLiteral("DlgErrorOnStart"));
    // The window is frameless, so Shape2 draws the only border.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // With this attribute, the close() at the end of the fade also frees the dialog.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(359, 206);
    setFont(PixelFont(11));
    setAutoFillBackground(true);
    SetColour(*this, QPalette::Window, Qt::white);
    // The window starts fully opaque; AlphaTimerTimer lowers the opacity from here.
    setWindowOpacity(1.0);

    // Created bottom to top: later siblings are drawn above earlier ones.
    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setGeometry(3, 56, 353, 138);
    Image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image->setPixmap(QPixmap::fromImage(ChartPicture()));

    Shape2 = new QFrame(this);
    Shape2->setObjectName(QStringLiteral("Shape2"));
    Shape2->setGeometry(rect());
    Shape2->setFrameStyle(QFrame::Box | QFrame::Plain);
    Shape2->setLineWidth(1);
    // Shape2 covers the whole dialog, so it lets mouse events pass through to whatever lies under
    // it.
    Shape2->setAttribute(Qt::WA_TransparentForMouseEvents);
    SetColour(*Shape2, QPalette::WindowText, Qt::black);

    imgLogoKovalt = new QLabel(this);
    imgLogoKovalt->setObjectName(QStringLiteral("imgLogoKovalt"));
    imgLogoKovalt->setGeometry(3, 4, 353, 45);
    imgLogoKovalt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    imgLogoKovalt->setPixmap(QPixmap::fromImage(LogoStrip()));

    LabelTitle = new QLabel(tr("Fout situatie gevonden"), this);
    LabelTitle->setObjectName(QStringLiteral("LabelTitle"));
    LabelTitle->setFont(PixelFont(19, true));
    LabelTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SetColour(*LabelTitle, QPalette::WindowText, kTextColour);
    LabelTitle->move(128, 7);
    // The title may run to the inside of the right border. For example, 359 − 1 − 128 = 230
    // pixels.
    ShrinkToWidth(*LabelTitle, width() - Shape2->lineWidth() - LabelTitle->x());

    LabelMessage = new QLabel(this);
    LabelMessage->setObjectName(QStringLiteral("LabelMessage"));
    LabelMessage->setGeometry(128, 67, 219, 100);
    LabelMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Plain text, so a message containing markup is shown exactly as written.
    LabelMessage->setTextFormat(Qt::PlainText);
    LabelMessage->setWordWrap(true);
    SetColour(*LabelMessage, QPalette::WindowText, kTextColour);

    btnClose = new QPushButton(tr("OK"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(276, 173, 75, 25);
    // As the default button, OK is the one Enter activates.
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &TDlgErrorOnStart::btnCloseClick);

    lblSupportURL = new QLabel(this);
    lblSupportURL->setObjectName(QStringLiteral("lblSupportURL"));
    lblSupportURL->setTextFormat(Qt::RichText);
    lblSupportURL->setText(
        QStringLiteral("<a href=\"http://%1\">%2</a>").arg(SupportHost(), tr("Ostrelon Support")));
    lblSupportURL->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    lblSupportURL->move(128, 181);
    lblSupportURL->adjustSize();
    // The href the signal passes is not used; lblSupportURLClick builds the same address from
    // SupportHost.
    connect(lblSupportURL, &QLabel::linkActivated, this, &TDlgErrorOnStart::lblSupportURLClick);

    setTabOrder(btnClose, lblSupportURL);
    btnClose->setFocus();

    AlphaTimer = new QTimer(this);
    AlphaTimer->setObjectName(QStringLiteral("AlphaTimer"));
    // Each tick lowers fAlphaBlend by 5, so a fade takes 51 ticks from 255 to 0. Its real length
    // depends on how fast the event loop delivers the timer.
    AlphaTimer->setInterval(1);
    connect(AlphaTimer, &QTimer::timeout, this, &TDlgErrorOnStart::AlphaTimerTimer);
}

void TDlgErrorOnStart::SetMessage(const QByteArray& message)
{
    // FromAnsi turns the 8-bit text into a QString before it is shown.
    LabelMessage->setText(FromAnsi(message));
}

void TDlgErrorOnStart::OpenInBrowser(const QUrl& url)
{
    // A browser that does not start leaves nothing for the user to act on.
    QDesktopServices::openUrl(url);
}

// A second OK during the fade starts it over.
void TDlgErrorOnStart::btnCloseClick()
{
    fAlphaBlend = 255;
    // Override cursors stack, so restoring until there are none removes however many were set
    // before the dialog.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    AlphaTimer->start();
}

void TDlgErrorOnStart::keyPressEvent(QKeyEvent* event)
{
    // Escape would close at once; like OK it fades out, the only way to close.
    if (event->matches(QKeySequence::Cancel)) {
        btnCloseClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TDlgErrorOnStart::AlphaTimerTimer()
{
    // The opacity steps down 255, 250, …, 5. On the tick that reaches 0, the timer stops and
    // close() ends exec and frees the dialog.
    fAlphaBlend -= 5;
    if (fAlphaBlend > 0) {
        setWindowOpacity(fAlphaBlend / 255.0);
    } else {
        AlphaTimer->stop();
        close();
    }
}

void TDlgErrorOnStart::lblSupportURLClick()
{
    // The opener is the one given to the constructor; by default that is OpenInBrowser.
    fOpenUrl(QUrl(QStringLiteral("http://") + SupportHost()));
}

void ErrorOnStart(const QByteArray& message)
{
    // The dialog frees itself when closed.
    DlgErrorOnStart = new TDlgErrorOnStart;
    DlgErrorOnStart->SetMessage(message);
    // exec runs its own event loop, so the fade's timer keeps ticking while this call waits.
    DlgErrorOnStart->exec();
}
