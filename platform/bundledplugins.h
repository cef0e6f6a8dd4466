#pragma once

namespace platform {

// When the program's folder carries its own Qt plug-ins (the portable folder), points Qt at them.
// Call before the application object is made: Qt loads its platform plug-in while making it, and
// finds qt.conf beside the program only when the program was started directly, not through the
// system's dynamic loader.
void useBundledPlugins();

}  // namespace platform
