/*
 * Follows texture, sound and video assets from the bytes of a response to the decoded object, or
 * to the failure status when the bytes are wrong. The helpers build real PNG, WAV and ZIP content,
 * so the actual decoders run while the network is scripted. A typical test scripts a URL,
 * schedules the asset on the shared operation and steps frames until it stops downloading. The
 * cache tests also swap in the global disk cache, and put the provider back to null before they
 * destroy the cache instance. The last test needs no download and checks how URLs map to paths
 * under the streaming folder.
 */
#include <zip.h>
#include "modelsdk/Utils/Texture2DExtensions.h"

#include "ProviderTestSupport.h"

#include <functional>

#include "engine/io/File.h"
#include "engine/io/Path.h"
#include "engine/scene/graphics/Texture2D.h"
#include "engine/scene/media/AudioSystem.h"
#include "modelsdk/Assets/TextureAsset.h"
#include "modelsdk/Cache/DataDiskCache.h"
#include "modelsdk/Providers/MediaAssets.h"
#include "modelsdk/Providers/QUIBUrlSanitize.h"

namespace ProviderTest
{
namespace
{
using namespace VEXO::ModelSDK::Assets;

// A ZIP archive with the given entries.
std::string Zip(const std::filesystem::path& file, const std::vector<std::pair<std::string, std::string>>& entries)
{
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    // libzip reads a buffer source only when the archive is closed, so the bytes must live until
    // zip_close. Reserving up front keeps the vector from reallocating, which would move short
    // strings such as "first" whose characters sit inside the string object and leave their
    // sources pointing at old memory.
    std::vector<std::string> keep;
    keep.reserve(entries.size());
    for (const auto& [name, body] : entries)
    {
        keep.push_back(body);
        // The last argument 0 leaves the buffer's ownership here, so libzip does not free it.
        zip_source_t* source = zip_source_buffer(archive, keep.back().data(), keep.back().size(), 0);
        zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
    }
    // The archive is written to disk at this point, so the file can be read back only afterwards.
    zip_close(archive);
    auto bytes = Engine::File::ReadAllBytes(file);
    return std::string(bytes.begin(), bytes.end());
}

// A short WAV sound: `frames` frames of a quiet ramp, mono at 8 kHz.
std::string Wav(const std::filesystem::path& file, int frames = 800)
{
    std::vector<float> samples(static_cast<std::size_t>(frames));
    // The ramp restarts every 16 frames and climbs from 0 to 0.25 * 15 / 16, about 0.234. The
    // default 800 frames at 8000 per second last 0.1 seconds, the length the audio test expects.
    for (int i = 0; i < frames; ++i)
        samples[static_cast<std::size_t>(i)] = 0.25f * static_cast<float>(i % 16) / 16.0f;
    auto clip = Engine::AudioClip::Create("wav", std::move(samples), 1, 8000);
    EXPECT_TRUE(Engine::AudioDecoder::WriteWav(file, *clip));
    auto bytes = Engine::File::ReadAllBytes(file);
    return std::string(bytes.begin(), bytes.end());
}

// Encodes a texture of the given size without setting pixels, since the callers depend only on its
// dimensions and on its being decodable.
std::string Png(int width, int height)
{
    Engine::Texture2D texture(width, height, Engine::TextureFormat::RGBA32, false);
    auto bytes = texture.EncodeToPNG();
    return std::string(bytes.begin(), bytes.end());
}

class MediaTest : public ProviderFixture
{
protected:
    void SetUp() override
    {
        // The base runs first because it creates the temporary folder that root names.
        ProviderFixture::SetUp();
        VideoAsset::SetVideoFolder(root / "videos");
    }
    void TearDown() override
    {
        // The folder setting is static and would outlive the test, so it is dropped before the
        // base removes the temporary folder.
        VideoAsset::SetVideoFolder(std::nullopt);
        ProviderFixture::TearDown();
    }
    template <class T>
    std::shared_ptr<T> Download(const std::string& url, std::string body)
    {
        transport->Script(url, {PipelineTest::Ok(std::move(body))});
        AssetArgs args;
        args.FullUrl = url;
        args.ID = "id1";
        auto asset = std::make_shared<T>(args);
        PipelineTest::Recorder recorder;
        op->ScheduleSingle(asset, recorder.Handler(), 1);
        for (int i = 0; i < 20 && asset->IsDownloading(); ++i)
            Frame();
        return asset;
    }
};

TEST(TextureCompressionTest, DecisionTable)
{
    struct Case
    {
        int width;
        int height;
        bool mipmaps;
        bool qualifies;
        bool fit;
    };
    const std::vector<Case> cases = {
        {1024, 512, true, true, true},  {1000, 500, true, false, true}, {1000, 500, false, true, true},
        {1022, 512, false, false, true}, {0, 512, false, false, false}, {512, 0, true, false, false},
        {2048, 64, true, true, false},  {640, 64, false, true, false},  {636, 64, false, true, true},
        {1, 1, true, true, true},       {4, 4, false, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.mipmaps ? " mip" : ""));
        EXPECT_EQ(TextureAsset::QualifiesForCompression(c.width, c.height, c.mipmaps), c.qualifies);
        EXPECT_EQ(VEXO::ModelSDK::Texture2DExtensions::IsFitForCompression(c.width, c.height), c.fit);
    }
}

TEST_F(MediaTest, DownloadedTexturesRecordTheCompressionDecision)
{
    struct Case
    {
        int width;
        int height;
        bool ignore;
        bool compressed;
    };
    // Each refused row has one cause: 6 is not a multiple of 4, 80x4 is too elongated, and the
    // last repeats the accepted size with compression switched off by the arguments.
    const std::vector<Case> cases = {
        {8, 4, false, true},
        {6, 4, false, false},
        {80, 4, false, false},  // 20 times as wide as high
        {8, 4, true, false},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(n);
        // A URL of its own for each row keeps the scripted responses apart.
        const std::string url = "https://img.test/t" + std::to_string(n++) + ".png";
        transport->Script(url, {PipelineTest::Ok(Png(c.width, c.height))});
        AssetArgs args;
        args.FullUrl = url;
        args.ID = "t";
        args.IgnoreCompression = c.ignore;
        auto asset = std::make_shared<TextureAsset>(args);
        PipelineTest::Recorder recorder;
        op->ScheduleSingle(asset, recorder.Handler(), 1);
        Frames(5);
        // Declining compression is not a failure: the asset still completes with a usable texture.
        ASSERT_EQ(asset->EntityStatus, EntityStatus::Complete);
        ASSERT_NE(asset->Texture, nullptr);
        EXPECT_EQ(asset->Texture->width(), c.width);
        // The name is the URL, an underscore and the asset's ID, which is "t" here.
        EXPECT_EQ(asset->Texture->name, url + "_t");
        EXPECT_EQ(asset->Compressed, c.compressed);
    }
}

// The transport reports success here, so the failure comes from decoding alone and is reported as
// bad data, with no texture left behind.
TEST_F(MediaTest, UndecodableTextureFails)
{
    auto asset = Download<TextureAsset>("https://img.test/bad.png", "not an image");
    EXPECT_EQ(asset->EntityStatus, EntityStatus::FailedData);
    EXPECT_EQ(asset->Texture, nullptr);
}

TEST_F(MediaTest, VideoBundleGivesTheClip)
{
    // The extra bundle.json entry shows that the clip is picked out by name from among other
    // entries.
    const std::string bundle = Zip(root / "v.zip", {{"VEXO1080p_exported.mp4", "mp4 bytes"}, {"bundle.json", "{}"}});
    auto video = Download<VideoAsset>("https://vid.test/a", bundle);
    ASSERT_EQ(video->EntityStatus, EntityStatus::Complete);
    ASSERT_TRUE(video->Clip.has_value());
    EXPECT_EQ(Engine::File::ReadAllText(video->Clip->path), "mp4 bytes");
    EXPECT_TRUE(Engine::Path::IsInside(root / "videos", video->Clip->path));
}

// Both bundles hold an entry of the same name, so a file named after the entry alone would be
// overwritten by the second video. The first clip is read after both downloads to show that it
// survived.
TEST_F(MediaTest, VideosKeepOneFileEach)
{
    const std::string first = Zip(root / "1.zip", {{"VEXO1080p_exported.mp4", "first"}});
    const std::string second = Zip(root / "2.zip", {{"VEXO1080p_exported.mp4", "second"}});
    auto a = Download<VideoAsset>("https://vid.test/a", first);
    auto b = Download<VideoAsset>("https://vid.test/b", second);
    ASSERT_TRUE(a->Clip && b->Clip);
    EXPECT_NE(a->Clip->path, b->Clip->path);
    EXPECT_EQ(Engine::File::ReadAllText(a->Clip->path), "first");
    EXPECT_EQ(Engine::File::ReadAllText(b->Clip->path), "second");
    EXPECT_NE(VideoAsset::BundleFileFor("https://vid.test/a"), VideoAsset::BundleFileFor("https://vid.test/b"));
}

// A video served from the data disk cache is taken out into the videos folder like a download,
// never beside the cache's own file, which the cache neither counts nor removes.
TEST_F(MediaTest, CachedVideoIsTakenOutIntoTheVideoFolder)
{
    const auto cacheRoot = root / "cache";
    // Dropping the instance first lets the next Instance() call start from the path and
    // preferences set below, not from those of an earlier test.
    VEXO::ModelSDK::DataDiskCache::DestroyInstance();
    Engine::Application::SetPersistentDataPath(cacheRoot);
    VEXO::ModelSDK::CachePreferences prefs;
    prefs.CacheVersion = "1.0";
    VEXO::ModelSDK::DataDiskCache::SetCachePreferences(prefs);
    // The provider is a static setting shared by all assets, hence the reset at the end of the
    // test.
    Asset::SetDiskCacheProvider([] { return VEXO::ModelSDK::DataDiskCache::Instance().get(); });

    const std::string bundle = Zip(root / "c.zip", {{"VEXO1080p_exported.mp4", "cached mp4"}});
    transport->Script("https://vid.test/c", {PipelineTest::Ok(bundle)});
    AssetArgs args;
    args.FullUrl = "https://vid.test/c";
    args.ID = "id1";
    // Asks for the downloaded bundle to be kept on disk, which is what the second asset then
    // relies on.
    args.SaveToDisk = true;
    auto first = std::make_shared<VideoAsset>(args);
    op->ScheduleSingle(first, nullptr, 1);
    for (int i = 0; i < 20 && first->IsDownloading(); ++i)
        Frame();
    ASSERT_EQ(first->EntityStatus, EntityStatus::Complete);
    auto* cache = VEXO::ModelSDK::DataDiskCache::Instance().get();
    ASSERT_TRUE(cache->Exists(first->OriginalURL));
    // Kept for the last check, which scans the folder holding the cache's own entry file.
    const auto entryFile = cache->GetEntryFilePath(first->OriginalURL);

    // The same arguments, and so the same URL, now find the entry; HasCachedData tells this load
    // apart from a second download.
    auto second = std::make_shared<VideoAsset>(args);
    op->ScheduleSingle(second, nullptr, 1);
    for (int i = 0; i < 20 && second->IsDownloading(); ++i)
        Frame();
    ASSERT_EQ(second->EntityStatus, EntityStatus::Complete);
    EXPECT_TRUE(second->HasCachedData);
    ASSERT_TRUE(second->Clip.has_value());
    EXPECT_EQ(Engine::File::ReadAllText(second->Clip->path), "cached mp4");
    EXPECT_TRUE(Engine::Path::IsInside(root / "videos", second->Clip->path)) << second->Clip->path;
    // A clip extracted next to the cache entry would show up here as an .mp4 file.
    for (const auto& file : std::filesystem::directory_iterator(entryFile.parent_path()))
        EXPECT_NE(file.path().extension(), ".mp4") << file.path();

    // The provider goes first, because calling it after the destruction would ask for the instance
    // again.
    Asset::SetDiskCacheProvider(nullptr);
    VEXO::ModelSDK::DataDiskCache::DestroyInstance();
}

// A cached image, sound or video whose entry the cache evicts after the asset found it there (a
// timed eviction pass on a pool thread can run in that gap) is downloaded again instead of failing.
TEST_F(MediaTest, MediaEvictedAfterTheCacheCheckIsDownloadedAgain)
{
    VEXO::ModelSDK::DataDiskCache::DestroyInstance();
    Engine::Application::SetPersistentDataPath(root / "cache");
    VEXO::ModelSDK::CachePreferences prefs;
    prefs.CacheVersion = "1.0";
    VEXO::ModelSDK::DataDiskCache::SetCachePreferences(prefs);
    // Counts down the uses of the cache; the use that reaches 0 first shrinks the cache so that
    // every entry is evicted, as a pass would between the existence check and the read.
    int evictAtUse = 0;
    // The lambda refers to the local counter, so the provider must be removed before this function
    // returns.
    Asset::SetDiskCacheProvider(
        [&evictAtUse]
        {
            auto* cache = VEXO::ModelSDK::DataDiskCache::Instance().get();
            // At 0 the counter is disarmed, and the short circuit keeps it from going negative.
            // Armed with 2, the first call lowers it to 1 and returns the cache untouched; the
            // second reaches 0 and shrinks the cache before handing it out.
            if (evictAtUse > 0 && --evictAtUse == 0)
                cache->SetCacheSize(1);
            return cache;
        });

    // One row per media type: make builds the asset, and loaded casts it back to that same type to
    // look at its content, so the two functions of a row must agree on the type.
    struct Case
    {
        std::string name;
        std::string url;
        std::string body;
        std::function<std::shared_ptr<Asset>(AssetArgs)> make;
        std::function<bool(Asset&)> loaded;
    };
    const std::string png = Png(8, 8);
    const std::string bundle = Zip(root / "e.zip", {{"VEXO1080p_exported.mp4", "evicted mp4"}});
    const std::string wav = Wav(root / "e.wav");
    const std::vector<Case> cases = {
        {"texture", "https://img.test/e.png", png,
         [](AssetArgs a) { return std::make_shared<TextureAsset>(a); },
         [](Asset& a) { return static_cast<TextureAsset&>(a).Texture != nullptr; }},
        {"audio", "https://snd.test/e.mp3", wav, [](AssetArgs a) { return std::make_shared<AudioAsset>(a); },
         [wav](Asset& a)
         {
             auto& audio = static_cast<AudioAsset&>(a);
             // Both the raw bytes and the decoded clip must be there, as the asset keeps the two
             // side by side.
             return std::string(audio.ClipData.begin(), audio.ClipData.end()) == wav && audio.Clip &&
                    audio.Clip->samples() > 0;
         }},
        {"video", "https://vid.test/e", bundle, [](AssetArgs a) { return std::make_shared<VideoAsset>(a); },
         [](Asset& a) { return static_cast<VideoAsset&>(a).Clip.has_value(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* cache = VEXO::ModelSDK::DataDiskCache::Instance().get();
        // Undoes the shrinking done by the previous row, so that the entry saved next has room in
        // a cache of 1048576 bytes.
        cache->SetCacheSize(std::uint64_t{1} << 20);
        const std::vector<std::uint8_t> bytes(c.body.begin(), c.body.end());
        // The entry is planted directly, so the asset's own load is the first request this row
        // sends.
        cache->SaveRawData(c.url, bytes);
        ASSERT_TRUE(cache->Exists(c.url));
        transport->Script(c.url, {PipelineTest::Ok(c.body)});
        // The response carries the same bytes as the cache entry, so only the count of requests
        // can show that the download took place.
        const int before = transport->SentTo(c.url);

        AssetArgs args;
        args.FullUrl = c.url;
        args.ID = "id1";
        auto asset = c.make(args);
        PipelineTest::Recorder recorder;
        evictAtUse = 2;  // the first use is the check, the second the read
        op->ScheduleSingle(asset, recorder.Handler(), 1);
        for (int i = 0; i < 20 && asset->IsDownloading(); ++i)
            Frame();
        // Disarms the counter so that no later use of the provider evicts anything.
        evictAtUse = 0;
        // Confirms that the eviction really hit during this load; otherwise the row would prove
        // nothing.
        EXPECT_FALSE(cache->Exists(c.url));
        // The retry stays invisible to the caller: one report, and it is the successful one.
        EXPECT_EQ(recorder.statuses, std::vector<EntityStatus>{EntityStatus::Complete});
        EXPECT_TRUE(c.loaded(*asset));
        EXPECT_EQ(transport->SentTo(c.url), before + 1);
        // Falling back from cache to network must not leave a download slot occupied.
        EXPECT_EQ(op->CurrentAssetDownloads(), 0);
    }

    Asset::SetDiskCacheProvider(nullptr);
    VEXO::ModelSDK::DataDiskCache::DestroyInstance();
}

TEST_F(MediaTest, VideoWithoutClipFails)
{
    struct Case
    {
        std::string name;
        std::string body;
    };
    // The rows fail at different depths: a valid archive whose only .mp4 has another name, bytes
    // that are no archive, and no bytes at all. All three end as bad data without a clip.
    const std::vector<Case> cases = {
        {"bundle without the clip", Zip(root / "x.zip", {{"other.mp4", "x"}})},
        {"not a bundle", "garbage"},
        {"empty", ""},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto video = Download<VideoAsset>("https://vid.test/bad" + std::to_string(n++), c.body);
        EXPECT_EQ(video->EntityStatus, EntityStatus::FailedData);
        EXPECT_FALSE(video->Clip.has_value());
    }
}

// A downloaded sound is decoded into a clip that plays: its samples, channels, rate and length.
// Bytes that are no sound fail the asset as wrong data instead of giving a silent clip of no
// length, which the audio manager would refuse to play.
TEST_F(MediaTest, AudioDecodesTheDownloadAndUnloads)
{
    // The content is WAV although the URL ends in .mp3, so a correct result also shows that the
    // name does not decide how the bytes are decoded.
    const std::string wav = Wav(root / "a.wav");
    auto audio = Download<AudioAsset>("https://snd.test/a.mp3", wav);
    ASSERT_EQ(audio->EntityStatus, EntityStatus::Complete);
    ASSERT_NE(audio->Clip, nullptr);
    EXPECT_EQ(audio->Clip->name, "https://snd.test/a.mp3_id1");
    EXPECT_EQ(audio->Clip->channels, 1);
    EXPECT_EQ(audio->Clip->frequency, 8000);
    EXPECT_EQ(audio->Clip->samples(), 800u);
    // 800 samples divided by 8000 per second give 0.1 seconds.
    EXPECT_NEAR(audio->Clip->length, 0.1f, 1e-4f);
    EXPECT_EQ(std::string(audio->ClipData.begin(), audio->ClipData.end()), wav);
    // Unloading a finished asset drops its clip and puts it back to Init, unlike unloading during
    // a load, which reports a cancellation.
    audio->UnloadResources();
    EXPECT_EQ(audio->Clip, nullptr);
    EXPECT_EQ(audio->EntityStatus, EntityStatus::Init);

    struct Case
    {
        const char* name;
        std::string body;
    };
    // The second row starts with the tag of an MP3 file but has no audio behind it, and the third
    // stops after 20 bytes, inside the WAV header.
    const Case cases[] = {
        {"empty", ""},
        {"not a sound", "ID3 sound"},
        {"cut header", wav.substr(0, 20)},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto bad = Download<AudioAsset>("https://snd.test/bad" + std::to_string(n++) + ".mp3", c.body);
        EXPECT_EQ(bad->EntityStatus, EntityStatus::FailedData);
        EXPECT_EQ(bad->Clip, nullptr);
    }
}

// Releasing an image, sound or video asset while it is queued or downloading stops it: its load
// ends once, as cancelled, its download slot and tier are free, and a later load starts afresh.
// An image that already holds a texture while it loads (one being uploaded) is stopped the same.
TEST_F(MediaTest, ReleasingAnAssetWhileItLoadsStopsItWithOneReport)
{
    struct Case
    {
        const char* name;
        std::function<std::shared_ptr<Asset>(AssetArgs)> make;
        int framesBefore;  // 0: released while it is still queued
    };
    const Case cases[] = {
        {"texture", [](AssetArgs a) { return std::make_shared<TextureAsset>(std::move(a)); }, 2},
        {"queued", [](AssetArgs a) { return std::make_shared<TextureAsset>(std::move(a)); }, 0},
        {"upload",
         [](AssetArgs a)
         {
             // This row passes an existing texture and uses POST, so holding a texture must not be
             // mistaken for having finished loading.
             a.OperationType = HTTPMethod::POST;
             return std::make_shared<TextureAsset>(
                 std::move(a),
                 std::make_shared<Engine::Texture2D>(4, 4, Engine::TextureFormat::RGBA32, false));
         },
         2},
        {"audio", [](AssetArgs a) { return std::make_shared<AudioAsset>(std::move(a)); }, 2},
        {"video", [](AssetArgs a) { return std::make_shared<VideoAsset>(std::move(a)); }, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        AssetArgs args;
        args.ID = "m1";
        args.FullUrl = "https://media.test/" + std::string(c.name);
        // The same PNG body serves the audio and video rows too, since every load is stopped
        // before its content matters.
        transport->Script(args.FullUrl, {PipelineTest::Ok(Png(4, 4), 50)});
        auto asset = c.make(args);
        int reports = 0;
        EntityStatus reported = EntityStatus::None;
        op->ScheduleSingle(
            asset,
            [&](EntityStatus s, const std::shared_ptr<Entity>&)
            {
                ++reports;
                reported = s;
            },
            1);
        // Two frames let the request get under way; zero frames leave the asset in the queue.
        Frames(c.framesBefore);
        asset->UnloadResources();
        // No frame runs between the release and this check, so the report has to be made inside
        // UnloadResources itself.
        EXPECT_EQ(reports, 1);
        EXPECT_EQ(reported, EntityStatus::Cancelled);
        EXPECT_FALSE(asset->IsDownloading());
        EXPECT_EQ(op->CurrentAssetDownloads(), 0);
        EXPECT_EQ(op->TierCount(1), 0u);

        // The stopped download stays quiet and lower tiers are served again.
        PipelineTest::Recorder next;
        auto other = PipelineTest::MakeAsset("https://media.test/other");
        // Tier 2 comes after tier 1, so this asset would be held back if the stopped one still
        // counted in its tier.
        op->ScheduleSingle(other, next.Handler(), 2);
        Frames(60);
        EXPECT_EQ(next.statuses, std::vector<EntityStatus>{EntityStatus::Complete});
        // Checked again after the extra frames, to catch a late second report from the stopped
        // request.
        EXPECT_EQ(reports, 1);
    }
}

TEST_F(MediaTest, StreamingUrlMapping)
{
    struct Case
    {
        std::string url;
        std::string sku;
        std::string expected;  // relative to the streaming folder; "=" for unchanged, "-" for refused
    };
    // "{s}" stands for the streaming folder.
    const std::vector<Case> cases = {
        {"", "P", "="},
        {"{s}/Skus/P/a.png", "P", "="},
        {"https://h/v/adaptive.m3u8", "P", "Skus/P/h_v_video_1080p.mp4"},
        {"http://h/i.png?a=1&b=2", "P", "Skus/P/h_i.png_a_1_b_2"},
        {"HTTPS://h/i.png", "P", "Skus/P/HTTPS___h_i.png"},
        {"https://h/i.png\"\"", "", "Skus/h_i.png"},
        {"https://h/i.png", "../..", "-"},
        {"/x/StreamingAssets/Skus/P/a.png", "P", "-"},
        {"https://evil.test/StreamingAssets/a.png", "P", "-"},
        {"/etc/StreamingAssets/../hostname", "P", "-"},
        {"{s}/../../etc/hostname", "P", "-"},
    };
    for (const auto& c : cases)
    {
        std::string url = c.url;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; the placeholder is 3 characters long.
        if (url.rfind("{s}", 0) == 0)
            url.replace(0, 3, Streaming());
        SCOPED_TRACE(url);
        // Cleared for each row, because the error count below must belong to this URL alone.
        logs.Clear();
        // A refusal gives an empty string and exactly one logged error; an unchanged or mapped URL
        // logs none.
        const std::string expected = c.expected == "="   ? url
                                     : c.expected == "-" ? ""
                                                         : Streaming() + "/" + c.expected;
        EXPECT_EQ(QUIBUrlSanitize::ConvertToStreamingAssetsURL(url, c.sku), expected);
        EXPECT_EQ(logs.Messages(Logging::LogLevel::Error).size(), c.expected == "-" ? 1u : 0u);
    }
    // Without a SKU argument the static current SKU supplies the folder. It is cleared afterwards
    // because it would carry over into other tests.
    AssetArgs::CurrentSkuId = "Q";
    EXPECT_EQ(QUIBUrlSanitize::ConvertToStreamingAssetsURL("https://h/a b.png"), Streaming() + "/Skus/Q/h_a_b.png");
    AssetArgs::CurrentSkuId.clear();
}

}  // namespace
}  // namespace ProviderTest
