#pragma once

#include <QList>

// Shares a list's width among its visible columns, all in twips. A column whose width is 1 or
// less is hidden and keeps its width. In the playlist view every visible column gets the share,
// (listWidth - 350) / visible columns rounded half to even; in the song view column k gets the
// share times percentages[k] / 100 (not normalised: the columns may be narrower or wider than
// the list). Nothing changes when no column is visible.
QList<double> shareColumnWidths(double listWidth, const QList<double> &widths, bool playlistView,
                                const QList<int> &percentages);

// Columns wider than 1 twip.
int countVisibleColumns(const QList<double> &widths);
