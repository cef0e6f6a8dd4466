/*
 * Splash window that paints its own logo, runs the start-up through `beginParse` and then hands
 * over to the main window. `load` shows it, calls `beginParse` under a wait cursor, and then
 * either closes at once or starts the one-shot Timer1, whose timeout closes it. `closeEvent` is
 * the one place the main window is shown. `m_failed` and `m_handedOver` guard it, so a failed
 * start never shows the main window and repeated closes show it once.
 */
#include "shell/widgets/LogoScreen.h"

#include "ui/twips.h"

#include <QApplication>
#include <QFontMetrics>
#include <QCloseEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {

// Paints the whole logo within `area`, with every position a fraction of its width and height, so
// a wider splash stretches the picture instead of leaving a gap.
void drawLogo(QPainter &p, const QRect &area)
{
    const qreal w = area.width();
    const qreal h = area.height();
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(0x1c, 0x2f, 0x5a));
    sky.setColorAt(1, QColor(0x4a, 0x7b, 0xc0));
    p.fillRect(area, sky);

    // A player: body, screen and wheel.
    const QRectF body(w * 0.36, h * 0.1, w * 0.28, h * 0.46);
    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1.5));
    p.setBrush(QColor(0xf4, 0xf4, 0xf4));
    p.drawRoundedRect(body, 12, 12);
    p.setBrush(QColor(0x9c, 0xc3, 0xe6));
    p.drawRect(QRectF(body.left() + body.width() * 0.14, body.top() + body.height() * 0.08, body.width() * 0.72,
                      body.height() * 0.34));
    p.setBrush(QColor(0xd8, 0xd8, 0xd8));
    const qreal wheel = body.width() * 0.62;
    p.drawEllipse(QRectF(body.center().x() - wheel / 2, body.top() + body.height() * 0.5, wheel, wheel));
    p.setBrush(QColor(0xf4, 0xf4, 0xf4));
    p.drawEllipse(QRectF(body.center().x() - wheel / 6, body.top() + body.height() * 0.5 + wheel / 3, wheel / 3,
                         wheel / 3));

    // Two notes beside it.
    p.setPen(Qt::NoPen);
    for (const auto &[x, y, s] : {std::tuple{w * 0.2, h * 0.42, 2.2}, std::tuple{w * 0.8, h * 0.3, 1.6}}) {
        p.setBrush(QColor(255, 255, 255, 200));
        p.save();
        p.translate(x, y);
        p.rotate(-20);
        p.drawEllipse(QRectF(-3.2 * s, -2.2 * s, 6.4 * s, 4.4 * s));
        p.restore();
        p.fillRect(QRectF(x + 2.2 * s, y - 11 * s, 1.3 * s, 10.5 * s), QColor(255, 255, 255, 200));
    }

    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(static_cast<int>(h / 8));
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, h * 0.62, w, h * 0.18), Qt::AlignCenter, QStringLiteral("Tarvex"));
}

}  // namespace

LogoScreen::LogoScreen(QWidget *mainWindow, std::function<bool()> beginParse, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint),
      m_mainWindow(mainWindow),
      m_beginParse(std::move(beginParse)),
      m_clock([] { return QDateTime::currentDateTime(); }),
      m_timer1(new QTimer(this)),
      m_lblLogoScreen(new QLabel(this))
{
    setObjectName(QStringLiteral("LogoScreen"));
    setFixedSize(tw(4515), tw(4620));
    m_lblLogoScreen->setObjectName(QStringLiteral("lblLogoScreen"));
    m_lblLogoScreen->setText(QStringLiteral("Your music, straight from your iPod"));
    m_lblLogoScreen->setAlignment(Qt::AlignCenter);
    m_lblLogoScreen->setFont(tahoma(true));
    m_lblLogoScreen->setAutoFillBackground(true);
    QPalette palette = m_lblLogoScreen->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    m_lblLogoScreen->setPalette(palette);
    m_lblLogoScreen->setGeometry(tw(720), tw(4320), tw(3135), tw(255));
    // The line was drawn for Tahoma; a wider desktop font gets a wider line, centred where it was
    // (and a wider splash, should even that not do), so the credit is never cut.
    const QFontMetrics metrics(m_lblLogoScreen->font());
    const QRect drawn = m_lblLogoScreen->geometry();
    // One average character is added as a margin, so the text does not touch the label's edges.
    const int neededWidth = metrics.horizontalAdvance(m_lblLogoScreen->text()) + metrics.averageCharWidth();
    const int neededHeight = std::max(drawn.height(), metrics.height());
    if (neededWidth > drawn.width() || neededHeight > drawn.height()) {
        // The two extra pixels leave room for the one-pixel frame that paintEvent draws on each
        // side.
        if (neededWidth + 2 > width())
            setFixedSize(neededWidth + 2, height());
        QRect grown(0, 0, std::max(drawn.width(), neededWidth), neededHeight);
        // When the window grew, the label's centre moves right by half the growth to stay centred:
        // a window 40 pixels wider moves it 20 pixels.
        grown.moveCenter(QPoint(drawn.center().x() + (width() - tw(4515)) / 2, drawn.center().y()));
        grown.moveLeft(std::clamp(grown.left(), 1, width() - 1 - grown.width()));
        // Keeps the label above the bottom frame line, which lies at height() - 1.
        grown.moveBottom(std::min(grown.bottom(), height() - 2));
        m_lblLogoScreen->setGeometry(grown);
    }

    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(1000);
    // Single-shot, so the timeout closes the splash once, one second after load starts it.
    m_timer1->setSingleShot(true);
    connect(m_timer1, &QTimer::timeout, this, [this] { close(); });

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool LogoScreen::staysOneMoreSecond(const QDateTime &start, const QDateTime &end)
{
    const auto toMinute = [](const QDateTime &t) {
        QDateTime cut = t;
        cut.setTime(QTime(t.time().hour(), t.time().minute()));
        return cut;
    };
    // Start 10:15:05 and end 10:15:40 cut to the same minute, and 0 / 60 = 0, so the splash stays.
    // Start 10:15:59 and end 10:16:00 give 60 / 60 = 1, so it closes at once, although only a
    // second passed.
    return toMinute(start).secsTo(toMinute(end)) / 60 < 1;
}

bool LogoScreen::load()
{
    show();
    const QDateTime start = m_clock();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The splash is shown and events are processed before the blocking read, so it is painted and
    // the cursor changed before `beginParse` holds the event loop.
    QCoreApplication::processEvents();

    const bool started = m_beginParse();
    QApplication::restoreOverrideCursor();
    if (!started) {
        // Set before close, so closeEvent does not show the main window.
        m_failed = true;
        close();
        return false;
    }
    if (staysOneMoreSecond(start, m_clock()))
        m_timer1->start();
    else
        close();
    return true;
}

void LogoScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    drawLogo(p, rect());
    // The frame is drawn without antialiasing and one pixel in from the right and bottom, so it is
    // a sharp line inside the widget.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(128, 128, 128));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void LogoScreen::closeEvent(QCloseEvent *event)
{
    // Stopping the timer keeps a pending timeout from closing the splash a second time after an
    // earlier close.
    m_timer1->stop();
    // The main window is shown once, when the splash goes after a good start.
    if (!m_failed && !m_handedOver && m_mainWindow) {
        m_handedOver = true;
        m_mainWindow->show();
    }
    event->accept();
}
