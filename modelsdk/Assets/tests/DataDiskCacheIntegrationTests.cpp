#include <filesystem>
#include <optional>

#include "PipelineTestSupport.h"
#include "engine/io/Application.h"
#include "modelsdk/Cache/DataDiskCache.h"
#include "testing/TempFolder.h"

namespace PipelineTest
{
namespace
{
using S = EntityStatus;

// Assets with the process's data disk cache in a temporary folder.
class DataDiskCacheIntegrationTest : public PipelineFixture
{
protected:
    void SetUp() override
    {
        PipelineFixture::SetUp();
        _temp.emplace("asset-cache");
        root = _temp->path();
        DataDiskCache::DestroyInstance();
        Engine::Application::SetPersistentDataPath(root);
        CachePreferences prefs;
        prefs.CacheVersion = "1.0";
        DataDiskCache::SetCachePreferences(prefs);
        Asset::SetDiskCacheProvider([] { return DataDiskCache::Instance().get(); });
    }
    void TearDown() override
    {
        Asset::SetDiskCacheProvider(nullptr);
        DataDiskCache::DestroyInstance();
        _temp.reset();
        PipelineFixture::TearDown();
    }
    void RunUntilDone(const std::shared_ptr<Asset>& asset)
    {
        for (int i = 0; i < 20 && asset->IsDownloading(); ++i)
            Frame();
    }
    std::optional<ZorvTesting::TempFolder> _temp;
    std::filesystem::path root;
};

TEST_F(DataDiskCacheIntegrationTest, SavedDownloadIsServedFromTheCacheAfterARestart)
{
    auto first = MakeAsset("http://host/recipe?sku=1");
    first->WithSaveToDisk(true);
    transport->Script("http://host/recipe", {Ok("recipe-bytes")});
    op->ScheduleSingle(first, nullptr, 1);
    RunUntilDone(first);
    ASSERT_TRUE(first->IsComplete());
    EXPECT_TRUE(DataDiskCache::Instance()->Exists(first->OriginalURL));

    DataDiskCache::DestroyInstance();  // as at the end of an experience
    auto second = MakeAsset("http://host/recipe?sku=1");
    op->ScheduleSingle(second, nullptr, 1);
    RunUntilDone(second);
    EXPECT_TRUE(second->IsComplete());
    EXPECT_TRUE(second->HasCachedData);
    EXPECT_EQ(second->text, "recipe-bytes");
    EXPECT_EQ(transport->sent.size(), 1u);
}

}  // namespace
}  // namespace PipelineTest
