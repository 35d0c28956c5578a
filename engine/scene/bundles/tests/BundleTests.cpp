#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "engine/io/File.h"
#include "engine/io/ZipArchive.h"
#include "engine/scene/Transform.h"
#include "engine/scene/bundles/AssetBundle.h"
#include "engine/scene/bundles/Gltf.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"

namespace
{

using namespace Engine;
namespace fs = std::filesystem;

class BundleFormatTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("zorv-bundle-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "content");
    }
    void TearDown() override
    {
        AssetBundleCache::SetCacheFolder({});
        fs::remove_all(root);
    }

    std::vector<uint8_t> Zip(const std::string& manifest, const std::map<std::string, std::vector<uint8_t>>& files)
    {
        fs::remove_all(root / "content");
        fs::create_directories(root / "content");
        File::WriteAllText(root / "content" / "bundle.json", manifest);
        for (const auto& [path, bytes] : files)
        {
            fs::create_directories((root / "content" / path).parent_path());
            File::WriteAllBytes(root / "content" / path, bytes);
        }
        CreateZipFromDirectory(root / "content", root / "b.zip");
        return File::ReadAllBytes(root / "b.zip");
    }

    static std::unique_ptr<GameObject> Brick()
    {
        auto root = GameObject::CreateDetached("3001");
        auto shell = GameObject::CreateDetached("Shell");
        shell->transform()->SetLocalPosition(Vector3(1, 2, 3));
        auto mesh = std::make_shared<Mesh>();
        mesh->SetVertices({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)});
        mesh->SetNormals({Vector3(0, 0, 1), Vector3(0, 0, 1), Vector3(0, 0, 1), Vector3(0, 0, 1)});
        mesh->SetUVs(0, {Vector2(0, 0), Vector2(1, 0), Vector2(0, 1), Vector2(1, 1)});
        mesh->SetSubMeshCount(2);
        mesh->SetTriangles({0, 1, 2}, 0);
        mesh->SetTriangles({0, 2, 3}, 1);
        shell->AddComponent<MeshFilter>()->sharedMesh = mesh;
        shell->AddComponent<MeshRenderer>();
        root->AdoptDetachedChild(std::move(shell));
        return root;
    }

    fs::path root;
};

TEST_F(BundleFormatTest, GeometryTextureAndTextRoundTrip)
{
    auto glb = Gltf::WriteBinary(*Brick());
    Texture2D tex(3, 2);
    tex.SetPixel(2, 1, Color(1, 0, 0, 1));
    const std::string manifest = R"({"format":1,"name":"b","assets":[
        {"name":"3001","type":"geometry","path":"geo/3001.glb"},
        {"name":"shell","type":"texture","path":"shell.png"},
        {"name":"partinfo.json","type":"text","path":"partinfo.json"}]})";
    auto bundle = AssetBundle::Open(
        Zip(manifest, {{"geo/3001.glb", glb}, {"shell.png", tex.EncodeToPNG()}, {"partinfo.json", {'{', '}'}}}));
    auto geometry = bundle->LoadGameObject("3001");
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->name, "3001");
    ASSERT_EQ(geometry->childCount(), 1);
    GameObject* shell = geometry->GetChild(0);
    EXPECT_EQ(shell->name, "Shell");
    EXPECT_EQ(shell->transform()->localPosition(), Vector3(1, 2, 3));
    auto mesh = shell->GetComponent<MeshFilter>()->sharedMesh;
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->vertexCount(), 4);
    EXPECT_EQ(mesh->subMeshCount(), 2);
    EXPECT_EQ(mesh->GetTriangles(1), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(mesh->normals().size(), 4u);
    EXPECT_EQ(mesh->GetUVs(0)[3], Vector2(1, 1));
    EXPECT_EQ(mesh->bounds().size(), Vector3(1, 1, 1));
    EXPECT_NE(shell->GetComponent<MeshRenderer>(), nullptr);
    EXPECT_EQ(bundle->LoadGameObject("shell"), nullptr);  // not a geometry entry
    auto shellTex = bundle->LoadTexture("shell");
    ASSERT_NE(shellTex, nullptr);
    EXPECT_EQ(shellTex->width(), 3);
    EXPECT_EQ(shellTex->GetPixel(2, 1), Color(1, 0, 0, 1));
    EXPECT_EQ(bundle->LoadText("partinfo.json")->text, "{}");

    // Unloading without destroying keeps what was taken out; with destroying, it goes.
    bundle->Unload(false);
    EXPECT_FALSE(bundle->isLoaded());
    EXPECT_TRUE(IsAlive(geometry.get()));
    EXPECT_TRUE(IsAlive(shellTex.get()));
    EXPECT_THROW(bundle->LoadGameObject("3001"), BundleFormatException);

    auto again = AssetBundle::Open(
        Zip(manifest, {{"geo/3001.glb", glb}, {"shell.png", tex.EncodeToPNG()}, {"partinfo.json", {'{', '}'}}}));
    auto tex2 = again->LoadTexture("shell");
    again->Unload(true);
    EXPECT_FALSE(IsAlive(tex2.get()));
}

