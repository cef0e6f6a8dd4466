#pragma once

#include <QString>

#include <stdexcept>

namespace platform {

// Error numbers shown to the user after "Error number:". They keep the classic
// run-time numbering the start-up message has always shown (76 = path not found).
namespace ErrorNumber {
constexpr int FileNotFound = 53;
constexpr int BadFileMode = 54;
constexpr int DeviceIO = 57;
constexpr int DiskFull = 61;
constexpr int InputPastEnd = 62;
constexpr int PermissionDenied = 70;
constexpr int PathFileAccess = 75;
constexpr int PathNotFound = 76;
constexpr int InvalidFileFormat = 321;
}  // namespace ErrorNumber

// A failure of a file or platform operation, with the number and text the
// start-up failure handler shows, and the file it concerns when there is one.
class RuntimeFailure : public std::runtime_error {
public:
    RuntimeFailure(int number, const QString &description, const QString &path = {}, const QString &reason = {})
        : std::runtime_error(description.toStdString()), m_number(number), m_description(description), m_path(path),
          m_reason(reason) {}

    int number() const { return m_number; }
    QString description() const { return m_description; }
    QString path() const { return m_path; }
    // The system's own words for the failure ("No space left on device"), where it gave any.
    QString reason() const { return m_reason; }

private:
    int m_number;
    QString m_description;
    QString m_path;
    QString m_reason;
};

}  // namespace platform
