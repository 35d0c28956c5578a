/*
 * Checks the material library through its public members: the id index, the special-brick table,
 * the colour import, the strict reading of its content and the lifetime of the shared instance.
 * The cases fill `materials` by hand or pass short JSON texts, so they need no resource files.
 * Those that enable a library change state shared by the whole process, and they end with no
 * instance set, by `Dispose` or by freeing the library. A leftover one would make `OnEnable` do
 * nothing in a later test.
 */
#include <array>
#include <memory>

#include "MaterialsTestSupport.h"
#include "modelsdk/Materials/MaterialLibraryAsset.h"

namespace
{

using namespace BundlesTest;
using namespace VEXO::ModelSDK::Assets;
using Lib = MaterialLibraryAsset;
using Shader = Lib::Shader;

// The default colour and shader differ from the fallbacks of the lookups, white and ShinyPlastic,
// so a test can tell a material that was found from one that was not.
Lib::MaterialData Mat(const std::string& id, Engine::Color c = Engine::Color(0.5f, 0.25f, 0, 1),
                      Shader s = Shader::MattePlastic)
{
    Lib::MaterialData m;
    m.id = id;
    m.currentColor = c;
    m.shaderMode = s;
    return m;
}

TEST(MaterialLibraryTest, IndexSkipsIdsThatAreNotNumbers)
{
    Lib lib;
    // The ids leave gaps on purpose: the largest number, 26, sets the size of the index, and "x"
    // must neither get a slot nor stop the build.
    lib.materials = {Mat("1"), Mat("26", Engine::Color(0, 0, 1, 1)), Mat("x")};
    EXPECT_EQ(lib.GetColor(26), Engine::Color(0, 0, 1, 1));  // builds the index first
    // One slot for each number from 0 to 26.
    EXPECT_EQ(lib.materialsArray.size(), 27u);
    // Number 5 has a slot but no material, while -1 and 27 lie just outside the array on either
    // side. All three must end in the same white.
    EXPECT_EQ(lib.GetColor(5), Engine::Color(1, 1, 1, 1));
    EXPECT_EQ(lib.GetColor(-1), Engine::Color(1, 1, 1, 1));
    EXPECT_EQ(lib.GetColor(27), Engine::Color(1, 1, 1, 1));
    EXPECT_EQ(lib.GetShaderMode(1), Shader::MattePlastic);
    EXPECT_EQ(lib.GetShaderMode(400), Shader::ShinyPlastic);
}

TEST(MaterialLibraryTest, IndexTakesOneSignAtMostInAnId)
{
    // "+-0" is no id: it must not fill slot 0, which "+3" (a plain 3) leaves alone too.
    Lib lib;
    // The ids fail at different points: "+-0" at the check after the plus, "++2" in `from_chars`,
    // which takes no plus. The valid "+3" makes the index four slots long, so the lookups of 0 and
    // 2 below reach real, empty slots instead of falling outside the array.
    lib.materials = {Mat("+-0", Engine::Color(0, 0, 1, 1)), Mat("+3", Engine::Color(0, 1, 0, 1)),
                     Mat("++2", Engine::Color(1, 0, 0, 1))};
    EXPECT_EQ(lib.GetColor(3), Engine::Color(0, 1, 0, 1));
    EXPECT_EQ(lib.GetColor(0), Engine::Color(1, 1, 1, 1));
    EXPECT_EQ(lib.GetColor(2), Engine::Color(1, 1, 1, 1));
}

TEST(MaterialLibraryTest, RepeatedSpecialBrickIsLoggedAndTheReadGoesOn)
{
    LogCapture logs;
    Lib lib;
    EXPECT_EQ(lib.GetBrickData(3001), nullptr);  // nothing read yet
    // The two entries for 3001 carry different part ids, which shows below which one was kept.
    // Brick 3003 stands after the repeat to show that the loop goes on.
    const std::string doc = R"({"bricks":[
        {"brickId":3001,"parts":[{"partId":1,"surfaces":[{"surfacePath":"Body","materialType":"chrome"}]}]},
        {"brickId":3002,"parts":[]},
        {"brickId":3001,"parts":[{"partId":2,"surfaces":[]}]},
        {"brickId":3003,"parts":[]}]})";
    EXPECT_TRUE(lib.ProcessLibraryJson(doc));
    EXPECT_EQ(logs.Count("Duplicate special brick id 3001: the first entry is kept"), 1);
    EXPECT_EQ(logs.Count("special brick not found"), 0);
    ASSERT_NE(lib.GetBrickData(3001), nullptr);
    // Part 1 belongs to the first entry; part 2 would mean that the repeat had replaced it.
    EXPECT_EQ(lib.GetBrickData(3001)->parts.at(0).partId, 1);
    EXPECT_NE(lib.GetBrickData(3002), nullptr);
    EXPECT_NE(lib.GetBrickData(3003), nullptr);  // bricks after the repeat are read too

    // An unreadable document keeps the table that was there.
    EXPECT_FALSE(lib.ProcessLibraryJson("{not json"));
    // This text is valid JSON, unlike the one before, so the failure comes from reading the id.
    // Both errors go through the same catch and leave the table alone.
    EXPECT_FALSE(lib.ProcessLibraryJson(R"({"bricks":[{"brickId":"x"}]})"));
    EXPECT_NE(lib.GetBrickData(3001), nullptr);
    // A new document replaces the table.
    EXPECT_TRUE(lib.ProcessLibraryJson(R"({"bricks":[{"brickId":7,"parts":[]}]})"));
    // The old bricks are gone because the table is replaced, not merged.
    EXPECT_EQ(lib.GetBrickData(3001), nullptr);
}

