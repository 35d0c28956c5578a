// Material and texture extensions: the main colour and texture under each property convention,
// names, keyword and texture copies, the foil conversion, and the alpha formats.
#include <gtest/gtest.h>

#include <memory>

#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/Texture2D.h"
#include "modelsdk/Model/MaterialFactory.h"
#include "modelsdk/Rendering/Constants.h"
#include "modelsdk/Rendering/MaterialExtensions.h"
#include "modelsdk/Utils/Texture2DExtensions.h"

namespace
{
using namespace VEXO::ModelSDK;
using Model::MaterialFactory;
using TP = MaterialFactory::TargetPipeline;

// Tests here write the static target pipeline, which decides the property names the extensions
// use, so TearDown has to reset the context or the next test would inherit the last pipeline.
class MaterialExtensionsTest : public ::testing::Test
{
protected:
    void TearDown() override { MaterialFactory::ResetContext(); }
    std::shared_ptr<Engine::Shader> shader = std::make_shared<Engine::Shader>("Test/Lit", std::vector<std::string>{}, 2000);
};

TEST_F(MaterialExtensionsTest, MainColourAndTextureFollowThePipelinesConvention)
{
    struct Case
    {
        TP pipeline;
        const char* colour;
        const char* texture;
    };
    for (const Case& c : {Case{TP::KRP, "_BaseColor", "_BaseMap"}, Case{TP::QSP, "_BaseColor", "_BaseMap"},
                          Case{TP::QSPSimple, "_BaseColor", "_BaseMap"}, Case{TP::BuiltIn, "_Color", "_MainTex"},
                          Case{TP::Custom, "_Color", "_MainTex"}})
    {
        SCOPED_TRACE(c.colour);
        MaterialFactory::targetPipeline = c.pipeline;
        Engine::Material m(shader);
        MaterialExtensions::SetMainColor(m, Engine::Color(0.1f, 0.2f, 0.3f, 0.4f));
        // Reading the property by its name shows where the value landed. The getter alone would
        // pass with a wrong name as well, as long as the setter used the same one.
        EXPECT_EQ(m.GetColor(c.colour), Engine::Color(0.1f, 0.2f, 0.3f, 0.4f));
        EXPECT_EQ(MaterialExtensions::GetMainColor(m), Engine::Color(0.1f, 0.2f, 0.3f, 0.4f));
        auto texture = std::make_shared<Engine::Texture2D>(2, 2);
        MaterialExtensions::SetMainTexture(m, texture);
        EXPECT_EQ(m.GetTexture(c.texture), texture);
        EXPECT_EQ(MaterialExtensions::GetMainTexture(m), texture);
    }
    // Under the pipeline convention a material without a base map still shows its main texture.
    MaterialFactory::targetPipeline = TP::KRP;
    Engine::Material legacy(shader);
    auto main = std::make_shared<Engine::Texture2D>(2, 2);
    // The material's own setter does not go through the extension, so the base map stays unset and
    // the getter has to fall back.
    legacy.SetMainTexture(main);
    EXPECT_EQ(MaterialExtensions::GetMainTexture(legacy), main);
}

TEST_F(MaterialExtensionsTest, NamesKeywordsAndTexturePropertiesAreCopiedExactly)
{
    // The suffix is stripped as often as it occurs, together with its leading space. A name that
    // is nothing but the marker is kept, so the result does not become empty.
    EXPECT_EQ(MaterialExtensions::CleanName("21_shell (Instance) (Instance)"), "21_shell");
    EXPECT_EQ(MaterialExtensions::CleanName("(Instance)"), "(Instance)");

    Engine::Material dest(shader), src(shader);
    dest.EnableKeyword("A");
    dest.EnableKeyword("B");
    src.EnableKeyword("B");
    src.EnableKeyword("C");
    // The destination ends up with the source's set, not with the union: A and B become B and C,
    // so A is switched off.
    MaterialExtensions::CopyKeywords(dest, src);
    EXPECT_EQ(dest.shaderKeywords(), src.shaderKeywords());
    // The source here lacks C, and copying a keyword copies its state, so C is switched off in the
    // destination.
    MaterialExtensions::CopyKeyword(dest, Engine::Material(shader), "C");
    EXPECT_FALSE(dest.IsKeywordEnabled("C"));

    auto bump = std::make_shared<Engine::Texture2D>(2, 2);
    src.SetTexture("_BumpMap", bump);
    src.SetTexture("_Empty", nullptr);
    auto kept = std::make_shared<Engine::Texture2D>(2, 2);
    dest.SetTexture("_Empty", kept);
    MaterialExtensions::CopyTextureProperty(dest, src, "_BumpMap", Engine::TextureWrapMode::Clamp);
    // A null source texture leaves the destination's own texture in place, and a property the
    // source lacks is not created in the destination.
    MaterialExtensions::CopyTextureProperty(dest, src, "_Empty", Engine::TextureWrapMode::Clamp);
    MaterialExtensions::CopyTextureProperty(dest, src, "_Missing", Engine::TextureWrapMode::Clamp);
    EXPECT_EQ(dest.GetTexture("_BumpMap"), bump);
    // The texture is shared, not duplicated, so the wrap mode is set on the source's own texture
    // and shows in each material that uses it.
    EXPECT_EQ(bump->wrapMode(), Engine::TextureWrapMode::Clamp);
    EXPECT_EQ(dest.GetTexture("_Empty"), kept);
    EXPECT_FALSE(dest.HasProperty("_Missing"));
}

TEST_F(MaterialExtensionsTest, TheFoilConversionTakesTheReferenceOrTheShader)
{
    auto foil = std::make_shared<Engine::Shader>("Hidden/FoilOneSided", std::vector<std::string>{}, 2000);
    for (TP pipeline : {TP::KRP, TP::BuiltIn})
    {
        SCOPED_TRACE(static_cast<int>(pipeline));
        MaterialFactory::targetPipeline = pipeline;
        // Without a reference: only the shader and the queue change (and the foil look on KRP).
        Engine::Material alone(shader);
        alone.SetColor("_Tint", Engine::Color(1, 0, 0, 1));
        MaterialExtensions::ApplyFoilBrickFix(alone, nullptr, foil);
        EXPECT_EQ(alone.shader(), foil);
        EXPECT_EQ(alone.renderQueue(), 3000);
        EXPECT_EQ(alone.GetColor("_Tint"), Engine::Color(1, 0, 0, 1));
        EXPECT_EQ(alone.HasProperty("_Metallic"), pipeline == TP::KRP);
        // On KRP the foil look adds four float properties; on BuiltIn it adds none, so the
        // material keeps just what it had.
        EXPECT_EQ(alone.GetFloatPropertyNames().size(), pipeline == TP::KRP ? 4u : 0u);

        // With one: its shader and properties, the old main texture as the paint map.
        auto plastic = std::make_shared<Engine::Shader>("Test/Plastic", std::vector<std::string>{}, 2000);
        Engine::Material reference(plastic);
        MaterialExtensions::SetMainColor(reference, Engine::Color(0, 0, 1, 1));
        Engine::Material decoration(shader);
        auto print = std::make_shared<Engine::Texture2D>(2, 2);
        MaterialExtensions::SetMainTexture(decoration, print);
        // The reference wins over the foil shader passed beside it: the decoration takes the
        // plastic shader and the blue main colour, while its former main texture moves to the
        // paint map and the offset keyword is switched on.
        MaterialExtensions::ApplyFoilBrickFix(decoration, &reference, foil);
        EXPECT_EQ(decoration.shader(), plastic);
        EXPECT_EQ(MaterialExtensions::GetMainColor(decoration), Engine::Color(0, 0, 1, 1));
        EXPECT_EQ(decoration.GetTexture(Constants::SHADER_PAINT_MAP), print);
        EXPECT_TRUE(decoration.IsKeywordEnabled(Constants::KW_USE_DECO_OFFSET));
        if (pipeline == TP::KRP)
        {
            EXPECT_FLOAT_EQ(decoration.GetFloat("_Metallic"), 0.7f);
            EXPECT_FLOAT_EQ(decoration.GetFloat("_SpecularStrength"), 3.5f);
            EXPECT_FLOAT_EQ(decoration.GetFloat("_FresnelStrength"), 1.0f);
        }
    }
}

TEST(TextureFormats, OnlyTheFormatsWithAnAlphaChannelHaveAlpha)
{
    using F = Engine::TextureFormat;
    struct Case
    {
        F format;
        bool alpha;
    };
    for (const Case& c : {Case{F::Alpha8, true}, Case{F::ARGB4444, true}, Case{F::ARGB32, true}, Case{F::DXT5, true},
                          Case{F::PVRTC_RGBA2, true}, Case{F::PVRTC_RGBA4, true}, Case{F::ETC2_RGBA8, true},
                          Case{F::ETC2_RGBA1, true}, Case{F::RGBA32, false}, Case{F::RGB24, false}, Case{F::DXT1, false},
                          Case{F::RGBA4444, false}, Case{F::BGRA32, false}})
    {
        SCOPED_TRACE(static_cast<int>(c.format));
        // A 4 x 4 texture is one full block in the DXT and ETC2 formats.
        EXPECT_EQ(Texture2DExtensions::HasAlpha(Engine::Texture2D(4, 4, c.format, false)), c.alpha);
    }
}

}  // namespace
