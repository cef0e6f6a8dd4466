/*
 * Shows Qt's modal folder, open and save dialogs over the owner's window. Each accepted answer's
 * folder is stored in m_lastFolder, which any later dialog given no start folder uses through
 * dialogStartFolder.
 */
#include "platform/qt/qtfiledialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QWidget>

namespace platform {

namespace {

QWidget *ownerWindow(QObject *owner)
{
    if (QWidget *widget = qobject_cast<QWidget *>(owner))
        return widget->window();
    // An owner that is null or not a widget falls back to the active window, which may itself be
    // null.
    return QApplication::activeWindow();
}

}  // namespace

QString QtFileDialogs::chooseFolder(QObject *owner, const QString &startFolder)
{
    // No title text, default options: the folder chooser only.
    const QString start = startFolder.isEmpty() ? dialogStartFolder(m_lastFolder) : startFolder;
    const QString folder = QFileDialog::getExistingDirectory(ownerWindow(owner), QString(), start, QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty())
        m_lastFolder = folder;
    return folder;
}

QStringList QtFileDialogs::openFileNames(QObject *owner, const QStringList &filters)
{
    const QStringList files = QFileDialog::getOpenFileNames(ownerWindow(owner), QString(), dialogStartFolder(m_lastFolder),
                                                            filters.join(QStringLiteral(";;")));
    // A cancelled dialog gives an empty list and leaves the remembered folder unchanged.
    if (!files.isEmpty())
        m_lastFolder = QFileInfo(files.first()).absolutePath();
    return files;
}

QString QtFileDialogs::saveFileName(QObject *owner, const QString &fileName, const QString &filterName,
                                    const QString &pattern)
{
    // The proposed name is joined to the start folder, so the dialog opens there with the name
    // filled in.
    const QString proposed = QDir(dialogStartFolder(m_lastFolder)).filePath(fileName);
    const QString file = QFileDialog::getSaveFileName(ownerWindow(owner), QString(), proposed,
                                                      QStringLiteral("%1 (%2)").arg(filterName, pattern));
    if (!file.isEmpty())
        m_lastFolder = QFileInfo(file).absolutePath();
    return file;
}

}  // namespace platform
