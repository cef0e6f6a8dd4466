#pragma once

#include "topc/frmProgress.h"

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

}  // namespace testutil
