/*
 * Keeps one ordered table of the program's areas and runs the type registration of those that have
 * one. RegisterAreas walks the table returned by Areas and calls each non-null function pointer,
 * and the last row points back to this file's own RegisterHostTypes, so the host registers through
 * the same path as the rest.
 */
#include "host/AreaRegistration.h"

#include <mutex>

#include "host/ExperienceManagers.h"

#include "engine/core/TypeRegistry.h"
#include "engine/scene/bundles/BundleResources.h"
#include "engine/scene/graphics/GraphicsResources.h"
#include "designsystem/AreaRegistration.h"
#include "instructions/AreaRegistration.h"
#include "modelsdk/AreaRegistration.h"
#include "platform/agents-framework/AreaRegistration.h"
#include "platform/directing/AreaRegistration.h"
#include "platform/agents/AreaRegistration.h"

namespace Tavro
{

const std::vector<Area>& Areas()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid between
    // calls. Row order is call order: graphics resources register first, then bundle resources,
    // and the host last. The text in a row's second column names the function in its third, so
    // change both together.
    static const std::vector<Area> areas = {
        {"engine/core", nullptr, nullptr},
        {"engine/math", nullptr, nullptr},
        {"engine/io", nullptr, nullptr},
        {"engine/xml", nullptr, nullptr},
        {"engine/web", nullptr, nullptr},
        {"engine/net", nullptr, nullptr},
        {"engine/text", nullptr, nullptr},
        {"engine/scene", nullptr, nullptr},
        {"engine/scene/graphics", "Engine::RegisterGraphicsResources()", &Engine::RegisterGraphicsResources},
        {"engine/scene/tween", nullptr, nullptr},
        {"engine/scene/ui", nullptr, nullptr},
        {"engine/scene/bundles", "Engine::RegisterBundleResources()", &Engine::RegisterBundleResources},
        {"engine/scene/media", nullptr, nullptr},
        {"engine/scene/systems", nullptr, nullptr},
        {"engine/render", nullptr, nullptr},
        {"engine/render/ui", nullptr, nullptr},
        {"instructions", "VEXO::QUIBLib::RegisterInstructionTypes()", &VEXO::QUIBLib::RegisterInstructionTypes},
        {"modelsdk", "VEXO::ModelSDK::RegisterModelSdkTypes()", &VEXO::ModelSDK::RegisterModelSdkTypes},
        {"platform/loading", nullptr, nullptr},
        {"platform/agents-framework", "ZORVPlatform::RegisterAgentsFramework()",
         &ZORVPlatform::RegisterAgentsFramework},
        {"designsystem", "Mosskit::RegisterDesignSystem()", &Mosskit::RegisterDesignSystem},
        {"platform/directing", "ZORVPlatform::RegisterDirecting()", &ZORVPlatform::RegisterDirecting},
        {"platform/agents", "ZORVPlatform::RegisterPlatformAgents()", &ZORVPlatform::RegisterPlatformAgents},
        {"experiences/single-device", nullptr, nullptr},
        {"experiences/co-build", nullptr, nullptr},
        {"tools", nullptr, nullptr},
        {"host", "Tavro::RegisterHostTypes()", &RegisterHostTypes},
    };
    return areas;
}

void RegisterHostTypes()
{
    // Makes repeat or concurrent calls register the type once; if the lambda throws, the flag
    // stays unset and a later call tries again.
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       using ZORVPlatform::Experience::BaseZorvExperience;
                       // Ties the string name to ProductLoadExperience under the
                       // BaseZorvExperience base.
                       Engine::TypeRegistry::Register<ProductLoadExperience, BaseZorvExperience>(
                           "Tavro.ProductLoadExperience");
                   });
}

void RegisterAreas()
{
    // Nothing here remembers an earlier run, so a second call invokes every function again.
    for (const Area& area : Areas())
    {
        // Rows such as "engine/core" hold nullptr, and calling through it would be undefined
        // behaviour.
        if (area.registerFunction != nullptr)
        {
            area.registerFunction();
        }
    }
}

}  // namespace Tavro
