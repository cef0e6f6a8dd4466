#include "platform/filedialogs.h"

namespace platform {

namespace {

// Without a window nobody can choose: every dialog is cancelled.
class CancellingFileDialogs : public IFileDialogs {
public:
    QString chooseFolder(QObject *, const QString &) override { return {}; }
    QStringList openFileNames(QObject *, const QString &, const QString &) override { return {}; }
    QString saveFileName(QObject *, const QString &, const QString &, const QString &) override { return {}; }
};

CancellingFileDialogs g_cancelling;
IFileDialogs *g_installed = nullptr;

}  // namespace

IFileDialogs &fileDialogs() { return g_installed ? *g_installed : g_cancelling; }

void installFileDialogs(IFileDialogs *dialogs) { g_installed = dialogs; }

}  // namespace platform
