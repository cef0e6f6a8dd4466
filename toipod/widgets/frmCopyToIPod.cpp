/*
 * The Copy to iPod window: a toolbar, the import list view over an ImportListModel, a tip and four
 * status panels. Files come in through Add File, Add Folder or a drop, and each batch reaches the
 * model through addRows, whose per-file callback can stop the adding. The counter m_adding,
 * together with m_stopAdding and m_closeWhenIdle, lets a close wait until the outermost add has
 * ended. m_running blocks adding, removing, editing and closing while copyToIPod writes the list
 * onto the iPod through CopyToIPodRun. applyButtonStates and updateStatusBar are called after each
 * change, so the buttons and panels follow the list and the selection.
 */
#include "toipod/widgets/frmCopyToIPod.h"

#include "database/clsITunesDB.h"
#include "database/updatesession.h"
#include "platform/filedialogs.h"
#include "platform/keepresponsive.h"
#include "platform/messagebox.h"
#include "platform/runtimefailure.h"
#include "shell/modOpenDir.h"
#include "toipod/audioformat.h"
#include "toipod/copytoipodrun.h"
#include "toipod/importlist.h"
#include "toipod/widgets/frmGetInfo.h"
#include "toipod/widgets/importlistview.h"
#include "ui/frmMessage.h"
#include "ui/frmProgress.h"
#include "ui/pictures.h"
#include "ui/presentresult.h"
#include "ui/toolbarlook.h"
#include "ui/twips.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <new>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Set again after a folder add, which uses the title to show its progress.
const QString kCaption = QStringLiteral("Tarvex - Copy to iPod");

// Captions end in the blanks that space the buttons out.
struct ToolbarButton {
    const char *caption;
    const char *key;
    const char *toolTip;
};
// The keys are matched without regard to case by toolbarButton and toolbarButtonClick; a button
// with an empty tip gets the event filter that hides its tooltip.
constexpr ToolbarButton kButtons[] = {
    {"Copy to iPod  ", "import", "Copy the list of music onto your iPod"},
    {"Add File...     ", "addFile", "Add a single file to the import list"},
    {"Add Folder...    ", "addFolder", "Add a folder(s) to the import list"},
    {"Remove Selected  ", "remove", ""},
};

// The editing keys' values: F2 to F6 edit columns 0 to 4.
const char *const kDataNames[] = {"Title", "Artist", "Album", "Genre", "Track Number"};

// Shown by frmGetInfo when a typed track number fails isValidTrackNumber.
const QString kTrackRefusal = QStringLiteral("The track number must be a whole number from 0 to 65535.");

}  // namespace