TEST(MaterialLibraryTest, SurfaceLookupAndFlags)
{
    Lib lib;
    // The two parts hold the same paths in opposite order: "*" comes first in part 1 and last in
    // part 2, so the results depend on the order of the list.
    ASSERT_TRUE(lib.ProcessLibraryJson(R"({"bricks":[{"brickId":1,"parts":[
        {"partId":1,"surfaces":[{"surfacePath":"*","materialType":"a"},{"surfacePath":"Body","materialType":"b"}]},
        {"partId":2,"surfaces":[{"surfacePath":"Body","materialType":"b","flags":["skip","no-batch"]},
                                {"surfacePath":"*","materialType":"c","flags":["per-sku"],"skus":[10001]}]}]}]})"));
    // This refers into the library's table, so no other document may be read into `lib` while it
    // is in use.
    const auto& parts = lib.GetBrickData(1)->parts;
    EXPECT_EQ(parts[0].GetSurfaceData("Anything")->materialType, "a");
    // The "*" stands before "Body" and wins, although "Body" would match exactly.
    EXPECT_EQ(parts[0].GetSurfaceData("Body")->materialType, "a");
    // Paths are compared without regard to case, unlike the flags checked further down.
    const auto* body = parts[1].GetSurfaceData("BODY");
    EXPECT_EQ(body->materialType, "b");
    EXPECT_TRUE(body->Skip());
    EXPECT_FALSE(body->IsBatching());
    EXPECT_TRUE(body->UseOnSku(5));  // no per-sku flag: every product
    // "Rim" matches no path of part 2 and falls through to the "*" at the end.
    const auto* other = parts[1].GetSurfaceData("Rim");
    EXPECT_EQ(other->materialType, "c");
    EXPECT_TRUE(other->IsBatching());
    EXPECT_TRUE(other->UseOnSku(10001));
    EXPECT_FALSE(other->UseOnSku(10002));
    EXPECT_FALSE(other->HasFlag("Per-Sku"));  // flags compare exactly
    // With no surfaces there is no "*" to fall back on, so the result is null and callers have to
    // check for it.
    Lib::PartData empty;
    EXPECT_EQ(empty.GetSurfaceData("Body"), nullptr);
}

