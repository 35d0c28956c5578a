// A bounded, deterministic mutation run over the fixtures through the fuzz entry of the
// readers (the same entry the libFuzzer target uses). Every input must end in a model
// or a format or version error, the same whether it is read from a copy or in place; the
// sanitizer build checks the memory side.
#include <random>

#include "TestSupport.h"
#include "instructions/Log.h"
#include "instructions/fuzz/ReaderFuzzEntry.h"

namespace QuibTest
{
namespace
{
const char* const Tokens[] = {
    "-1", "0", "99999999999", ",", ",,", ";", ";;", "_", ":", " ", "\"", "<", ">", "/>", "&amp;", "&#0;", "nan",
    "inf", "1e39", "none", "Sticker", "Flex", "<Explode refID=\"1\" parentRef=\"1\"/>",
    "<SubBuild refID=\"1\"><Step refID=\"1\"/></SubBuild>", "<Step refID=\"9\"/>", "<!DOCTYPE x [<!ENTITY e \"e\">]>",
    "&e;", "<Parts partRefs=\"1,2,3\"/>", "<Arrow boneRef=\"1\"/>", "versionMinor=\"15\"", "<Bone index=\"0\"/>",
};

std::string Mutate(const std::string& input, std::mt19937& rng)
{
    std::string s = input;
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < edits && !s.empty(); ++i)
    {
        const size_t at = rng() % s.size();
        switch (rng() % 6)
        {
            case 0:
                s[at] = static_cast<char>(rng() % 256);
                break;
            case 1:
                s.erase(at, 1 + rng() % 16);
                break;
            case 2:
                s.insert(at, Tokens[rng() % std::size(Tokens)]);
                break;
            case 3:
            {
                const size_t length = 1 + rng() % 64;
                s.insert(at, s.substr(rng() % s.size(), length));
                break;
            }
            case 4:
                s.resize(at);
                break;
            default:
            {
                // Replace an attribute value.
                const size_t quote = s.find('"', at);
                const size_t end = quote == std::string::npos ? std::string::npos : s.find('"', quote + 1);
                if (end != std::string::npos)
                    s.replace(quote + 1, end - quote - 1, Tokens[rng() % std::size(Tokens)]);
                break;
            }
        }
    }
    return s;
}

TEST(MutationFuzzTest, MutatedFixturesEndInAModelOrAFormatError)
{
    Log::Delegate.push_back([](Log::Severity, const std::string&) {});
    std::mt19937 rng(20261226);
    const char* fixtures[] = {"v5_4.xml",    "v5_5.xml",    "v5_13.xml",  "v5_14.xml",
                              "v6_bags.xml", "v7_full.xml", "v8_full.xml", "v9_full.xml"};
    constexpr int iterationsPerFixture = 400;
    for (const char* name : fixtures)
    {
        const std::string seed = Fixture(name);
        ASSERT_FALSE(seed.empty()) << name;
        for (int i = 0; i < iterationsPerFixture; ++i)
        {
            const std::string input = Mutate(seed, rng);
            EXPECT_NO_THROW(Fuzz::ReadInstructionFile(reinterpret_cast<const uint8_t*>(input.data()), input.size()))
                << name << " iteration " << i;
        }
    }
    Log::Delegate.clear();
}
}  // namespace
}  // namespace QuibTest
