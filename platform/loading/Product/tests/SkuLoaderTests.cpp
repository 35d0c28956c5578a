#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/web/WebRequestTransport.h"
#include "instructions/AreaRegistration.h"
#include "instructions/Exceptions.h"
#include "modelsdk/AreaRegistration.h"
#include "modelsdk/Assets/EngineAssetWebRequest.h"
#include "modelsdk/Assets/RequestOperator.h"
#include "platform/loading/Product/SkuLoader.h"
#include "testing/AreaRegistration.h"
#include "testing/TempFolder.h"
#include "ProductTestSupport.h"
#include "SampleContentServer.h"

ZORV_TEST_REGISTER_AREAS(&VEXO::QUIBLib::RegisterInstructionTypes, &VEXO::ModelSDK::RegisterModelSdkTypes)

using namespace ZORVPlatform;
using namespace ProductTest;

namespace
{
const std::string kRecipePrefix = "file:///samples/content/";

class SkuLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VEXO::ModelSDK::RequestOperator::DestroyInstance();
        VEXO::ModelSDK::Asset::SetDiskCacheProvider(nullptr);
        VEXO::ModelSDK::Asset::SetWebRequestFactory(
            std::make_shared<VEXO::ModelSDK::EngineAssetWebRequestFactory>(&_transport));
        _op = VEXO::ModelSDK::RequestOperator::InstancePtr();
        _op->SetClock([this] { return _now; });
    }
    void TearDown() override
    {
        VEXO::ModelSDK::RequestOperator::DestroyInstance();
        VEXO::ModelSDK::Asset::SetWebRequestFactory(nullptr);
    }

    SkuLoader::Request RequestFor(const std::string& sku, const std::string& base)
    {
        SkuLoader::Request request;
        request.SkuId = sku;
        request.RecipeUrl = base + "products/" + sku + "/recipe.json";
        request.ResolveUrl = [base](const std::string& url)
        {
            return url.rfind(kRecipePrefix, 0) == 0 ? base + url.substr(kRecipePrefix.size()) : url;
        };
        request.MiscDataUrl = [base, sku](const SubModelInfo& subModel)
        { return base + "products/" + sku + "/misc/" + subModel.VxId + ".json"; };
        return request;
    }

    std::shared_ptr<SkuInfo> Load(SkuLoader& loader, const SkuLoader::Request& request)
    {
        return loader.Load(request, [this](float value) { progress.push_back(value); },
                           [this]
                           {
                               std::this_thread::sleep_for(std::chrono::microseconds(200));
                               _now += 0.01;
                               _transport.Pump(0.01);
                               _op->Update();
                           },
                           20000);
    }

    void ExpectSampleProduct(const SkuInfo& sku)
    {
        EXPECT_EQ(sku.Id, "70001");
        EXPECT_EQ(sku.Suitability, 6);
        ASSERT_EQ(sku.SubModels.size(), 3u);
        for (const auto& subModel : sku.SubModels)
        {
            EXPECT_NE(subModel->BuildingExperience(), nullptr) << subModel->VxId;
            EXPECT_EQ(subModel->KordlVersion().Major, 9) << subModel->VxId;
            EXPECT_NE(subModel->EnrichmentData(), nullptr) << subModel->VxId;
            EXPECT_NE(subModel->MiscData(), nullptr) << subModel->VxId;
            EXPECT_FALSE(subModel->PathsForBIs.empty()) << subModel->VxId;
        }
        // Values of at most 0.9 while downloading, then exactly one 1.0.
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), 1.0f);
        for (size_t i = 0; i + 1 < progress.size(); ++i)
            EXPECT_LE(progress[i], 0.9f) << i;
        EXPECT_EQ(std::count(progress.begin(), progress.end(), 1.0f), 1);
    }

    std::vector<float> progress;
    Engine::WebRequestTransport _transport;
    std::shared_ptr<VEXO::ModelSDK::RequestOperator> _op;
    double _now = 0.0;
};
}  // namespace

TEST_F(SkuLoaderTest, LoadsTheSampleProductFromFileUrls)
{
    SkuLoader loader;
    auto sku = Load(loader, RequestFor("70001", "file://" + SampleDir() + "/"));
    ExpectSampleProduct(*sku);
}

TEST_F(SkuLoaderTest, LoadsTheSampleProductFromALoopbackServer)
{
    ContentServer server(SampleDir());
    SkuLoader loader;
    auto sku = Load(loader, RequestFor("70001", server.Base()));
    ExpectSampleProduct(*sku);
}

TEST_F(SkuLoaderTest, NoContentForTheProductMeansItDoesNotExist)
{
    LogCapture log;
    ContentServer server(SampleDir());
    SkuLoader loader;
    try
    {
        Load(loader, RequestFor("99999", server.Base()));
        FAIL() << "loaded a product the service does not know";
    }
    catch (const PlatformLoadingException& error)
    {
        EXPECT_EQ(error.PopUpId, "SkuDoesNotExistPopup");
    }
    EXPECT_EQ(std::count(progress.begin(), progress.end(), 1.0f), 0);
}

TEST_F(SkuLoaderTest, UnsupportedInstructionFileVersionAsksForAnAppUpdate)
{
    ZorvTesting::TempFolder temp("product-loader");
    const auto root = temp.path();
    std::filesystem::copy(SampleDir() + "/products", root / "products", std::filesystem::copy_options::recursive);
    const auto model = root / "products/70001/models/DOCK1.kordl";
    std::string text = ReadFile(model.string());
    text.replace(text.find("versionMajor=\"9\""), 16, "versionMajor=\"99\"");
    {
        std::ofstream out(model, std::ios::binary | std::ios::trunc);
        out << text;
    }
    SkuLoader loader;
    try
    {
        Load(loader, RequestFor("70001", "file://" + root.string() + "/"));
        FAIL() << "loaded an instruction file of an unknown version";
    }
    catch (...)
    {
        EXPECT_EQ(PopUpIdForLoadFailure(std::current_exception()), "UpdateAppPopup");
    }
}

TEST_F(SkuLoaderTest, UnreadableRecipeEndsTheLoadWithItsError)
{
    ZorvTesting::TempFolder temp("product-loader-bad");
    const auto root = temp.path();
    std::filesystem::create_directories(root / "products/5");
    {
        std::ofstream out(root / "products/5/recipe.json");
        out << R"({"ProductNumber":"5","Suitability":{"From":"four"},"BuildingInstructions":[]})";
    }
    SkuLoader loader;
    EXPECT_THROW(Load(loader, RequestFor("5", "file://" + root.string() + "/")), RecipeFormatException);
}
