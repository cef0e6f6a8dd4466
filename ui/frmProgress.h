#pragma once

#include "common/progress.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QListWidget;
class QProgressBar;
class QPushButton;

// The one progress window of the run: a bar, the running list of lines and, at the end, the
// transfer report. Every long operation drives it through the IProgress protocol.
class frmProgress : public QWidget, public IProgress {
    Q_OBJECT

public:
    // The current window, created hidden on first use and again after it was discarded.
    static frmProgress *instance();

    // The window that started the operation (its top-level window is taken). The progress window
    // stays above it while shown, and when it closes the focus goes back to it, or to the window
    // above it when it has gone meanwhile (the Copy to iPod window closes after its run).
    void setOwner(QWidget *owner);
    QWidget *owner() const;

public slots:
    void BeginTransaction() override;
    void SetupVars(qint32 max, const QString &title) override;
    void AddNewSection(const QString &section) override;
    void Increment(const QString &message) override;
    void EndTransaction(int totalFiles, qint32 totalData, bool showReport) override;

signals:
    // The window was closed (by "Close" or its close box) and is being deleted.
    void discarded();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    frmProgress();
    // The first window of the owner chain that is still shown; nullptr when none is.
    QWidget *shownOwner() const;
    // Keeps the window above the owner shown now (the window manager's transient-for hint).
    void stayAboveOwner();
    void appendLines(const QStringList &lines);
    void scrollToTop(int row);

    QProgressBar *m_progress;
    QListWidget *m_lstProgress;
    QPushButton *m_cmdClose;
    QDateTime m_startTime;
    QDateTime m_endTime;
    qint64 m_steps = 0;
    bool m_discarded = false;
    bool m_bringToFront = false;  // the next SetupVars brings the window forward
    QList<QPointer<QWidget>> m_owners;  // the owner's window, then the windows above it
};

// Passes every operation on to whichever progress window is current. A caller that keeps it (or
// connects its signals to it) for a whole operation is safe when the user discards the window in
// between: the next call creates a fresh, hidden one.
class ProgressWindowRelay : public QObject, public IProgress {
    Q_OBJECT

public:
    // The window that starts the next operation; a fresh window made during it is owned by it too.
    void setOwner(QWidget *owner)
    {
        m_owner = owner;
        frmProgress::instance()->setOwner(owner);
    }

public slots:
    void BeginTransaction() override { current()->BeginTransaction(); }
    void SetupVars(qint32 max, const QString &title) override { current()->SetupVars(max, title); }
    void AddNewSection(const QString &section) override { current()->AddNewSection(section); }
    void Increment(const QString &message) override { current()->Increment(message); }
    void EndTransaction(int totalFiles, qint32 totalData, bool showReport) override
    {
        current()->EndTransaction(totalFiles, totalData, showReport);
    }

private:
    frmProgress *current()
    {
        frmProgress *window = frmProgress::instance();
        if (m_owner && !window->owner())
            window->setOwner(m_owner);
        return window;
    }

    QPointer<QWidget> m_owner;
};

// The relay of the run.
ProgressWindowRelay &progressWindow();