frmCopyToIPod::frmCopyToIPod(QWidget *owner, clsITunesDB &db, std::function<void()> refreshMainView)
    : QWidget(owner, Qt::Window),
      m_db(db),
      m_refreshMainView(std::move(refreshMainView)),
      m_model(new ImportListModel(nullptr, this)),
      m_grdImport(new ImportListView(this)),
      m_Toolbar1(new QToolBar(this)),
      m_Label1(new QLabel(QStringLiteral("Tip: You can drop multiple files and folders from the file manager into the song list!"), this))
{
    setObjectName(QStringLiteral("frmCopyToIPod"));
    setWindowTitle(kCaption);
    // The window deletes itself once a close is accepted, and closing it alone never quits the
    // application. closeEvent refuses closes while a run or an add is under way, so the object
    // outlives both.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFont(tahoma());

    buildToolbar();

    m_grdImport->setObjectName(QStringLiteral("grdImport"));
    m_grdImport->setModel(m_model);
    // Set before any row is added, so every row is checked against this iPod's songs.
    m_model->setDuplicateSource(&m_db);
    QHeaderView *header = m_grdImport->header();
    header->setMinimumSectionSize(1);
    for (int column = 0; column < m_model->columnCount(); ++column) {
        // Columns 0 to 8 get 1440 twips each; columns 9 and 10 hold the exact seconds and bytes
        // and stay hidden.
        if (column <= ImportColumn::FileName)
            header->resizeSection(column, tw(1440));
        else
            m_grdImport->setColumnHidden(column, true);  // the exact figures behind the shown ones
    }
    // A drop, an edit key or the view's own refresh request each lead to the handler of the same
    // name; a change of selection also refreshes the panels.
    connect(m_grdImport, &ImportListView::pathsDropped, this, &frmCopyToIPod::dropPaths);
    connect(m_grdImport, &ImportListView::editRequested, this, &frmCopyToIPod::editColumn);
    connect(m_grdImport, &ImportListView::statusRefreshDue, this, &frmCopyToIPod::updateStatusBar);
    connect(m_grdImport->selectionModel(), &QItemSelectionModel::selectionChanged, this, &frmCopyToIPod::updateStatusBar);

    m_Label1->setObjectName(QStringLiteral("Label1"));
    m_Label1->setWordWrap(true);

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar"));
    // Four equally stretched panels, filled in order from the songs, selected, play time and size
    // figures of statusFigures.
    for (int panel = 0; panel < 4; ++panel) {
        m_panels[panel] = new QLabel(status);
        m_panels[panel]->setObjectName(QStringLiteral("Panel%1").arg(panel + 1));
        m_panels[panel]->setFrameShape(QFrame::StyledPanel);
        status->addWidget(m_panels[panel], 1);
    }

    // The list spans the window less 75 twips on either side; the tip sits under it, as wide.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_Toolbar1);
    auto *middle = new QVBoxLayout;
    middle->setContentsMargins(tw(75), tw(60), tw(75), tw(60));
    middle->setSpacing(tw(90));
    middle->addWidget(m_grdImport, 1);
    middle->addWidget(m_Label1);
    layout->addLayout(middle, 1);
    layout->addWidget(status);

    // Gives the buttons and the panels the empty list's state before the window is first shown.
    applyButtonStates();
    updateStatusBar();
    resize(tw(10530), tw(8040));
    // Centres the window on its owner's top-level window.
    if (owner)
        move(owner->window()->geometry().center() - rect().center());
}

frmCopyToIPod::~frmCopyToIPod() = default;

void frmCopyToIPod::buildToolbar()
{
    m_Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    styleToolbar(*m_Toolbar1);
    for (const ToolbarButton &button : kButtons) {
        const QString key = QString::fromLatin1(button.key);
        // The icon is looked up by the same key that names the action.
        auto *action = new QAction(pictures::toolbar(key), QString::fromLatin1(button.caption), this);
        action->setObjectName(key);
        // Shown as given: a toolbar would drop the "..." of "Add File...".
        action->setIconText(action->text());
        action->setToolTip(QString::fromLatin1(button.toolTip));
        // The key is captured by value, so each action passes its own key to toolbarButtonClick.
        connect(action, &QAction::triggered, this, [this, key] { toolbarButtonClick(key); });
        m_Toolbar1->addAction(action);
        // A button without a tip shows none, rather than its caption again.
        if (qstrlen(button.toolTip) == 0)
            m_Toolbar1->widgetForAction(action)->installEventFilter(this);
    }
}

bool frmCopyToIPod::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true consumes the tooltip event, so no tip appears at all.
    if (event->type() == QEvent::ToolTip && qobject_cast<QToolButton *>(watched))
        return true;
    return QWidget::eventFilter(watched, event);
}

QAction *frmCopyToIPod::toolbarButton(const QString &key) const
{
    // Matches without regard to case, so "addFile" and "addfile" find the same action. The result
    // is nullptr for an unknown key, and applyButtonStates uses it unchecked, so it may only ask
    // for the keys of kButtons.
    for (QAction *action : m_Toolbar1->actions())
        if (action->objectName().compare(key, Qt::CaseInsensitive) == 0)
            return action;
    return nullptr;
}

QString frmCopyToIPod::statusPanel(int panel) const
{
    return panel >= 1 && panel <= 4 ? m_panels[panel - 1]->text() : QString();
}

