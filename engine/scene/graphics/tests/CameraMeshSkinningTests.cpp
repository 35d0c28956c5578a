// Camera maths (projections, viewport and pixel rectangles, point conversions, rays, copies), CPU
// skinning with baked poses, and mesh combining with its index width and recalculated streams.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>

#include "engine/scene/GameObject.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/Transform.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "engine/scene/graphics/RenderTexture.h"

namespace
{
using namespace Engine;

void ExpectNear(const Vector3& a, const Vector3& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

class SceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SceneRuntime::Instance().Reset();
        Screen::SetResolution(1000, 500);
    }
    void TearDown() override
    {
        SceneRuntime::Instance().Reset();
        Screen::Reset();
    }
};

using CameraTest = SceneTest;

TEST_F(CameraTest, PointsGoToTheScreenAndBackInBothProjections)
{
    auto* object = GameObject::Create("camera");
    auto* camera = object->AddComponent<Camera>();
    object->transform()->SetPosition(Vector3(1, 2, -6));
    object->transform()->LookAt(Vector3(0, 0, 0));
    for (bool orthographic : {false, true})
    {
        SCOPED_TRACE(orthographic);
        camera->orthographic = orthographic;
        // What the camera looks at is in the middle of the screen, at its distance.
        const Vector3 centre = camera->WorldToScreenPoint(Vector3(0, 0, 0));
        EXPECT_NEAR(centre.x, 500.0f, 1e-2f);
        EXPECT_NEAR(centre.y, 250.0f, 1e-2f);
        EXPECT_NEAR(centre.z, Vector3(1, 2, -6).magnitude(), 1e-3f);
        for (const Vector3 p : {Vector3(0.5f, -1, 2), Vector3(-2, 1, 0), Vector3(3, 3, 3)})
        {
            SCOPED_TRACE(p.ToString());
            ExpectNear(camera->ScreenToWorldPoint(camera->WorldToScreenPoint(p)), p, 1e-3f);
            ExpectNear(camera->ViewportToWorldPoint(camera->WorldToViewportPoint(p)), p, 1e-3f);
            // The ray through a point's screen position passes through the point.
            const Ray ray = camera->ScreenPointToRay(camera->WorldToScreenPoint(p));
            const Vector3 toPoint = p - ray.origin;
            ExpectNear(Vector3::Cross(ray.direction, toPoint), Vector3(), 1e-3f);
            EXPECT_GT(Vector3::Dot(ray.direction, toPoint), 0.0f);
            if (orthographic)
                ExpectNear(ray.direction, object->transform()->forward(), 1e-5f);
        }
    }
    // Orthographic: half the height is the size, across it is size × aspect.
    camera->orthographicSize = 2.0f;
    object->transform()->SetPosition(Vector3(0, 0, -10));
    object->transform()->SetRotation(Quaternion::identity);
    const Vector3 corner = camera->WorldToScreenPoint(Vector3(4, 2, 0));
    EXPECT_NEAR(corner.x, 1000.0f, 1e-2f);
    EXPECT_NEAR(corner.y, 500.0f, 1e-2f);
    // Perspective: a point on the top edge of the field of view is on the top edge of the screen.
    camera->orthographic = false;
    camera->fieldOfView = 90.0f;
    EXPECT_NEAR(camera->WorldToViewportPoint(Vector3(0, 10, 0)).y, 1.0f, 1e-4f);
}

TEST_F(CameraTest, ScreenPointsAtDistanceZeroLieInTheCamerasPlane)
{
    // Distance 0 has no clip depth in a perspective projection; the point is still well defined:
    // every line of sight starts at the camera, an orthographic one somewhere in its plane.
    auto* object = GameObject::Create("camera");
    auto* camera = object->AddComponent<Camera>();
    object->transform()->SetPosition(Vector3(1, 2, -6));
    object->transform()->LookAt(Vector3(0, 0, 0));
    enum class Kind
    {
        Perspective,
        Orthographic,
        CustomPerspective
    };
    for (Kind kind : {Kind::Perspective, Kind::Orthographic, Kind::CustomPerspective})
    {
        SCOPED_TRACE(static_cast<int>(kind));
        camera->ResetProjectionMatrix();
        camera->orthographic = kind == Kind::Orthographic;
        if (kind == Kind::CustomPerspective)
            camera->SetProjectionMatrix(Matrix4x4::Perspective(40.0f, 1.5f, 0.5f, 100.0f));
        for (const Vector3 screen : {Vector3(500, 250, 0), Vector3(300, 100, 0), Vector3(0, 500, 0)})
        {
            SCOPED_TRACE(screen.ToString());
            const Vector3 world = camera->ScreenToWorldPoint(screen);
            if (kind == Kind::Orthographic)
                ExpectNear(camera->WorldToScreenPoint(world), screen, 1e-2f);
            else
                ExpectNear(world, object->transform()->position(), 1e-3f);
            ExpectNear(camera->ViewportToWorldPoint(camera->ScreenToViewportPoint(screen)), world, 1e-3f);
        }
    }
}

