/*
 * Counts the columns wider than 1 twip and gives each of them an equal share of the list width
 * less 350 twips, scaled by its own percentage in the song view. Hidden columns keep their width
 * untouched.
 */
#include "browser/columnshare.h"

#include "common/rounding.h"

int countVisibleColumns(const QList<double> &widths)
{
    int visible = 0;
    for (double width : widths)
        if (width > 1)
            ++visible;
    return visible;
}

QList<double> shareColumnWidths(double listWidth, const QList<double> &widths, bool playlistView,
                                const QList<int> &percentages)
{
    const int visible = countVisibleColumns(widths);
    if (visible == 0)
        return widths;
    // For example, a 3350-twip list with 4 visible columns gives (3350 - 350) / 4 = 750 twips
    // each.
    const double share = roundHalfEven((listWidth - 350) / visible);
    QList<double> shared = widths;
    for (int column = 0; column < shared.size(); ++column) {
        if (shared[column] <= 1)
            continue;
        if (playlistView)
            shared[column] = share;
        else if (column < percentages.size())
            shared[column] = share * percentages[column] / 100.0;
        // A column without a percentage (none is visible in practice) keeps its width.
    }
    return shared;
}
