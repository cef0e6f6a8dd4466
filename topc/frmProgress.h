#pragma once

#include "topc/progress.h"

#include <QDateTime>
#include <QObject>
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

private:
    frmProgress();
    void appendLines(const QStringList &lines);
    void scrollToTop(int row);

    QProgressBar *m_progress;
    QListWidget *m_lstProgress;
    QPushButton *m_cmdClose;
    QDateTime m_startTime;
    QDateTime m_endTime;
    qint64 m_steps = 0;
    bool m_discarded = false;
};

// Passes every operation on to whichever progress window is current. A caller that keeps it (or
// connects its signals to it) for a whole operation is safe when the user discards the window in
// between: the next call creates a fresh, hidden one.
class ProgressWindowRelay : public QObject, public IProgress {
    Q_OBJECT

public slots:
    void BeginTransaction() override { frmProgress::instance()->BeginTransaction(); }
    void SetupVars(qint32 max, const QString &title) override { frmProgress::instance()->SetupVars(max, title); }
    void AddNewSection(const QString &section) override { frmProgress::instance()->AddNewSection(section); }
    void Increment(const QString &message) override { frmProgress::instance()->Increment(message); }
    void EndTransaction(int totalFiles, qint32 totalData, bool showReport) override
    {
        frmProgress::instance()->EndTransaction(totalFiles, totalData, showReport);
    }
};

// The relay of the run.
ProgressWindowRelay &progressWindow();
