// The experience runtime's material calls on the model SDK's factory and library.
#include <gtest/gtest.h>

#include <memory>

#include "engine/scene/Object.h"
#include "engine/scene/graphics/Mesh.h"
#include "modelsdk/Materials/MaterialLibraryAsset.h"
#include "modelsdk/Model/MaterialFactory.h"
#include "platform/agents-framework/Experience/Manager/MaterialFactoryRuntime.h"

namespace
{
using ZORVPlatform::Experience::MaterialFactoryRuntime;
using ZORVPlatform::Experience::TargetPipeline;
using VEXO::ModelSDK::Model::MaterialFactory;

// These tests work on factory and library state reached through static calls. That state outlives
// a test object, so it is reset after each test and the next one does not start from what this one
// left.
class MaterialFactoryRuntimeTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        MaterialFactory::Initialize();
        MaterialFactory::ResetContext();
        VEXO::ModelSDK::Assets::MaterialLibraryAsset::Dispose();
    }
};

TEST_F(MaterialFactoryRuntimeTest, TheTargetPipelineReachesTheFactoryWithItsOwnNumbers)
{
    // The experiences' values are the factory's: a value passed through by number means the same.
    struct Case
    {
        TargetPipeline pipeline;
        int number;
        bool krp;
        bool rpConvention;
    };
    // A row gives the value, its number and the two answers expected: QSP, for example, is 3, is
    // not KRP and uses the RP convention.
    for (const Case& c : {Case{TargetPipeline::BuiltIn, 0, false, false}, Case{TargetPipeline::Custom, 1, false, false},
                          Case{TargetPipeline::QSPSimple, 2, false, true}, Case{TargetPipeline::QSP, 3, false, true},
                          Case{TargetPipeline::KRP, 4, true, true}})
    {
        // The rows share the same assertion lines, so the trace names the number of the row that
        // failed.
        SCOPED_TRACE(c.number);
        MaterialFactoryRuntime::SetTargetPipeline(c.pipeline);
        EXPECT_EQ(static_cast<int>(MaterialFactory::targetPipeline), c.number);
        EXPECT_EQ(MaterialFactory::IsKRP(), c.krp);
        EXPECT_EQ(MaterialFactory::UseRPConvention(), c.rpConvention);
    }
}

TEST_F(MaterialFactoryRuntimeTest, DisposingReleasesTheCombinedMeshesAndMakesNoInstanceToDispose)
{
    MaterialFactory::Initialize();
    MaterialFactoryRuntime::DisposeMaterialFactory();
    EXPECT_FALSE(MaterialFactory::HasInstance());

    auto mesh = std::make_shared<Engine::Mesh>();
    mesh->SetVertices({Engine::Vector3(0, 0, 0), Engine::Vector3(1, 0, 0), Engine::Vector3(0, 1, 0)});
    const Engine::Ref<Engine::Mesh> handle(mesh.get());
    MaterialFactory::Instance().commonCombinedMeshes["Knobs_3001"] = mesh;
    MaterialFactoryRuntime::DisposeMaterialFactory();
    EXPECT_FALSE(MaterialFactory::HasInstance());
    // The test's own shared_ptr still holds the mesh here. The handle reading false therefore
    // shows that the disposal destroyed the engine object, not just that the map let go of it.
    EXPECT_FALSE(handle);
    // Asking for the instance after the disposal makes a new factory, and the Knobs_3001 entry
    // must not have come along.
    EXPECT_TRUE(MaterialFactory::Instance().commonCombinedMeshes.empty());
}

TEST_F(MaterialFactoryRuntimeTest, ReleasingTheLibraryForgetsTheOneInUse)
{
    VEXO::ModelSDK::Assets::MaterialLibraryAsset library;
    library.OnEnable();
    // An ASSERT, since without a library in use the null check at the end would pass without
    // proving anything.
    ASSERT_EQ(VEXO::ModelSDK::Assets::MaterialLibraryAsset::Instance(), &library);
    MaterialFactoryRuntime::ReleaseMaterialLibrary();
    EXPECT_EQ(VEXO::ModelSDK::Assets::MaterialLibraryAsset::Instance(), nullptr);
}

}  // namespace
