#include "platform/qt/qtfiledialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QWidget>

namespace platform {

namespace {

QWidget *ownerWindow(QObject *owner)
{
    if (QWidget *widget = qobject_cast<QWidget *>(owner))
        return widget->window();
    return QApplication::activeWindow();
}

}  // namespace

QString QtFileDialogs::chooseFolder(QObject *owner, const QString &startFolder)
{
    // No title text, default options: the folder chooser only.
    return QFileDialog::getExistingDirectory(ownerWindow(owner), QString(), startFolder, QFileDialog::ShowDirsOnly);
}

QStringList QtFileDialogs::openFileNames(QObject *owner, const QString &filterName, const QString &pattern)
{
    return QFileDialog::getOpenFileNames(ownerWindow(owner), QString(), QString(),
                                         QStringLiteral("%1 (%2)").arg(filterName, pattern));
}

QString QtFileDialogs::saveFileName(QObject *owner, const QString &fileName, const QString &filterName,
                                    const QString &pattern)
{
    return QFileDialog::getSaveFileName(ownerWindow(owner), QString(), fileName,
                                        QStringLiteral("%1 (%2)").arg(filterName, pattern));
}

}  // namespace platform
