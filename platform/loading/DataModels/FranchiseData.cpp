#include "platform/loading/DataModels/FranchiseData.h"

#include <cctype>
#include <stdexcept>

#include "engine/scene/Resources.h"

namespace ZORVPlatform
{

Engine::Json HexStringColorConverter::Write(const Engine::Color& c, const Engine::JsonContext&) const
{
    const float d = c.r * c.r + c.g * c.g + c.b * c.b + c.a * c.a;
    if (d < 1e-10f)
    {
        return Engine::Json("");
    }
    return Engine::Json(Engine::ColorUtility::ToHtmlStringRGBA(c));
}

void HexStringColorConverter::Read(const Engine::Json& j, Engine::Color& color, const Engine::JsonContext&) const
{
    if (j.is_null())
    {
        color = Engine::Color::clear();
        return;
    }
    if (!j.is_string())
    {
        Engine::Detail::ThrowConvert(j, "Color");
    }
    std::string text = j.get<std::string>();
    if (text.empty())
    {
        color = Engine::Color::clear();
        return;
    }
    if (text.front() != '#')
    {
        text.insert(text.begin(), '#');
    }
    const size_t digits = text.size() - 1;
    bool hex = digits == 3 || digits == 4 || digits == 6 || digits == 8;
    for (size_t i = 1; hex && i < text.size(); ++i)
    {
        hex = std::isxdigit(static_cast<unsigned char>(text[i])) != 0;
    }
    Engine::Color parsed;
    if (!hex || !Engine::ColorUtility::TryParseHtmlString(text, parsed))
    {
        throw Engine::JsonException("'" + j.get<std::string>() + "' is not a colour.");
    }
    color = parsed;
}

FranchiseData FranchiseData::FromJson(std::string_view json)
{
    return Engine::JsonConvert::DeserializeObject<FranchiseData>(json);
}

std::string FranchiseData::ToJson() const
{
    return Engine::JsonConvert::SerializeObject(*this);
}

namespace
{

FranchiseData BuiltInDefault()
{
    FranchiseData d;
    d.ThemeId = "default";
    d.ThemeName = "Default";
    d.PrimaryColor = {0.0f, 0.33f, 0.75f, 1.0f};
    d.SecondaryColor = {1.0f, 0.8f, 0.0f, 1.0f};
    d.ProgressBarColor = {0.0f, 0.6f, 0.2f, 1.0f};
    d.LoadingBarEmptyColor = {0.85f, 0.85f, 0.85f, 1.0f};
    d.LoadingBarFullColor = {0.0f, 0.6f, 0.2f, 1.0f};
    d.LoadingBackgroundColor = {1.0f, 1.0f, 1.0f, 1.0f};
    d.EopBackgroundColor = {0.95f, 0.95f, 0.95f, 1.0f};
    d.EopOutlineColor = {0.7f, 0.7f, 0.7f, 1.0f};
    d.EopOutlineThickness = 2.0f;
    d.ButtonOutlineColor = {0.2f, 0.2f, 0.2f, 1.0f};
    d.SliderHandleBottomColor = {0.0f, 0.33f, 0.75f, 1.0f};
    d.SliderHandleTopColor = {1.0f, 1.0f, 1.0f, 1.0f};
    d.SliderHandleSizeMultiplier = 1.0f;
    d.SideBarColor = {1.0f, 1.0f, 1.0f, 1.0f};
    d.PathCompleteColor = {0.0f, 0.6f, 0.2f, 1.0f};
    d.AssemblyPathBackgroundColor = {1.0f, 1.0f, 1.0f, 1.0f};
    d.AssemblyPathOutlineColor = {0.7f, 0.7f, 0.7f, 1.0f};
    d.CypBackgroundColor = {0.9f, 0.9f, 0.9f, 1.0f};
    d.BxLight = {1.0f, 1.0f, 1.0f, 1.0f};
    d.BxDark = {0.1f, 0.1f, 0.1f, 1.0f};
    return d;
}

std::string Lower(std::string s)
{
    for (char& c : s)
    {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

}  // namespace

FranchiseData FranchiseData::FromResources(const std::string& name)
{
    const std::string theme = (name.empty() || Lower(name) == "none") ? std::string("Default") : name;
    if (!Engine::Resources::IsSafeName(theme))
    {
        throw std::runtime_error("The theme name '" + theme + "' is not a resource name");
    }
    if (auto asset = Engine::Resources::LoadText("FranchiseDataAssets/" + theme))
    {
        const Engine::Json json = Engine::ParseJson(asset->text);
        FranchiseData data;
        const Engine::Json* inner = Engine::FindMember(json, "FranchiseData");
        Engine::JsonConvert::Populate(inner != nullptr ? *inner : json, data);
        return data;
    }
    if (theme == "Default")
    {
        return BuiltInDefault();
    }
    throw std::runtime_error("The theme asset 'FranchiseDataAssets/" + theme + "' does not exist");
}

OutlineColorData::OutlineColorData(const Engine::Color& c) : color(c), lum(GetLuma(c))
{
    float v = 0;
    Engine::Color::RGBToHSV(c, hue, sat, v);
}

float OutlineColorData::GetLuma(const Engine::Color& c)
{
    return 0.21f * c.r + 0.72f * c.g + 0.07f * c.b;
}

Engine::Color OutlineColorData::MakeColor(float h, float l)
{
    Engine::Color c = Engine::Color::HSVToRGB(h, 1.0f, l, true);
    c.a = 1.0f;
    return c;
}

}  // namespace ZORVPlatform
