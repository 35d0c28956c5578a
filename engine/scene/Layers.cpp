#include "engine/scene/Layers.h"

#include <array>
#include <stdexcept>

namespace Engine
{

namespace
{
std::array<std::string, 32>& Names()
{
    static std::array<std::string, 32> names = [] {
        std::array<std::string, 32> n;
        n[0] = "Default";
        n[1] = "TransparentFX";
        n[2] = "Ignore Raycast";
        n[4] = "Water";
        n[5] = "UI";
        return n;
    }();
    return names;
}
}  // namespace

int LayerMask::NameToLayer(const std::string& name)
{
    if (name.empty())
    {
        return -1;
    }
    const auto& names = Names();
    for (int i = 0; i < 32; ++i)
    {
        if (names[static_cast<size_t>(i)] == name)
        {
            return i;
        }
    }
    return -1;
}

std::string LayerMask::LayerToName(int layer)
{
    if (layer < 0 || layer > 31)
    {
        return "";
    }
    return Names()[static_cast<size_t>(layer)];
}

uint32_t LayerMask::GetMask(std::initializer_list<std::string> names)
{
    uint32_t mask = 0;
    for (const auto& name : names)
    {
        const int layer = NameToLayer(name);
        if (layer >= 0)
        {
            mask |= MaskOf(layer);
        }
    }
    return mask;
}

void LayerMask::SetLayerName(int layer, const std::string& name)
{
    if (layer < 8 || layer > 31)
    {
        throw std::out_of_range("Only layers 8 to 31 can be named");
    }
    Names()[static_cast<size_t>(layer)] = name;
}

void LayerMask::ResetNames()
{
    auto& names = Names();
    for (int i = 8; i < 32; ++i)
    {
        names[static_cast<size_t>(i)].clear();
    }
}

}  // namespace Engine
