#pragma once

#include "platform/filedialogs.h"

namespace platform {

// QFileDialog's folder chooser, open and save dialogs, modal over their owner window. A dialog
// given no folder starts where the last answer of any of them lay (see dialogStartFolder).
class QtFileDialogs : public IFileDialogs {
public:
    QString chooseFolder(QObject *owner, const QString &startFolder) override;
    QStringList openFileNames(QObject *owner, const QStringList &filters) override;
    QString saveFileName(QObject *owner, const QString &fileName, const QString &filterName,
                         const QString &pattern) override;

private:
    QString m_lastFolder;  // the folder of the last answer
};

}  // namespace platform
