/*
 * Shows a user message in a platform message box: each message kind picks the box's icon, and an
 * empty message shows no box at all.
 */
#include "browser/presentresult.h"

#include "platform/messagebox.h"

namespace {

platform::MessageIcon iconFor(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Plain: return platform::MessageIcon::None;
    case MessageKind::Information: return platform::MessageIcon::Information;
    case MessageKind::Warning: return platform::MessageIcon::Warning;
    case MessageKind::Error: return platform::MessageIcon::Error;
    }
    // Reached only for a kind outside the four listed; the box then has no icon.
    return platform::MessageIcon::None;
}

}  // namespace

void presentMessage(const UserMessage &message)
{
    if (!message.isEmpty())
        platform::showMessage(iconFor(message.kind), message.text);
}

void presentUpdateResult(const UpdateResult &result) { presentMessage(result.message); }
