#pragma once

#include "shell/config.h"

#include <QString>

#include <array>
#include <optional>

// What the Options window shows and applies, kept apart from the window so it can be checked
// without one.
namespace options {

constexpr int kWidthBoxCount = 10;
// The columnWidths entry behind each width box, in the order the boxes are checked: Title,
// Artist, Album, Genre, Length, Filesize, Track Nbr, Comments, File type, Filename. Rating (8) has
// no box.
constexpr std::array<int, kWidthBoxCount> kWidthBoxEntries{0, 1, 2, 3, 4, 5, 6, 7, 9, 10};

inline const QString kNarrowColumnMessage =
    QStringLiteral("You cannot make a column smaller than 50%. To disable a column use the Column menu on the main form.");

// The controls' contents. An action of -1 means no item is selected.
struct Values {
    bool allowP2P = false;
    bool iTunesFiles = false;
    int playlistAction = -1;  // 0 view, 1 transfer, 2 play
    int songAction = -1;      // 0 transfer, 1 play
    QString defaultFolder;
    std::array<QString, kWidthBoxCount> widths;
};

// The controls as the settings fill them. Actions are matched exactly, case included.
Values load(const AppSettings &settings);

// A width box's text as a 16-bit number: only a plain whole number (digits, an optional minus)
// from -32768 to 32767 counts; "", "abc", "1e3", "0x10", " 70" and "40000" do not.
std::optional<qint16> widthNumber(const QString &text);

// Corrects the width boxes as Ok does: a box that is not a number becomes "100", one below 50
// becomes "50". Returns whether any box was raised to 50 (the one message is then due).
bool correctWidths(std::array<QString, kWidthBoxCount> &widths);

// Ok: corrects `values.widths` in place and puts every value into `settings`; an action with no
// item selected keeps its setting. Returns whether the 50 % message is due.
bool apply(Values &values, AppSettings &settings);

// "...": the chosen folder, ending in "/", taken into the settings at once. Empty: nothing changes
// and std::nullopt comes back.
std::optional<QString> takeBrowsedFolder(const QString &folder, AppSettings &settings);

// The help text of "What?".
QString p2pHelpText();

}  // namespace options
