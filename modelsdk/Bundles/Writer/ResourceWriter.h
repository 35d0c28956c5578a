#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/graphics/Mesh.h"

namespace VEXO::ModelSDK::Bundles
{

/// The application's built-in resources as data, written by our own code: the material library
/// ("VEXOMaterials/MaterialLibraryAsset"), the plastic and decoration templates
/// ("PhysicalMaterials/…", "SpecialMaterials/…"), the common-part normal maps ("NormalMaps/…") and
/// the common parts that replace the geometry placeholders ("CommonParts/Knob|Tube|Pin[_T]",
/// 16-sided). `Files` gives every file by its path under the resource folder.
class BuiltInResources
{
public:
    static std::map<std::string, std::vector<std::uint8_t>> Files();
    /// Writes every file under `root`; false when one could not be written.
    static bool WriteTo(const std::filesystem::path& root);
    /// A closed cylinder (or a tube when `innerRadius` > 0) of `sides` sides along +y from y = 0.
    static std::shared_ptr<Engine::Mesh> MakeCylinder(float radius, float innerRadius, float height, int sides);
};

}  // namespace VEXO::ModelSDK::Bundles
