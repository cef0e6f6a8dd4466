/*
 * Records open requests; construction installs it as the desktop.
 */
#include "platform/testing/recordingdesktop.h"

namespace platform {

RecordingDesktop::RecordingDesktop() { installDesktop(this); }

RecordingDesktop::~RecordingDesktop()
{
    // Uninstalls only while still installed, leaving any desktop installed after it in place.
    if (&desktop() == this)
        installDesktop(nullptr);
}

bool RecordingDesktop::open(const QString &folderOrUrl)
{
    m_opened.append(folderOrUrl);
    return m_result;
}

}  // namespace platform
