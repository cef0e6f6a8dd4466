#pragma once

#include <cmath>
#include <cstdint>

// Wherever a value is brought to a whole number or to one decimal, a half goes to the even
// neighbour (banker's rounding), as the program has always shown its sizes and times.
inline double roundHalfEven(double value)
{
    return std::nearbyint(value);  // the default rounding mode is to nearest, ties to even
}

inline double roundHalfEvenOneDecimal(double value)
{
    return std::nearbyint(value * 10.0) / 10.0;
}
