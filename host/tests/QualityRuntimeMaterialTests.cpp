// The host's experience runtime makes its material calls on the model SDK's factory and library.
#include <gtest/gtest.h>

#include "host/QualityRuntime.h"
#include "modelsdk/Materials/MaterialLibraryAsset.h"
#include "modelsdk/Model/MaterialFactory.h"

namespace
{
using VEXO::ModelSDK::Model::MaterialFactory;

TEST(QualityRuntimeMaterials, TheRuntimeSetsTheTargetAndReleasesTheFactoryAndLibrary)
{
    Tavro::QualityRuntime runtime;
    runtime.SetMaterialFactoryTargetPipeline(ZORVPlatform::Experience::TargetPipeline::QSP);
    EXPECT_EQ(MaterialFactory::targetPipeline, MaterialFactory::TargetPipeline::QSP);
    runtime.SetMaterialFactoryTargetPipeline(ZORVPlatform::Experience::TargetPipeline::KRP);
    EXPECT_TRUE(MaterialFactory::IsKRP());

    MaterialFactory::Instance();
    runtime.DisposeMaterialFactory();
    EXPECT_FALSE(MaterialFactory::HasInstance());

    VEXO::ModelSDK::Assets::MaterialLibraryAsset library;
    library.OnEnable();
    runtime.ReleaseMaterialLibrary();
    EXPECT_EQ(VEXO::ModelSDK::Assets::MaterialLibraryAsset::Instance(), nullptr);
    MaterialFactory::ResetContext();
}

}  // namespace
