/*
 * Pairs scene-building and rendering classes with dotted text names in the engine's type registry,
 * then has the model generator service register its template, all within a single one-time block.
 */
#include "modelsdk/AreaRegistration.h"

#include <mutex>

#include "engine/core/TypeRegistry.h"
#include "modelsdk/Model/CompoundEntityInstance.h"
#include "modelsdk/Model/ModelExportRecords.h"
#include "modelsdk/Model/ModelGenerator.h"
#include "modelsdk/Model/SceneBrick.h"
#include "modelsdk/Rendering/Pipeline/GlobalShaderUniforms.h"
#include "modelsdk/Rendering/Pipeline/KRPCamera.h"
#include "modelsdk/Rendering/RenderingComponents.h"

namespace VEXO::ModelSDK
{

void RegisterModelSdkTypes()
{
    // The flag is static so that it outlives the call. Threads that arrive during the first run
    // wait until the whole list is done, and if an entry throws, the flag stays unset and the next
    // call starts again from the top.
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       using Engine::TypeRegistry;
                       TypeRegistry::Register<Model::CompoundEntityInstance>(
                           "VEXO.ModelSDK.Model.CompoundEntityInstance");
                       TypeRegistry::Register<Model::SceneBrick>("VEXO.ModelSDK.Model.SceneBrick");
                       TypeRegistry::Register<Model::ScenePart>("VEXO.ModelSDK.Model.ScenePart");
                       // Names are literals that the compiler doesn't check against the type: they
                       // follow the C++ namespace, so this one has no "Model" part, unlike
                       // ScenePart above.
                       TypeRegistry::Register<KRPCamera>("VEXO.ModelSDK.KRPCamera");
                       TypeRegistry::Register<GlobalShaderUniforms>("VEXO.ModelSDK.GlobalShaderUniforms");
                       TypeRegistry::Register<RenderingItem>("VEXO.ModelSDK.RenderingItem");
                       TypeRegistry::Register<RenderingLayerHelper>("VEXO.ModelSDK.RenderingLayerHelper");
                       TypeRegistry::Register<DefaultLightSetter>("VEXO.ModelSDK.DefaultLightSetter");
                       TypeRegistry::Register<Model::ModelGenerator>("VEXO.ModelSDK.Model.ModelGenerator");
                       TypeRegistry::Register<Model::ModelGeneratorService>("VEXO.ModelSDK.Model.ModelGeneratorService");
                       TypeRegistry::Register<Model::ModelSDKPreferencesSO>("VEXO.ModelSDK.Model.ModelSDKPreferencesSO");
                       // Inside the block, so repeated calls here don't register the template
                       // twice.
                       Model::ModelGeneratorService::RegisterTemplate();
                       TypeRegistry::Register<Model::RuntimeModelExporter>("VEXO.ModelSDK.Model.RuntimeModelExporter");
                   });
}

}  // namespace VEXO::ModelSDK
