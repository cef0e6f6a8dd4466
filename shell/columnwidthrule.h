#pragma once

#include <QString>

#include <optional>

// The one rule for a song column's width percentage, the same for the Options window's boxes and
// for the settings file: what one accepts, the other keeps.
namespace columnwidth {

// The narrowest column a width may ask for; a column is hidden with the Columns menu instead.
constexpr qint16 kNarrowest = 50;

// A width's text as a 16-bit number: only a plain whole number (digits, an optional minus) from
// -32768 to 32767 counts; "", "abc", "1e3", "0x10", " 70" and "40000" do not.
std::optional<qint16> number(const QString &text);

struct Width {
    qint16 percentage;
    bool raised;  // the number was below kNarrowest and was raised to it
};

// The width a text stands for: its number, raised to kNarrowest when below it; std::nullopt when
// the text is not a number (the caller then takes its own default).
std::optional<Width> accepted(const QString &text);

}  // namespace columnwidth
