#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "testing/TempFolder.h"
#include "tools/SampleContent/SampleContentWriter.h"

namespace
{

namespace fs = std::filesystem;

std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> FilesUnder(const fs::path& root)
{
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
    {
        if (entry.is_regular_file())
            files.insert(fs::relative(entry.path(), root).generic_string());
    }
    return files;
}

// The checked-in tree is exactly what the generator writes, and writing twice gives the same bytes.
TEST(SampleContentWriter, WritesTheCheckedInTreeByteForByte)
{
    ZorvTesting::TempFolder first("samples-a");
    ZorvTesting::TempFolder second("samples-b");
    ASSERT_TRUE(ZORVPlatform::Tools::WriteSampleContent(first.path()));
    ASSERT_TRUE(ZORVPlatform::Tools::WriteSampleContent(second.path()));
    const fs::path checkedIn = fs::path(ZORV_SOURCE_DIR) / "samples" / "content";
    const auto written = FilesUnder(first.path());
    EXPECT_EQ(written, FilesUnder(checkedIn)) << "regenerate with: zorv-tool samples write";
    EXPECT_EQ(written, FilesUnder(second.path()));
    for (const auto& file : written)
    {
        SCOPED_TRACE(file);
        const std::string bytes = Bytes(first.path() / file);
        EXPECT_EQ(bytes, Bytes(second.path() / file));
        EXPECT_TRUE(bytes == Bytes(checkedIn / file)) << "differs from the checked-in copy";
    }
}

TEST(SampleContentWriter, LargeProductForBenchmarks)
{
    ZorvTesting::TempFolder folder("samples-large");
    ASSERT_TRUE(ZORVPlatform::Tools::WriteSampleContent(folder.path(), 400));
    EXPECT_TRUE(fs::is_regular_file(folder.path() / "products/79999/recipe.json"));
}

}  // namespace
