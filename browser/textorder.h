#pragma once

#include <QCollator>
#include <QLocale>
#include <QString>

#include <vector>

// The order the list control gives its rows when it sorts them by their texts: as the user's
// language compares words, without regard to case ("Über" beside "Uber", "Ça" beside "Ca").
// Rows with equal texts keep their order. Returns the rows' old positions in their new order.
std::vector<int> textSortOrder(const std::vector<QString> &texts, Qt::SortOrder order,
                               const QLocale &locale = QLocale());

// The collator that order uses.
QCollator listCollator(const QLocale &locale = QLocale());
