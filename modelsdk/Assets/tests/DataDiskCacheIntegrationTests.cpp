/*
 * Runs asset downloads against the process-wide disk cache, which the fixture points at a
 * temporary folder. A test scripts a reply on the fake transport, schedules an asset, steps frames
 * until the download ends, then checks the asset, the cache entry and the number of requests sent.
 * The cache instance and the provider that hands it to assets are global state, so the fixture
 * installs them before the test body and takes them down afterwards.
 */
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
        // An instance left from earlier would carry its old state into this test, so it goes
        // before the path and preferences change.
        DataDiskCache::DestroyInstance();
        Engine::Application::SetPersistentDataPath(root);
        CachePreferences prefs;
        prefs.CacheVersion = "1.0";
        DataDiskCache::SetCachePreferences(prefs);
        Asset::SetDiskCacheProvider([] { return DataDiskCache::Instance().get(); });
    }
    void TearDown() override
    {
        // Assets lose the provider first, because a call to it after the destroy would bring up an
        // instance again through Instance().
        Asset::SetDiskCacheProvider(nullptr);
        DataDiskCache::DestroyInstance();
        _temp.reset();
        PipelineFixture::TearDown();
    }
    void RunUntilDone(const std::shared_ptr<Asset>& asset)
    {
        // The limit of 20 frames turns a download that never ends into a failed expectation
        // instead of a hang.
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
    // One request for both assets: the second was filled from disk, without the transport.
    EXPECT_EQ(transport->sent.size(), 1u);
}

// A cached content file deleted or cut short outside the cache: the cache drops the entry when
// it is read, and the asset downloads its content again (and stores it again) instead of failing.
TEST_F(DataDiskCacheIntegrationTest, CachedFileLostOutsideTheCacheIsDownloadedAgain)
{
    struct Case
    {
        const char* name;
        bool truncate;  // else deleted
    };
    const Case cases[] = {{"deleted", false}, {"cut short", true}};
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A URL per case (lost0, lost1) keeps the cache entries and scripted replies apart.
        const std::string url = "http://host/lost" + std::to_string(n++);
        auto* cache = DataDiskCache::Instance().get();
        cache->SaveRawData(url, {'o', 'l', 'd', '-', 'b', 'y', 't', 'e', 's'});
        ASSERT_TRUE(cache->Exists(url));
        const auto file = cache->GetEntryFilePath(url);
        // Cutting to 3 bytes leaves "old" of the nine stored, so the file still exists but no
        // longer matches its entry.
        if (c.truncate)
            std::filesystem::resize_file(file, 3);
        else
            std::filesystem::remove(file);

        transport->Script(url, {Ok("new-bytes")});
        // Counted before the run, so the later check for before + 1 proves exactly one new
        // request.
        const int before = transport->SentTo(url);
        auto asset = MakeAsset(url);
        asset->WithSaveToDisk(true);
        Recorder r;
        op->ScheduleSingle(asset, r.Handler(), 1);
        RunUntilDone(asset);
        EXPECT_EQ(r.statuses, std::vector<S>{S::Complete});
        EXPECT_EQ(asset->text, "new-bytes");
        EXPECT_EQ(transport->SentTo(url), before + 1);
        const auto stored = cache->LoadRawBytes(url);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(std::string(stored->begin(), stored->end()), "new-bytes");
    }
}

}  // namespace
}  // namespace PipelineTest
