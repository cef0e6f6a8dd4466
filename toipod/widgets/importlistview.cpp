#include "toipod/widgets/importlistview.h"

#include "toipod/importlist.h"

#include <QApplication>
#include <QStyle>
#include <QStyledItemDelegate>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

namespace {

// The local paths of a drop, in the order given; a drop that carries none is not taken.
QStringList localPaths(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths << url.toLocalFile();
    return paths;
}

// Takes a drag or drop that carries local paths, as a copy; any other is refused. The paths, or
// none when refused.
QStringList takePaths(QDropEvent *event)
{
    const QStringList paths = localPaths(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return paths;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return paths;
}

// Marks a duplicate row with the style's warning picture before its title.
class DuplicateMarkDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() != ImportColumn::Title || !index.data(ImportListModel::DuplicateRole).toBool())
            return;
        const QStyle *style = option->widget ? option->widget->style() : QApplication::style();
        option->icon = style->standardIcon(QStyle::SP_MessageBoxWarning);
        option->features |= QStyleOptionViewItem::HasDecoration;
    }
};

}  // namespace

ImportListView::ImportListView(QWidget *parent) : QTreeView(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A click on a column header sorts the rows by it; until then they stand in the order added.
    header()->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(true);
    setItemDelegate(new DuplicateMarkDelegate(this));
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    // The drops are ours, not the model's: the view takes them itself.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(false);
}

void ImportListView::dragEnterEvent(QDragEnterEvent *event) { takePaths(event); }

void ImportListView::dragMoveEvent(QDragMoveEvent *event) { takePaths(event); }

void ImportListView::dropEvent(QDropEvent *event)
{
    const QStringList paths = takePaths(event);
    if (!paths.isEmpty())
        emit pathsDropped(paths);
}

void ImportListView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key >= Qt::Key_F2 && key <= Qt::Key_F6) {
        // Shift+F2, Ctrl+F2 and the like are nobody's: they do nothing.
        if ((event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0 && !event->isAutoRepeat())
            emit editRequested(key - Qt::Key_F2);
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);  // Ctrl+A selects every row
}

void ImportListView::keyReleaseEvent(QKeyEvent *event)
{
    QTreeView::keyReleaseEvent(event);
    emit statusRefreshDue();
}

void ImportListView::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeView::mouseReleaseEvent(event);
    emit statusRefreshDue();
}
