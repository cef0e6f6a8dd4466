#pragma once

#include <functional>

namespace platform {

// Called often during long work so that the windows stay responsive (pending events processed);
// the callee decides whether enough time has passed to do so.
using KeepResponsive = std::function<void()>;

// A KeepResponsive that processes pending events (or calls `process` instead) once at least
// `intervalMs` milliseconds have passed since it last did.
KeepResponsive eventPump(int intervalMs = 40, std::function<void()> process = {});

}  // namespace platform