TEST_F(CameraTest, RectanglesPixelSizesAspectAndProjectionsFollowTheTarget)
{
    auto* object = GameObject::Create("camera");
    auto* camera = object->AddComponent<Camera>();
    EXPECT_EQ(camera->pixelWidth(), 1000);
    EXPECT_EQ(camera->pixelHeight(), 500);
    EXPECT_FLOAT_EQ(camera->aspect(), 2.0f);
    camera->SetRect(Rect(0.5f, 0.0f, 0.8f, 0.5f));  // clipped to the right half
    EXPECT_EQ(camera->pixelRect(), Rect(500, 0, 500, 250));
    EXPECT_FLOAT_EQ(camera->aspect(), 2.0f);
    // Screen points count from the rectangle's corner.
    EXPECT_EQ(camera->ViewportToScreenPoint(Vector3(0.5f, 0.5f, 3)), Vector3(750, 125, 3));
    EXPECT_EQ(camera->ScreenToViewportPoint(Vector3(750, 125, 3)), Vector3(0.5f, 0.5f, 3));

    auto target = std::make_shared<RenderTexture>(300, 300);
    camera->targetTexture = target;
    EXPECT_EQ(camera->pixelRect(), Rect(150, 0, 150, 150));
    camera->SetRect(Rect(0, 0, 1, 1));
    EXPECT_FLOAT_EQ(camera->aspect(), 1.0f);
    camera->SetAspect(3.0f);
    EXPECT_FLOAT_EQ(camera->aspect(), 3.0f);
    camera->ResetAspect();
    EXPECT_FLOAT_EQ(camera->aspect(), 1.0f);
    // A viewport of no height has no ratio of its own: 1 instead of a division by zero.
    camera->SetRect(Rect(0, 0, 1, 0));
    EXPECT_FLOAT_EQ(camera->aspect(), 1.0f);
    camera->SetRect(Rect(0, 0, 1, 1));

    const Matrix4x4 lens = camera->projectionMatrix();
    EXPECT_EQ(lens, Matrix4x4::Perspective(60.0f, 1.0f, 0.3f, 1000.0f));
    const Matrix4x4 custom = Matrix4x4::Ortho(-1, 1, -1, 1, 0.1f, 10.0f);
    camera->SetProjectionMatrix(custom);
    EXPECT_TRUE(camera->HasCustomProjection());
    camera->fieldOfView = 20.0f;
    EXPECT_EQ(camera->projectionMatrix(), custom);  // a set matrix wins over the lens
    camera->ResetProjectionMatrix();
    EXPECT_EQ(camera->projectionMatrix(), Matrix4x4::Perspective(20.0f, 1.0f, 0.3f, 1000.0f));
}

TEST_F(CameraTest, CopyFromTakesEverySettingAndThePose)
{
    auto* a = GameObject::Create("a")->AddComponent<Camera>();
    auto* b = GameObject::Create("b")->AddComponent<Camera>();
    a->transform()->SetPosition(Vector3(1, 2, 3));
    a->transform()->SetRotation(Quaternion::Euler(10, 20, 0));
    a->orthographic = true;
    a->orthographicSize = 7.0f;
    a->nearClipPlane = 0.01f;
    a->cullingMask = 0x0Fu;
    a->clearFlags = CameraClearFlags::SolidColor;
    a->backgroundColor = Color(1, 0, 0, 1);
    a->SetRect(Rect(0.1f, 0.2f, 0.3f, 0.4f));
    a->SetAspect(1.25f);
    a->targetTexture = std::make_shared<RenderTexture>(64, 32);
    b->CopyFrom(*a);
    EXPECT_TRUE(b->orthographic);
    EXPECT_EQ(b->orthographicSize, 7.0f);
    EXPECT_EQ(b->cullingMask, 0x0Fu);
    EXPECT_EQ(b->clearFlags, CameraClearFlags::SolidColor);
    EXPECT_EQ(b->rect(), a->rect());
    EXPECT_EQ(b->aspect(), 1.25f);
    EXPECT_EQ(b->targetTexture, a->targetTexture);
    EXPECT_EQ(b->transform()->position(), Vector3(1, 2, 3));
    EXPECT_EQ(b->projectionMatrix(), a->projectionMatrix());
    EXPECT_EQ(b->worldToCameraMatrix(), a->worldToCameraMatrix());
}