void frmCopyToIPod::toolbarButtonClick(const QString &key)
{
    // Lower-cased so that any spelling of a key works; an unknown key does nothing.
    const QString k = key.toLower();
    if (k == QLatin1String("import"))
        copyToIPod();
    else if (k == QLatin1String("addfile"))
        addFile();
    else if (k == QLatin1String("addfolder"))
        addFolder();
    else if (k == QLatin1String("remove"))
        removeSelected();
}

void frmCopyToIPod::applyButtonStates()
{
    // Nothing in this method turns the flag off again, so once the list has held a row, Copy stays
    // enabled even after those rows are removed.
    if (m_model->rowCount() > 0)
        m_importEnabled = true;
    // While the list grows or is being written, it is neither copied nor cut.
    const bool busy = isAdding() || m_running;
    // The Add buttons stay usable during an add, since an add can start inside another and
    // m_adding counts them; only a run disables them.
    toolbarButton(QStringLiteral("import"))->setEnabled(m_importEnabled && !busy);
    toolbarButton(QStringLiteral("remove"))->setEnabled(!busy);
    toolbarButton(QStringLiteral("addFile"))->setEnabled(!m_running);
    toolbarButton(QStringLiteral("addFolder"))->setEnabled(!m_running);
}

void frmCopyToIPod::beginAdding()
{
    // A counter rather than a flag, because dropPaths wraps addFolderContents and addFiles inside
    // its own begin and end. For a dropped folder the count goes 1, 2, back to 1, then 0.
    ++m_adding;
    applyButtonStates();
}

void frmCopyToIPod::endAdding()
{
    --m_adding;
    applyButtonStates();
    // Only the outermost end clears the stop request and carries out a pending close. At that
    // point isAdding is false, so closeEvent accepts the close.
    if (m_adding == 0) {
        m_stopAdding = false;
        if (m_closeWhenIdle)
            close();
    }
}

// ---- Adding ------------------------------------------------------------------------------------

void frmCopyToIPod::addFile()
{
    if (m_running)
        return;
    const QStringList chosen =
        platform::fileDialogs().openFileNames(this, musicFileDialogFilters());
    // A cancelled dialog returns an empty list, so nothing is added.
    if (!chosen.isEmpty())
        addFiles(chosen);
}

void frmCopyToIPod::addFolder()
{
    if (m_running)
        return;
    const QString folder = browseForFolder(this);
    // Empty when the dialog is cancelled; true makes addFolderContents ask about subfolders.
    if (!folder.isEmpty())
        addFolderContents(folder, true);
}

// Returns true when addImportRows finishes, including when beforeEach stopped it early. On an
// exception the panels are refreshed to match what the list now holds, an error box shows the
// description and number, and false stops the drop loop in dropPaths.
bool frmCopyToIPod::addRows(const QStringList &files, const std::function<bool(int i, int n)> &beforeEach)
{
    QString description;
    int number = 0;
    try {
        m_model->addImportRows(files, beforeEach);
        return true;
    } catch (const platform::RuntimeFailure &failure) {
        description = failure.description();
        number = failure.number();
    } catch (const std::bad_alloc &) {
        description = QStringLiteral("Out of memory");
        number = 7;
    } catch (const std::exception &failure) {
        description = QString::fromLocal8Bit(failure.what());
        number = 51;  // an internal error, in the numbering the program's messages use
    }
    updateStatusBar();
    platform::showMessage(platform::MessageIcon::Error,
                          QStringLiteral("An error occured while adding a song to the list - %1 (%2)").arg(description).arg(number));
    return false;
}

bool frmCopyToIPod::addFiles(const QStringList &pathList)
{
    beginAdding();
    // The index and count are ignored; once a close is requested the callback answers false, so
    // adding stops before the next file.
    const bool added = addRows(pathList, [this](int, int) { return !m_stopAdding; });
    updateStatusBar();
    if (!m_stopAdding)  // a window on its way out reports nothing
        reportUnreadableFiles();
    endAdding();
    return added;
}

