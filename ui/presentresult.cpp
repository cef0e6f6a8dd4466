/*
 * Turns the core's messages and update results into message boxes, mapping each message kind to
 * the platform's box icon. A database that cannot be read again is handed to the start-up failure
 * handler, which shows its messages through presentMessage.
 */
#include "ui/presentresult.h"

#include "platform/drives.h"
#include "platform/messagebox.h"
#include "platform/mounts.h"
#include "platform/runtimefailure.h"
#include "shell/startup.h"

namespace {

platform::MessageIcon iconFor(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Plain: return platform::MessageIcon::None;
    case MessageKind::Information: return platform::MessageIcon::Information;
    case MessageKind::Warning: return platform::MessageIcon::Warning;
    case MessageKind::Error: return platform::MessageIcon::Error;
    }
    // Reached only for a value outside the four named kinds.
    return platform::MessageIcon::None;
}

}  // namespace

void presentMessage(const UserMessage &message)
{
    if (!message.isEmpty())
        platform::showMessage(iconFor(message.kind), message.text);
}

void presentUpdateResult(const UpdateResult &result) { presentMessage(result.message); }

void presentFailedReread(const platform::RuntimeFailure &failure)
{
    QList<platform::DriveInfo> drives;
    // Any other failure passes an empty drive list.
    if (failure.number() == platform::ErrorNumber::PathNotFound)
        drives = platform::listDrives(platform::readMountTable());
    handleStartupFailure(failure, drives, presentMessage);
}