using SkinningTest = SceneTest;

// Two vertices on a bone each and one shared half and half, bones at the origin at bind time.
std::shared_ptr<Mesh> TwoBoneMesh()
{
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices({Vector3(0, 0, 0), Vector3(0, 2, 0), Vector3(0, 1, 0)});
    mesh->SetNormals({Vector3(1, 0, 0), Vector3(1, 0, 0), Vector3(1, 0, 0)});
    mesh->SetUVs(0, {Vector2(0, 0), Vector2(0, 1), Vector2(0, 0.5f)});
    mesh->SetTriangles({0, 1, 2});
    BoneWeight lower, upper, shared;
    lower.boneIndex = {0, 0, 0, 0};
    lower.weight = {1, 0, 0, 0};
    upper.boneIndex = {1, 0, 0, 0};
    upper.weight = {1, 0, 0, 0};
    shared.boneIndex = {0, 1, 0, 0};
    shared.weight = {0.5f, 0.5f, 0, 0};
    mesh->SetBoneWeights({lower, upper, shared});
    mesh->SetBindposes({Matrix4x4::identity, Matrix4x4::identity});
    return mesh;
}

TEST_F(SkinningTest, BakedPosesFollowTheWeightedBonesInTheRenderersSpace)
{
    auto* object = GameObject::Create("skinned");
    object->transform()->SetPosition(Vector3(10, 0, 0));
    auto* renderer = object->AddComponent<SkinnedMeshRenderer>();
    renderer->sharedMesh = TwoBoneMesh();
    auto* lower = GameObject::Create("lower")->transform();
    auto* upper = GameObject::Create("upper")->transform();
    renderer->bones = {lower, upper};
    // The upper bone moves 4 up and turns a quarter about z; the lower one stays.
    upper->SetPosition(Vector3(0, 4, 0));
    upper->SetRotation(Quaternion::Euler(0, 0, 90));

    Mesh baked;
    renderer->BakeMesh(baked);
    ASSERT_EQ(baked.vertexCount(), 3);
    // In the renderer's space, which sits 10 to the right.
    ExpectNear(baked.vertices()[0], Vector3(-10, 0, 0), 1e-4f);
    ExpectNear(baked.vertices()[1], Vector3(-12, 4, 0), 1e-4f);
    ExpectNear(baked.vertices()[2], (Vector3(-10, 1, 0) + Vector3(-11, 4, 0)) * 0.5f, 1e-4f);
    ExpectNear(baked.normals()[1], Vector3(0, 1, 0), 1e-4f);
    EXPECT_EQ(baked.uv(), renderer->sharedMesh->uv());
    EXPECT_EQ(baked.triangles(), renderer->sharedMesh->triangles());
    // The world box of the pose.
    const Bounds box = renderer->bounds();
    ExpectNear(box.min(), Vector3(-2, 0, 0), 1e-4f);
    ExpectNear(box.max(), Vector3(0, 4, 0), 1e-4f);

    // A missing bone leaves its vertices where they were bound (in the renderer's space).
    renderer->bones = {lower, nullptr};
    renderer->BakeMesh(baked);
    ExpectNear(baked.vertices()[1], Vector3(0, 2, 0), 1e-4f);

    // Baking into the renderer's own mesh keeps every stream it bakes from.
    renderer->bones = {lower, upper};
    auto own = renderer->sharedMesh;
    renderer->BakeMesh(*own);
    ASSERT_EQ(own->vertexCount(), 3);
    ExpectNear(own->vertices()[1], Vector3(-12, 4, 0), 1e-4f);
    EXPECT_EQ(own->uv().size(), 3u);
    EXPECT_EQ(own->triangles(), (std::vector<int>{0, 1, 2}));
}

