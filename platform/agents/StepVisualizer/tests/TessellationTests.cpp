#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

#include "engine/scene/GameObject.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/graphics/Mesh.h"
#include "platform/agents/StepVisualizer/Tessellation/TesselationController.h"

namespace
{
using Engine::Vector2;
using Engine::Vector3;
using ZORVPlatform::Agents::StepVisualizer::Tessellation::TesselationController;

/// A w × h rectangle in the xy plane as two triangles sharing the diagonal 0–2.
std::shared_ptr<Engine::Mesh> Quad(float w, float h)
{
    auto mesh = std::make_shared<Engine::Mesh>();
    mesh->SetVertices({{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}});
    mesh->SetNormals({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
    mesh->SetUVs(0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    mesh->SetTriangles({0, 2, 1, 0, 3, 2});
    mesh->RecalculateBounds();
    return mesh;
}

struct Result
{
    std::shared_ptr<Engine::Mesh> mesh;
    TesselationController* controller;
};

class TessellationTest : public ::testing::Test
{
protected:
    void SetUp() override { Engine::SceneRuntime::Instance().Reset(); }
    void TearDown() override { Engine::SceneRuntime::Instance().Reset(); }

    Result Tessellate(std::shared_ptr<Engine::Mesh> mesh, float maxLength, int cap = 65535)
    {
        auto* object = Engine::GameObject::Create("Shell");
        auto* filter = object->AddComponent<Engine::MeshFilter>();
        filter->sharedMesh = std::move(mesh);
        auto* controller = object->AddComponent<TesselationController>();
        controller->maxLength = maxLength;
        controller->maxVertexCount = cap;
        controller->Tesselate();
        return {filter->sharedMesh, controller};
    }
};

Vector3 Normal(const Engine::Mesh& mesh, size_t t)
{
    const auto& v = mesh.vertices();
    const auto& idx = mesh.triangles();
    const Vector3 a = v[static_cast<size_t>(idx[t * 3])];
    const Vector3 b = v[static_cast<size_t>(idx[t * 3 + 1])];
    const Vector3 c = v[static_cast<size_t>(idx[t * 3 + 2])];
    return Vector3::Cross(c - a, b - a);
}
}  // namespace

// Golden counts for the fixture quads, and over every result: no triangle edge longer than the
// limit, every triangle facing as its source, the triangle area preserved, and no crack: every
// interior edge is used by exactly two triangles.
TEST_F(TessellationTest, QuadsSplitIntoJoinedTrianglesWithinTheLimit)
{
    struct Row
    {
        float w, h, maxLength;
        int vertices, triangles;
    };
    const Row rows[] = {
        {1.0f, 1.0f, 2.0f, 4, 2},     // within the limit: unchanged
        {1.0f, 1.0f, 0.5f, 12, 14},   // sides in two, the diagonal in three, one cut split per triangle
        {2.0f, 1.0f, 0.5f, 23, 32},
        {4.0f, 1.0f, 0.25f, 176, 310},
    };
    for (const Row& row : rows)
    {
        Result r = Tessellate(Quad(row.w, row.h), row.maxLength);
        const auto& v = r.mesh->vertices();
        const auto idx = r.mesh->triangles();
        EXPECT_EQ(static_cast<int>(v.size()), row.vertices) << row.w << "x" << row.h << " @" << row.maxLength;
        EXPECT_EQ(static_cast<int>(idx.size() / 3), row.triangles) << row.w << "x" << row.h << " @" << row.maxLength;
        float area = 0.0f;
        std::map<std::pair<int, int>, int> uses;
        for (size_t t = 0; t < idx.size() / 3; ++t)
        {
            const Vector3 n = Normal(*r.mesh, t);
            EXPECT_GT(n.z, 0.0f) << "faces as its source";
            area += n.magnitude() / 2.0f;
            for (int k = 0; k < 3; ++k)
            {
                const int a = idx[t * 3 + static_cast<size_t>(k)];
                const int b = idx[t * 3 + static_cast<size_t>((k + 1) % 3)];
                EXPECT_LE(Vector3::Distance(v[static_cast<size_t>(a)], v[static_cast<size_t>(b)]),
                          row.maxLength * 1.0001f);
                ++uses[{std::min(a, b), std::max(a, b)}];
            }
        }
        EXPECT_NEAR(area, row.w * row.h, 1e-3f);
        for (const auto& [edge, count] : uses)
        {
            const Vector3 a = v[static_cast<size_t>(edge.first)];
            const Vector3 b = v[static_cast<size_t>(edge.second)];
            const bool boundary = (a.x == 0 && b.x == 0) || (a.y == 0 && b.y == 0) ||
                                  (std::abs(a.x - row.w) < 1e-5f && std::abs(b.x - row.w) < 1e-5f) ||
                                  (std::abs(a.y - row.h) < 1e-5f && std::abs(b.y - row.h) < 1e-5f);
            EXPECT_EQ(count, boundary ? 1 : 2) << "edge " << edge.first << "-" << edge.second;
        }
    }
}

// The pieces are turned to face as their source whatever the mesh's size: a sticker measured in
// metres splits into the same triangles as one in larger units (scales by powers of two keep the
// split exact), none of them facing away.
TEST_F(TessellationTest, PiecesFaceAsTheirSourceAtAnyScale)
{
    const size_t triangles = Tessellate(Quad(1.6f, 0.8f), 0.08f).mesh->triangles().size() / 3;
    for (const float scale : {1.0f, 1.0f / 64.0f, 1.0f / 1024.0f})
    {
        Result r = Tessellate(Quad(1.6f * scale, 0.8f * scale), 0.08f * scale);
        const size_t count = r.mesh->triangles().size() / 3;
        EXPECT_EQ(count, triangles) << "scale " << scale;
        int away = 0;
        for (size_t t = 0; t < count; ++t)
        {
            away += Normal(*r.mesh, t).z > 0.0f ? 0 : 1;
        }
        EXPECT_EQ(away, 0) << "scale " << scale;
    }
}

// The shared diagonal is split once: both triangles use the same new vertices on it, and the
// split points carry interpolated texture coordinates.
TEST_F(TessellationTest, SharedEdgesKeepIdenticalVertices)
{
    Result r = Tessellate(Quad(1.0f, 1.0f), 0.5f);
    const auto& edges = r.controller->Edges();
    const auto diagonal = std::find_if(edges.begin(), edges.end(), [](const auto& e) { return e->t2 >= 0; });
    ASSERT_NE(diagonal, edges.end());
    EXPECT_EQ((*diagonal)->t1, 0);
    EXPECT_EQ((*diagonal)->t2, 1);
    ASSERT_EQ((*diagonal)->vList.size(), 4u);
    std::set<int> inner((*diagonal)->vList.begin() + 1, (*diagonal)->vList.end() - 1);
    std::map<int, std::set<int>> usedBy;
    const auto idx = r.mesh->triangles();
    for (size_t t = 0; t < idx.size() / 3; ++t)
    {
        for (int k = 0; k < 3; ++k)
        {
            usedBy[idx[t * 3 + static_cast<size_t>(k)]].insert(static_cast<int>(t));
        }
    }
    for (int vertex : inner)
    {
        EXPECT_GE(usedBy[vertex].size(), 2u);
        const Vector2 uv = r.mesh->uv()[static_cast<size_t>(vertex)];
        EXPECT_NEAR(uv.x, uv.y, 1e-5f) << "on the diagonal";
    }
}

// Input quirks: a zero-length edge gets no new point; trailing indices that do not make a
// triangle are ignored; a third triangle on an edge becomes its t2.
TEST_F(TessellationTest, DegenerateInputIsHandled)
{
    auto mesh = std::make_shared<Engine::Mesh>();
    mesh->SetVertices({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    mesh->SetTriangles({0, 1, 2, 0, 2, 3, 2, 0, 4, 0, 2});
    Result r = Tessellate(mesh, 10.0f);
    EXPECT_EQ(r.controller->Triangles().size(), 3u);
    EXPECT_EQ(r.mesh->vertexCount(), 5);
    const auto& edges = r.controller->Edges();
    const auto shared = std::find_if(edges.begin(), edges.end(),
                                     [](const auto& e) { return (e->v1 == 0 && e->v2 == 2) || (e->v1 == 2 && e->v2 == 0); });
    ASSERT_NE(shared, edges.end());
    EXPECT_EQ((*shared)->t2, 2);
    r = Tessellate(mesh, 0.1f);
    const auto zero = std::find_if(r.controller->Edges().begin(), r.controller->Edges().end(),
                                   [](const auto& e) { return e->vList.front() + e->vList.back() == 1; });
    ASSERT_NE(zero, r.controller->Edges().end());
    EXPECT_EQ((*zero)->vList.size(), 2u);
}

// A large mesh split finely would grow about a thousandfold; the cap coarsens the split so the
// result stays within the vertex budget (and the mesh stays whole).
TEST_F(TessellationTest, VertexCountIsCapped)
{
    Result r = Tessellate(Quad(100.0f, 100.0f), 0.25f, 20000);
    EXPECT_LE(r.mesh->vertexCount(), 20000);
    EXPECT_GT(r.mesh->vertexCount(), 4000);
    EXPECT_GT(r.controller->EffectiveMaxLength(), 0.25f);
    float area = 0.0f;
    for (size_t t = 0; t < r.mesh->triangles().size() / 3; ++t)
    {
        area += Normal(*r.mesh, t).magnitude() / 2.0f;
    }
    EXPECT_NEAR(area, 10000.0f, 1.0f);
}

TEST_F(TessellationTest, RestorePutsTheOriginalBack)
{
    auto original = Quad(1.0f, 1.0f);
    Result r = Tessellate(original, 0.25f);
    EXPECT_TRUE(r.controller->HasBackup());
    r.controller->Restore();
    EXPECT_EQ(r.controller->gameObject()->GetComponent<Engine::MeshFilter>()->sharedMesh, original);
    EXPECT_FALSE(r.controller->HasBackup());
}