TEST(MaterialLibraryTest, BrickAndPartIdsOutsideWholeThirtyTwoBitNumbersRefuseTheDocument)
{
    Lib lib;
    // Gives the table a known content, so the loop can show that each refused document leaves it
    // unchanged.
    ASSERT_TRUE(lib.ProcessLibraryJson(R"({"bricks":[{"brickId":3001,"parts":[]}]})"));
    // 4294970297 is 2^32 + 3001 and 3001.5 a fraction: neither may stand for brick 3001.
    for (const char* id : {"3001.5", "1e300", "4294970297", "-2147483649"})
    {
        SCOPED_TRACE(id);
        // The id is pasted in without quotes, so it is read as a JSON number. The list covers a
        // fraction, a whole number far too large, one that would wrap to 3001 if cut to 32 bits,
        // and one just below the smallest int.
        EXPECT_FALSE(
            lib.ProcessLibraryJson(std::string(R"({"bricks":[{"brickId":)") + id + R"(,"parts":[]}]})"));
        // Brick 7 has a valid id itself; only its part is wrong. That still refuses the whole
        // document, so brick 7 must not turn up in the table.
        EXPECT_FALSE(lib.ProcessLibraryJson(std::string(R"({"bricks":[{"brickId":7,"parts":[{"partId":)") +
                                            id + R"(,"surfaces":[]}]}]})"));
        EXPECT_NE(lib.GetBrickData(3001), nullptr) << "the table that was there stays";
        EXPECT_EQ(lib.GetBrickData(7), nullptr);
    }
    // The smallest and the largest int are both still accepted. The part has no "surfaces" key,
    // which reads as an empty list.
    EXPECT_TRUE(
        lib.ProcessLibraryJson(R"({"bricks":[{"brickId":-2147483648,"parts":[{"partId":2147483647}]}]})"));
    // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
    // would not give an int constant.
    ASSERT_NE(lib.GetBrickData(-2147483647 - 1), nullptr);
    EXPECT_EQ(lib.GetBrickData(-2147483647 - 1)->parts.at(0).partId, 2147483647);
}

TEST(MaterialLibraryTest, ProductIdsOfASurfaceThatAreNoThirtyTwoBitNumberAreLeftOut)
{
    Lib lib;
    // 4294977297 is 2^32 + 10001: it is no product 10001.
    ASSERT_TRUE(lib.ProcessLibraryJson(R"({"bricks":[{"brickId":1,"parts":[{"partId":1,"surfaces":[
        {"surfacePath":"*","materialType":"c","flags":["per-sku"],"skus":[4294977297,10001.5,"10001",20002]}]}]}]})"));
    const auto* surface = lib.GetBrickData(1)->parts.at(0).GetSurfaceData("Body");
    ASSERT_NE(surface, nullptr);
    // The number out of range, the fraction and the text are each dropped without refusing the
    // document, and only 20002 is left.
    EXPECT_EQ(surface->skus, (std::vector<int>{20002}));
    // Cutting 4294977297 to 32 bits, or rounding 10001.5 down, would have made this true.
    EXPECT_FALSE(surface->UseOnSku(10001));
}

TEST(MaterialLibraryTest, ImportMergesDesignerColours)
{
    Lib lib;
    // "24" matches a record of the data set once its zeros are stripped. "x" matches none and has
    // no number, so it is lost when the list is rebuilt from the index.
    lib.materials = {Mat("24"), Mat("x")};
    // One record for each path of the import: a known colour, ink, resin with transparency, resin
    // alone, and no effect at all.
    auto set = WypdDataSet::FromJson(Engine::Json::parse(R"({"_DATA":[
        {"YYCOLOUR":"0024","LN_DESC":"Yellow"},
        {"YYCOLOUR":"0300","LN_DESC":"Ink","INK_EFFECT":"X"},
        {"YYCOLOUR":"0005","LN_DESC":"Glitter","RESIN_EFFECT":"X","TRANSPARENT":"X"},
        {"YYCOLOUR":"0006","LN_DESC":"Warm","RESIN_EFFECT":"X"},
        {"YYCOLOUR":"0007","LN_DESC":"Plain"}]})"));
    lib.ImportFromDataSet(set);
    std::vector<std::string> ids;
    for (const auto& m : lib.materials)
        ids.push_back(m.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"5", "6", "7", "24", "300"}));  // x drops out, ascending order
    // Position 3 is material 24 in the new order.
    EXPECT_EQ(lib.materials[3].vexoName, "Yellow");
    EXPECT_EQ(lib.materials[3].shaderMode, Shader::MattePlastic);  // only the name changes
    EXPECT_FALSE(lib.materials[3].extended);
    // These lookups need no `Load` of their own, since the import has already rebuilt the index.
    EXPECT_EQ(lib.GetShaderMode(300), Shader::InkMetal);
    EXPECT_EQ(lib.GetShaderMode(5), Shader::Glitter);
    EXPECT_EQ(lib.GetShaderMode(6), Shader::WarmMetal);
    EXPECT_EQ(lib.GetShaderMode(7), Shader::ShinyPlastic);
    // Position 4 is material 300, which the import added; the existing 24 keeps its false.
    EXPECT_TRUE(lib.materials[4].extended);
}

