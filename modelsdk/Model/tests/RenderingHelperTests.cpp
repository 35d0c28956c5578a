// The small rendering helpers: layer items, layer holders, the default light and the asset cache.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/graphics/Material.h"
#include "modelsdk/Rendering/Constants.h"
#include "modelsdk/Rendering/RenderingAssetCache.h"
#include "modelsdk/Rendering/RenderingComponents.h"
#include "modelsdk/Rendering/RenderingLayer.h"

namespace
{
using namespace VEXO::ModelSDK;

// The scene runtime, the layer placement and the shader globals outlive a single test, so both
// hooks put them back. The layer names must be reset before the placement is worked out, because
// the slots depend on which names are taken.
class RenderingHelperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Engine::SceneRuntime::Instance().Reset();
        Engine::LayerMask::ResetNames();
        RenderConstants::ResetPlacement();
    }
    void TearDown() override
    {
        Engine::SceneRuntime::Instance().Reset();
        RenderConstants::ResetPlacement();
        Engine::Shader::ResetGlobals();
    }
    // One step of 0.1 seconds. Components do their work in this step and not in AddComponent, so a
    // test can still set fields between adding a component and calling Frame.
    static void Frame() { Engine::SceneRuntime::Instance().RunFrameSteps(0.1f); }
};

TEST_F(RenderingHelperTest, RenderingItemsPutTheirTreeOnTheBrickLayerOfTheirKindWhenTheyStart)
{
    const int opaque = RenderConstants::OPAQUE_LAYER().GetMask();
    const int transparent = RenderConstants::TRANSPARENT_LAYER().GetMask();
    ASSERT_NE(opaque, transparent);
    ASSERT_NE(opaque, 0);
    struct Case
    {
        int itemType;
        bool updateChildren;
        int expected;
    };
    // Kind 0 maps to the opaque layer and kind 1 to the transparent one. Kind 7 is neither, and
    // its whole tree is expected on layer 0 instead of staying where it was.
    for (const Case& c : {Case{0, true, opaque}, Case{1, true, transparent}, Case{1, false, transparent}, Case{7, true, 0}})
    {
        SCOPED_TRACE(c.itemType);
        auto* item = Engine::GameObject::Create("item");
        auto* child = Engine::GameObject::Create("child", item->transform());
        auto* grandChild = Engine::GameObject::Create("grandchild", child->transform());
        // Layer 9 marks an object nobody touched: with updateChildren off, the item moves but
        // child and grandchild must still read 9.
        for (auto* o : {item, child, grandChild})
            o->layer = 9;
        auto* component = item->AddComponent<RenderingItem>();
        component->itemType = static_cast<RenderingItem::ItemType>(c.itemType);
        component->updateChildren = c.updateChildren;
        Frame();
        EXPECT_EQ(item->layer, c.expected);
        EXPECT_EQ(child->layer, c.updateChildren ? c.expected : 9);
        EXPECT_EQ(grandChild->layer, c.updateChildren ? c.expected : 9);
    }
}

TEST_F(RenderingHelperTest, ALayerHelperUndoesEveryLayerChangeButItsOwn)
{
    auto* object = Engine::GameObject::Create("held");
    object->layer = 4;
    auto* helper = object->AddComponent<RenderingLayerHelper>();
    // -1 means no layer has been captured yet; the first frame replaces it with the object's
    // layer, 4.
    EXPECT_EQ(helper->originalLayer, -1);
    Frame();
    EXPECT_EQ(helper->originalLayer, 4);
    EXPECT_EQ(helper->currentLayer, 4);
    object->layer = 11;
    Frame();
    EXPECT_EQ(object->layer, 4);
    // Writing currentLayer is the way to move a held object: the next frame copies 12 onto the
    // object, while originalLayer keeps the 4 captured first.
    helper->currentLayer = 12;
    Frame();
    EXPECT_EQ(object->layer, 12);
    EXPECT_EQ(helper->originalLayer, 4);
}

TEST_F(RenderingHelperTest, TheDefaultLightTiltsTheForwardAxisByItsRotation)
{
    struct Case
    {
        Engine::Vector3 rotation;
        Engine::Vector4 direction;
    };
    // 0.017453292 is pi/180. Turning the forward axis (0, 0, 1) by 23 degrees about x gives about
    // (0, -0.391, 0.921); turning it by 90 degrees about y gives (1, 0, 0).
    const float s = std::sin(23.0f * 0.017453292f), c = std::cos(23.0f * 0.017453292f);
    for (const Case& k : {Case{Engine::Vector3(23, 0, 0), Engine::Vector4(0, -s, c, 0)},
                          Case{Engine::Vector3(0, 90, 0), Engine::Vector4(1, 0, 0, 0)}})
    {
        SCOPED_TRACE(k.rotation.ToString());
        // The nines overwrite what the previous case left, so a setter that wrote nothing would
        // fail. They also show that w is written as 0.
        Engine::Shader::SetGlobalVector(Constants::SHADER_VIEW_SPACE_LIGHT_DIR, Engine::Vector4(9, 9, 9, 9));
        auto* object = Engine::GameObject::Create("light");
        auto* setter = object->AddComponent<DefaultLightSetter>();
        setter->lightRotation = k.rotation;
        Frame();
        const Engine::Vector4 v = Engine::Shader::GetGlobalVector(Constants::SHADER_VIEW_SPACE_LIGHT_DIR);
        EXPECT_NEAR(v.x, k.direction.x, 1e-5f);
        EXPECT_NEAR(v.y, k.direction.y, 1e-5f);
        EXPECT_NEAR(v.z, k.direction.z, 1e-5f);
        EXPECT_EQ(v.w, 0.0f);
    }
    EXPECT_EQ(DefaultLightSetter().lightRotation, Engine::Vector3(23, 0, 0));
}

TEST_F(RenderingHelperTest, TheAssetCacheKeepsItsMaterialsButNotTheShadersItFinds)
{
    auto shader = Engine::Shader::Register("Test/AssetCacheShader");
    RenderingAssetCache cache;
    auto material = cache.GetMaterial("Test/AssetCacheShader");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->shader(), shader);
    EXPECT_EQ(cache.GetMaterial("Test/AssetCacheShader"), material);
    // Only the material is kept. The shader came from the registry and is looked up there again,
    // so the cache's own shader map stays empty.
    EXPECT_TRUE(cache.shaders.empty());
    // A shader put in by hand wins over the registered one.
    auto own = std::make_shared<Engine::Shader>("Test/AssetCacheShader");
    cache.shaders["Test/AssetCacheShader"] = own;
    EXPECT_EQ(cache.GetShader("Test/AssetCacheShader"), own);
    // An unknown shader gives no material and caches nothing.
    EXPECT_EQ(cache.GetMaterial("Hidden/Missing"), nullptr);
    EXPECT_EQ(cache.materials.count("Hidden/Missing"), 0u);
    cache.Reset();
    EXPECT_TRUE(cache.materials.empty() && cache.shaders.empty());
    EXPECT_EQ(material->shader(), shader);  // what was handed out stays usable
    // The test still holds the old material, so its address cannot be reused and a different
    // pointer proves that Reset made the cache build a new one.
    EXPECT_NE(cache.GetMaterial("Test/AssetCacheShader"), material);
    EXPECT_TRUE(CoreRenderConfig::EnforceLandscapeRenderTargets);
}

}  // namespace
