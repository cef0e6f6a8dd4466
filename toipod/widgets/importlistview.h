#pragma once

#include <QStringList>
#include <QTreeView>

// The import list's control: a details list of several selectable rows that takes files and
// folders dropped from the file manager (text/uri-list, local paths only). It reports what the
// window acts on: the dropped paths, the editing keys F2 to F6 pressed without Shift, Ctrl or Alt,
// and the clicks and key releases after which the status bar is due.
class ImportListView : public QTreeView {
    Q_OBJECT

public:
    explicit ImportListView(QWidget *parent = nullptr);

signals:
    void pathsDropped(const QStringList &paths);
    // F2 to F6: the column to edit, 0 to 4.
    void editRequested(int column);
    void statusRefreshDue();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
