// Each fixture, read through a factory, dumps to the text of its golden file.
// ZORV_UPDATE_GOLDENS=1 rewrites the goldens from the current reader.
#include <clocale>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>

#include "../../testing/GeneratedModels.h"
#include "TestSupport.h"
#include "instructions/ModelDump.h"

namespace QuibTest
{
namespace
{
struct GoldenCase
{
    const char* Name;     // the test's name
    const char* Fixture;  // in fixtures/
    const char* Golden;   // in goldens/
    // The whole experience through BuildingExperienceFactory with these options, or only
    // the model data through ModelFactory.
    enum class Read
    {
        Experience,
        Model,
    } What = Read::Experience;
    BuildingExperienceFactory::Options Options = BuildingExperienceFactory::Options::None;
};

void PrintTo(const GoldenCase& c, std::ostream* os)
{
    *os << c.Name;
}

constexpr GoldenCase ExperienceCase(const char* name, const char* fixture, const char* golden)
{
    return {name, fixture, golden};
}

const GoldenCase Cases[] = {
    // Versions 5 to 7: one fixture per minor-version switch.
    ExperienceCase("v5_4", "v5_4.xml", "v5_4.json"),
    ExperienceCase("v5_5", "v5_5.xml", "v5_5.json"),
    ExperienceCase("v5_6", "v5_6.xml", "v5_6.json"),
    ExperienceCase("v5_11", "v5_11.xml", "v5_11.json"),
    ExperienceCase("v5_12", "v5_12.xml", "v5_12.json"),
    ExperienceCase("v5_13", "v5_13.xml", "v5_13.json"),
    ExperienceCase("v5_14", "v5_14.xml", "v5_14.json"),
    ExperienceCase("v6_bags", "v6_bags.xml", "v6_bags.json"),
    ExperienceCase("v7_full", "v7_full.xml", "v7_full.json"),
    // The model of a version-7 file: bricks, configurations and bags.
    {"v7_full_model", "v7_full.xml", "v7_full.model.json", GoldenCase::Read::Model},
    // Versions 8 and 9: uuid references, several instructions, the flow graph, overrides.
    ExperienceCase("v8_full", "v8_full.xml", "v8_full.json"),
    ExperienceCase("v9_full", "v9_full.xml", "v9_full.json"),
};

class GoldenTest : public ::testing::TestWithParam<GoldenCase>
{
};

TEST_P(GoldenTest, DumpMatchesGolden)
{
    const GoldenCase& c = GetParam();
    const std::string xml = Fixture(c.Fixture);
    std::string dump;
    if (c.What == GoldenCase::Read::Model)
    {
        dump = ModelDump::ToJson(*ModelFactory::Create(xml));
    }
    else
    {
        Experience e = Read(xml, c.Options);
        dump = ModelDump::ToJson(*e.Value, e.Version);
        std::ostringstream streamed;
        ModelDump::WriteJson(streamed, *e.Value, e.Version);
        EXPECT_EQ(streamed.str(), dump) << "fixture " << c.Fixture << " written to a stream";
    }
    const std::string goldenPath = TestDir() + "/goldens/" + c.Golden;
    if (std::getenv("ZORV_UPDATE_GOLDENS"))
    {
        std::ofstream(goldenPath, std::ios::binary) << dump;
        GTEST_SKIP() << "golden rewritten";
    }
    EXPECT_EQ(dump, ReadFile(goldenPath)) << "fixture " << c.Fixture;

    // Bytes handed over are parsed in place (the parser decodes inside them): the same model.
    std::string owned = xml;
    std::string inPlace;
    if (c.What == GoldenCase::Read::Model)
    {
        inPlace = ModelDump::ToJson(*ModelFactory::Create(std::move(owned)));
    }
    else
    {
        std::pair<int32_t, int32_t> version;
        auto experience = BuildingExperienceFactory::Create(std::move(owned), version, c.Options);
        inPlace = ModelDump::ToJson(*experience, version);
    }
    EXPECT_EQ(inPlace, dump) << "fixture " << c.Fixture << " parsed in place";
}

// A visibility range and a master's multi-build list may name a step of a later instruction: the
// dump names it as that instruction's step, as it names the steps of earlier ones.
TEST(DumpTest, StepsOfLaterInstructionsAreNamed)
{
    Experience e = Read(Doc(9, 0, R"(<BuildingInstructions>
        <BuildingInstruction uuid="bi0"><Steps><Step uuid="s0"/></Steps>
          <VisibilityRanges><VisibilityRange name="r" visibilityState="Out" startStepRef="s1" endStepRef="s0"/></VisibilityRanges>
        </BuildingInstruction>
        <BuildingInstruction uuid="bi1"><Steps><Step uuid="s1"/></Steps></BuildingInstruction>
      </BuildingInstructions>)"));
    ASSERT_EQ(e.Instruction().VisibilityRanges.at(0)->StartStep, e->BuildingInstructions.at(1)->RootSubBuild->Steps.at(0));
    const std::string json = ModelDump::ToJson(*e.Value, e.Version);
    EXPECT_EQ(json.find("(unlabelled)"), std::string::npos);
    EXPECT_NE(json.find(R"("startStep": "i1.s0")"), std::string::npos);
    EXPECT_NE(json.find(R"("endStep": "i0.s0")"), std::string::npos);
}

// Numbers are dumped with '.' whatever the process's locale: a locale that writes decimals with a
// comma (where one is installed) gives the same text.
TEST(DumpTest, TheTextIsTheSameInALocaleThatWritesDecimalCommas)
{
    const std::string xml = Fixture("v9_full.xml");
    Experience e = Read(xml);
    const std::string dump = ModelDump::ToJson(*e.Value, e.Version);
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    const std::string german = ModelDump::ToJson(*e.Value, e.Version);
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(german, dump);
}

// A function arrow's size beyond the float range is infinite: the dump writes it as text, as it
// writes every other number that is not finite, instead of as null.
TEST(DumpTest, FunctionArrowSizesBeyondTheFloatRangeAreWrittenAsInfinity)
{
    Experience e = Read(StepsDoc(7, 0, R"(<Step refID="1"><FunctionArrows>
          <StraightArrow length="1e39"/><ArcArrow radius="-1e39" sweepAngle="2.5"/><BarrelArrow radius="0.5" sweepAngle="1e39"/>
        </FunctionArrows></Step>)"));
    const std::string json = ModelDump::ToJson(*e.Value, e.Version);
    EXPECT_NE(json.find(R"("length": "Infinity")"), std::string::npos);
    EXPECT_NE(json.find(R"("radius": "-Infinity")"), std::string::npos);
    EXPECT_NE(json.find(R"("sweepAngle": 2.5)"), std::string::npos);
    EXPECT_NE(json.find(R"("radius": 0.5)"), std::string::npos);
    EXPECT_NE(json.find(R"("sweepAngle": "Infinity")"), std::string::npos);
    EXPECT_EQ(json.find(R"("length": null)"), std::string::npos);
}

// A large model's text goes out in pieces as it is made, and the pieces make the same text.
TEST(DumpTest, AStreamGetsTheTextInPieces)
{
    struct Pieces : std::stringbuf
    {
        int Writes = 0;
        std::streamsize xsputn(const char* s, std::streamsize n) override
        {
            ++Writes;
            return std::stringbuf::xsputn(s, n);
        }
    };
    Experience e = Read(BenchModels::GenerateFileV9(2000, 2, 20, 12, false));
    const std::string whole = ModelDump::ToJson(*e.Value, e.Version);
    ASSERT_GT(whole.size(), 3u << 20);
    Pieces pieces;
    std::ostream stream(&pieces);
    ModelDump::WriteJson(stream, *e.Value, e.Version);
    EXPECT_GE(pieces.Writes, 3);
    EXPECT_EQ(pieces.str(), whole);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GoldenTest, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.Name); });
}  // namespace
}  // namespace QuibTest
