/*
 * Hooks the glTF reader into template loading: a .glb file's bytes become an object tree whose
 * root takes the given name.
 */
#include "engine/scene/bundles/BundleResources.h"

#include <mutex>

#include "engine/scene/Resources.h"
#include "engine/scene/bundles/Gltf.h"

namespace Engine
{

void RegisterBundleResources()
{
    static std::once_flag once;
    // Concurrent callers wait here until the loader is registered; if registering throws, the next
    // call tries again.
    std::call_once(once, [] {
        Resources::RegisterTemplateFileLoader(".glb", [](const std::string& name, const std::vector<uint8_t>& bytes)
                                              { return Gltf::ReadBinary(bytes, name); });
    });
}

}  // namespace Engine
