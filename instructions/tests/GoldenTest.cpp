// Each fixture, read through the factory, dumps to the text of its golden file.
// ZORV_UPDATE_GOLDENS=1 rewrites the goldens from the current reader.
#include <cstdlib>

#include "TestSupport.h"
#include "instructions/ModelDump.h"

namespace QuibTest
{
namespace
{
class GoldenTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(GoldenTest, DumpMatchesGolden)
{
    const std::string name = GetParam();
    Experience e = Read(Fixture(name + ".xml"));
    const std::string dump = ModelDump::ToJson(*e.Value, e.Version);
    const std::string goldenPath = TestDir() + "/goldens/" + name + ".json";
    if (std::getenv("ZORV_UPDATE_GOLDENS"))
    {
        std::ofstream(goldenPath, std::ios::binary) << dump;
        GTEST_SKIP() << "golden rewritten";
    }
    EXPECT_EQ(dump, ReadFile(goldenPath)) << "fixture " << name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GoldenTest,
                         ::testing::Values("v5_4", "v5_5", "v5_6", "v5_11", "v5_12", "v5_13", "v5_14", "v6_bags",
                                           "v7_full"),
                         [](const auto& info) { return std::string(info.param); });

TEST(ModelGoldenTest, ModelOfVersion7FileHasBricksConfigurationsAndBags)
{
    const std::string dump = ModelDump::ToJson(*ModelFactory::Create(Fixture("v7_full.xml")));
    const std::string goldenPath = TestDir() + "/goldens/v7_full.model.json";
    if (std::getenv("ZORV_UPDATE_GOLDENS"))
    {
        std::ofstream(goldenPath, std::ios::binary) << dump;
        GTEST_SKIP() << "golden rewritten";
    }
    EXPECT_EQ(dump, ReadFile(goldenPath));
}
}  // namespace
}  // namespace QuibTest
