// Every test program keeps the app's data (preferences, caches, downloads) in a folder of its own,
// removed when it ends: the default root is the user's own data folder, which the app on this
// machine uses, and test programs run side by side would share and overwrite each other's files.
// A root given by ZORV_DATA_ROOT is kept.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace
{

class TestDataRoot : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (const char* given = std::getenv("ZORV_DATA_ROOT"); given != nullptr && *given != '\0')
        {
            return;
        }
        std::string tmpl = (std::filesystem::temp_directory_path() / "zorv-data-XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr)
        {
            FAIL() << "no data folder for the tests under " << tmpl;
        }
        _made = tmpl;
        setenv("ZORV_DATA_ROOT", tmpl.c_str(), 1);
    }

    void TearDown() override
    {
        if (!_made.empty())
        {
            std::error_code ec;
            std::filesystem::remove_all(_made, ec);
            unsetenv("ZORV_DATA_ROOT");
        }
    }

private:
    std::filesystem::path _made;
};

[[maybe_unused]] ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new TestDataRoot);

}  // namespace
