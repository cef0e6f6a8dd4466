#pragma once

#include <QString>

namespace platform {

inline const QString kMessageCaption = QStringLiteral("Tarvex");

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

// Every message the program shows goes through this, captioned "Tarvex". The window program
// installs a Qt implementation, the command line one that writes to stderr, tests a scripted double.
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
