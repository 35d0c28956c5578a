#include "platform/agents-framework/PAC/DesignSystem/SafeZoneSettings.h"

namespace ZORVPlatform::DesignSystem
{

namespace
{
void ReadInt(const Engine::Json& json, const char* key, int& field)
{
    auto it = json.find(key);
    if (it != json.end() && it->is_number_integer())
    {
        field = it->get<int>();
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
