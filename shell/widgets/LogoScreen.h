#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QTimer;

// The splash window shown while the iPod's database is read. It runs the start-up (the read and
// the main window's first view), then gives way to the main window: one second later when the
// read began and ended within the same clock minute, at once otherwise.
class LogoScreen : public QWidget {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    // `beginParse` reads the database and builds the main window's first view; false means the
    // program must end. `mainWindow` is shown when the splash goes.
    LogoScreen(QWidget *mainWindow, std::function<bool()> beginParse, QWidget *parent = nullptr);

    // The load of the splash: shows it, runs the start-up and arms the timer or unloads at once.
    // False when the start-up failed: the splash is gone and the main window is never shown.
    bool load();

    // The clock the start and end times are taken from (tests fix it).
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // True when the splash stays one more second: start and end, cut to the minute, are equal.
    static bool staysOneMoreSecond(const QDateTime &start, const QDateTime &end);

    QTimer *Timer1() const { return m_timer1; }
    QLabel *lblLogoScreen() const { return m_lblLogoScreen; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QPointer<QWidget> m_mainWindow;
    std::function<bool()> m_beginParse;
    Clock m_clock;
    QTimer *m_timer1;
    QLabel *m_lblLogoScreen;
    bool m_failed = false;
    bool m_handedOver = false;
};
