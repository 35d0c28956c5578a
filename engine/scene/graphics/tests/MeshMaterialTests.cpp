#include <gtest/gtest.h>

#include <limits>

#include "engine/scene/GameObject.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/Transform.h"
#include "engine/scene/graphics/GraphicsResources.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"

namespace
{

using namespace Engine;

TEST(MeshMaterialTest, MeshStreamsSubMeshesAndBounds)
{
    Mesh mesh;
    mesh.SetVertices({Vector3(-1, 0, 0), Vector3(3, 2, 0), Vector3(0, 0, 5)});
    EXPECT_EQ(mesh.bounds().center, Vector3(1, 1, 2.5f));
    EXPECT_EQ(mesh.bounds().size(), Vector3(4, 2, 5));
    mesh.SetSubMeshCount(2);
    mesh.SetTriangles({0, 1, 2}, 1);
    EXPECT_TRUE(mesh.GetTriangles(0).empty());
    EXPECT_EQ(mesh.triangles(), (std::vector<int>{0, 1, 2}));
    EXPECT_THROW(mesh.SetTriangles({0, 1, 3}, 0), std::out_of_range);
    EXPECT_TRUE(mesh.GetUVs(3).empty());
    EXPECT_TRUE(mesh.GetUVs(42).empty());
    EXPECT_THROW(mesh.SetUVs(8, {}), std::out_of_range);
    BoneWeight w;
    w.boneIndex = {1, 2, 0, 0};
    w.weight = {0.75f, 0.25f, 0, 0};
    mesh.SetBoneWeights({w, w, w});
    EXPECT_EQ(mesh.boneWeights()[2].boneIndex[1], 2);
}

// A triangle list refused for naming a vertex the mesh lacks leaves the mesh as it was: the
// one-list form must not drop the other sub-meshes before it finds the bad index.
TEST(MeshMaterialTest, RefusedTrianglesLeaveEverySubMesh)
{
    Mesh mesh;
    mesh.SetVertices({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(1, 1, 0)});
    mesh.SetSubMeshCount(3);
    mesh.SetTriangles({0, 1, 2}, 0);
    mesh.SetTriangles({1, 3, 2}, 2);
    const uint64_t changes = mesh.changeCount();
    for (const std::vector<int>& bad : {std::vector<int>{0, 1, 4}, std::vector<int>{-1, 0, 1}})
    {
        EXPECT_THROW(mesh.SetTriangles(bad), std::out_of_range);
        EXPECT_THROW(mesh.SetTriangles(bad, 5), std::out_of_range);
        ASSERT_EQ(mesh.subMeshCount(), 3);
        EXPECT_EQ(mesh.GetTriangles(0), (std::vector<int>{0, 1, 2}));
        EXPECT_TRUE(mesh.GetTriangles(1).empty());
        EXPECT_EQ(mesh.GetTriangles(2), (std::vector<int>{1, 3, 2}));
        EXPECT_EQ(mesh.changeCount(), changes);
    }
    mesh.SetTriangles({3, 2, 1});
    EXPECT_EQ(mesh.subMeshCount(), 1);
    EXPECT_EQ(mesh.triangles(), (std::vector<int>{3, 2, 1}));
}

// The one list is read three by three: indices after a sub-mesh's last whole triangle would pair
// with the next sub-mesh's and shift every triangle after them.
TEST(MeshMaterialTest, TheOneTriangleListLeavesOutIndicesAfterEachSubMeshsLastWholeTriangle)
{
    Mesh mesh;
    mesh.SetVertices({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(1, 1, 0)});
    mesh.SetSubMeshCount(3);
    mesh.SetTriangles({0, 1, 2, 3}, 0);
    mesh.SetTriangles({3}, 1);
    mesh.SetTriangles({1, 3, 2, 0, 1}, 2);
    EXPECT_EQ(mesh.triangles(), (std::vector<int>{0, 1, 2, 1, 3, 2}));
    EXPECT_EQ(mesh.GetTriangles(0), (std::vector<int>{0, 1, 2, 3}));  // each list stays as set
}

TEST(MeshMaterialTest, TrianglesForASubMeshPastTheNextOneAreRefused)
{
    Mesh mesh;
    mesh.SetVertices({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)});
    mesh.SetTriangles({0, 1, 2}, 0);
    mesh.SetTriangles({2, 1, 0}, 1);  // the next sub-mesh is added
    ASSERT_EQ(mesh.subMeshCount(), 2);
    const uint64_t changes = mesh.changeCount();
    // The last index used to overflow the new count and store the list far past the sub-meshes.
    for (int subMesh : {3, 1000000000, std::numeric_limits<int>::max()})
    {
        EXPECT_THROW(mesh.SetTriangles({0, 1, 2}, subMesh), std::out_of_range) << subMesh;
        ASSERT_EQ(mesh.subMeshCount(), 2) << subMesh;
        EXPECT_EQ(mesh.GetTriangles(0), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(mesh.GetTriangles(1), (std::vector<int>{2, 1, 0}));
        EXPECT_EQ(mesh.changeCount(), changes);
    }
    mesh.SetTriangles({1, 2, 0}, 2);
    EXPECT_EQ(mesh.subMeshCount(), 3);
}

TEST(MeshMaterialTest, MaterialsAndRendererBounds)
{
    Shader::ClearRegistry();
    auto shader = Shader::Register("Brick/Plastic", {"_FOIL", "_GLITTER"}, 2450);
    EXPECT_EQ(Shader::Find("Brick/Plastic"), shader);
    EXPECT_EQ(Shader::Find("None"), nullptr);
    Material m(shader);
    EXPECT_EQ(m.renderQueue(), 2450);
    m.SetRenderQueue(3000);
    EXPECT_EQ(m.renderQueue(), 3000);
    m.EnableKeyword("_FOIL");
    m.SetColor("_Color", Color(1, 0, 0, 1));
    m.SetFloat("_Gloss", 0.5f);
    m.SetVector("_Size", Vector4(1, 2, 0, 0));
    auto tex = std::make_shared<Texture2D>(2, 2);
    m.SetTexture("_MainTex", tex);
    Material copy(m);
    copy.DisableKeyword("_FOIL");
    EXPECT_TRUE(m.IsKeywordEnabled("_FOIL"));
    EXPECT_FALSE(copy.IsKeywordEnabled("_FOIL"));
    EXPECT_EQ(copy.color(), Color(1, 0, 0, 1));
    EXPECT_EQ(copy.GetFloat("_Gloss"), 0.5f);
    EXPECT_EQ(copy.GetVector("_Size"), Vector4(1, 2, 0, 0));
    EXPECT_EQ(copy.mainTexture(), tex);
    EXPECT_FALSE(copy.HasProperty("_Other"));

    auto object = GameObject::CreateDetached("Box");
    object->transform()->SetLocalPosition(Vector3(10, 0, 0));
    object->transform()->SetLocalScale(Vector3(2, 2, 2));
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices({Vector3(-1, -1, -1), Vector3(1, 1, 1)});
    object->AddComponent<MeshFilter>()->sharedMesh = mesh;
    auto* renderer = object->AddComponent<MeshRenderer>();
    EXPECT_EQ(renderer->bounds().center, Vector3(10, 0, 0));
    EXPECT_EQ(renderer->bounds().size(), Vector3(4, 4, 4));
    EXPECT_EQ(renderer->sharedMaterial(), nullptr);
    renderer->SetSharedMaterial(std::make_shared<Material>(shader));
    EXPECT_EQ(renderer->sharedMaterials().size(), 1u);
    Shader::ClearRegistry();
}

// Copying the properties of another material takes its keywords, values and render queue (its own,
// or none, so that the queue comes from the shader again), and keeps the shader. The queue stayed
// behind: a material given the transparent queue kept drawing in it after it took the properties
// of an opaque one.
TEST(MeshMaterialTest, CopiedPropertiesBringTheRenderQueueButNotTheShader)
{
    auto opaque = std::make_shared<Shader>("Test/Opaque", std::vector<std::string>{}, 2000);
    auto other = std::make_shared<Shader>("Test/Other", std::vector<std::string>{}, 2450);
    const struct
    {
        const char* label;
        int sourceQueue;  // -1: the source sets none
        int expected;
    } cases[] = {{"source without a queue of its own", -1, 2000}, {"source with its own queue", 2600, 2600}};
    for (const auto& c : cases)
    {
        Material source(other);
        if (c.sourceQueue >= 0)
            source.SetRenderQueue(c.sourceQueue);
        source.EnableKeyword("_FOIL");
        source.SetFloat("_Gloss", 0.25f);
        Material target(opaque);
        target.SetRenderQueue(3000);
        target.CopyPropertiesFromMaterial(source);
        EXPECT_EQ(target.shader(), opaque) << c.label;
        EXPECT_EQ(target.renderQueue(), c.expected) << c.label;
        EXPECT_TRUE(target.IsKeywordEnabled("_FOIL")) << c.label;
        EXPECT_EQ(target.GetFloat("_Gloss"), 0.25f) << c.label;
    }
}

TEST(MeshMaterialTest, ACopiedRendererMakesItsOwnMaterialInstance)
{
    SceneRuntime::Instance().Reset();
    auto shared = std::make_shared<Material>(std::make_shared<Shader>("Brick/Plastic"));
    shared->name = "Plastic";
    auto* original = GameObject::Create("Brick");
    original->AddComponent<MeshFilter>();
    auto* renderer = original->AddComponent<MeshRenderer>();
    renderer->SetSharedMaterial(shared);
    const auto instance = renderer->material();
    instance->SetColorValue(Color::red());

    // The copy draws with what the original drew with, until it asks for a material of its own.
    auto* copy = Instantiate(original)->GetComponent<MeshRenderer>();
    EXPECT_EQ(copy->sharedMaterial(), instance);
    const auto copyInstance = copy->material();
    EXPECT_NE(copyInstance, instance);
    EXPECT_EQ(copyInstance->name, "Plastic (Instance) (Instance)");
    EXPECT_EQ(copyInstance->color(), Color::red());
    copyInstance->SetColorValue(Color::blue());
    EXPECT_EQ(renderer->material(), instance);
    EXPECT_EQ(instance->color(), Color::red());
    EXPECT_EQ(copy->material(), copyInstance);
    SceneRuntime::Instance().Reset();
}

TEST(MeshMaterialTest, MaterialFilesKeepTheRenderQueue)
{
    // Read back in a process where the shader is not registered yet, as a fresh start would.
    struct Case
    {
        int own;       // the material's own queue, -1 for none
        int expected;  // the queue read back
    };
    for (const Case& c : {Case{-1, 2450}, Case{3000, 3000}, Case{2450, 2450}})
    {
        SCOPED_TRACE(c.own);
        Shader::ClearRegistry();
        Material material(Shader::Register("Brick/Plastic", {}, 2450));
        material.SetRenderQueue(c.own);
        material.SetColor("_Color", Color(1, 0, 0, 0.5f));
        const Json file = MaterialToJson(material);
        Shader::ClearRegistry();
        auto back = MaterialFromJson(file);
        EXPECT_EQ(back->renderQueue(), c.expected);
        EXPECT_EQ(back->shader()->renderQueue(), 2450);
        EXPECT_EQ(back->color(), Color(1, 0, 0, 0.5f));
    }
    Shader::ClearRegistry();
}

// A queue beyond int's range has no place in the draw order: such a file is refused as one with a
// queue that is no number, instead of its shader or material taking whatever the conversion gave.
TEST(MeshMaterialTest, MaterialFilesWithAQueueOutOfRangeAreRefused)
{
    for (const char* key : {"renderQueue", "shaderQueue"})
    {
        for (const char* number : {"1e12", "-1e12", "2147483648", "1e300"})
        {
            SCOPED_TRACE(std::string(key) + " " + number);
            Shader::ClearRegistry();
            const Json file =
                Json::parse(std::string(R"({"shader":"Brick/Range",")") + key + "\":" + number + "}");
            EXPECT_THROW(MaterialFromJson(file), std::runtime_error);
        }
        Shader::ClearRegistry();
        const Json file = Json::parse(std::string(R"({"shader":"Brick/Range",")") + key + "\":3000}");
        EXPECT_EQ(MaterialFromJson(file)->renderQueue(), 3000) << key;
    }
    Shader::ClearRegistry();
}

}  // namespace