// An asset its holder released (destroyed) is read again by the next load from the still open
// bundle; one that is still alive is handed out again as it is.
TEST_F(BundleFormatTest, AnAssetReleasedByItsHolderIsReadAgain)
{
    Texture2D tex(2, 2);
    auto bundle = AssetBundle::Open(
        Zip(R"({"format":1,"assets":[
        {"name":"g","type":"geometry","path":"g.glb"},
        {"name":"t","type":"texture","path":"t.png"},
        {"name":"x","type":"text","path":"x.txt"}]})",
            {{"g.glb", Gltf::WriteBinary(*Brick())}, {"t.png", tex.EncodeToPNG()}, {"x.txt", {'x'}}}));
    const std::vector<std::pair<const char*, std::function<std::shared_ptr<Object>()>>> loads = {
        {"geometry", [&] { return bundle->LoadGameObject("g"); }},
        {"texture", [&] { return bundle->LoadTexture("t"); }},
        {"text", [&] { return bundle->LoadText("x"); }},
    };
    for (const auto& [kind, load] : loads)
    {
        auto first = load();
        ASSERT_NE(first, nullptr) << kind;
        EXPECT_EQ(load(), first) << kind;
        first->ReleaseAsset();
        auto second = load();
        ASSERT_NE(second, nullptr) << kind;
        EXPECT_TRUE(IsAlive(second.get())) << kind;
        EXPECT_NE(second, first) << kind;
    }
    EXPECT_EQ(bundle->LoadText("x")->text, "x");
}

// A tree without any vertex data (no meshes, or only empty ones) is written as a file that reads
// back: its binary chunk is never empty.
TEST(GltfWriteTest, TreesWithoutVertexDataReadBack)
{
    const std::vector<std::pair<const char*, bool>> cases = {{"no mesh", false}, {"empty mesh", true}};
    for (const auto& [label, withMesh] : cases)
    {
        auto root = GameObject::CreateDetached("r");
        auto child = GameObject::CreateDetached("child");
        if (withMesh)
            child->AddComponent<MeshFilter>()->sharedMesh = std::make_shared<Mesh>();
        root->AdoptDetachedChild(std::move(child));
        std::unique_ptr<GameObject> back;
        ASSERT_NO_THROW(back = Gltf::ReadBinary(Gltf::WriteBinary(*root), "r")) << label;
        ASSERT_EQ(back->childCount(), 1) << label;
        EXPECT_EQ(back->GetChild(0)->name, "child") << label;
        const auto* filter = back->GetChild(0)->GetComponent<MeshFilter>();
        EXPECT_EQ(filter != nullptr, withMesh) << label;
        if (filter)
        {
            EXPECT_EQ(filter->sharedMesh->vertexCount(), 0) << label;
        }
    }
}

// A mesh given fewer vertices after its triangles keeps indices past its vertices (a sub-mesh that is
// not drawn). Written as they stood, they made a file the reader refuses whole, so the tree was
// lost; such a sub-mesh is written empty and the rest reads back.
TEST(GltfWriteTest, SubMeshesNamingVerticesPastTheirMeshAreWrittenEmpty)
{
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(1, 1, 0)});
    mesh->SetSubMeshCount(2);
    mesh->SetTriangles({0, 1, 2}, 0);
    mesh->SetTriangles({1, 3, 2}, 1);
    mesh->SetVertices({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)});
    auto root = GameObject::CreateDetached("r");
    root->AddComponent<MeshFilter>()->sharedMesh = mesh;
    std::unique_ptr<GameObject> back;
    ASSERT_NO_THROW(back = Gltf::ReadBinary(Gltf::WriteBinary(*root), "r"));
    const auto& read = back->GetComponent<MeshFilter>()->sharedMesh;
    EXPECT_EQ(read->vertexCount(), 3);
    ASSERT_EQ(read->subMeshCount(), 2);
    EXPECT_EQ(read->GetTriangles(0), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(read->GetTriangles(1).empty());
}

