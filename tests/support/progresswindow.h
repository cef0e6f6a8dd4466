#pragma once

#include "ui/frmProgress.h"

#include <QCoreApplication>
#include <QEvent>
#include <QListWidget>
#include <QStringList>

namespace testutil {

// The lines the current progress window shows, top to bottom.
inline QStringList progressLines()
{
    QStringList lines;
    const auto *list = frmProgress::instance()->findChild<QListWidget *>(QStringLiteral("lstProgress"));
    for (int row = 0; list && row < list->count(); ++row)
        lines << list->item(row)->text();
    return lines;
}

// Closes the progress window and lets it go, so that the next operation starts a fresh one.
inline void closeProgressWindow()
{
    frmProgress::instance()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace testutil
