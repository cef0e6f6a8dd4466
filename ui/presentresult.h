#pragma once

#include "common/usermessage.h"
#include "database/updateresult.h"

namespace platform {
class RuntimeFailure;
}

// The window side of what the core reports: each message in a box captioned "Tarvex" with the
// icon of its kind. An empty message shows nothing.
void presentMessage(const UserMessage &message);

// Shows the message of an update's result, failure or notice alike; a plain success shows nothing.
void presentUpdateResult(const UpdateResult &result);

// The database could not be read again after an update: told as a failed start-up read, with the
// drive search when the iPod is gone.
void presentFailedReread(const platform::RuntimeFailure &failure);
