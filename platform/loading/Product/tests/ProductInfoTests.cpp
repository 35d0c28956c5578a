/*
 * Checks how sub-models and products turn loaded text into parsed data on first read, what they
 * keep or release afterwards, and which failures reach the caller. The tests build a sub-model by
 * hand, attach documents already marked complete, then call an accessor or DeserializeAllData and
 * look at the result and the captured log. Faults in the instruction file come out as version or
 * format exceptions, while an unreadable enrichment document gives null. The last tests cover
 * memory requirements per platform and the popup ids of two loading exceptions.
 */
#include <gtest/gtest.h>

#include "engine/io/Application.h"
#include "instructions/Exceptions.h"
#include "platform/loading/Product/PlatformLoadingException.h"
#include "platform/loading/Product/ProductInfo.h"
#include "platform/loading/Product/ZorvCompatibility.h"
#include "ProductTestSupport.h"

using namespace ZORVPlatform;
using namespace ProductTest;

namespace
{
// An id without a file in the sample tree gives an empty string, because ReadFile reports no
// error.
std::string Kordl(const std::string& id)
{
    return ReadFile(SampleDir() + "/products/70001/models/" + id + ".kordl");
}

// Attaches the instruction file and leaves the misc and enrichment documents unset. Each call
// builds its own asset, so a test that makes the sub-model release its text does not affect
// another sub-model.
std::shared_ptr<SubModelInfo> Crate()
{
    auto subModel = std::make_shared<SubModelInfo>();
    subModel->Name = "Crate";
    subModel->VxId = "CRATE1";
    subModel->KordlAsset = XmlOf(Kordl("CRATE1"));
    return subModel;
}

// Format string for Misc(): the first %s takes a bare true or false, the second the version
// between quotes. A literal percent sign added here has to be doubled. The single step carries an
// animation and has shouldIgnoreStep set, so a test can see both change when animations are
// cleared.
const char* kCurrentMisc = R"({"id":"CRATE1","buildingInstructions":[{"id":"bi","paths":[{"id":"p","steps":[
  {"id":"s1","brickAnimationData":[{"AnimationDirection":"Up","BrickId":"b1","Distance":1.8}],"shouldIgnoreStep":true}]}]}],
  "shouldAnimateBricks":%s,"version":"%s"})";

std::string Misc(bool animate, const std::string& version)
{
    // snprintf stops at 1023 characters plus the terminator. A template that outgrows the buffer
    // would be cut and no longer be valid JSON.
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, kCurrentMisc, animate ? "true" : "false", version.c_str());
    return buffer;
}
}  // namespace

TEST(SubModelInfo, ParsesTheInstructionFileOnFirstReadAndReleasesItsText)
{
    auto subModel = Crate();
    // This second reference keeps the asset alive after the sub-model drops its own, so the
    // emptied text can still be inspected below.
    auto asset = subModel->KordlAsset;
    // The version is asked for before BuildingExperience, so this call has to get it from the
    // document by itself.
    EXPECT_EQ(subModel->KordlVersion(), DataModels::KordlVersion(9, 3));
    ASSERT_NE(subModel->BuildingExperience(), nullptr);
    EXPECT_EQ(subModel->KordlAsset, nullptr);
    EXPECT_TRUE(asset->XmlText.empty());
    ASSERT_NE(subModel->FirstBuildingInstruction(), nullptr);
    // Kept: a second read does not need the released text.
    EXPECT_EQ(subModel->BuildingExperience(), subModel->BuildingExperience());
}

TEST(SubModelInfo, UnsupportedVersionIsPassedOnWithThePopupWarning)
{
    LogCapture log;
    auto subModel = Crate();
    std::string text = Kordl("CRATE1");
    // 16 is the length of versionMajor="9" with its quotes. If the sample stops containing that
    // text, find gives npos and replace throws std::out_of_range, so the test fails instead of
    // running on an unchanged file.
    text.replace(text.find("versionMajor=\"9\""), 16, "versionMajor=\"42\"");
    subModel->KordlAsset = XmlOf(text);
    EXPECT_THROW(subModel->DeserializeBuildingExperience(), VEXO::QUIBLib::VersionException);
    EXPECT_NE(log.All().find("KORDL version is not supported!"), std::string::npos);
    // The rejected 42 is not kept: the version equals a default-constructed one.
    EXPECT_EQ(subModel->KordlVersion(), DataModels::KordlVersion());
}

