/*
 * Collects the media requests of one story path, then turns the styled themes that arrived into
 * data on the story items. `PopulateDataEntities` builds the request list and writes the requested
 * image addresses back into the items. When loading finishes, the handler it registered runs
 * `OnFinished`, which reads the themes and gathers their background addresses.
 * `DownloadFranchiseStyleThemesData` works from that gathered list, so before the draft has first
 * finished it has nothing to load.
 */
#include "engine/scene/GameObject.h"

#include "platform/loading/Product/PathStoryDraft.h"

#include <algorithm>
#include <exception>
#include <functional>

#include "modelsdk/Assets/RequestOperator.h"
#include "modelsdk/Assets/RequestOperatorAsync.h"
#include "modelsdk/Assets/TextAssets.h"
#include "modelsdk/Assets/TextureAsset.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "platform/loading/DataModels/FranchiseData.h"
#include "platform/loading/Product/ProductInfo.h"
#include "platform/loading/Providers/ZorvAssetProvider.h"

namespace ZORVPlatform
{

using VEXO::ModelSDK::Asset;
using VEXO::ModelSDK::Entity;
using VEXO::ModelSDK::LoadMethod;
using VEXO::ModelSDK::VEXOLogger;

namespace
{
// The asset of one request, marked optional; none (with a warning) when the provider cannot make
// the request: a story asset that cannot be asked for is left out like one that failed.
std::shared_ptr<Asset> OptionalRequest(const std::function<std::shared_ptr<Asset>()>& request,
                                       const std::string& what, const std::string& url)
{
    // A provider that throws and one that returns null end alike, with a warning and a null result
    // that the callers skip. Only exceptions derived from `std::exception` are caught; others pass
    // through.
    try
    {
        auto asset = request();
        if (asset)
        {
            asset->Optional = true;
            return asset;
        }
    }
    catch (const std::exception& error)
    {
        VEXOLogger::LogWarning(ProductLogCategories::Loaders, "No request for the story {0} '{1}': {2}", what, url,
                               error.what());
        return nullptr;
    }
    VEXOLogger::LogWarning(ProductLogCategories::Loaders, "No request for the story {0} '{1}'", what, url);
    return nullptr;
}

void AddOnce(VEXO::ModelSDK::CompoundEntity::EntityArray& list, const std::shared_ptr<Asset>& asset)
{
    // Compares object identity, not addresses: the same asset object handed out for two items goes
    // in once, while two separate objects for one address both go in. Null is ignored.
    if (asset && std::none_of(list.begin(), list.end(),
                              [&](const std::shared_ptr<Entity>& e) { return e.get() == asset.get(); }))
        list.push_back(asset);
}
}  // namespace

PathStoryDraft::PathStoryDraft(std::shared_ptr<VEXO::ModelSDK::AssetProvider> provider, PathStoryDraftArgs args)
    : CompoundEntity(std::move(provider), false), _storyData(std::move(args.StoryData)), _skuId(std::move(args.SkuId))
{
}

float PathStoryDraft::Progress()
{
    if (!dataEntities)
        return 0.0f;
    return VEXO::ModelSDK::RequestOperator::GetNormalizedEntityProgress(&*dataEntities);
}

void PathStoryDraft::PopulateBaseEntities()
{
    // There is no recipe to fetch first: the requests all follow from the story data given at
    // construction, so the base stage is an empty list and `ReadRecipe` has nothing to do.
    baseEntities = EntityArray{};
}

void PathStoryDraft::ReadRecipe()
{
}

void PathStoryDraft::PopulateDataEntities()
{
    EntityArray entities;
    entityToStyledStoryData.clear();
    auto provider = std::dynamic_pointer_cast<Providers::ZorvAssetProvider>(assetProvider);
    if (_storyData && provider)
    {
        for (const auto& item : _storyData->Story)
        {
            if (!item)
                continue;
            if (!item->StylingUrl.empty())
            {
                const std::string url = item->StylingUrl;
                if (auto theme = OptionalRequest([&] { return provider->StyledThemeAsset(url); }, "styled theme", url))
                {
                    AddOnce(entities, theme);
                    entityToStyledStoryData.emplace_back(theme, item);
                }
            }
            // Points into the story item itself, so the write below changes the shared item. The
            // cast pointers end with the `if` chain, but `item` keeps the object alive.
            std::string* cover = nullptr;
            if (auto image = std::dynamic_pointer_cast<Enrichment::ImageMediaData>(item))
                cover = &image->Cover;
            else if (auto video = std::dynamic_pointer_cast<Enrichment::VideoMediaData>(item))
                cover = &video->Cover;
            // An item without a cover image asks for none (its cover stays empty).
            if (cover && !cover->empty())
            {
                const std::string url = *cover;
                const auto method = provider->ResourcesMethod;
                if (auto asset = OptionalRequest([&] { return provider->StoryAsset(url, _skuId, method); }, "cover", url))
                {
                    // The cover address is replaced as soon as the request exists, not when the
                    // image arrives. If no request could be made, the item keeps its old address.
                    AddOnce(entities, asset);
                    *cover = asset->Args.FullUrl;
                }
            }
            for (const auto& augmentation : item->Augmentations)
            {
                auto popup = std::dynamic_pointer_cast<Enrichment::StoryItemAugmentationPopup>(augmentation);
                if (!popup)
                    continue;
                for (auto* button : {&popup->LeftTriggerButton, &popup->CenterTriggerButton, &popup->RightTriggerButton,
                                     &popup->BrickSeperatorButton})
                {
                    if (!button->has_value() || !(*button)->BackgroundImageReference ||
                        (*button)->BackgroundImageReference->Url.empty())
                        continue;
                    auto& reference = *(*button)->BackgroundImageReference;
                    const std::string url = reference.Url;
                    // Button images are always asked for with `WEB`, whereas covers use the
                    // provider's own `ResourcesMethod`. Capturing by reference works because
                    // `OptionalRequest` calls the lambda before it returns.
                    if (auto asset = OptionalRequest([&] { return provider->StoryAsset(url, _skuId, LoadMethod::WEB); },
                                                     "button image", url))
                    {
                        AddOnce(entities, asset);
                        reference.Url = asset->Args.FullUrl;
                    }
                }
            }
        }
    }
    dataEntities = std::move(entities);
    // The handler stays registered when the entities are populated again; a second one would make
    // `OnFinished` run twice for one finish.
    if (!_finishHandlerAdded)
    {
        _finishHandlerAdded = true;
        // The handler holds nothing: it lives in this draft's own handler list, and the draft is
        // the entity it is called with.
        FinishedCallback += [](VEXO::ModelSDK::EntityStatus, const std::shared_ptr<Entity>& entity)
        {
            if (auto* draft = dynamic_cast<PathStoryDraft*>(entity.get()))
                draft->OnFinished();
        };
    }
}

void PathStoryDraft::OnFinished()
{
    _franchiseDataBackgroundTexturesUrls.clear();
    // Only textures are unloaded in this loop. The theme assets stay loaded because the next loop
    // still needs their text; it unloads them whether or not they could be read.
    if (dataEntities)
    {
        // The images are in the data disk cache now; the screens that show them read them from there.
        for (const auto& entity : *dataEntities)
            if (std::dynamic_pointer_cast<VEXO::ModelSDK::Assets::TextureAsset>(entity))
                entity->UnloadResources();
    }
    for (const auto& [asset, item] : entityToStyledStoryData)
    {
        auto json = std::dynamic_pointer_cast<VEXO::ModelSDK::Assets::JsonAsset>(asset);
        if (json && json->IsComplete() && item)
        {
            // A theme that does not read is left out like one that did not arrive.
            try
            {
                // Parsing comes first because it can throw, in which case the item and the address
                // list stay as they were. The background address is taken before the move, which
                // leaves `theme` null.
                auto theme = std::make_shared<FranchiseData>(FranchiseData::FromJson(json->JsonText));
                if (theme->BackgroundTexture)
                    _franchiseDataBackgroundTexturesUrls.push_back(theme->BackgroundTexture->ImageUrl);
                item->FranchiseData = std::move(theme);
            }
            catch (const std::exception& error)
            {
                VEXOLogger::LogWarning(ProductLogCategories::Loaders, "The styled theme '{0}' does not read: {1}",
                                       json->Args.FullUrl, error.what());
            }
        }
        if (asset)
            asset->UnloadResources();
    }
}

Engine::Task<std::vector<std::shared_ptr<Entity>>> PathStoryDraft::DownloadFranchiseStyleThemesData(
    std::shared_ptr<VEXO::ModelSDK::AssetProvider> assetProvider, Engine::CancellationToken ct,
    Engine::IProgress<float>* progress)
{
    // Not a coroutine: the batch is put together during the call and moved into the load, so later
    // changes to this draft's address list do not affect it. The provider is the argument, not the
    // draft's own, and one of another type gives an empty batch.
    EntityArray batch;
    auto provider = std::dynamic_pointer_cast<Providers::ZorvAssetProvider>(assetProvider);
    if (provider)
    {
        std::vector<std::string> requested;
        for (const auto& url : _franchiseDataBackgroundTexturesUrls)
        {
            // Addresses are compared as text, which `AddOnce` does not do: a, empty, a, b gives
            // requests for a and b. An address is noted before it is requested, so one that fails
            // is not tried again in this call.
            if (url.empty() || std::find(requested.begin(), requested.end(), url) != requested.end())
                continue;
            requested.push_back(url);
            if (auto asset = OptionalRequest([&] { return provider->FranchiseTextureAsset(url); }, "theme image", url))
            {
                asset->Args.SaveToDisk = true;
                AddOnce(batch, asset);
            }
        }
    }
    return VEXO::ModelSDK::RequestOperatorAsync::LoadEntities(std::move(batch), progress, std::move(ct));
}

}  // namespace ZORVPlatform
