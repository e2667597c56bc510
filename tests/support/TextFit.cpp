// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TextFit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextLayout>

namespace {

QRect TextRoom(const QWidget& control)
{
    // Anything but a button gives its text the whole contents rectangle.
    const auto* button = qobject_cast<const QAbstractButton*>(&control);
    if (!button)
        return control.contentsRect();
    // The option is filled from the button's own text, icon and icon size, so the style places the
    // contents as it would when painting the button.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    // A check box keeps its text to the right of its indicator, so it asks for its own element;
    // every other button asks for the push button's contents.
    const QStyle::SubElement contents =
        qobject_cast<const QCheckBox*>(button) ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents;
    return button->style()->subElementRect(contents, &option, button);
}

QString SizeText(QSize size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// How many rows, from the first to the last, hold a pixel of the control's
// own painting rather than its background.
int InkHeight(QWidget& control)
{
    // Grabs the control as it paints itself and compares each pixel with the plain colour of its
    // background role. One differing pixel is enough to mark a row, so the scan leaves that row at
    // the first one. Ink found in rows 3 to 12 gives 12 - 3 + 1 = 10, and a control that paints
    // nothing but background gives 0.
    const QImage image = control.grab().toImage();
    const QRgb background = control.palette().color(control.backgroundRole()).rgb();
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
    return first < 0 ? 0 : last - first + 1;
}

} // namespace

QString TextCutOff(const QWidget& control, const QString& shownText)
{
    // An empty shownText falls back to the control's "text" property; a control without that
    // property yields an empty text, which counts as fitting.
    const QString text = shownText.isEmpty() ? control.property("text").toString() : shownText;
    if (text.isEmpty())
        return {};
    const auto* label = qobject_cast<const QLabel*>(&control);
    // Only a label that wraps gets the wrap flag. Buttons and unwrapped labels are measured as
    // unbroken lines.
    const int wrap = label && label->wordWrap() ? Qt::TextWordWrap : 0;
    const QRect room = TextRoom(control);
    // The bounding rectangle is computed against the room's width, so wrapped text mostly
    // overflows downward, while an unwrapped line overflows sideways.
    const QSize needed = control.fontMetrics().boundingRect(room, Qt::AlignLeft | Qt::AlignTop | wrap, text).size();
    // The text must fit in both directions; exactly equal sizes count as fitting.
    if (needed.width() <= room.width() && needed.height() <= room.height())
        return {};
    return QStringLiteral("%1 \"%2\" needs %3, has %4 in %5")
        .arg(control.objectName(), text, SizeText(needed), SizeText(room.size()), control.fontInfo().family());
}

QString WrappedTextCutOff(QLabel& label)
{
    QString text = label.text();
    // The label breaks at a newline, and the layout breaks at a line separator, so each newline
    // becomes one.
    text.replace(u'\n', QChar::LineSeparator);
    const QRect room = label.contentsRect();
    QTextLayout layout(text, label.font(), &label);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // Lines are laid out while they fit; what is left over does not show.
    QString shown;
    qreal top = 0;
    layout.beginLayout();
    // The loop lays out one line at a time until the layout has no text left and hands back an
    // invalid line.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room.width());
        // Each line sits right below the one before, and top then holds this line's bottom.
        line.setPosition(QPointF(0, top));
        top += line.height();
        // Suppose the room is 40 high and lines are 16 each: the third line ends at 48, beyond 40,
        // so it and everything after it count as not shown.
        if (line.naturalTextWidth() > room.width() || top > room.height())
            break;
        // The lines cover the text in order, so shown equals text only when every line fit.
        shown += text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    if (shown != text)
        return QStringLiteral("%1 shows \"%2\" of \"%3\" in %4, %5")
            .arg(label.objectName(), shown, text, SizeText(room.size()), label.fontInfo().family());
    // Ink no taller than the rows above the last line: the label painted fewer lines.
    const qreal lastLineTop = layout.lineAt(layout.lineCount() - 1).y();
    const int ink = InkHeight(label);
    // A blank text paints no ink, so it is never judged by ink. Suppose there are three lines of
    // 16 each: the last starts at 32, and ink only 30 rows tall cannot reach into it.
    if (!text.trimmed().isEmpty() && ink <= lastLineTop)
        return QStringLiteral("%1 paints \"%2\" in %3 rows, its lines take %4 in %5")
            .arg(label.objectName(), text)
            .arg(ink)
            .arg(top)
            .arg(label.fontInfo().family());
    return {};
}
