#include "engine/scene/bundles/BundleResources.h"

#include "engine/scene/Resources.h"
#include "engine/scene/bundles/Gltf.h"

namespace Engine
{

void RegisterBundleResources()
{
    Resources::RegisterTemplateFileLoader(".glb", [](const std::string& name, const std::vector<uint8_t>& bytes)
                                          { return Gltf::ReadBinary(bytes, name); });
}

}  // namespace Engine
