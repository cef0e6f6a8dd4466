#pragma once

#include "platform/filedialogs.h"

namespace platform {

// QFileDialog's folder chooser, open and save dialogs, modal over their owner window.
class QtFileDialogs : public IFileDialogs {
public:
    QString chooseFolder(QObject *owner, const QString &startFolder) override;
    QStringList openFileNames(QObject *owner, const QString &filterName, const QString &pattern) override;
    QString saveFileName(QObject *owner, const QString &fileName, const QString &filterName,
                         const QString &pattern) override;
};

}  // namespace platform
