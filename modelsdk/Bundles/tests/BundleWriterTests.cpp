#include <gtest/gtest.h>

#include <map>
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

}  // namespace
