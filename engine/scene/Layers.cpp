/*
 * Keeps one process-wide table of 32 layer names and translates between names, indices and bit
 * masks. Lookups and edits share that table, so a rename affects later lookups but not masks
 * already built.
 */
#include "engine/scene/Layers.h"

#include <array>
#include <stdexcept>

namespace Engine
{

namespace
{
std::array<std::string, 32> DefaultNames()
{
    std::array<std::string, 32> n;
    n[0] = "Default";
    n[5] = "UI";
    return n;
}

std::array<std::string, 32>& Names()
{
    // Built on first use, so static initializers elsewhere can call in here too.
    static std::array<std::string, 32> names = DefaultNames();
    return names;
}
}  // namespace

int LayerMask::NameToLayer(const std::string& name)
{
    // Unnamed slots hold "", so an empty name would otherwise match the first of them, layer 1 by
    // default.
    if (name.empty())
    {
        return -1;
    }
    const auto& names = Names();
    // Names may repeat; the lowest index wins.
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
        // Skipping −1 matters: `MaskOf` would wrap it to bit 31. With the default names,
        // {"Default", "UI"} gives 1 | 32 = 33.
        if (layer >= 0)
        {
            mask |= MaskOf(layer);
        }
    }
    return mask;
}

void LayerMask::SetLayerName(int layer, const std::string& name)
{
    if (layer < 1 || layer > 31)
    {
        throw std::out_of_range("Only layers 1 to 31 can be named");
    }
    Names()[static_cast<size_t>(layer)] = name;
}

void LayerMask::Configure(const std::array<std::string, 32>& names)
{
    // Checked before the assignment, so a rejected table leaves the current names intact.
    if (names[0] != "Default")
    {
        throw std::invalid_argument("Layer 0 is the engine's \"Default\" layer");
    }
    Names() = names;
}

void LayerMask::ResetNames()
{
    Names() = DefaultNames();
}

}  // namespace Engine
