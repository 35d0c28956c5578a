/*
 * Checks the geometry helpers with small inputs whose results can be worked out by hand: box
 * corners and sizes, image fitting and trimming, mesh shrinking, curvature baking, colours and
 * matrices. Several helpers change what they are given, so tests keep their own pointer to a mesh,
 * material or texture, or a copy of its data, and compare after the call. Curvature results are
 * read back from UV channel 3 as reciprocals of a radius, with the given maximum radius as the
 * starting value. Scene objects live in the shared runtime that the fixture resets around each
 * test.
 */
#include <gtest/gtest.h>

#include "engine/scene/SceneRuntime.h"
#include "engine/scene/Transform.h"
#include "engine/scene/RectTransform.h"
#include "modelsdk/Bundles/GeometryUtils.h"
#include "modelsdk/Bundles/Writer/BundleWriter.h"

namespace
{

using namespace VEXO::ModelSDK;
using Engine::Vector2;
using Engine::Vector3;

class GeometryUtilsTest : public ::testing::Test
{
protected:
    void SetUp() override { Engine::SceneRuntime::Instance().Reset(); }
    void TearDown() override { Engine::SceneRuntime::Instance().Reset(); }
};

TEST_F(GeometryUtilsTest, BoundsCornersInSignOrder)
{
    // A size of (2, 4, 6) gives half sizes (1, 2, 3). The index works like three bits, with x
    // worth 4, y worth 2 and z worth 1, and a set bit means the positive side: corner 1 flips only
    // z, corner 4 only x.
    const auto corners = GeometryUtils::GetBoundsCorners(Engine::Bounds(Vector3(), Vector3(2, 4, 6)));
    EXPECT_EQ(corners.front(), Vector3(-1, -2, -3));
    EXPECT_EQ(corners[1], Vector3(-1, -2, 3));
    EXPECT_EQ(corners[2], Vector3(-1, 2, -3));
    EXPECT_EQ(corners[4], Vector3(1, -2, -3));
    EXPECT_EQ(corners.back(), Vector3(1, 2, 3));
}

TEST_F(GeometryUtilsTest, CameraSpaceSizes)
{
    const Engine::Bounds box(Vector3(), Vector3(2, 4, 6));
    struct Case
    {
        Vector3 forward, up;
        Vector2 size;
    };
    // The dominant axis of forward is the one looked along and drops out; the axis of up gives the
    // height and the remaining one the width. Looking along x with z up leaves y = 4 as the width
    // and z = 6 as the height. The sign of forward does not matter.
    const std::vector<Case> cases = {
        {Vector3(0, 0, -1), Vector3(0, 1, 0), Vector2(2, 4)},
        {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector2(6, 4)},
        {Vector3(1, 0, 0), Vector3(0, 0, 1), Vector2(4, 6)},
        {Vector3(0, -1, 0), Vector3(1, 0, 0), Vector2(6, 2)},
        {Vector3(0, -1, 0), Vector3(0, 0, 1), Vector2(2, 6)},
        {Vector3(0, 0, 1), Vector3(1, 0, 0), Vector2(4, 2)},
        {Vector3(0.7f, 0.7f, 0), Vector3(0, 1, 0), Vector2(6, 4)},  // a tie goes to X
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(BoundsExtensions::ToCameraSpaceSize(box, c.forward, c.up), c.size)
            << c.forward.x << "," << c.forward.y << "," << c.forward.z;
    }
    // Only the width and height are clamped to 0..1: 2 becomes 1 and -1 becomes 0, while the
    // position of 5 passes through.
    EXPECT_EQ(MathfExtensions::Clamp01(Engine::Rect(5, 5, 2, -1)).width, 1.0f);
    EXPECT_EQ(MathfExtensions::Clamp01(Engine::Rect(5, 5, 2, -1)).height, 0.0f);
    EXPECT_EQ(MathfExtensions::Clamp01(Engine::Rect(5, 5, 2, -1)).x, 5.0f);
}

TEST_F(GeometryUtilsTest, SizeToParentKeepsTheAspectRatio)
{
    struct Case
    {
        Vector2 parent;
        float rotation;
        float padding;
        Vector2 size;
    };
    // The texture is 200 by 100, so the width stays twice the height. A 300 by 300 parent limits
    // the width, giving 300 by 150. A quarter turn swaps the parent's sides, so 300 by 600 counts
    // as 600 by 300, and -270 degrees must count as a quarter turn too. A padding of 0.5 halves
    // the fit of 200 by 100 to 100 by 50.
    const std::vector<Case> cases = {
        {Vector2(300, 300), 0, 0, Vector2(300, 150)},
        {Vector2(300, 600), 90, 0, Vector2(600, 300)},
        {Vector2(300, 600), -270, 0, Vector2(600, 300)},
        {Vector2(400, 100), 0, 0.5f, Vector2(100, 50)},
    };
    for (const auto& c : cases)
    {
        auto* parent = Engine::GameObject::CreateUI("Parent");
        parent->GetComponent<Engine::RectTransform>()->SetSizeDelta(c.parent);
        auto* child = Engine::GameObject::CreateUI("Image", parent->transform());
        child->transform()->SetLocalEulerAngles(Vector3(0, 0, c.rotation));
        auto* image = child->AddComponent<Engine::RawImage>();
        image->texture = std::make_shared<Engine::Texture2D>(200, 100);
        const Vector2 size = RawImageExtensions::SizeToParent(*image, c.padding);
        EXPECT_NEAR(size.x, c.size.x, 1e-3f) << c.rotation;
        EXPECT_NEAR(size.y, c.size.y, 1e-3f) << c.rotation;
    }
    // The outline size goes to a copy of the material, made once.
    auto* outlined = Engine::GameObject::CreateUI("Outlined")->AddComponent<Engine::RawImage>();
    outlined->rectTransform()->SetSizeDelta(Vector2(30, 40));
    auto shared = std::make_shared<Engine::Material>(nullptr);
    shared->name = "Outline";
    outlined->material = shared;
    RawImageExtensions::UpdateOutlinePixelSizeInShader(*outlined);
    auto own = outlined->material;
    EXPECT_NE(own, shared);
    // The second call has to reuse the copy made by the first; a new copy per call would pile up
    // materials and lose values set on the earlier one.
    RawImageExtensions::UpdateOutlinePixelSizeInShader(*outlined);
    EXPECT_EQ(outlined->material, own);
    EXPECT_EQ(std::static_pointer_cast<Engine::Material>(own)->GetVector("_Size"), Engine::Vector4(30, 40, 0, 0));
    // The shared material must stay without the property, since other images may draw with it.
    EXPECT_FALSE(shared->HasProperty("_Size"));

    // No texture: zero size; texture without a parent rectangle: unchanged.
    auto* loose = Engine::GameObject::CreateUI("Loose");
    auto* image = loose->AddComponent<Engine::RawImage>();
    loose->GetComponent<Engine::RectTransform>()->SetSizeDelta(Vector2(10, 20));
    image->texture = std::make_shared<Engine::Texture2D>(200, 100);
    EXPECT_EQ(RawImageExtensions::SizeToParent(*image), Vector2(10, 20));
    image->texture.reset();
    EXPECT_EQ(RawImageExtensions::SizeToParent(*image), Vector2(0, 0));
}

TEST_F(GeometryUtilsTest, TrimImageCropsTransparentBorders)
{
    auto texture = std::make_shared<Engine::Texture2D>(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            texture->SetPixel(x, y, Engine::Color(0, 0, 0, 0));
    auto same = GeometryUtils::TrimImage(texture);
    EXPECT_EQ(same, texture);  // nothing visible: the source itself
    texture->SetPixel(5, 7, Engine::Color(1, 0, 0, 1));
    auto one = GeometryUtils::TrimImage(texture);
    EXPECT_EQ(one->width(), 1);
    EXPECT_EQ(one->height(), 1);
    EXPECT_EQ(one->GetPixel(0, 0), Engine::Color(1, 0, 0, 1));
    EXPECT_FALSE(IsAlive(texture.get()));  // the source is destroyed

    auto wide = std::make_shared<Engine::Texture2D>(8, 8);
    // Visible columns 2 to 5 and rows 1 to 3 give a 4 by 3 crop, both ends included. The alpha of
    // 0.5 shows that half transparent pixels count as visible.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            wide->SetPixel(x, y, (x >= 2 && x <= 5 && y >= 1 && y <= 3) ? Engine::Color(0, 1, 0, 0.5f) : Engine::Color(0, 0, 0, 0));
    auto cropped = GeometryUtils::TrimImage(wide);
    EXPECT_EQ(cropped->width(), 4);
    EXPECT_EQ(cropped->height(), 3);
}

TEST_F(GeometryUtilsTest, ScalingDownLeavesFlatAxesAlone)
{
    // A shrink and a negative one (which grows the other axes): the flat axis stays flat either way.
    for (const float byPercent : {0.5f, -0.5f})
    {
        SCOPED_TRACE(byPercent);
        auto root = Engine::GameObject::CreateDetached("Sticker");
        auto mesh = Bundles::CommonParts::MakeBox(Vector3(), Vector3(2, 4, 0));  // flat along z
        root->AddComponent<Engine::MeshFilter>()->sharedMesh = mesh;
        root->AddComponent<Engine::MeshRenderer>();
        auto* owned = Engine::GameObject::Attach(std::move(root), nullptr);
        // Despite its name, the argument is a length taken off each axis and not a share of it:
        // 0.5 turns 2 into 1.5 and 4 into 3.5, while -0.5 gives 2.5 and 4.5. The mesh is changed
        // in place, so the test's own pointer sees the result.
        GeometryUtils::ScaleDownTransform(*owned, byPercent);
        const Vector3 size = mesh->bounds().size();
        EXPECT_NEAR(size.x, 2.0f - byPercent, 1e-5f);
        EXPECT_NEAR(size.y, 4.0f - byPercent, 1e-5f);
        EXPECT_EQ(size.z, 0.0f);
        // A scale factor found by dividing by the flat axis's zero size would put NaN into the
        // vertices, which the bounds alone might not reveal.
        for (const Vector3& v : mesh->vertices())
            EXPECT_FALSE(std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z));
    }
}

TEST_F(GeometryUtilsTest, ScalingDownNeverTurnsAThinAxisInsideOut)
{
    // 4 thousandths thick: thinner than the 6 thousandths brick geometry is shrunk by.
    auto root = Engine::GameObject::CreateDetached("Foil");
    auto mesh = Bundles::CommonParts::MakeBox(Vector3(), Vector3(2, 4, 0.004f));
    // This has to be a copy: the shrink rewrites the vertices of this same mesh.
    const std::vector<Vector3> before = mesh->vertices();
    root->AddComponent<Engine::MeshFilter>()->sharedMesh = mesh;
    root->AddComponent<Engine::MeshRenderer>();
    auto* owned = Engine::GameObject::Attach(std::move(root), nullptr);
    GeometryUtils::ScaleDownTransform(*owned, 0.006f);
    const Vector3 size = mesh->bounds().size();
    EXPECT_NEAR(size.x, 2.0f - 0.006f, 1e-5f);
    // Taking 0.006 from 0.004 would give -0.002 and mirror the box along z, so an axis this thin
    // keeps its thickness while the others shrink.
    EXPECT_NEAR(size.z, 0.004f, 1e-6f);
    const std::vector<Vector3>& after = mesh->vertices();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_FLOAT_EQ(after[i].z, before[i].z) << i;  // each face stays on its own side
}

TEST_F(GeometryUtilsTest, ScalingDownShrinksAMeshSharedByTwoObjectsOnce)
{
    // One glTF mesh drawn by two nodes: both filters hold the same mesh.
    auto* root = Engine::GameObject::Create("3001");
    auto mesh = Bundles::CommonParts::MakeBox(Vector3(), Vector3(2, 4, 6));
    for (const char* name : {"Shell", "ShellCopy"})
    {
        auto* part = Engine::GameObject::Create(name, root->transform());
        part->AddComponent<Engine::MeshFilter>()->sharedMesh = mesh;
        part->AddComponent<Engine::MeshRenderer>();
    }
    // Shrinking once per filter would take the amount off twice and leave x at 1.0. Once per mesh
    // gives 2 - 0.5 = 1.5.
    GeometryUtils::ScaleDownTransform(*root, 0.5f);
    const Vector3 size = mesh->bounds().size();
    EXPECT_NEAR(size.x, 1.5f, 1e-5f);
    EXPECT_NEAR(size.y, 3.5f, 1e-5f);
    EXPECT_NEAR(size.z, 5.5f, 1e-5f);
}

TEST_F(GeometryUtilsTest, GlobalScaleAndNames)
{
    auto* grand = Engine::GameObject::Create("G");
    grand->transform()->SetLocalScale(Vector3(3, 3, 3));
    auto* parent = Engine::GameObject::Create("P", grand->transform());
    parent->transform()->SetLocalScale(Vector3(2, 2, 2));
    auto* child = Engine::GameObject::Create("C", parent->transform());
    child->transform()->SetLocalScale(Vector3(1, 0.5f, 2));
    EXPECT_EQ(GeometryUtils::GlobalScale(*grand->transform()), Vector3(3, 3, 3));
    // The scales multiply axis by axis up the parent chain: (1, 0.5, 2) times 2 times 3 gives (6,
    // 3, 12).
    EXPECT_EQ(GeometryUtils::GlobalScale(*child->transform()), Vector3(6, 3, 12));

    // Only the clone suffix is removed; a trailing digit stays. The other three names are shorter
    // than the 7 characters of the suffix, so cutting must not assume that there is enough text.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"Brick(Clone)", "Brick"}, {"Brick7", "Brick7"}, {"abc", "abc"}, {"", ""}};
    for (const auto& [before, after] : names)
    {
        child->name = before;
        GeometryUtils::SanitizeName(child);
        EXPECT_EQ(child->name, after);
    }
    EXPECT_TRUE(GeometryUtils::IsTablet(2048, 1536));
    EXPECT_FALSE(GeometryUtils::IsTablet(2400, 1080));
    EXPECT_TRUE(GeometryUtils::IsTablet(1080, 2400));
}

TEST_F(GeometryUtilsTest, CurvatureBakingSkipsMeshesThatHaveIt)
{
    auto* object = Engine::GameObject::Create("Part");
    auto mesh = Bundles::CommonParts::MakeBox(Vector3(), Vector3(1, 1, 1));
    object->AddComponent<Engine::MeshFilter>()->sharedMesh = mesh;
    auto* renderer = object->AddComponent<Engine::MeshRenderer>();
    GeometryUtils::ProcessMesh(*renderer, 1000000.0f);
    // The box has 24 vertices, four for each of its six faces, so no vertex is shared across an
    // edge and the normals within a triangle are equal.
    ASSERT_EQ(mesh->GetUVs(3).size(), 24u);
    // Flat faces only: no pair lowers the start value, so every value is 1 / max radius.
    EXPECT_NEAR(mesh->GetUVs(3)[0].x, 1.0f / 1000000.0f, 1e-12f);
    // The marker value shows whether the second call writes: with a maximum radius of 1, a new
    // bake would replace the 9s by 1. A filled channel is taken as already baked.
    mesh->SetUVs(3, std::vector<Vector2>(24, Vector2(9, 9)));
    GeometryUtils::ProcessMesh(*renderer, 1.0f);
    EXPECT_EQ(mesh->GetUVs(3)[0], Vector2(9, 9));
    // The points are 1 apart and their normals differ by a vector of length √2, so the radius is 1
    // / √2, about 0.707, well below the limit of 5.
    EXPECT_NEAR(GeometryUtils::GetRadius(Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(1, 0, 0), 5),
                1.0f / std::sqrt(2.0f), 1e-6f);
}

TEST_F(GeometryUtilsTest, CurvatureBakingBakesOneValuePerVertexWhenStreamsDisagree)
{
    // The mesh accepts vertices set after its triangles and normals, so the normals (and the
    // indices) may name more vertices than there are: only pairs of existing vertices count.
    Engine::Mesh mesh;
    mesh.SetVertices({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)});
    mesh.SetNormals({Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(0, 1, 0)});
    mesh.SetTriangles({0, 1, 2});
    // Two vertices now face three normals, and index 2 points past the end. Of the triangle's
    // three pairs only 0-1 is left, so both vertices get the value of that pair, about 1.414.
    mesh.SetVertices({Vector3(0, 0, 0), Vector3(1, 0, 0)});
    GeometryUtils::ProcessMesh(mesh, 100.0f);
    ASSERT_EQ(mesh.GetUVs(3).size(), 2u);
    const float radius = GeometryUtils::GetRadius(Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0),
                                                  Vector3(1, 0, 0), 100.0f);
    EXPECT_NEAR(mesh.GetUVs(3)[0].x, 1.0f / radius, 1e-5f);
    EXPECT_NEAR(mesh.GetUVs(3)[1].x, 1.0f / radius, 1e-5f);
}

