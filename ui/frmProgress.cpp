#include "ui/frmProgress.h"

#include "common/transferreport.h"
#include "ui/twips.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <QShortcut>

#include <algorithm>
#include <utility>

namespace {

// The list ends at the same height in both layouts, so "Close" stays where it is when the report
// takes the bar's place.
constexpr int kMargin = 120;
constexpr int kWidth = 6735;
constexpr int kBarHeight = 255;
constexpr int kListTop = 480;
constexpr int kReportListHeight = 3300;
constexpr int kListBottom = kMargin + kReportListHeight;
constexpr int kCloseGap = 200;
constexpr int kCloseWidth = 1575;
constexpr int kCloseHeight = 375;

QPointer<frmProgress> s_instance;

}  // namespace

frmProgress *frmProgress::instance()
{
    if (!s_instance)
        s_instance = new frmProgress();
    return s_instance;
}

ProgressWindowRelay &progressWindow()
{
    static ProgressWindowRelay relay;
    return relay;
}

frmProgress::frmProgress()
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      m_progress(new QProgressBar(this)),
      m_lstProgress(new QListWidget(this)),
      m_cmdClose(new QPushButton(QStringLiteral("Close"), this)),
      m_startTime(transferClockNow())
{
    setAttribute(Qt::WA_QuitOnClose, false);

    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setGeometry(tw(kMargin), tw(kMargin), tw(kWidth), tw(kBarHeight));
    m_progress->setTextVisible(false);
    m_progress->setRange(0, 1);
    m_progress->setValue(0);

    m_lstProgress->setObjectName(QStringLiteral("lstProgress"));
    m_lstProgress->setGeometry(tw(kMargin), tw(kListTop), tw(kWidth), tw(kListBottom) - tw(kListTop));
    m_lstProgress->setFont(tahoma());
    m_lstProgress->setSelectionMode(QAbstractItemView::SingleSelection);

    m_cmdClose->setObjectName(QStringLiteral("cmdClose"));
    m_cmdClose->setToolTip(QStringLiteral("Close this window"));
    const int closeTop = tw(kListBottom) + tw(kCloseGap);
    m_cmdClose->setGeometry((tw(kWidth + 2 * kMargin) - tw(kCloseWidth)) / 2, closeTop, tw(kCloseWidth),
                            tw(kCloseHeight));
    m_cmdClose->setEnabled(false);
    connect(m_cmdClose, &QPushButton::clicked, this, &QWidget::close);
    // Enter presses "Close" once it is enabled, wherever the focus is in the window.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *enter = new QShortcut(QKeySequence(key), this);
        connect(enter, &QShortcut::activated, m_cmdClose, [this] {
            if (m_cmdClose->isEnabled())
                m_cmdClose->click();
        });
    }

    setFixedSize(tw(kWidth + 2 * kMargin), closeTop + tw(kCloseHeight) + tw(kMargin));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void frmProgress::setOwner(QWidget *owner)
{
    for (const QPointer<QWidget> &window : std::as_const(m_owners))
        if (window)
            window->removeEventFilter(this);
    m_owners.clear();
    for (QWidget *window = owner ? owner->window() : nullptr; window;
         window = window->parentWidget() ? window->parentWidget()->window() : nullptr) {
        m_owners << window;
        window->installEventFilter(this);
    }
    m_bringToFront = true;  // a new operation: its first SetupVars brings the window forward
    if (isVisible())
        stayAboveOwner();
}

QWidget *frmProgress::owner() const
{
    return m_owners.isEmpty() ? nullptr : m_owners.first().data();
}

QWidget *frmProgress::shownOwner() const
{
    for (const QPointer<QWidget> &window : m_owners)
        if (window && window->isVisible())
            return window;
    return nullptr;
}

void frmProgress::stayAboveOwner()
{
    QWidget *owner = shownOwner();
    if (!owner)
        return;
    // Both need their native windows for the hint; they exist once the windows were shown.
    winId();
    owner->winId();
    if (windowHandle() && owner->windowHandle())
        windowHandle()->setTransientParent(owner->windowHandle());
}