TEST(MaterialLibraryTest, LibraryContentIsReadEntryByEntry)
{
    Lib lib;
    // The fractions used are exact in binary, so the colour can be compared for equality. The
    // second material sets some fields to null, and others are left out, to show that both keep
    // the defaults.
    lib.FromJson(Engine::Json::parse(R"({"materials":[
        {"id":"21","vexoName":"Bright Red","shaderMode":8,"currentColor":[0.75,0,0.25,0.5],"extended":true,
         "wypdSupport":2,"specificData":[1,2,3,4]},
        {"id":"26","vexoName":null,"shaderMode":null,"currentColor":null}],
        "specialMaterials":[{"materialId":"Metallic","materials":[{"targetPipeline":4,"material":"M/KRP"}]}]})"));
    ASSERT_EQ(lib.materials.size(), 2u);
    const auto& red = lib.materials[0];
    EXPECT_EQ(red.vexoName, "Bright Red");
    EXPECT_EQ(red.shaderMode, Shader::WarmMetal);
    EXPECT_EQ(red.currentColor, Engine::Color(0.75f, 0, 0.25f, 0.5f));
    EXPECT_TRUE(red.extended);
    EXPECT_EQ(red.wypdSupport, WypdSupportMode::legacy);
    EXPECT_EQ(red.specificData, (std::array<float, 4>{1, 2, 3, 4}));
    EXPECT_EQ(lib.materials[1].shaderMode, Shader::ShinyPlastic);  // null fields keep their defaults
    EXPECT_EQ(lib.materials[1].currentColor, Engine::Color(0, 0, 0, 0));
    ASSERT_EQ(lib.specialMaterials.size(), 1u);
    EXPECT_EQ(lib.specialMaterials[0].materials.at(0).targetPipeline, VEXO::ModelSDK::TargetPipeline::KRP);
    EXPECT_EQ(lib.specialMaterials[0].materials.at(0).materialPath, "M/KRP");
    // The document names no special bricks, so no text is loaded and the pointer stays null.
    EXPECT_EQ(lib.specialBricksJson, nullptr);
}

