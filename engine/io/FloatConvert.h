#pragma once

#include <cmath>
#include <limits>

namespace Engine
{

// double to float without undefined behaviour: values beyond the float range (after rounding)
// become infinities, NaN stays NaN.
inline float ToFloat(double d)
{
    // Doubles below this round to the largest finite float.
    constexpr double limit = 3.4028235677973366e+38;
    if (d >= limit)
    {
        return std::numeric_limits<float>::infinity();
    }
    if (d <= -limit)
    {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(d);
}

}  // namespace Engine