TEST(SubModelInfo, MalformedFileIsAFormatErrorNamingTheSubModel)
{
    LogCapture log;
    auto subModel = Crate();
    // The version is the one the sample file carries, which leaves the unclosed elements as the
    // cause of the error.
    subModel->KordlAsset = XmlOf("<KORDL versionMajor=\"9\" versionMinor=\"3\"><Bricks>");
    EXPECT_THROW(subModel->DeserializeBuildingExperience(), Engine::FormatException);
    EXPECT_NE(log.All().find("Error parsing the KORDL for submodel 'Crate'"), std::string::npos);
    EXPECT_EQ(subModel->BuildingExperience(), nullptr);  // nothing left to parse
}

TEST(SubModelInfo, MiscDataLayoutsAndAnimationOverrides)
{
    struct Case
    {
        std::string version;
        bool animate;
        // override is a keyword only in certain positions of a declaration, so it is a legal field
        // name here.
        AnimationsLoadingOverride override;
        bool keepsAnimations;
    };
    // NONE follows the flag in the file, FORCE_ANIMATIONS keeps the animations although the file
    // says false, and DISABLE_ANIMATIONS drops them although it says true.
    const std::vector<Case> cases = {
        {"2", true, AnimationsLoadingOverride::NONE, true},
        {"2", false, AnimationsLoadingOverride::NONE, false},
        {"2", false, AnimationsLoadingOverride::FORCE_ANIMATIONS, true},
        {"2", true, AnimationsLoadingOverride::DISABLE_ANIMATIONS, false},
    };
    for (const auto& c : cases)
    {
        auto subModel = Crate();
        subModel->AnimationsLoadingOverride = c.override;
        subModel->MiscDataAsset = JsonOf(Misc(c.animate, c.version));
        auto* misc = subModel->MiscData();
        ASSERT_NE(misc, nullptr);
        EXPECT_EQ(subModel->HasBricksAnimationsData(), c.keepsAnimations) << c.animate << int(c.override);
        // The template writes shouldIgnoreStep as true, so a false here comes from the clearing.
        // For the second row, false with NONE, the animations go and the flag turns false; for the
        // third, false with FORCE_ANIMATIONS, both stay.
        const auto& step = (*(*(*misc->buildingInstructions)[0]->paths)[0]->steps)[0];
        // Clearing also lets every step be shown again.
        EXPECT_EQ(step->shouldIgnoreStep, c.keepsAnimations);
    }
}

TEST(SubModelInfo, MiscDataWithAnEmptyVersionIsReadInTheOldLayout)
{
    auto subModel = Crate();
    // In this layout paths stands at the top level, with no buildingInstructions around it. The
    // reader has to supply the enclosing instruction itself, and takes its id from the instruction
    // file.
    subModel->MiscDataAsset = JsonOf(R"({"id":"CRATE1","version":"","shouldAnimateBricks":true,
        "paths":[{"id":"p","steps":[{"id":"s1","brickAnimationData":[{"BrickId":"b1"}]}]}]})");
    auto* misc = subModel->MiscData();
    ASSERT_NE(misc, nullptr);
    ASSERT_TRUE(misc->buildingInstructions);
    ASSERT_EQ(misc->buildingInstructions->size(), 1u);
    // The old layout becomes one instruction named by the first instruction's persistent id.
    EXPECT_EQ((*misc->buildingInstructions)[0]->id, subModel->FirstBuildingInstruction()->PersistentId);
    EXPECT_TRUE(subModel->HasBricksAnimationsData());
}

// The previous misc-data layout needs the first instruction's id, so reading it may be what
// parses the instruction file: an unsupported version or a format error of that file still
// reaches the caller (the loader shows its popup) instead of passing as unreadable misc data.
TEST(SubModelInfo, InstructionFileErrorsMetWhileReadingOldMiscDataArePassedOn)
{
    const std::string oldMisc =
        R"({"id":"CRATE1","shouldAnimateBricks":true,"paths":[{"id":"p","steps":[{"id":"s1"}]}]})";
    std::string unsupported = Kordl("CRATE1");
    unsupported.replace(unsupported.find("versionMajor=\"9\""), 16, "versionMajor=\"42\"");
    const std::string malformed = "<KORDL versionMajor=\"9\" versionMinor=\"3\"><Bricks>";

    LogCapture log;
    auto versioned = Crate();
    versioned->KordlAsset = XmlOf(unsupported);
    versioned->MiscDataAsset = JsonOf(oldMisc);
    EXPECT_THROW(versioned->DeserializeAllData(), VEXO::QUIBLib::VersionException);
    // Asking again gives null and does not throw a second time, so a caller that misses the first
    // exception sees only a missing value.
    EXPECT_EQ(versioned->BuildingExperience(), nullptr);

    auto broken = Crate();
    broken->KordlAsset = XmlOf(malformed);
    broken->MiscDataAsset = JsonOf(oldMisc);
    // This case goes through the product instead of the sub-model, which shows that SkuInfo lets
    // the exception out as well.
    SkuInfo sku("70001", {broken}, false, false);
    EXPECT_THROW(sku.DeserializeAllData(), Engine::FormatException);
    // The log covers both cases above. Finding the misc-data message would mean that the
    // instruction file's error had been taken for a fault in the misc document.
    EXPECT_EQ(log.All().find("MiscData JSON is invalid"), std::string::npos) << log.All();

    // The current layout does not need the instruction file: its errors come from its own parse.
    auto current = Crate();
    current->KordlAsset = XmlOf(unsupported);
    current->MiscDataAsset = JsonOf(Misc(true, "2"));
    EXPECT_NE(current->MiscData(), nullptr);
    EXPECT_THROW(current->DeserializeBuildingExperience(), VEXO::QUIBLib::VersionException);
}

