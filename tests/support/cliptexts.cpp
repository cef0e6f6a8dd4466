/*
 * Scans a window and its visible descendants for controls whose text needs more room than they
 * have, and returns one description per cut-off text. Each control kind's need is estimated from
 * font and style metrics. Wrapping labels are checked by height, other controls by width, and text
 * boxes only when their vertical scroll bar is turned off. A second helper grabs a widget's
 * picture and saves it to a configured folder or to a temporary one that lasts until the program
 * ends.
 */
#include "tests/support/cliptexts.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

namespace testutil {

namespace {

// The text is cut to 40 characters so that long texts keep report lines short.
QString describe(const QWidget *w, const QString &text, int needed, int has)
{
    return QStringLiteral("%1 (%2) \"%3\": needs %4, has %5")
        .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()), text.left(40))
        .arg(needed)
        .arg(has);
}

// The width a text needs on one line, every line of it measured.
int textWidth(const QFontMetrics &metrics, const QString &text)
{
    // Each line is measured on its own: "OK\nCancel" needs the wider of the two. Every ampersand
    // is removed before measuring, because a mnemonic marker is not drawn.
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(QString(line).remove(QLatin1Char('&'))));
    return widest;
}

}  // namespace

QStringList clippedTexts(QWidget *window)
{
    QStringList clipped;
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    // findChildren leaves out the window itself, so it is added to be checked too.
    widgets.prepend(window);
    for (QWidget *w : widgets) {
        // isVisibleTo skips controls hidden by themselves or by an ancestor inside the window,
        // even while the window itself is not shown.
        if (!w->isVisibleTo(window))
            continue;
        if (auto *label = qobject_cast<QLabel *>(w)) {
            if (label->text().isEmpty())
                continue;
            const QRect room = label->contentsRect();
            if (label->wordWrap()) {
                // A wrapping label can only run short of height: heightForWidth gives the height
                // its text needs at the current width.
                const int needed = label->heightForWidth(label->width());
                if (needed > label->height())
                    clipped << describe(w, label->text(), needed, label->height()) + QStringLiteral(" (height)");
            } else {
                // The margin is counted once on each side of the text.
                const int needed = textWidth(label->fontMetrics(), label->text()) + 2 * label->margin();
                if (needed > room.width())
                    clipped << describe(w, label->text(), needed, room.width());
            }
        } else if (auto *check = qobject_cast<QCheckBox *>(w)) {
            QStyleOptionButton option;
            option.initFrom(check);
            // A check box needs room for its indicator, the gap after it and its text; the sum is
            // compared with the whole widget's width.
            const int needed = check->style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, check)
                               + check->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, check)
                               + textWidth(check->fontMetrics(), check->text());
            if (needed > check->width())
                clipped << describe(w, check->text(), needed, check->width());
        } else if (auto *tool = qobject_cast<QToolButton *>(w)) {
            // A tool button may show an icon, so its own size hint is used instead of a text
            // measure.
            if (tool->sizeHint().width() > tool->width())
                clipped << describe(w, tool->text(), tool->sizeHint().width(), tool->width());
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            // Reached only for other buttons, because check boxes and tool buttons are caught
            // above; buttons without text are skipped.
            if (button->text().isEmpty())
                continue;
            const int needed = textWidth(button->fontMetrics(), button->text())
                               + 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
            if (needed > button->width())
                clipped << describe(w, button->text(), needed, button->width());
        } else if (auto *frame = qobject_cast<QGroupBox *>(w)) {
            const int needed = textWidth(frame->fontMetrics(), frame->title()) + 16;
            if (needed > frame->width())
                clipped << describe(w, frame->title(), needed, frame->width());
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            // Every item is checked, not only the current one, because any of them could be
            // selected.
            for (int item = 0; item < combo->count(); ++item) {
                QStyleOptionComboBox option;
                option.initFrom(combo);
                const QRect room =
                    combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
                // Items are trimmed before they are measured, but the report shows the untrimmed
                // text.
                const int needed = textWidth(combo->fontMetrics(), combo->itemText(item).trimmed());
                if (needed > room.width())
                    clipped << describe(w, combo->itemText(item), needed, room.width());
            }
        } else if (auto *edit = qobject_cast<QTextEdit *>(w)) {
            // A text box without scroll bars shows only what fits.
            if (edit->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff || edit->toPlainText().isEmpty())
                continue;
            QTextDocument *document = edit->document();
            // Setting the text width to the viewport's width lays the document out as it is shown.
            // idealWidth then goes past it only for a line that cannot wrap, and the size's height
            // is what the wrapped text needs.
            document->setTextWidth(edit->viewport()->width());
            // Rounded up, so an excess of less than a pixel still counts.
            const int neededWidth = static_cast<int>(std::ceil(document->idealWidth()));
            const int neededHeight = static_cast<int>(std::ceil(document->size().height()));
            if (neededWidth > edit->viewport()->width())
                clipped << describe(w, edit->toPlainText().trimmed(), neededWidth, edit->viewport()->width());
            if (neededHeight > edit->viewport()->height())
                clipped << describe(w, edit->toPlainText().trimmed(), neededHeight, edit->viewport()->height())
                               + QStringLiteral(" (height)");
        }
    }
    return clipped;
}

void saveShot(QWidget *widget, const QString &name)
{
    // Static, so every call shares one temporary folder, which is removed when the program ends;
    // it is made even when the environment folder is used.
    static QTemporaryDir temporary;
    const QString folder =
        qEnvironmentVariableIsSet("TARVEX_SHOT_DIR") ? qEnvironmentVariable("TARVEX_SHOT_DIR") : temporary.path();
    // EXPECT rather than ASSERT: a failed grab or save is recorded, but the test goes on.
    const QPixmap shot = widget->grab();
    EXPECT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(folder + QLatin1Char('/') + name));
}

}  // namespace testutil
