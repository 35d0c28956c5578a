// The version 8 and 9 fixtures, read through the factory, dump to their golden files.
// ZORV_UPDATE_GOLDENS=1 rewrites the goldens from the current reader.
#include <cstdlib>

#include "TestSupport.h"
#include "instructions/ModelDump.h"

namespace QuibTest
{
namespace
{
class UuidGoldenTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(UuidGoldenTest, DumpMatchesGolden)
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

INSTANTIATE_TEST_SUITE_P(Fixtures, UuidGoldenTest, ::testing::Values("v8_full", "v9_full"),
                         [](const auto& info) { return std::string(info.param); });
}  // namespace
}  // namespace QuibTest