TEST(SubModelInfo, DocumentsAreLoggedBySourceAndSizeNeverByContent)
{
    LogCapture log;
    auto subModel = Crate();
    const std::string secret = "PRIVATE-CONTENT-MARKER";
    // Inserting at index 1 puts the extra property directly after the opening brace, so the
    // document stays valid JSON and is still read.
    subModel->MiscDataAsset = JsonOf(Misc(true, "2").insert(1, "\"note\":\"" + secret + "\","),
                                     "https://content.example/misc/CRATE1.json");
    subModel->EnrichmentAsset = JsonOf("{\"ProductNumber\":\"" + secret + "\"}", "https://content.example/e.json");
    ASSERT_NE(subModel->MiscData(), nullptr);
    ASSERT_NE(subModel->EnrichmentData(), nullptr);
    const std::string all = log.All();
    EXPECT_EQ(all.find(secret), std::string::npos) << all;
    EXPECT_NE(all.find("MiscData [Successful] - VXID: CRATE1"), std::string::npos);
    EXPECT_NE(all.find("https://content.example/misc/CRATE1.json"), std::string::npos);
    // The misc asset stays attached after its parse, unlike the instruction file's, so its size
    // can be asked for here.
    EXPECT_NE(all.find(std::to_string(subModel->MiscDataAsset->JsonText.size()) + " bytes"), std::string::npos);

    // An unreadable document is a warning without its content, and the value stays none.
    subModel->EnrichmentAsset = JsonOf("{\"ProductNumber\": " + secret);
    // The first sub-model has already read its enrichment, so a new one is used to parse this
    // text. The marker stands unquoted and the brace is left open, which makes it invalid JSON.
    auto other = Crate();
    other->EnrichmentAsset = subModel->EnrichmentAsset;
    EXPECT_EQ(other->EnrichmentData(), nullptr);
    EXPECT_EQ(log.All().find(secret), std::string::npos);
}

TEST(SubModelInfo, MissingOrFailedDocumentsLeaveNone)
{
    auto subModel = Crate();
    EXPECT_EQ(subModel->MiscData(), nullptr);
    subModel->EnrichmentAsset = JsonOf("{}");
    // The text would parse; the failed status alone makes the document count as missing.
    subModel->EnrichmentAsset->EntityStatus = EntityStatus::FailedNetwork;
    EXPECT_EQ(subModel->EnrichmentData(), nullptr);
}

