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
    ReadInt(json, "marginLeft", marginLeft);
    ReadInt(json, "marginTop", marginTop);
    ReadInt(json, "marginRight", marginRight);
    ReadInt(json, "marginBottom", marginBottom);
    ReadInt(json, "paddingLeft", paddingLeft);
    ReadInt(json, "paddingTop", paddingTop);
    ReadInt(json, "paddingRight", paddingRight);
    ReadInt(json, "paddingBottom", paddingBottom);
}

}  // namespace ZORVPlatform::DesignSystem