// A mesh given fewer vertices after its triangles keeps triangles that name vertices it no longer
// has; such a sub-mesh is not drawn. Baking a pose of it works all the same (it threw, and with it
// the renderer's bounds): that sub-mesh bakes empty, the others keep their triangles.
TEST_F(SkinningTest, SubMeshesNamingVerticesPastTheMeshBakeEmpty)
{
    auto* object = GameObject::Create("skinned");
    auto* renderer = object->AddComponent<SkinnedMeshRenderer>();
    auto mesh = TwoBoneMesh();
    mesh->SetVertices({Vector3(0, 0, 0), Vector3(0, 2, 0), Vector3(0, 1, 0), Vector3(1, 1, 0)});
    mesh->SetSubMeshCount(2);
    mesh->SetTriangles({0, 1, 2}, 0);
    mesh->SetTriangles({1, 3, 2}, 1);
    mesh->SetVertices({Vector3(0, 0, 0), Vector3(0, 2, 0), Vector3(0, 1, 0)});
    renderer->sharedMesh = mesh;
    renderer->bones = {GameObject::Create("lower")->transform(), GameObject::Create("upper")->transform()};

    Mesh baked;
    ASSERT_NO_THROW(renderer->BakeMesh(baked));
    EXPECT_EQ(baked.vertexCount(), 3);
    ASSERT_EQ(baked.subMeshCount(), 2);
    EXPECT_EQ(baked.GetTriangles(0), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(baked.GetTriangles(1).empty());
    Bounds box;
    ASSERT_NO_THROW(box = renderer->bounds());
    ExpectNear(box.max(), Vector3(0, 2, 0), 1e-4f);
}

TEST(MeshCombineTest, SourcesAreAppendedTransformedAndChecked)
{
    auto quad = std::make_shared<Mesh>();
    quad->SetVertices({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0)});
    quad->SetTriangles({0, 1, 2, 0, 2, 3});
    quad->SetNormals({Vector3(0, 0, -1), Vector3(0, 0, -1), Vector3(0, 0, -1), Vector3(0, 0, -1)});
    auto bare = std::make_shared<Mesh>();  // no normals: filled with zero normals
    bare->SetVertices({Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)});
    bare->SetTriangles({0, 1, 2});
    bare->SetColors({Color(1, 0, 0, 1), Color(1, 0, 0, 1), Color(1, 0, 0, 1)});

    Mesh combined;
    combined.CombineMeshes({{quad, 0, Matrix4x4::Translate(Vector3(5, 0, 0))}, {nullptr, 0, Matrix4x4::identity},
                            {bare, 0, Matrix4x4::identity}});
    ASSERT_EQ(combined.vertexCount(), 7);
    EXPECT_EQ(combined.vertices()[1], Vector3(6, 0, 0));
    EXPECT_EQ(combined.subMeshCount(), 1);
    EXPECT_EQ(combined.triangles(), (std::vector<int>{0, 1, 2, 0, 2, 3, 4, 5, 6}));
    ASSERT_EQ(combined.normals().size(), 7u);
    EXPECT_EQ(combined.normals()[4], Vector3());
    ASSERT_EQ(combined.colors().size(), 7u);
    EXPECT_EQ(combined.colors()[0], Color(1, 1, 1, 1));  // the quad had no colours
    EXPECT_EQ(combined.bounds().max(), Vector3(6, 1, 1));

    // Separate sub-meshes take each source's chosen sub-mesh.
    combined.CombineMeshes({{quad, 0, Matrix4x4::identity}, {bare, 0, Matrix4x4::identity}}, false);
    EXPECT_EQ(combined.subMeshCount(), 2);
    EXPECT_EQ(combined.GetTriangles(1), (std::vector<int>{4, 5, 6}));

    // Under a non-uniform scale normals stay perpendicular to their surface.
    auto slope = std::make_shared<Mesh>();
    slope->SetVertices({Vector3(0, 0, 0), Vector3(1, 1, 0), Vector3(0, 0, 1)});
    slope->SetTriangles({0, 1, 2});
    slope->RecalculateNormals();
    Mesh stretched;
    stretched.CombineMeshes({{slope, 0, Matrix4x4::Scale(Vector3(4, 1, 1))}});
    const Vector3 edge = stretched.vertices()[1] - stretched.vertices()[0];
    EXPECT_NEAR(Vector3::Dot(stretched.normals()[0], edge), 0.0f, 1e-5f);
    EXPECT_NEAR(stretched.normals()[0].magnitude(), 1.0f, 1e-5f);
}

TEST(MeshCombineTest, SixteenBitMeshesRefuseWhatTheyCannotIndex)
{
    auto big = std::make_shared<Mesh>();
    big->SetVertices(std::vector<Vector3>(40000, Vector3(0, 0, 0)));
    Mesh sixteen;
    EXPECT_THROW(sixteen.CombineMeshes({{big, 0, Matrix4x4::identity}, {big, 0, Matrix4x4::identity}}), std::length_error);
    EXPECT_EQ(sixteen.vertexCount(), 0);
    Mesh wide;
    wide.SetIndexFormat(IndexFormat::UInt32);
    wide.CombineMeshes({{big, 0, Matrix4x4::identity}, {big, 0, Matrix4x4::identity}});
    EXPECT_EQ(wide.vertexCount(), 80000);
    EXPECT_THROW(wide.SetIndexFormat(IndexFormat::UInt16), std::length_error);
    EXPECT_EQ(wide.indexFormat(), IndexFormat::UInt32);
}

