/*
 * Gives the process one message-box entry point: the installed implementation when there is one,
 * otherwise a fallback that writes to standard error.
 */
#include "platform/messagebox.h"

#include <QTextStream>

namespace platform {

namespace {

// Without a window: the message goes to stderr, and a question is answered No (the safe answer).
class StderrMessageBox : public IMessageBox {
public:
    MessageAnswer show(MessageIcon icon, const QString &text, MessageButtons buttons) override
    {
        QTextStream err(stderr);
        err << kMessageCaption << iconLabel(icon) << ": " << text << Qt::endl;
        // A yes/no question is answered No and every other box answers Ok, so a caller without a
        // window never goes ahead on a Yes.
        return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    }

private:
    static QString iconLabel(MessageIcon icon)
    {
        switch (icon) {
        case MessageIcon::None: return {};
        case MessageIcon::Information: return QStringLiteral(" (information)");
        case MessageIcon::Warning: return QStringLiteral(" (warning)");
        case MessageIcon::Error: return QStringLiteral(" (error)");
        case MessageIcon::Question: return QStringLiteral(" (question)");
        }
        // Reached only for a value outside the enum's named ones.
        return {};
    }
};

StderrMessageBox g_stderrBox;
// Not owned: whoever installs it keeps it alive while it is installed.
IMessageBox *g_installed = nullptr;

}  // namespace

IMessageBox &messageBox() { return g_installed ? *g_installed : g_stderrBox; }

void installMessageBox(IMessageBox *box) { g_installed = box; }

}  // namespace platform
