/*
 * Stands in for a progress window in tests: each IProgress call appends one line to calls, so a
 * test can compare the whole sequence, e.g. SetupVars(5, "Copy") followed by Increment("a.mp3")
 * gives "setup 5 Copy" and "line a.mp3".
 */
#pragma once

#include "common/progress.h"

#include <QStringList>

// Keeps what a progress window would show, one entry per call.
class RecordingProgress : public IProgress {
public:
    void BeginTransaction() override { calls << QStringLiteral("begin"); }
    void SetupVars(qint32 max, const QString &title) override { calls << QStringLiteral("setup %1 %2").arg(max).arg(title); }
    void AddNewSection(const QString &section) override { calls << QStringLiteral("section ") + section; }
    void Increment(const QString &message) override { calls << QStringLiteral("line ") + message; }
    void EndTransaction(int totalFiles, qint32 totalData, bool showReport) override
    {
        calls << QStringLiteral("end %1 %2 %3").arg(totalFiles).arg(totalData).arg(showReport);
    }
    QStringList calls;
};