// A source sub-mesh whose triangles name vertices past its mesh adds no triangles: offset like the
// others, its stale indices named the next source's vertices and drew triangles across both.
TEST(MeshCombineTest, SubMeshesNamingVerticesPastTheirMeshAddNoTriangles)
{
    auto stale = std::make_shared<Mesh>();
    stale->SetVertices({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(1, 1, 0)});
    stale->SetSubMeshCount(2);
    stale->SetTriangles({0, 1, 2}, 0);
    stale->SetTriangles({1, 3, 2}, 1);
    stale->SetVertices({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)});
    auto next = std::make_shared<Mesh>();
    next->SetVertices({Vector3(5, 0, 0), Vector3(6, 0, 0), Vector3(5, 1, 0)});
    next->SetTriangles({0, 1, 2});

    Mesh merged;
    merged.CombineMeshes({{stale, 0, Matrix4x4::identity}, {next, 0, Matrix4x4::identity}});
    ASSERT_EQ(merged.vertexCount(), 6);
    EXPECT_EQ(merged.triangles(), (std::vector<int>{0, 1, 2, 3, 4, 5}));

    Mesh separate;
    separate.CombineMeshes({{stale, 1, Matrix4x4::identity}, {next, 0, Matrix4x4::identity}}, false);
    ASSERT_EQ(separate.subMeshCount(), 2);
    EXPECT_TRUE(separate.GetTriangles(0).empty());
    EXPECT_EQ(separate.GetTriangles(1), (std::vector<int>{3, 4, 5}));
}

// Indices after a sub-mesh's last whole triangle draw nothing; merged into one list they would
// pair with the next sub-mesh's indices and shift every triangle after them.
TEST(MeshCombineTest, IndicesAfterASubMeshsLastWholeTriangleAreLeftOut)
{
    auto ragged = std::make_shared<Mesh>();
    ragged->SetVertices({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(1, 1, 0)});
    ragged->SetSubMeshCount(2);
    ragged->SetTriangles({0, 1, 2, 3}, 0);
    ragged->SetTriangles({1, 3, 2}, 1);
    auto next = std::make_shared<Mesh>();
    next->SetVertices({Vector3(5, 0, 0), Vector3(6, 0, 0), Vector3(5, 1, 0)});
    next->SetTriangles({0, 1, 2, 0});

    Mesh merged;
    merged.CombineMeshes({{ragged, 0, Matrix4x4::identity}, {next, 0, Matrix4x4::identity}});
    ASSERT_EQ(merged.subMeshCount(), 1);
    EXPECT_EQ(merged.triangles(), (std::vector<int>{0, 1, 2, 1, 3, 2, 4, 5, 6}));

    Mesh separate;
    separate.CombineMeshes({{ragged, 0, Matrix4x4::identity}, {next, 0, Matrix4x4::identity}}, false);
    ASSERT_EQ(separate.subMeshCount(), 2);
    EXPECT_EQ(separate.GetTriangles(0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(separate.GetTriangles(1), (std::vector<int>{4, 5, 6}));
}

TEST(MeshStreamsTest, NormalsAndTangentsAreRecalculatedFromTheTriangles)
{
    Mesh mesh;
    mesh.SetVertices({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0), Vector3(5, 5, 5)});
    mesh.SetUVs(0, {Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1), Vector2(0, 0)});
    mesh.SetTriangles({0, 1, 2, 0, 2, 3});
    mesh.RecalculateNormals();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(mesh.normals()[static_cast<size_t>(i)], Vector3(0, 0, 1));
    EXPECT_EQ(mesh.normals()[4], Vector3());  // in no triangle
    mesh.RecalculateTangents();
    ASSERT_EQ(mesh.tangents().size(), 5u);
    EXPECT_EQ(mesh.tangents()[0], Vector4(1, 0, 0, 1));  // along u, right-handed

    // Fewer vertices than the triangles name: the triangles that reach past the end are skipped
    // instead of read out of bounds.
    mesh.SetVertices({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0)});
    mesh.SetUVs(0, {Vector2(0, 0), Vector2(1, 0), Vector2(1, 1)});
    mesh.RecalculateNormals();
    ASSERT_EQ(mesh.normals().size(), 3u);
    EXPECT_EQ(mesh.normals()[0], Vector3(0, 0, 1));
    mesh.RecalculateTangents();
    EXPECT_EQ(mesh.tangents().size(), 3u);
}

}  // namespace
