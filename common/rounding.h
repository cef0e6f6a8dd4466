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

// The bytes of a megabyte, as the program counts sizes.
inline constexpr double kBytesPerMB = 1048576.0;

// A song's size as the program shows and sums it: megabytes to one decimal (a half to even).
inline double songMegabytes(int64_t bytes)
{
    return roundHalfEvenOneDecimal(static_cast<double>(bytes) / kBytesPerMB);
}

// A total of bytes as whole megabytes (a half to even), capped at what a 32-bit count holds: for
// totals summed first and rounded once, so that many small files do not count as nothing.
inline int32_t wholeMegabytesOf(int64_t bytes)
{
    const double megabytes = roundHalfEven(static_cast<double>(bytes) / kBytesPerMB);
    return megabytes >= double(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(megabytes);
}
