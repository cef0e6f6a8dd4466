#pragma once

#include "platform/desktop.h"

#include <QStringList>

namespace platform {

// Records the desktop's "open" requests for a test instead of opening anything. It installs
// itself for its lifetime; every request is answered with result() (true unless set otherwise).
class RecordingDesktop : public IDesktop {
public:
    RecordingDesktop();
    ~RecordingDesktop() override;
    RecordingDesktop(const RecordingDesktop &) = delete;
    RecordingDesktop &operator=(const RecordingDesktop &) = delete;

    bool open(const QString &folderOrUrl) override;

    const QStringList &opened() const { return m_opened; }
    bool result() const { return m_result; }
    void setResult(bool result) { m_result = result; }
    void clear() { m_opened.clear(); }

private:
    QStringList m_opened;
    bool m_result = true;
};

}  // namespace platform
