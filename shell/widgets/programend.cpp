#include "shell/widgets/programend.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

ProgramEnd::ProgramEnd(QObject *parent) : QObject(parent)
{
    QApplication::setQuitOnLastWindowClosed(false);
    qApp->installEventFilter(this);
}

ProgramEnd::~ProgramEnd()
{
    qApp->removeEventFilter(this);
    QApplication::setQuitOnLastWindowClosed(true);
}

bool ProgramEnd::anyWindowLeft()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget *window : windows) {
        const Qt::WindowType type = window->windowType();
        // Menus, tool tips and the splash come and go on their own; they keep nothing open.
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop)
            continue;
        if (window->isVisible())
            return true;
    }
    return false;
}

bool ProgramEnd::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
        quitWhenNoWindowLeft();
    return QObject::eventFilter(watched, event);
}

void ProgramEnd::quitWhenNoWindowLeft()
{
    // Decided once the close has run its course: the window may refuse it, or be hidden only then.
    if (m_checkPending)
        return;
    m_checkPending = true;
    QTimer::singleShot(0, this, [this] {
        m_checkPending = false;
        if (!anyWindowLeft())
            QCoreApplication::quit();
    });
}
