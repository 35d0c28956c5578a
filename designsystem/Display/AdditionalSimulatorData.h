#pragma once
// Per-device facts for a device simulator (display scale, tablet or not). Nothing at run time
// reads it; the desktop host's device profiles carry the same facts.

#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Resources.h"

namespace Mosskit
{

struct AdditionalSimulatorDataEntry
{
    std::string deviceName;
    float displayScale = 2.0f;
    bool isTablet = false;
};

class AdditionalSimulatorData : public Engine::DataAsset
{
public:
    std::string GetTypeName() const override { return "AdditionalSimulatorData"; }
    std::vector<AdditionalSimulatorDataEntry> Data;

    /// The first entry of that device name, or none.
    std::optional<AdditionalSimulatorDataEntry> GetForDeviceName(const std::string& deviceName) const
    {
        for (const AdditionalSimulatorDataEntry& entry : Data)
            if (entry.deviceName == deviceName)
                return entry;
        return std::nullopt;
    }

    /// {"Data": [{"deviceName", "displayScale", "isTablet"}]}; entries without a name are skipped.
    void FromJson(const Engine::Json& json) override
    {
        if (!json.is_object() || !json.contains("Data") || !json["Data"].is_array())
            return;
        for (const auto& item : json["Data"])
        {
            if (!item.is_object() || !item.contains("deviceName") || !item["deviceName"].is_string())
                continue;
            AdditionalSimulatorDataEntry entry;
            entry.deviceName = item["deviceName"].get<std::string>();
            if (item.contains("displayScale") && item["displayScale"].is_number())
                entry.displayScale = item["displayScale"].get<float>();
            if (item.contains("isTablet") && item["isTablet"].is_boolean())
                entry.isTablet = item["isTablet"].get<bool>();
            Data.push_back(std::move(entry));
        }
    }
};

}  // namespace Mosskit