bool frmCopyToIPod::addFolderContents(const QString &folder, bool ask)
{
    beginAdding();
    bool recurse = true;
    // No limits the read to the folder's own files. Dropped folders pass false here, so they are
    // always searched with their subfolders.
    if (ask)
        recurse = platform::showMessage(platform::MessageIcon::Question,
                                        QStringLiteral("Do you want to search subfolders of ") + folder,
                                        platform::MessageButtons::YesNo) == platform::MessageAnswer::Yes;
    // The wait cursor stays up through the gathering and reading and is restored once addRows has
    // returned.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (recurse) {
        setWindowTitle(QStringLiteral("Getting file list..."));
        // Lets the new title paint before gatherMusicFiles walks the tree, which can take a while.
        QCoreApplication::processEvents();
    }
    QStringList files;
    gatherMusicFiles(folder, recurse, files);
    // The window repaints and takes its events between two files, often enough to stay responsive
    // but not after every small file, which would cost more than reading it.
    const platform::KeepResponsive keepResponsive = platform::eventPump();
    const bool added = addRows(files, [this, &keepResponsive](int i, int n) {
        // The title counts the files read, for example "Reading file (3\12)".
        setWindowTitle(QStringLiteral("Reading file (%1\\%2)").arg(i).arg(n));
        keepResponsive();
        return !m_stopAdding;
    });
    updateStatusBar();
    setWindowTitle(kCaption);
    QApplication::restoreOverrideCursor();
    // Each call reports its own unreadable files, so every dropped folder and the dropped files
    // get a separate report.
    if (!m_stopAdding)
        reportUnreadableFiles();
    endAdding();
    return added;
}

void frmCopyToIPod::dropPaths(const QStringList &paths)
{
    if (m_running)
        return;
    // The folders come first in drop order, then the loose music files.
    const DropSplit split = splitDroppedPaths(paths);
    beginAdding();
    bool added = true;
    for (const QString &folder : split.folders) {
        // A failed add or a close request skips the remaining folders and the dropped files.
        if (m_stopAdding || !added)
            break;
        added = addFolderContents(folder, false);
    }
    if (!split.files.isEmpty() && !m_stopAdding && added)
        addFiles(split.files);
    endAdding();
}

void frmCopyToIPod::reportUnreadableFiles()
{
    // Taking the report empties it, so each unreadable file is reported once.
    const QString report = m_model->takeUnreadableReport();
    if (report.isEmpty())
        return;
    frmMessage message(this);
    message.setText(report);
    message.exec();
}

// ---- The list ----------------------------------------------------------------------------------