// A mesh may hold indices after its last whole triangle (they draw nothing). Written as they
// stood, the file held a triangle list the reader refuses whole; only the whole triangles are
// written, and every sub-mesh reads back as it draws.
TEST(GltfWriteTest, IndicesAfterTheLastWholeTriangleAreLeftOut)
{
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(1, 1, 0)});
    mesh->SetSubMeshCount(3);
    mesh->SetTriangles({0, 1, 2, 1, 3}, 0);
    mesh->SetTriangles({1, 3, 2}, 1);
    mesh->SetTriangles({3}, 2);
    auto root = GameObject::CreateDetached("r");
    root->AddComponent<MeshFilter>()->sharedMesh = mesh;
    std::unique_ptr<GameObject> back;
    ASSERT_NO_THROW(back = Gltf::ReadBinary(Gltf::WriteBinary(*root), "r"));
    const auto& read = back->GetComponent<MeshFilter>()->sharedMesh;
    EXPECT_EQ(read->vertexCount(), 4);
    ASSERT_EQ(read->subMeshCount(), 3);
    EXPECT_EQ(read->GetTriangles(0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(read->GetTriangles(1), (std::vector<int>{1, 3, 2}));
    EXPECT_TRUE(read->GetTriangles(2).empty());
}

// A mesh of more vertices than 16-bit indices address reads back as a 32-bit mesh; smaller ones
// stay 16-bit. A 16-bit mesh of that many vertices would break what the format promises: copies
// that take its format refuse its vertices, and combining into it is refused.
TEST(GltfMeshTest, MeshesBeyondSixteenBitIndicesReadBackWithThirtyTwoBitIndices)
{
    const std::vector<std::pair<size_t, IndexFormat>> cases = {
        {3, IndexFormat::UInt16},
        {static_cast<size_t>(Mesh::kMaxUInt16Vertices), IndexFormat::UInt16},
        {static_cast<size_t>(Mesh::kMaxUInt16Vertices) + 1, IndexFormat::UInt32},
    };
    for (const auto& [count, expected] : cases)
    {
        auto root = GameObject::CreateDetached("r");
        auto mesh = std::make_shared<Mesh>();
        mesh->SetIndexFormat(IndexFormat::UInt32);
        std::vector<Vector3> vertices(count);
        for (size_t i = 0; i < count; ++i)
            vertices[i] = Vector3(static_cast<float>(i), 0, 0);
        mesh->SetVertices(vertices);
        mesh->SetTriangles({0, static_cast<int>(count) - 1, 1});
        root->AddComponent<MeshFilter>()->sharedMesh = mesh;
        const auto back = Gltf::ReadBinary(Gltf::WriteBinary(*root), "r");
        const auto& read = back->GetComponent<MeshFilter>()->sharedMesh;
        ASSERT_EQ(read->vertexCount(), static_cast<int>(count)) << count;
        EXPECT_EQ(read->indexFormat(), expected) << count;
        EXPECT_EQ(read->GetTriangles(0), (std::vector<int>{0, static_cast<int>(count) - 1, 1})) << count;
        // Combining the mesh into itself keeps what it holds.
        EXPECT_NO_THROW(read->CombineMeshes({CombineInstance{read}})) << count;
        EXPECT_EQ(read->vertexCount(), static_cast<int>(count)) << count;
    }
}

TEST_F(BundleFormatTest, EntriesThatLeaveTheBundleAreRefused)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"../evil", "a.txt"}, {"a/b", "a.txt"}, {"ok", "../a.txt"}, {"ok", "/etc/passwd"}, {"ok", "x\\..\\a.txt"},
        {"", "a.txt"},
    };
    for (const auto& [name, path] : cases)
    {
        const std::string manifest = R"({"format":1,"assets":[{"name":")" + Json(name).get<std::string>() +
                                     R"(","type":"text","path":)" + Json(path).dump() + "}]}";
        EXPECT_THROW(AssetBundle::Open(Zip(manifest, {{"a.txt", {'x'}}})), BundleFormatException) << name << " " << path;
    }
    EXPECT_EQ(AssetBundle::LoadFromMemory({1, 2, 3}), nullptr);
    EXPECT_THROW(AssetBundle::Open(Zip(R"({"format":1,"assets":[{"name":"a","type":"text","path":"none"}]})", {})),
                 BundleFormatException);
    EXPECT_THROW(AssetBundle::Open(Zip(R"({"format":1,"assets":[{"name":"a","type":"geometry","path":"a.txt"}]})",
                                       {{"a.txt", {'x'}}}))
                     ->LoadGameObject("a"),
                 BundleFormatException);
}