TEST_F(GeometryUtilsTest, CurvatureBakingTakesTheTrianglesOfEachSubMesh)
{
    // Sub-mesh 0 holds one triangle and a stray index after it (the mesh accepts index lists of
    // any length); sub-mesh 1 a curved triangle of its own. Its pairs are its own vertices', not
    // ones shifted across the end of sub-mesh 0.
    Engine::Mesh mesh;
    mesh.SetVertices({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(50, 50, 50),
                      Vector3(0, 0, 5), Vector3(1, 0, 5), Vector3(0, 1, 5)});
    mesh.SetNormals({Vector3(0, 0, 1), Vector3(0, 0, 1), Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(0, 0, 1),
                     Vector3(1, 0, 0), Vector3(0, 1, 0)});
    mesh.SetSubMeshCount(2);
    // Joining the two lists would group the indices as 0 1 2, 3 4 5 and a lone 6, pairing the far
    // vertex 3 with 4 and 5 and losing the pairs of 6. Each list has to be split into triangles on
    // its own, dropping the leftover index.
    mesh.SetTriangles({0, 1, 2, 3}, 0);
    mesh.SetTriangles({4, 5, 6}, 1);
    const float maxRadius = 100.0f;
    GeometryUtils::ProcessMesh(mesh, maxRadius);
    const auto& uv4 = mesh.GetUVs(3);
    ASSERT_EQ(uv4.size(), 7u);
    auto value = [&](int a, int b)
    {
        return 1.0f / GeometryUtils::GetRadius(mesh.vertices()[static_cast<size_t>(a)],
                                               mesh.normals()[static_cast<size_t>(a)],
                                               mesh.vertices()[static_cast<size_t>(b)],
                                               mesh.normals()[static_cast<size_t>(b)], maxRadius);
    };
    // The flat triangle and the stray vertex keep the start value.
    for (size_t v : {0u, 1u, 2u, 3u})
        EXPECT_NEAR(uv4[v].x, 1.0f / maxRadius, 1e-7f) << "vertex " << v;
    // A vertex keeps the tightest curve of its two pairs: the smallest radius, hence the largest
    // reciprocal. Pairs 4-5 and 4-6 are 1 apart and give about 1.414, pair 5-6 is √2 apart and
    // gives 1, so all three vertices end at about 1.414.
    EXPECT_NEAR(uv4[4].x, std::max(value(4, 5), value(4, 6)), 1e-5f);
    EXPECT_NEAR(uv4[5].x, std::max(value(4, 5), value(5, 6)), 1e-5f);
    EXPECT_NEAR(uv4[6].x, std::max(value(4, 6), value(5, 6)), 1e-5f);
}
TEST_F(GeometryUtilsTest, ColoursVectorsAndMatrices)
{
    // A target of 1 gives white whatever the hue, and alpha passes through unchanged.
    const Engine::Color white = GeometryUtils::AdjustForAbsorbance(Engine::Color(0.2f, 0.5f, 0.1f, 0.3f), 1.0f);
    EXPECT_EQ(white, Engine::Color(1, 1, 1, 0.3f));
    EXPECT_EQ(GeometryUtils::AdjustForAbsorbance(Engine::Color(0.7f, 0.7f, 0.7f, 1), 0.25f), Engine::Color(0.25f, 0.25f, 0.25f, 1));
    // The result must reach a grey value of 0.4 while red stays the stronger channel, so the hue
    // is not simply flattened to grey.
    const Engine::Color hue = GeometryUtils::AdjustForAbsorbance(Engine::Color(1, 0.2f, 0.1f, 1), 0.4f);
    EXPECT_NEAR(GeometryUtils::GreyScale(hue.r, hue.g, hue.b), 0.4f, 1e-3f);
    EXPECT_GT(hue.r, hue.g);

    EXPECT_TRUE(GeometryUtils::ApproxVectors(Vector3(1, 0, 0), Vector3(1, 0.01f, 0), 0.99f, 0.02f));
    // The vectors are perpendicular, so the direction limit rejects them, even though their
    // distance of √2 is within the generous 2.
    EXPECT_FALSE(GeometryUtils::ApproxVectors(Vector3(1, 0, 0), Vector3(0, 1, 0), 0.5f, 2.0f));
    // The lengths differ by 0.5 on about 10, roughly 5 percent, which is inside the allowed 10
    // percent.
    EXPECT_TRUE(GeometryUtils::ApproxVectorsMagnitudePercent(Vector3(10, 0, 0), Vector3(10.5f, 0, 0), 0.1f));

    const auto id = GeometryUtils::RotationQuarternion(Engine::Quaternion(0, 0, 0, 1));
    // A default matrix holds zeros here, not the identity, so halfway to the identity the diagonal
    // is 0.5. Without clamping, a time of 7 would give 7 below.
    const auto half = GeometryUtils::MatrixLerp(Engine::Matrix4x4(), id, 0.5f);
    EXPECT_FLOAT_EQ(half(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(GeometryUtils::MatrixLerp(Engine::Matrix4x4(), id, 7.0f)(3, 3), 1.0f);  // time clamped
    // At 90 degrees the distance of 2 goes wholly to x: 1 + 2 = 3, while z stays at the centre's
    // 1.
    const Vector3 p = GeometryUtils::CalculatePosition(0, 90, 2, Vector3(1, 1, 1));
    EXPECT_NEAR(p.x, 3.0f, 1e-5f);
    EXPECT_NEAR(p.z, 1.0f, 1e-5f);

    auto colour = GeometryUtils::CreateTextureForColor(Engine::Color(1, 0, 0, 1), 3, 2);
    EXPECT_EQ(colour->format(), Engine::TextureFormat::RGB24);
    // Pixel (2, 1) is the last one of a 3 by 2 texture, so the fill has to reach the far corner.
    EXPECT_EQ(colour->GetPixel(2, 1).r, 1.0f);
    auto scaled = GeometryUtils::ScaleTexture(*colour, 6, 4);
    EXPECT_EQ(scaled->width(), 6);
    EXPECT_EQ(GeometryUtils::CreateSpriteFromTexture(colour)->pivot(), Vector2(1.5f, 1.0f));  // centre, in pixels
}

}  // namespace
