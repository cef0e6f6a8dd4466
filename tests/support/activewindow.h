#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QWidget>

namespace testutil {

// Waits until `window` is the application's active window: the window system's activation arrives
// as an event. (QTest::qWaitForWindowActive also counts a window whose transient parent is active.)
// False only when it never comes; the long limit is there so that a failure ends the test.
inline bool becomesActive(QWidget *window)
{
    const QDeadlineTimer limit(30000);
    while (QApplication::activeWindow() != window && !limit.hasExpired())
        QTest::qWait(5);
    return QApplication::activeWindow() == window;
}

}  // namespace testutil