QList<int> frmCopyToIPod::selectedRows() const
{
    QList<int> rows;
    // One index per selected row, sorted ascending into the model's 0-based row numbers.
    for (const QModelIndex &index : m_grdImport->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

QList<int> frmCopyToIPod::getSelectedRows() const
{
    // The same rows counted from 1: a selection of rows 0 and 2 gives 1 and 3.
    QList<int> rows = selectedRows();
    for (int &row : rows)
        ++row;
    return rows;
}

void frmCopyToIPod::removeSelected()
{
    if (isAdding() || m_running)
        return;
    {
        // One refresh at the end, not one per row the selection loses.
        const QScopedValueRollback<bool> quiet(m_statusFrozen, true);
        // Removing rows changes the selection, and the updateStatusBar calls this fires return
        // early; the rollback restores the previous flag when the block ends.
        m_model->removeRows(selectedRows());
    }
    updateStatusBar();
}

void frmCopyToIPod::updateStatusBar()
{
    // While frozen, a refresh is skipped, and the caller refreshes once afterwards.
    if (m_statusFrozen)
        return;
    const StatusFigures figures = m_model->statusFigures(selectedRows());
    m_panels[0]->setText(figures.songs);
    m_panels[1]->setText(figures.selected);
    m_panels[2]->setText(figures.playTime);
    m_panels[3]->setText(figures.size);
}

frmGetInfo *frmCopyToIPod::getInfo()
{
    // Made on first use with this window as its parent, then reused. Its name, value and check are
    // therefore set again before each use.
    if (!m_getInfo)
        m_getInfo = new frmGetInfo(this);
    return m_getInfo;
}

void frmCopyToIPod::editColumn(int column)
{
    // Only columns 0 to 4 take edits, and none while the list is being written.
    if (column < 0 || column > ImportColumn::Track || m_running)
        return;
    frmGetInfo *dialog = getInfo();
    dialog->dataName = QString::fromLatin1(kDataNames[column]);
    const QModelIndex current = m_grdImport->currentIndex();
    // The current cell may lie in another column, so the value is read from the edited column of
    // the current row; with no current row the dialog starts empty.
    dialog->dataValue = current.isValid() ? m_model->index(current.row(), column).data().toString() : QString();
    if (column == ImportColumn::Track)
        dialog->setValueCheck(isValidTrackNumber, kTrackRefusal);
    else
        dialog->setValueCheck({}, {});
    dialog->exec();
    // The value as the dialog leaves it is written to every selected row, not only the current
    // one.
    setColumnValue(column, dialog->dataValue);
}

void frmCopyToIPod::setColumnValue(int column, const QString &value)
{
    // An empty value leaves the rows and the panels as they are.
    if (value.isEmpty())
        return;
    m_model->setColumnValue(selectedRows(), column, value);
    updateStatusBar();
}

// ---- The run and the end -----------------------------------------------------------------------

void frmCopyToIPod::copyToIPod()
{
    if (m_running || isAdding())
        return;
    if (m_db.isUpdating()) {
        // Another command of this window's program is updating the iPod (a deletion lets events
        // through): the list stays for when it has finished.
        presentUpdateResult(UpdateSession::refusal(UpdateSession::Outcome::Nested));
        return;
    }
    // Set before the buttons are refreshed, so Copy and Remove are disabled for the run. The guard
    // announces the end on every way out of this method, the failed-reread return included.
    m_running = true;
    applyButtonStates();
    emit runningChanged(true);
    const auto announceEnd = qScopeGuard([this] { emit runningChanged(false); });
    CopyToIPodOutcome outcome;
    try {
        progressWindow().setOwner(this);
        CopyToIPodRun run(m_db, progressWindow());
        // A free-space probe is passed on only when one was set.
        if (m_freeSpaceProbe)
            run.setFreeSpaceProbe(m_freeSpaceProbe);
        // Asked once for all the marked rows; No copies the others.
        run.setDuplicateQuestion([](int duplicates) {
            // Yes copies the marked rows as well.
            return platform::showMessage(platform::MessageIcon::Question,
                                         QStringLiteral("%1 songs are already on the iPod. Copy them again?").arg(duplicates),
                                         platform::MessageButtons::YesNo)
                   == platform::MessageAnswer::Yes;
        });
        outcome = run.run(*m_model);
    } catch (const platform::RuntimeFailure &failure) {
        // The new database is in place but could not be read again: the program cannot go on.
        m_running = false;
        frmProgress::instance()->close();
        presentFailedReread(failure);
        emit programMustEnd(1);
        close();
        return;
    }
    m_running = false;
    applyButtonStates();

    const UpdateStep step = outcome.result.step;
    // These two refusals return without closing, so the user can shorten the list and try again.
    if (!outcome.result.succeeded && (step == UpdateStep::TooManySongs || step == UpdateStep::NotEnoughSpace)) {
        // Refused before anything was queued: the list stays for the user to shorten.
        presentUpdateResult(outcome.result);
        return;
    }
    // Each refusal is shown before the overall result.
    for (const UserMessage &refusal : outcome.refusals)
        presentMessage(refusal);
    if (!outcome.result.succeeded)
        frmProgress::instance()->close();
    presentUpdateResult(outcome.result);
    // The main view is refreshed only when something was written to the iPod.
    if (outcome.written && m_refreshMainView)
        m_refreshMainView();
    // Once a run has ended the window always closes, and closeEvent then empties the write list.
    close();
}

void frmCopyToIPod::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        // The run writes the list onto the iPod; it closes the window itself when it ends.
        event->ignore();
        return;
    }
    if (isAdding()) {
        // The add stops after the file it reads; the window goes once it has.
        m_stopAdding = true;
        m_closeWhenIdle = true;
        event->ignore();
        return;
    }
    // No queued song outlives the window.
    m_db.discardWriteList();
    QWidget::closeEvent(event);
}
