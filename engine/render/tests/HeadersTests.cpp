// Every public header of the renderer compiles on its own and together.
#include "engine/render/BuiltinShaders.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/Culling.h"
#include "engine/render/GlDevice.h"
#include "engine/render/Light.h"
#include "engine/render/ReadBack.h"
#include "engine/render/RecordingBackend.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/RenderGraph.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/ShaderLibrary.h"

#include <gtest/gtest.h>

// Height and format each decide whether two descriptions can share a texture, while name and
// clearBuffer do not. The pair starts as a match, then one field at a time breaks it: 32 against
// 33 in height, then a depth format in place of the default.
TEST(RenderTypes, DescriptionsShareAnAllocationRegardlessOfNameAndClear)
{
    Engine::TextureDesc a;
    a.name = "A";
    a.width = 64;
    a.height = 32;
    Engine::TextureDesc b = a;
    b.name = "B";
    b.clearBuffer = true;
    EXPECT_TRUE(a.SameAllocation(b));
    b.height = 33;
    EXPECT_FALSE(a.SameAllocation(b));
    b = a;
    b.format = Engine::GraphicsFormat::D32_SFloat;
    EXPECT_FALSE(a.SameAllocation(b));
    EXPECT_TRUE(Engine::IsDepthFormat(Engine::GraphicsFormat::ShadowMap));
    // Both combined values are pinned as numbers, so renumbering an enumerator they are built from
    // fails here.
    EXPECT_EQ(static_cast<int>(Engine::SortingCriteria::CommonOpaque), 59);
    EXPECT_EQ(static_cast<int>(Engine::SortingCriteria::CommonTransparent), 23);
}
