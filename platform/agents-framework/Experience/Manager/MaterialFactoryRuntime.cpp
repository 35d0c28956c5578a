#include "platform/agents-framework/Experience/Manager/MaterialFactoryRuntime.h"

#include "modelsdk/Model/MaterialFactory.h"

namespace ZORVPlatform::Experience
{

void MaterialFactoryRuntime::SetTargetPipeline(TargetPipeline pipeline)
{
    VEXO::ModelSDK::Model::MaterialFactory::targetPipeline = pipeline;
}

void MaterialFactoryRuntime::DisposeMaterialFactory()
{
    // Asking for the instance would make one just to dispose it.
    if (VEXO::ModelSDK::Model::MaterialFactory::HasInstance())
        VEXO::ModelSDK::Model::MaterialFactory::Instance().Dispose();
}

void MaterialFactoryRuntime::ReleaseMaterialLibrary()
{
    VEXO::ModelSDK::Assets::MaterialLibraryAsset::Dispose();
}

}  // namespace ZORVPlatform::Experience
