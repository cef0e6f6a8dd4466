#include "browser/frmAbout.h"

#include "common/productinfo.h"
#include "ui/twips.h"

#include <QPainter>
#include <QPushButton>
#include <QStringList>
#include <QTextEdit>
#include <QTextOption>

namespace {

QTextEdit *centredText(QWidget *parent, const QString &name, const QString &text, bool bold)
{
    auto *edit = new QTextEdit(parent);
    edit->setObjectName(name);
    edit->setFrameShape(QFrame::NoFrame);
    edit->setAcceptRichText(false);
    edit->setFont(tahoma(bold));
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->document()->setDocumentMargin(0);  // the heading's two lines just fit its box
    edit->document()->setDefaultTextOption(QTextOption(Qt::AlignHCenter));
    edit->setPlainText(text);
    return edit;
}

}  // namespace

QString frmAbout::headingText()
{
    return QStringLiteral("\nMain programming - ") + productinfo::kMainProgrammer;
}

QString frmAbout::creditsText()
{
    QStringList lines{QString()};
    for (const productinfo::Credit &credit : productinfo::kCredits)
        lines << credit.contribution + QStringLiteral(" - ") + credit.contributor;
    lines << QStringLiteral("-") << QString(58, QLatin1Char('-')) << QStringLiteral("-")
          << QStringLiteral("Please feel free to submit code or new ideas to ") << productinfo::kMaintainerEmail;
    return lines.join(QLatin1Char('\n'));
}

frmAbout::frmAbout(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_text2(centredText(this, QStringLiteral("Text2"), headingText(), true)),
      m_text1(centredText(this, QStringLiteral("Text1"), creditsText(), false)),
      m_cmdClose(new QPushButton(QStringLiteral("Close"), this))
{
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(tw(4815), tw(3510));

    m_text2->setGeometry(tw(240), tw(120), tw(4335), tw(405));
    m_text1->setGeometry(tw(240), tw(480), tw(4335), tw(2895));
    m_text1->setReadOnly(true);

    // The button lies over the lower part of the credits box.
    m_cmdClose->setObjectName(QStringLiteral("cmdClose"));
    m_cmdClose->setGeometry(tw(1680), tw(2880), tw(1575), tw(340));
    m_cmdClose->setDefault(true);
    m_cmdClose->raise();
    connect(m_cmdClose, &QPushButton::clicked, this, &QDialog::accept);
}

void frmAbout::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The heading is an editable box and comes first in the tab order; were the keyboard focus
    // left to it, Enter would break its line instead of closing the box.
    m_cmdClose->setFocus(Qt::ActiveWindowFocusReason);
}

void frmAbout::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    // Without a border of its own the box is framed by a thin black line.
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
