#include "platform/agents-framework/PAC/DesignSystem/SafeZoneSettings.h"

#include <cstdint>
#include <limits>

namespace ZORVPlatform::DesignSystem
{

namespace
{
// A whole number within the range of int; anything else (text, a fraction, a number too large for
// int, which would wrap into a meaningless margin) leaves the field as it is.
void ReadInt(const Engine::Json& json, const char* key, int& field)
{
    auto it = json.find(key);
    if (it == json.end() || !it->is_number_integer())
    {
        return;
    }
    if (it->is_number_unsigned())
    {
        const auto value = it->get<std::uint64_t>();
        if (value <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
        {
            field = static_cast<int>(value);
        }
        return;
    }
    const auto value = it->get<std::int64_t>();
    if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
    {
        field = static_cast<int>(value);
    }
}
}  // namespace

void SafeZoneSettings::FromJson(const Engine::Json& json)
{
    if (!json.is_object())
    {
        return;
    }
    ReadInt(json, "ScreenLeftMinMargin", ScreenLeftMinMargin);
    ReadInt(json, "ScreenTopMinMargin", ScreenTopMinMargin);
    ReadInt(json, "ScreenRightMinMargin", ScreenRightMinMargin);
    ReadInt(json, "ScreenBottomMinMargin", ScreenBottomMinMargin);
    ReadInt(json, "ScreenLeftInnerPadding", ScreenLeftInnerPadding);
    ReadInt(json, "ScreenTopInnerPadding", ScreenTopInnerPadding);
    ReadInt(json, "ScreenRightInnerPadding", ScreenRightInnerPadding);
    ReadInt(json, "ScreenBottomInnerPadding", ScreenBottomInnerPadding);
}

}  // namespace ZORVPlatform::DesignSystem
