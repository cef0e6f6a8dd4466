#pragma once

#include "common/version.h"

#include <QLatin1String>

#include <array>

// What the program says about itself: its name and version for captions, its website, and the
// people credited in the About box. Kept together so a release or a new address changes one place.
namespace productinfo {

inline constexpr QLatin1String kProductName("Tarvex");
// The project's version, as the top CMakeLists.txt's project() call gives it.
inline constexpr QLatin1String kVersion(TARVEX_VERSION_TEXT);
// The start of the main window's caption and of the progress window's captions: the product name
// and its version.
inline constexpr QLatin1String kCaptionPrefix("Tarvex " TARVEX_VERSION_TEXT);

// A placeholder until the project has an address of its own; every link to the website uses this.
inline constexpr QLatin1String kWebsite("https://tarvex.example.org");

inline constexpr QLatin1String kMaintainerEmail("maintainer@tarvex.example.org");
inline constexpr QLatin1String kMainProgrammer("Robin Sample");

struct Credit {
    QLatin1String contribution;
    QLatin1String contributor;
};

// The About box lists these in this order; short names keep each line on one line of the box.
inline constexpr std::array<Credit, 5> kCredits{{
    {QLatin1String("Logo Screen and Winamp integration"), QLatin1String("Jo Example")},
    {QLatin1String("Initial search code"), QLatin1String("Kim Testwell")},
    {QLatin1String("Track number reading code"), QLatin1String("Lee Placeholder")},
    {QLatin1String("Code fix for Windows 98/ME"), QLatin1String("Max Mockford")},
    {QLatin1String("Media Player enhancements"), QLatin1String("Sam Fictional")},
}};

}  // namespace productinfo