TEST(SkuInfo, DeserializeAllDataDerivesModularFromTheFirstSubModel)
{
    // An enabled EndOnAHigh block in the first sub-model makes the product modular, and its two
    // addresses are copied to the AssemblyPath members during DeserializeAllData.
    auto modular = Crate();
    modular->HasFullPortfolioEnrichment = true;
    modular->EnrichmentAsset =
        JsonOf(R"({"EndOnAHigh":{"Enabled":true,"VideoUrl":"https://v/eoah.mp4","VideoCoverImage":"https://v/c.png"}})");
    EXPECT_FALSE(modular->IsEoahEnabled());  // never parses by itself
    SkuInfo sku("70001", {modular, Crate()}, false, false);
    sku.DeserializeAllData();
    EXPECT_TRUE(sku.IsModular);
    EXPECT_EQ(modular->AssemblyPathVideoUrl, "https://v/eoah.mp4");
    EXPECT_EQ(modular->AssemblyPathVideoCoverUrl, "https://v/c.png");

    // The last constructor argument is the starting value of IsModular. It is true here and still
    // ends as false, because the first sub-model has no enrichment to support it.
    SkuInfo plain("70001", {Crate()}, false, true);
    plain.DeserializeAllData();
    EXPECT_FALSE(plain.IsModular);
    // Without a first sub-model there is nothing to derive from, so the given true stands.
    SkuInfo empty("70001", {}, false, true);
    empty.DeserializeAllData();
    EXPECT_TRUE(empty.IsModular);
}

TEST(SkuInfo, FindSubModelByExactVxIdOnly)
{
    SkuInfo sku("70001", {Crate()}, false, false);
    EXPECT_NE(sku.FindSubModel("CRATE1"), nullptr);
    EXPECT_EQ(sku.FindSubModel("crate1"), nullptr);
    EXPECT_EQ(sku.FindSubModel("UNKNOWN"), nullptr);
}

TEST(SkuInfo, DependencyGraphIsReadOnceAndRetriedWhileMissing)
{
    SkuInfo sku("70001", {}, false, false);
    // This null is not remembered. The document attached afterwards is read by the next call, and
    // from then on the same object is returned.
    EXPECT_EQ(sku.DependencyGraph(), nullptr);
    sku.DependencyGraphAsset = JsonOf(R"({"ProductNumber":"70001","BuildGraph":[{"Name":"Crate","Id":"CRATE1",
        "Unlocks":[{"Name":"Dock","Id":null}]}]})");
    auto* graph = sku.DependencyGraph();
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(graph->BuildGraph);
    EXPECT_EQ((*graph->BuildGraph)[0].Id, "CRATE1");
    // An explicit null in the file leaves the optional id without a value; it does not become an
    // empty string.
    EXPECT_FALSE((*(*graph->BuildGraph)[0].Unlocks)[0].Id);
    EXPECT_EQ(sku.DependencyGraph(), graph);
}

TEST(SkuInfo, DisposeReleasesDocumentsAndKeepsPlainMembers)
{
    auto subModel = Crate();
    subModel->MiscDataAsset = JsonOf(Misc(true, "2"));
    // Held separately because Dispose clears the sub-model's pointer, while the check is that the
    // text itself was freed.
    auto misc = subModel->MiscDataAsset;
    // Parsing has to happen before Dispose: it fills the version that is expected to survive, and
    // afterwards there is no document left to read it from.
    ASSERT_NE(subModel->BuildingExperience(), nullptr);
    SkuInfo sku("70001", {subModel}, false, false);
    sku.Dispose();
    EXPECT_EQ(subModel->MiscDataAsset, nullptr);
    EXPECT_TRUE(misc->JsonText.empty());
    EXPECT_EQ(subModel->KordlVersion(), DataModels::KordlVersion(9, 3));
    EXPECT_EQ(subModel->VxId, "CRATE1");
}

TEST(ZorvCompatibility, MemoryAgainstTheRunningPlatformsMinimum)
{
    DeviceScope device;
    // DeviceScope restores memory and graphics facts but not the platform, so that is saved here
    // and put back in the last line. The checks between are EXPECTs, which do not leave the test
    // early.
    const auto previous = Engine::Application::platform();
    Engine::Application::SetPlatform(Engine::RuntimePlatform::Android);
    SkuPerformanceConfigModel config;
    config.SkuId = "70001";
    PlatformEntry android;
    android.Platform = Platform::Android;
    android.Min = 4;
    config.Platforms = {android};
    // A requirement of 64 for another platform, used to show that it has no effect while Android
    // is running.
    SkuPerformanceConfigModel iosOnly;
    iosOnly.SkuId = "70002";
    PlatformEntry ios;
    ios.Platform = Platform::iOS;
    ios.Min = 64;
    iosOnly.Platforms = {ios};
    ZorvCompatibility compatibility({config, iosOnly});

    struct Case
    {
        int memoryMb;
        std::string sku;
        bool compatible;
    };
    // Min counts units of 1024 MB and the limit itself fails: for a minimum of 4, 4096 MB is too
    // little and 4097 MB is enough. Product 70002 passes with 2048 MB because its entry is for
    // iOS, and 79999 passes because it has no entry.
    for (const auto& c : std::vector<Case>{{4096, "70001", false},
                                           {4097, "70001", true},
                                           {2048, "70002", true},
                                           {2048, "79999", true}})
    {
        Engine::SystemInfo::systemMemorySize = c.memoryMb;
        EXPECT_EQ(compatibility.IsSkuCompatible(c.sku), c.compatible) << c.memoryMb << " " << c.sku;
    }
    // A low-tier device is never compatible, even for products without requirements.
    Engine::SystemInfo::supportsDepthTextures = false;
    EXPECT_FALSE(compatibility.IsSkuCompatible("79999"));
    Engine::Application::SetPlatform(previous);
}

TEST(PlatformLoadingException, PopupIds)
{
    EXPECT_EQ(SkuDoesNotExistException().PopUpId, "SkuDoesNotExistPopup");
    EXPECT_STREQ(SkuLoadFailedException().what(), "SkuFailedPopup");
}