// A bundle.json whose fields have the wrong type is a bundle format error like any other bad
// manifest (the JSON library's own type errors used to leave Open and end a caller that catches
// bundle errors only).
TEST_F(BundleFormatTest, ManifestFieldsOfTheWrongTypeAreFormatErrors)
{
    const std::string asset = R"([{"name":"a","type":"text","path":"a.txt"}])";
    const std::vector<std::string> manifests = {
        R"({"format":"print1","assets":)" + asset + "}",
        R"({"format":null,"assets":)" + asset + "}",
        R"({"format":[1],"assets":)" + asset + "}",
        R"({"format":2,"assets":)" + asset + "}",
        R"({"assets":)" + asset + "}",
        R"({"format":1,"assets":{"a":1}})",
        R"({"format":1,"name":5,"assets":)" + asset + "}",
        R"({"format":1,"name":{"x":"y"},"assets":)" + asset + "}",
        R"([1,2,3])",
    };
    for (const std::string& manifest : manifests)
        EXPECT_THROW(AssetBundle::Open(Zip(manifest, {{"a.txt", {'x'}}})), BundleFormatException) << manifest;
    auto named = AssetBundle::Open(Zip(R"({"format":1,"name":"n","assets":)" + asset + "}", {{"a.txt", {'x'}}}));
    EXPECT_EQ(named->name, "n");
    EXPECT_EQ(AssetBundle::Open(Zip(R"({"format":1.0,"assets":)" + asset + "}", {{"a.txt", {'x'}}}))->name, "");
}

TEST_F(BundleFormatTest, VersionedCacheKeepsOneVersionPerNameInsideItsFolder)
{
    const Hash128 v1(1, 2), v2(3, 4);
    std::vector<uint8_t> bytes{1, 2, 3};
    EXPECT_FALSE(AssetBundleCache::Store("3001", v1, bytes));  // not set up
    AssetBundleCache::SetCacheFolder(root / "bundles");
    EXPECT_TRUE(AssetBundleCache::Store("3001", v1, bytes));
    EXPECT_TRUE(AssetBundleCache::IsVersionCached("3001", v1));
    EXPECT_FALSE(AssetBundleCache::IsVersionCached("3001", v2));
    EXPECT_EQ(*AssetBundleCache::Load("3001", v1), bytes);
    EXPECT_TRUE(AssetBundleCache::Store("3001", v2, bytes));
    EXPECT_FALSE(AssetBundleCache::IsVersionCached("3001", v1));
    for (const char* unsafe : {"..", "../x", "a/b", ""})
    {
        EXPECT_FALSE(AssetBundleCache::Store(unsafe, v1, bytes)) << unsafe;
        EXPECT_FALSE(AssetBundleCache::Load(unsafe, v1).has_value());
        EXPECT_FALSE(AssetBundleCache::Remove(unsafe, v1)) << unsafe;
    }
    EXPECT_FALSE(fs::exists(root / "x"));
    // One version goes; another one or a name never stored is not there to remove.
    EXPECT_FALSE(AssetBundleCache::Remove("3001", v1));
    EXPECT_FALSE(AssetBundleCache::Remove("3002", v2));
    EXPECT_TRUE(AssetBundleCache::Remove("3001", v2));
    EXPECT_FALSE(AssetBundleCache::IsVersionCached("3001", v2));
    EXPECT_TRUE(AssetBundleCache::Store("3001", v1, bytes));
    EXPECT_EQ(*AssetBundleCache::Load("3001", v1), bytes);
}

}  // namespace
