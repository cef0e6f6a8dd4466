#pragma once

#include "platform/filedialogs.h"

#include <QList>
#include <QQueue>

namespace platform {

// Answers the folder chooser, the open and the save dialogs for a test: it installs itself for its
// lifetime, records every dialog opened and answers from the queued paths; with the queue empty,
// cancels. The open dialog takes its answer as several paths separated by newlines.
class ScriptedFileDialogs : public IFileDialogs {
public:
    struct Opened {
        bool folderChooser;  // false: the open or the save dialog
        QObject *owner;
        QString start;  // the folder selected at the start, or the proposed file name
        QString filter;
    };

    ScriptedFileDialogs();
    ~ScriptedFileDialogs() override;
    ScriptedFileDialogs(const ScriptedFileDialogs &) = delete;
    ScriptedFileDialogs &operator=(const ScriptedFileDialogs &) = delete;

    // The next dialog's answer; an empty path cancels it.
    void queueAnswer(const QString &path) { m_answers.enqueue(path); }
    const QList<Opened> &opened() const { return m_opened; }

    QString chooseFolder(QObject *owner, const QString &startFolder) override;
    QStringList openFileNames(QObject *owner, const QStringList &filters) override;
    QString saveFileName(QObject *owner, const QString &fileName, const QString &filterName,
                         const QString &pattern) override;

private:
    QList<Opened> m_opened;
    QQueue<QString> m_answers;
};

}  // namespace platform
