#pragma once

#include <QString>

// What a message means to its reader. The core says which; the front end picks the picture (a
// message box's icon in the window, nothing on the command line).
enum class MessageKind {
    Plain,        // no icon
    Information,  // refusals and completions
    Warning,      // refused input, a disallowed update
    Error,        // failed operations
};

// A text for the user, as the core reports it: the core never shows it itself.
struct UserMessage {
    MessageKind kind = MessageKind::Plain;
    QString text;  // empty: nothing to tell

    bool isEmpty() const { return text.isEmpty(); }
};