bool frmProgress::eventFilter(QObject *watched, QEvent *event)
{
    // The owner went away while the window shows (the Copy to iPod window closes after its run):
    // it stays above the window under it and keeps the front.
    if (event->type() == QEvent::Hide && !m_discarded && isVisible() && watched == owner()) {
        QMetaObject::invokeMethod(this, [this] {
            if (m_discarded || !isVisible())
                return;
            stayAboveOwner();
            raise();
            activateWindow();
        }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void frmProgress::BeginTransaction()
{
    m_bringToFront = true;
    m_startTime = transferClockNow();
    setCursor(Qt::WaitCursor);
    m_lstProgress->clear();
    QCoreApplication::processEvents();
}

void frmProgress::SetupVars(qint32 max, const QString &title)
{
    m_steps = 0;
    // A bar of 0 to 0 would turn into a busy indicator: it shows empty, and full after a step.
    m_progress->setRange(0, std::max<qint32>(max, 1));
    m_progress->setValue(0);
    // After a report the window may be reused without being closed: the bar comes back.
    m_progress->show();
    m_lstProgress->setGeometry(tw(kMargin), tw(kListTop), tw(kWidth), tw(kListBottom) - tw(kListTop));
    setWindowTitle(title);
    // Shown above the window that started the operation, at the front and with the focus, so
    // that a user who waits for it sees it; once per operation, not at every stretch of songs.
    const bool wasHidden = !isVisible();
    if (wasHidden) {
        stayAboveOwner();
        show();
    }
    if (wasHidden || m_bringToFront) {
        stayAboveOwner();
        raise();
        activateWindow();
        m_lstProgress->setFocus();
        m_bringToFront = false;
    }
}

void frmProgress::AddNewSection(const QString &section)
{
    appendLines(sectionLines(m_lstProgress->count() > 0, section));
}

void frmProgress::Increment(const QString &message)
{
    ++m_steps;
    // Steps beyond the maximum leave the bar full.
    m_progress->setValue(int(std::min<qint64>(m_steps, m_progress->maximum())));
    appendLines({progressLine(message)});
    scrollToTop(m_lstProgress->count() - 1);
    QCoreApplication::processEvents();
}

void frmProgress::EndTransaction(int totalFiles, qint32 totalData, bool showReport)
{
    if (showReport) {
        m_endTime = transferClockNow();
        const QRect bar = m_progress->geometry();
        m_lstProgress->setGeometry(bar.left(), bar.top(), m_lstProgress->width(), tw(kReportListHeight));
        const QRect list = m_lstProgress->geometry();
        m_cmdClose->move(m_cmdClose->x(), list.top() + list.height() + tw(kCloseGap));
        m_progress->hide();
        appendLines(transferReportLines(totalFiles, totalData, secondsTaken(m_startTime, m_endTime)));
        scrollToTop(m_lstProgress->count() - 1);
    }
    unsetCursor();
    m_cmdClose->setEnabled(true);
    m_cmdClose->setFocus();
    setWindowTitle(QStringLiteral("Transfer complete!"));
}

void frmProgress::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (m_discarded)
        return;
    m_discarded = true;
    // From here on the next call gets a fresh window, even before this one is deleted.
    if (s_instance == this)
        s_instance = nullptr;
    emit discarded();
    // The focus goes back to the window that started the operation, or to the one above it when
    // it closed with this one.
    if (QWidget *owner = shownOwner())
        owner->activateWindow();
    deleteLater();
}

void frmProgress::appendLines(const QStringList &lines)
{
    m_lstProgress->addItems(lines);
}

void frmProgress::scrollToTop(int row)
{
    if (QListWidgetItem *item = m_lstProgress->item(row))
        m_lstProgress->scrollToItem(item, QAbstractItemView::PositionAtTop);
}
