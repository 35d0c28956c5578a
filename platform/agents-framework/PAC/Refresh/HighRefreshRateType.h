#pragma once

namespace ZORVPlatform
{

/// Content kinds that ask for a high frame rate, used as bit flags.
enum class HighRefreshRateType : int
{
    None = 0,
    TwoDimensional = 2,
    ThreeDimensional = 4,
    All = -1,
};

constexpr HighRefreshRateType operator|(HighRefreshRateType a, HighRefreshRateType b)
{
    return static_cast<HighRefreshRateType>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr HighRefreshRateType operator&(HighRefreshRateType a, HighRefreshRateType b)
{
    return static_cast<HighRefreshRateType>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr HighRefreshRateType operator~(HighRefreshRateType a)
{
    return static_cast<HighRefreshRateType>(~static_cast<int>(a));
}
/// Every flag of `flags` is set in `value` (`HasFlag`).
constexpr bool HasFlags(HighRefreshRateType value, HighRefreshRateType flags)
{
    return (static_cast<int>(value) & static_cast<int>(flags)) == static_cast<int>(flags);
}
constexpr bool HasBit(HighRefreshRateType value, int bit)
{
    return (static_cast<int>(value) & bit) != 0;
}

/// The experience's target frame rate: full, half or a third of the base rate.
enum class ScreenRefreshRate : int
{
    Full = 0,
    Half = 1,
    Third = 2,
};

}  // namespace ZORVPlatform
