#pragma once

#include <QString>

namespace platform {

inline const QString kMessageCaption = QStringLiteral("Tarvex");

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

// Every message box the windows show goes through this, captioned "Tarvex". The window program
// installs a Qt implementation, tests a scripted double. The core never calls it: it reports what
// happened and the front end (a window, or the command line on standard error) presents it.
class IMessageBox {
public:
    virtual ~IMessageBox() = default;
    virtual MessageAnswer show(MessageIcon icon, const QString &text, MessageButtons buttons = MessageButtons::Ok) = 0;
};

// The installed message box; until one is installed, messages go to stderr and questions are answered No.
IMessageBox &messageBox();
// Installs `box` (not owned); nullptr restores the stderr default.
void installMessageBox(IMessageBox *box);

inline MessageAnswer showMessage(MessageIcon icon, const QString &text, MessageButtons buttons = MessageButtons::Ok)
{
    return messageBox().show(icon, text, buttons);
}

}  // namespace platform
