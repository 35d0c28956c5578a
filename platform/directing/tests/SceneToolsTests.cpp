/*
 * Checks the numeric helpers behind model rendering, namely ground tilt, spherical harmonics and
 * matrix text conversion, and then the sprite service that frames and packs bricks. The helper
 * tests are pure: they call static functions and compare the results with values worked out by
 * hand. The sprite test needs a scene fixture and a stub brick that writes its hook calls to a log
 * shared by the bricks, so the order of calls can be compared as a list of strings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/GameObject.h"
#include "platform/directing/Rendering/BrickSpriteServiceZorv.h"
#include "platform/directing/Rendering/ModelEnvironment.h"
#include "platform/directing/Rendering/SphericalHarmonics.h"
#include "platform/directing/Rendering/TransformConversions.h"
#include "testing/SceneFixture.h"

using namespace ZORVPlatform::Rendering;
using Engine::Quaternion;
using Engine::Vector3;
using Engine::Vector4;

TEST(ModelEnvironmentPlacement, GroundTiltsAgainstTheModel)
{
    struct Row
    {
        float angle;
        float tilt;
    };
    // The tilt is the negated angle, except that angles at or within a hair of 0, 90, 270 and 360
    // snap to exactly zero. The float comparison is tight enough that −0.005 would not pass for 0.
    for (const Row& row : std::vector<Row>{{30, -30}, {90, 0}, {270, 0}, {0, 0}, {0.005f, 0}, {359.995f, 0}, {180, -180}, {45.5f, -45.5f}})
        EXPECT_FLOAT_EQ(ModelEnvironmentPlacement::GroundTilt(row.angle), row.tilt) << row.angle;

    const Vector3 e = ModelEnvironmentPlacement::GroundPlaneRotation(Quaternion::Euler(30, 0, 0)).eulerAngles();
    EXPECT_NEAR(e.x, 330.0f, 1e-3f);  // −30°
    EXPECT_NEAR(e.z, 0.0f, 1e-3f);
    // The dot product is taken without an absolute value, so the result must be identity itself
    // and not its negated twin.
    const Quaternion upright = ModelEnvironmentPlacement::GroundPlaneRotation(Quaternion::Euler(90, 0, 270));
    EXPECT_GT(Quaternion::Dot(upright, Quaternion::identity), 0.99999f);
}

TEST(SphericalHarmonics, SamplingTexelsAndLights)
{
    const auto points = SphericalHarmonicsGenerator::CreateSamplingPointsList(2);
    const std::vector<Engine::Vector2> expected = {{0, 0}, {0.5f, 0}, {0.5f, 0.25f}, {0.5f, 0.5f}, {0.5f, 0.75f}, {1, 0}};
    // Fatal on a mismatch, because the loop below indexes both lists with the same i.
    ASSERT_EQ(points.size(), expected.size());
    for (size_t i = 0; i < points.size(); ++i)
    {
        EXPECT_FLOAT_EQ(points[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(points[i].y, expected[i].y) << i;
    }
    // Row 2 times width 8 plus column 4 gives 20.
    EXPECT_EQ(SphericalHarmonicsGenerator::GetTexelIndex(8, 4, {0.5f, 0.5f}), 20);
    EXPECT_NEAR(SphericalHarmonicsGenerator::NormalizedPolarToCartesian({0, 0}).y, -1.0f, 1e-6f);  // straight down

    // A light seen straight above (its forward points down), intensity 1: the basis at (0, 1, 0)
    // times the band factors.
    const auto factors = SphericalHarmonicsGenerator::GetCoefficients(1.0f);
    // The order of the bands is 1, y, z, x, xy, yz, 3z² − 1, xz, x² − y².
    const std::vector<float> base = {1, 1, 0, 0, 0, 0, -1, 0, -1};
    auto up = SphericalHarmonicsGenerator::ComputeSphericalHarmonics(std::vector<Vector4>{{0, 1, 0, 1}});
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(up[i], base[i] * factors[i]) << i;
    // A zero direction must not be normalised into NaN: only the constant band and the −1 of 3z² −
    // 1 survive, scaled by the intensity 2.
    const std::vector<float> zero = {1, 0, 0, 0, 0, 0, -1, 0, 0};
    auto none = SphericalHarmonicsGenerator::ComputeSphericalHarmonics(std::vector<Vector4>{{0, 0, 0, 2}});
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(none[i], 2 * zero[i] * factors[i]) << i;
    // Five decimals per value, and the separator follows the last value too.
    EXPECT_EQ(SphericalHarmonicsGenerator::Aggregate({1.0f, -0.5f}), "1.00000, -0.50000, ");
}

TEST(SphericalHarmonics, SaturatedTexelsStayFiniteAndShortArraysAreLeftAlone)
{
    // A uniform image of encoded luminance b gives only the constant band (and the z² band that
    // the sampling does not cancel), all finite even at b = 1.
    const std::vector<Vector4> saturated(8 * 4, Vector4{0, 0, 1, 1});
    const auto sh = SphericalHarmonicsGenerator::ComputeSphericalHarmonics(8, 4, saturated);
    for (float v : sh)
        EXPECT_TRUE(std::isfinite(v));
    // Rules out a saturated image that stays finite merely by collapsing to black.
    EXPECT_GT(sh[0], 0.0f);

    const std::vector<Vector4> half(8 * 4, Vector4{0, 0, 0.5f, 1});
    const auto uniform = SphericalHarmonicsGenerator::ComputeSphericalHarmonics(8, 4, half);
    // 12.566371 is 4π, the solid angle of the full sphere, and ln 2 equals −ln(1 − 0.5), so the
    // expected value is about 7.719.
    EXPECT_NEAR(uniform[0], 0.8862276f * 12.566371f * std::log(2.0f), 1e-4f);

    std::vector<float> dest = {1, 2, 3};
    SphericalHarmonicsGenerator::Madd(dest, std::vector<float>(9, 1.0f), 1.0f);
    EXPECT_EQ(dest, (std::vector<float>{1, 2, 3}));
    std::vector<float> full(9, 2.0f);
    // A length mismatch changes nothing at all; applying just the two given factors would have
    // turned the second element into 4.
    SphericalHarmonicsGenerator::Mul(full, {1, 2});
    EXPECT_EQ(full, std::vector<float>(9, 2.0f));
}

TEST(TransformConversions, ModelMatrixAndSceneTransformRoundTrip)
{
    // Nine rotation values come first, then the translation. Its x changes sign in both
    // directions: 2 is read as −2 here, and 1 is written as −1 below.
    const Engine::Matrix4x4 m = KordlToPluvo::ParseMatrix("1,0,0,0,1,0,0,0,1,2,3,4");
    const Vector3 p = KordlToPluvo::GetPosition(m);
    EXPECT_EQ(p, (Vector3{-2, 3, 4}));
    EXPECT_GT(Quaternion::Dot(KordlToPluvo::GetRotation(m), Quaternion::identity), 0.999999f);
    EXPECT_EQ(PluvoToKordl::GetBoneTransformationString({1, 2, 3}, Quaternion::identity, 0), "1, 0, 0, 0, 1, 0, 0, 0, 1, -1, 2, 3");
    EXPECT_THROW(KordlToPluvo::ParseMatrix("1,0,0"), std::invalid_argument);

    // Rotations of every branch of the conversion come back from the text they are written to.
    for (const Vector3& euler : std::vector<Vector3>{{0, 30, 0}, {170, 10, 5}, {10, 175, 0}, {5, 10, 178}, {45, -60, 20}})
    {
        const Quaternion q = Quaternion::Euler(euler);
        const std::string text = PluvoToKordl::GetBoneTransformationString({1.5f, -2, 0.25f}, q, 0);
        const Engine::Matrix4x4 back = KordlToPluvo::ParseMatrix(text);
        // q and −q describe the same rotation, so either sign is accepted.
        EXPECT_GT(std::fabs(Quaternion::Dot(KordlToPluvo::GetRotation(back), q)), 0.9999f) << text;
        const Vector3 position = KordlToPluvo::GetPosition(back);
        EXPECT_NEAR(position.x, 1.5f, 1e-4f) << text;
        EXPECT_NEAR(position.y, -2.0f, 1e-4f) << text;
    }
}

namespace
{
class SpriteData : public IBrickSpriteSpecificDataZorv
{
public:
    // Borrowed from the test; it must be set before a hook runs and must outlive the brick.
    std::vector<std::string>* log = nullptr;
    std::string name;
    bool IsAssembly() const override { return false; }
    std::shared_ptr<ZORVPlatform::DataModels::ViewInfo> ActualView() const override { return nullptr; }
    void PreprocessBrick(IExplosionsService*) override { log->push_back("pre " + name); }
    void PostprocessBrick(IExplosionsService*) override { log->push_back("post " + name); }
};

class SpriteServiceTest : public ZorvTesting::SceneFixture
{
};
}  // namespace

TEST_F(SpriteServiceTest, ComputeViewportsFitsWholeBisectedOrNotAtAll)
{
    std::vector<std::string> log;
    struct Row
    {
        int width;
        float expected;
    };
    // Two bricks without geometry are framed as empty; sized 100 × 100 afterwards they are packed
    // with 2 px paddings into a sheet of the row's width and 104 high: side by side at full size,
    // at the largest of five halvings that fits (2 × (100 f + 2) <= 150: 23/32), or not at all.
    for (const Row& row : std::vector<Row>{{300, 1.0f}, {150, 0.71875f}, {2, 0.0f}})
    {
        BrickSpriteServiceZorv service;
        for (int i = 0; i < 2; ++i)
        {
            auto item = std::make_shared<VEXO::ModelSDK::BrickSpriteData>();
            auto data = std::make_shared<SpriteData>();
            data->log = &log;
            data->name = std::to_string(i);
            item->specificData = data;
            service.AddItem(item);
        }
        log.clear();
        service.ComputeViewports(row.width, 104, 1.0f, 1.0f);
        // Each brick is finished before the next one starts, rather than all being prepared first.
        EXPECT_EQ(log, (std::vector<std::string>{"pre 0", "post 0", "pre 1", "post 1"}));
        // The qualified call below bypasses the override, so the framing does not run again and
        // replace these sizes.
        for (const auto& item : service.Items())
            item->size = {100, 100};
        // The framing ran; size the sprites by hand and pack them again through the base.
        const float factor = service.VEXO::ModelSDK::BrickSpriteService::ComputeViewports(row.width, 104, 1.0f, 1.0f);
        // For width 150 the halving tries 0.5 (104 wide, fits), 0.75 (154, too wide), 0.625 (129),
        // 0.6875 (141.5) and 0.71875 (147.75), keeping the last that fits. At width 2 the paddings
        // alone take 4.
        EXPECT_FLOAT_EQ(factor, row.expected) << row.width;
    }

    BrickSpriteServiceZorv service;
    auto item = std::make_shared<VEXO::ModelSDK::BrickSpriteData>();
    auto data = std::make_shared<SpriteData>();
    data->log = &log;
    data->name = "last";
    item->specificData = data;
    service.AddItem(item);
    // Drops the entries left by the last row of the loop above.
    log.clear();
    // Index −1 reaches the last item, which here is also item 0, and index 3 lies past the end and
    // is ignored, so three calls leave two entries.
    service.BrickPreprocessing(-1);
    service.BrickPostprocessing(0);
    service.BrickPreprocessing(3);
    EXPECT_EQ(log, (std::vector<std::string>{"pre last", "post last"}));
}
