// The host's experience runtime makes its material calls on the model SDK's factory and library.
#include <gtest/gtest.h>

#include "designsystem/Resources/MossKitResources.h"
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

// At exit the design system's shared resource asset is unloaded: the next use loads a new one.
TEST(QualityRuntimeMaterials, ReleasingTheDesignSystemResourcesUnloadsTheSharedAsset)
{
    Tavro::QualityRuntime runtime;
    const auto first = Mosskit::MossKitResources::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Mosskit::MossKitResources::Instance(), first);
    runtime.ReleaseDesignSystemResources();
    EXPECT_NE(Mosskit::MossKitResources::Instance(), first);
    runtime.ReleaseDesignSystemResources();
    runtime.ReleaseDesignSystemResources();  // nothing held: nothing to do
}

}  // namespace
