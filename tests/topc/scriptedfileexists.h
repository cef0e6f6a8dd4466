#pragma once

#include "topc/modSmartCopy.h"

#include <QQueue>
#include <QStringList>

namespace topctest {

// Answers the file-exists dialog from a queue and records the file names it was asked about; with
// the queue empty it answers Skip.
class ScriptedFileExists : public IFileExistsDialog {
public:
    void queue(FileExistsAction action, const QString &name = {}) { m_answers.enqueue({action, name}); }
    FileExistsAnswer ask(const QString &fileName) override
    {
        m_asked << fileName;
        return m_answers.isEmpty() ? FileExistsAnswer{} : m_answers.dequeue();
    }
    const QStringList &asked() const { return m_asked; }

private:
    QQueue<FileExistsAnswer> m_answers;
    QStringList m_asked;
};

}  // namespace topctest
