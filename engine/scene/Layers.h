#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace Engine
{

/// The engine's layer table: 32 layers, name ↔ index. Layers 0 "Default", 1 "TransparentFX",
/// 2 "Ignore Raycast", 4 "Water" and 5 "UI" are built in; the application names the others.
struct LayerMask
{
    uint32_t value = 0;

    /// The index of a named layer, −1 when no layer has that name.
    static int NameToLayer(const std::string& name);
    /// The name of a layer, "" when it has none (or the index is out of range).
    static std::string LayerToName(int layer);
    /// The mask of the named layers (unknown names add nothing).
    static uint32_t GetMask(std::initializer_list<std::string> names);
    /// 1 << (layer mod 32).
    static uint32_t MaskOf(int layer) { return 1u << (static_cast<unsigned>(layer) & 31u); }
    /// Names layer 8–31 (raises std::out_of_range for other indices).
    static void SetLayerName(int layer, const std::string& name);
    static void ResetNames();
};

}  // namespace Engine
