#pragma once

#include <QFont>

// Window layouts are given in twips (1/1440 inch): 15 to a pixel at 96 dots per inch, to the nearest pixel.
constexpr int tw(int twips)
{
    return (twips * 2 + 15) / 30;
}

// The small windows' text face, Tahoma 8.25 pt; where Tahoma is missing Qt picks the nearest font.
inline QFont tahoma(bool bold = false)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.25);
    font.setBold(bold);
    return font;
}
