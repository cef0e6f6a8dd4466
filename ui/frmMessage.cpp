#include "ui/frmMessage.h"

#include "ui/twips.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>

frmMessage::frmMessage(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_text(new QPlainTextEdit(this)),
      m_cmdOk(new QPushButton(QStringLiteral("Ok"), this))
{
    setWindowTitle(QStringLiteral("Tarvex"));

    m_text->setObjectName(QStringLiteral("Text"));
    m_text->setGeometry(tw(120), tw(120), tw(6735), tw(2175));
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // long lines wrap instead
    m_text->setFont(tahoma());
    // The message is there to be read and copied, not typed into; Enter then reaches "Ok".
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    m_text->setPalette(palette);

    m_cmdOk->setObjectName(QStringLiteral("cmdOk"));
    m_cmdOk->setGeometry(tw(2640), tw(2520), tw(1575), tw(495));
    m_cmdOk->setDefault(true);
    connect(m_cmdOk, &QPushButton::clicked, this, &QDialog::accept);

    resize(tw(6930), tw(3150));
}

void frmMessage::setText(const QString &text)
{
    m_text->setPlainText(text);
}

void frmMessage::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The text follows the window's width; its height and the button stay where they are.
    m_text->resize(event->size().width() - tw(300), m_text->height());
}
