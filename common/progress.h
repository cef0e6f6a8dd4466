#pragma once

#include <QString>

// The protocol every long operation reports through: the progress window implements it, and so
// does the command line. The operations impose no order on each other.
class IProgress {
public:
    virtual ~IProgress() = default;

    // Restarts the clock and empties the list; shows nothing yet.
    virtual void BeginTransaction() = 0;
    // Restarts the bar at 0 of `max`, takes `title` as the caption and shows the progress.
    virtual void SetupVars(qint32 max, const QString &title) = 0;
    // Adds a section heading, after a separator when there are lines already.
    virtual void AddNewSection(const QString &section) = 0;
    // One step done: the bar moves on and `message` is added.
    virtual void Increment(const QString &message) = 0;
    // Ends the operation; with `showReport`, the transfer report of the files and megabytes moved.
    virtual void EndTransaction(int totalFiles, qint32 totalData, bool showReport) = 0;
};
