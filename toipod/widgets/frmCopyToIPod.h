#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class ImportListModel;
class ImportListView;
class QAction;
class QLabel;
class QToolBar;
class clsITunesDB;
class frmGetInfo;

// The Copy to iPod window: gathers MP3 files into the import list, lets the user correct their
// tags and copies the list onto the iPod. Not modal; it starts with an empty list. The rows, their
// reading and editing and the run live in the core; the window wires its events to them.
class frmCopyToIPod : public QWidget {
    Q_OBJECT

public:
    // `refreshMainView` is called after a run that read the database again.
    frmCopyToIPod(QWidget *owner, clsITunesDB &db, std::function<void()> refreshMainView);
    ~frmCopyToIPod() override;

    void addFile();
    void addFolder();
    // Both return false when a failure ended the add (see addRows).
    bool addFiles(const QStringList &pathList);
    // The MP3 files of `folder`; `ask` whether to search subfolders (else they are searched).
    bool addFolderContents(const QString &folder, bool ask);
    void removeSelected();
    // The selected rows, from 1, in list order.
    QList<int> getSelectedRows() const;
    void updateStatusBar();
    void reportUnreadableFiles();
    // Writes `value` into `column` (0 to 4) of every selected row; an empty value changes nothing.
    void setColumnValue(int column, const QString &value);
    void copyToIPod();
    // A click on the toolbar button with `key` (compared without regard to case).
    void toolbarButtonClick(const QString &key);

    bool isAdding() const { return m_adding > 0; }
    bool isRunning() const { return m_running; }

    ImportListModel *model() const { return m_model; }
    ImportListView *grdImport() const { return m_grdImport; }
    QToolBar *toolbar() const { return m_Toolbar1; }
    QAction *toolbarButton(const QString &key) const;
    QLabel *tipLabel() const { return m_Label1; }
    QString statusPanel(int panel) const;  // 1 to 4
    // The tag dialog, made on first use; kept for the window's life.
    frmGetInfo *getInfo();
    // Tests: the free space the run sees on the iPod, instead of the file system's answer.
    void setFreeSpaceProbe(std::function<std::optional<qint64>(const QString &ipodRoot)> probe)
    {
        m_freeSpaceProbe = std::move(probe);
    }

signals:
    // A run starts writing the list onto the iPod, or has ended: other updates wait for it.
    void runningChanged(bool running);
    // The database could not be read again after a run (the user has been told why, as after a
    // failed start-up read): the program must end.
    void programMustEnd(int exitCode);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildToolbar();
    void editColumn(int column);
    void dropPaths(const QStringList &paths);
    // An add operation begins or ends: the run and the removal wait until the list stops growing.
    void beginAdding();
    void endAdding();
    void applyButtonStates();
    // Adds the rows of `files`. A failure other than an unreadable file (which the report lists)
    // ends the add at the failing file, the rows before it kept, and is told; false then.
    bool addRows(const QStringList &files, const std::function<bool(int i, int n)> &beforeEach = {});
    QList<int> selectedRows() const;  // from 0

    clsITunesDB &m_db;
    std::function<void()> m_refreshMainView;
    ImportListModel *m_model;
    ImportListView *m_grdImport;
    QToolBar *m_Toolbar1;
    QLabel *m_Label1;
    std::array<QLabel *, 4> m_panels{};
    QPointer<frmGetInfo> m_getInfo;
    std::function<std::optional<qint64>(const QString &)> m_freeSpaceProbe;
    bool m_importEnabled = false;  // the first row enables "import"; nothing disables it again
    int m_adding = 0;               // add operations under way (a drop during a folder read nests)
    bool m_stopAdding = false;
    bool m_running = false;
    bool m_closeWhenIdle = false;
    bool m_statusFrozen = false;  // while many rows change at once
};
