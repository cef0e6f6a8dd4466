/*
 * A tool dialog, painted in the tooltip background colour, that shows a text in a plain text box.
 * setInfo() fills the box and blocks in exec() until the window closes, and resizeEvent keeps the
 * box following the window's size.
 */
#include "ui/frmInfo.h"

#include "ui/twips.h"

#include <QPlainTextEdit>
#include <QResizeEvent>

frmInfo::frmInfo(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_txt(new QPlainTextEdit(this))
{
    setWindowTitle(QStringLiteral("Info"));
    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::Window, windowPalette.color(QPalette::ToolTipBase));
    setPalette(windowPalette);
    setAutoFillBackground(true);

    m_txt->setObjectName(QStringLiteral("txt"));
    m_txt->setGeometry(0, 0, tw(4815), tw(3615));
    m_txt->setFont(tahoma());

    resize(tw(4815), tw(3600));
}

void frmInfo::setInfo(const QString &info)
{
    m_txt->setPlainText(info);
    exec();
}

void frmInfo::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    m_txt->resize(event->size().width() - tw(20), event->size().height() - tw(20));
}