TEST(MaterialLibraryTest, AnEntryOfTheWrongKindRefusesTheLibraryNamingIt)
{
    // A colour that is not four numbers must not become (0, 0, 0, 0), an invisible brick, nor an id
    // that is no text a silently missing colour.
    struct Case
    {
        const char* document;
        const char* message;
    };
    // Each message holds the field and the entry it belongs to. The numeric id 21 is reported as
    // "material 1", by position from 0, because no id could be read, while errors in later fields
    // quote the id.
    for (const Case& c : {
             Case{R"({"materials":[{"id":"21","currentColor":[1,0,0]}]})",
                  "'currentColor' of material '21' is not four numbers"},
             Case{R"({"materials":[{"id":"21","currentColor":{"r":1,"g":0,"b":0,"a":1}}]})",
                  "'currentColor' of material '21' is not four numbers"},
             Case{R"({"materials":[{"id":"21","currentColor":["1",0,0,1]}]})",
                  "'currentColor' of material '21' is not four numbers"},
             Case{R"({"materials":[{"id":"21","specificData":[0,0]}]})",
                  "'specificData' of material '21' is not four numbers"},
             Case{R"({"materials":[{"id":"1"},{"id":21}]})", "'id' of material 1 is not a text"},
             Case{R"({"materials":[{"id":"21","shaderMode":"3"}]})",
                  "'shaderMode' of material '21' is not a whole number of 32 bits"},
             Case{R"({"materials":[{"id":"21","shaderMode":2.5}]})",
                  "'shaderMode' of material '21' is not a whole number of 32 bits"},
             Case{R"({"materials":[{"id":"21","extended":1}]})",
                  "'extended' of material '21' is not true or false"},
             Case{R"({"materials":[5]})", "material 0 is not an object"},
             Case{R"({"materials":{"id":"21"}})", "material library: 'materials' is not an array"},
             Case{
                 R"({"specialMaterials":[{"materialId":"Metallic","materials":[{"targetPipeline":"4"}]}]})",
                 "'targetPipeline' of pipeline entry 0 of special material 'Metallic' is not a whole number"},
             Case{R"({"specialBricksJson":3})", "'specialBricksJson' of the library is not a text"},
         })
    {
        SCOPED_TRACE(c.document);
        // A new library for each document, so nothing read in one case can affect the next.
        Lib lib;
        try
        {
            lib.FromJson(Engine::Json::parse(c.document));
            // Reached only when nothing was thrown. It records a failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "read without an error";
        }
        catch (const Engine::JsonException& e)
        {
            // Looks for a part of the text, because most of the expected messages leave out the
            // "material library: " in front.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // A designer colour data set is no special-bricks document either.
    try
    {
        WypdDataSet::FromJson(Engine::Json::parse(R"({"_DATA":{"YYCOLOUR":"0024"}})"));
        ADD_FAILURE() << "read without an error";
    }
    catch (const Engine::JsonException& e)
    {
        // The whole text is compared here, so the name of the document is checked too: `Array`
        // says "special bricks" unless told otherwise.
        EXPECT_STREQ(e.what(), "colour data set: '_DATA' is not an array");
    }
}

TEST(MaterialLibraryTest, FirstEnabledLibraryIsTheInstance)
{
    Lib first, second;
    first.materials = {Mat("3")};
    // The order of the two calls is what is tested: `second` finds an instance already set and
    // changes nothing.
    first.OnEnable();
    second.OnEnable();
    EXPECT_EQ(Lib::Instance(), &first);
    // No lookup has been made yet, so the four slots, 0 to 3, show that `OnEnable` built the index
    // itself.
    EXPECT_EQ(first.materialsArray.size(), 4u);
    Lib::Dispose();
    EXPECT_EQ(Lib::Instance(), nullptr);
}

TEST(MaterialLibraryTest, ALibraryThatIsFreedIsNoLongerTheInstance)
{
    // An unused-asset unload frees the library while the process still asks for it: the next
    // use must load it again, not read freed memory.
    {
        // The test owns the library alone and does not pass it to `Hold`, so the end of the block
        // frees it.
        auto library = std::make_unique<Lib>();
        library->OnEnable();
        EXPECT_EQ(Lib::Instance(), library.get());
    }
    // The destructor cleared the pointer, with no call to `Dispose`.
    EXPECT_EQ(Lib::Instance(), nullptr);
}

}  // namespace

namespace
{
// The library its loaders hand over stays while it is in use, whoever else lets it go (the
// resource caches emptied, an unused-asset unload), until `Dispose`; another library is not kept.
TEST(MaterialLibraryTest, AHeldLibraryStaysInUseUntilDisposed)
{
    auto library = std::make_shared<Lib>();
    library->materials = {Mat("3", Engine::Color(0, 1, 0, 1))};
    library->OnEnable();
    auto other = std::make_shared<Lib>();
    // A `Ref` watches the library without keeping it alive, so it can tell whether `Hold` took a
    // share.
    Engine::Ref<Lib> otherRef(other.get());
    Lib::Hold(other);  // not the library in use
    // Drops the only owner. Had `Hold` kept the library, the `Ref` would still be alive.
    other.reset();
    EXPECT_FALSE(otherRef.IsAlive());

    Engine::Ref<Lib> ref(library.get());
    Lib::Hold(library);
    // From here on the share taken by `Hold` is the only one, so the library lives only through
    // it.
    library.reset();
    ASSERT_TRUE(ref.IsAlive());
    ASSERT_EQ(Lib::Instance(), ref.Get());
    // The library is not just alive but still usable, with its index intact.
    EXPECT_EQ(Lib::Instance()->GetColor(3), Engine::Color(0, 1, 0, 1));
    // Lets go of the last share, which frees the library; that is why the `Ref` is dead
    // afterwards.
    Lib::Dispose();
    EXPECT_FALSE(ref.IsAlive());
    EXPECT_EQ(Lib::Instance(), nullptr);
}
}  // namespace
