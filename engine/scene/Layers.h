#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace Engine
{

/// The engine's layer table: 32 layers, name ↔ index. The table is engine configuration: by
/// default it names only layer 0 "Default" and layer 5 "UI"; an application (or a test) names
/// further layers or replaces the whole table. Layer 0 is always "Default".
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
    /// Names layer 1–31 ("" clears it); raises std::out_of_range for other indices.
    static void SetLayerName(int layer, const std::string& name);
    /// Replaces the whole table; raises std::invalid_argument unless slot 0 is "Default".
    static void Configure(const std::array<std::string, 32>& names);
    /// Back to the default configuration ("Default" 0, "UI" 5).
    static void ResetNames();
};

}  // namespace Engine
