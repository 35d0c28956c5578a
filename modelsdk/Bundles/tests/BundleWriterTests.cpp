#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "engine/scene/Transform.h"
#include "engine/scene/bundles/AssetBundle.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "modelsdk/Bundles/BundleAssets.h"
#include "modelsdk/Bundles/Writer/BundleWriter.h"

namespace
{

using VEXO::ModelSDK::Assets::StickerSheetAsset;
using VEXO::ModelSDK::Bundles::BundleWriter;
using VEXO::ModelSDK::Bundles::CommonParts;

// Text entries of odd names, empty, binary and large values, and many of them, read back byte for
// byte.
TEST(BundleWriterTest, TextEntriesReadBackAsWritten)
{
    std::string large(3u << 20, '\0');
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>((i * 2654435761u) >> 13);
    std::vector<std::pair<std::string, std::string>> entries = {
        {"empty", ""},
        {"with space", "a b"},
        {"\xC3\xBC\xC3\x9F-%20[x]*?#", "odd name"},
        {".hidden", "dot"},
        {"nul", std::string("a\0b\0", 4)},
        {"large", large},
    };
    for (int i = 0; i < 100; ++i)
        entries.emplace_back("many_" + std::to_string(i), std::to_string(i));
    BundleWriter writer("texts");
    for (const auto& [name, value] : entries)
        writer.AddText(name, value);
    auto bundle = Engine::AssetBundle::Open(writer.ToBytes());
    EXPECT_EQ(bundle->name, "texts");
    ASSERT_EQ(bundle->Entries().size(), entries.size());
    for (const auto& [name, value] : entries)
    {
        auto text = bundle->LoadText(name);
        ASSERT_NE(text, nullptr) << name;
        EXPECT_EQ(text->text, value) << name;
    }
}

// Sheet and sticker ids keep every character through a rotations file, white space included
// (a parser turns a raw tab or line break in an attribute into a space).
TEST(BundleWriterTest, RotationsReadBackAsWritten)
{
    const std::vector<std::tuple<std::string, std::string, int>> entries = {
        {"S1", "plain", 90},        {"S1", "tab\there", -45},
        {"S1", "line\nbreak", 180}, {"S1", "carriage\rreturn", 270},
        {"S1", "two  spaces", 1},   {"S&<>\"'", "quoted \"&<>'", 7},
    };
    std::map<std::string, std::map<std::string, int>> read;
    StickerSheetAsset::ReadRotations(CommonParts::RotationsXml(entries), read);
    std::map<std::string, std::map<std::string, int>> expected;
    for (const auto& [sheet, sticker, rotation] : entries)
        expected[sheet][sticker] = rotation;
    EXPECT_EQ(read, expected);
}

// Every entry keeps its own file in the archive: one that would take the file of an earlier one
// (the same name and kind, or a raw text entry named like another with ".bin") is refused
// instead of silently replacing it.
TEST(BundleWriterTest, AnEntryThatWouldReplaceAnotherIsRefused)
{
    BundleWriter writer("twice");
    writer.AddText("a", "first");
    EXPECT_THROW(writer.AddText("a", "second"), std::invalid_argument);
    writer.AddText("x.bin", "text");
    EXPECT_THROW(writer.AddRaw("x", Engine::BundleEntryType::Text, {1, 2}), std::invalid_argument);
    // One name in several kinds is fine: a brick bundle holds geometry and meta text of its id.
    writer.AddRaw("a", Engine::BundleEntryType::Geometry, {1, 2});
    writer.AddTexture("a", *CommonParts::MakeImage("a", 4, 4, Engine::Color(1, 0, 0, 1)));
    auto bundle = Engine::AssetBundle::Open(writer.ToBytes());
    ASSERT_EQ(bundle->Entries().size(), 4u);
    EXPECT_EQ(bundle->LoadText("a")->text, "first");
    EXPECT_EQ(bundle->LoadText("x.bin")->text, "text");
    EXPECT_NE(bundle->LoadTexture("a"), nullptr);
}

// A reader finds an entry by its name and kind: a second entry of one name and kind, though it
// has a file of its own (a raw entry beside a written one), could never be read and is refused.
TEST(BundleWriterTest, ASecondEntryOfOneNameAndKindIsRefused)
{
    auto image = CommonParts::MakeImage("d", 4, 4, Engine::Color(1, 0, 0, 1));
    auto geometry = CommonParts::MakeGeometry("g", {});
    BundleWriter writer("names");
    writer.AddText("t", "first");
    writer.AddTexture("d", *image);
    writer.AddGeometry("g", *geometry);
    EXPECT_THROW(writer.AddRaw("t", Engine::BundleEntryType::Text, {1, 2}), std::invalid_argument);
    EXPECT_THROW(writer.AddRaw("d", Engine::BundleEntryType::Texture, {1, 2}), std::invalid_argument);
    EXPECT_THROW(writer.AddRaw("g", Engine::BundleEntryType::Geometry, {1, 2}), std::invalid_argument);
    auto bundle = Engine::AssetBundle::Open(writer.ToBytes());
    ASSERT_EQ(bundle->Entries().size(), 3u);
    EXPECT_EQ(bundle->LoadText("t")->text, "first");
    EXPECT_NE(bundle->LoadTexture("d"), nullptr);
    EXPECT_NE(bundle->LoadGameObject("g"), nullptr);
}

// A bundle the writer accepts opens: more entries than a bundle archive may hold are refused as
// they are added (the reader refuses such an archive whole, so the written bundle could never be
// read), and so are names that are not UTF-8 text (bundle.json could not hold them).
TEST(BundleWriterTest, EntriesNoReaderCouldTakeAreRefusedWhenAdded)
{
    BundleWriter writer("crowded");
    writer.AddRaw("g", Engine::BundleEntryType::Geometry, {1, 2});
    writer.AddTexture("d", *CommonParts::MakeImage("d", 4, 4, Engine::Color(1, 0, 0, 1)));
    size_t accepted = 2;
    for (int i = 0; i < 4200; ++i, ++accepted)
    {
        try
        {
            writer.AddText("t" + std::to_string(i), "x");
        }
        catch (const std::invalid_argument&)
        {
            break;
        }
    }
    EXPECT_GT(accepted, 4000u);
    EXPECT_LT(accepted, 4200u);
    std::shared_ptr<Engine::AssetBundle> bundle;
    ASSERT_NO_THROW(bundle = Engine::AssetBundle::Open(writer.ToBytes()));
    EXPECT_EQ(bundle->Entries().size(), accepted);
    EXPECT_EQ(bundle->LoadText("t0")->text, "x");

    BundleWriter names("names");
    for (const std::string bad : {"\xFF", "a\xC3", "\xC0\xAF", "\xED\xA0\x80"})
    {
        EXPECT_THROW(names.AddText(bad, "x"), std::invalid_argument);
    }
    EXPECT_THROW(BundleWriter("\xFF").AddText("a", "x"), std::invalid_argument);
    names.AddText("\xE2\x82\xAC", "euro");
    EXPECT_EQ(Engine::AssetBundle::Open(names.ToBytes())->LoadText("\xE2\x82\xAC")->text, "euro");
}

// A geometry tree reads back with its names, poses and meshes, sub-meshes without triangles and
// meshes without vertices included.
TEST(BundleWriterTest, GeometryReadsBackAsWritten)
{
    auto root = Engine::GameObject::CreateDetached("3001");
    auto addChild = [&](const std::string& name, std::shared_ptr<Engine::Mesh> mesh)
    {
        auto child = Engine::GameObject::CreateDetached(name);
        child->transform()->SetLocalPosition(Engine::Vector3(1, 2, 3));
        if (mesh)
        {
            child->AddComponent<Engine::MeshFilter>()->sharedMesh = std::move(mesh);
            child->AddComponent<Engine::MeshRenderer>();
        }
        root->AdoptDetachedChild(std::move(child));
    };
    auto box = CommonParts::MakeBox(Engine::Vector3(), Engine::Vector3(1, 1, 1));
    auto split = CommonParts::MakeBox(Engine::Vector3(), Engine::Vector3(2, 2, 2));
    const std::vector<int> all = split->triangles();
    split->SetSubMeshCount(3);
    split->SetTriangles(std::vector<int>(all.begin(), all.begin() + 6), 0);
    split->SetTriangles(std::vector<int>(), 1);
    split->SetTriangles(std::vector<int>(all.begin() + 6, all.end()), 2);
    auto points = std::make_shared<Engine::Mesh>();
    points->SetVertices({Engine::Vector3(0, 0, 0), Engine::Vector3(1, 0, 0)});
    addChild("Shell", box);
    addChild("Split \xC3\xBC", split);
    addChild("Points", points);
    addChild("Empty", std::make_shared<Engine::Mesh>());
    addChild("Knob_0", nullptr);

    BundleWriter writer("3001");
    writer.AddGeometry("3001", *root);
    auto bundle = Engine::AssetBundle::Open(writer.ToBytes());
    auto read = bundle->LoadGameObject("3001");
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->childCount(), root->childCount());
    for (int i = 0; i < root->childCount(); ++i)
    {
        const auto* written = root->GetChild(i);
        const auto* back = read->GetChild(i);
        EXPECT_EQ(back->name, written->name);
        EXPECT_EQ(back->transform()->localPosition(), written->transform()->localPosition()) << written->name;
        const auto* writtenFilter = written->GetComponent<Engine::MeshFilter>();
        const auto* backFilter = back->GetComponent<Engine::MeshFilter>();
        ASSERT_EQ(backFilter != nullptr && backFilter->sharedMesh != nullptr, writtenFilter != nullptr)
            << written->name;
        if (writtenFilter == nullptr)
            continue;
        const auto& w = *writtenFilter->sharedMesh;
        const auto& b = *backFilter->sharedMesh;
        EXPECT_EQ(b.vertices(), w.vertices()) << written->name;
        EXPECT_EQ(b.normals(), w.normals()) << written->name;
        EXPECT_EQ(b.GetUVs(0), w.GetUVs(0)) << written->name;
        ASSERT_EQ(b.subMeshCount(), std::max(1, w.subMeshCount())) << written->name;
        for (int s = 0; s < w.subMeshCount(); ++s)
            EXPECT_EQ(b.GetTriangles(s), w.GetTriangles(s)) << written->name << " " << s;
    }
}

}  // namespace
