#pragma once

// The download of one story path's media for product loading: the styled theme of every story item
// that names one, the cover image of every image and video item, and the background images of the
// buttons of every popup overlay. Every asset is optional: a missing image or theme never fails the
// draft. Once loaded, covers and button images point at the addresses actually requested, and each
// styled theme that arrived is read into its story item's FranchiseData.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Cancellation.h"
#include "engine/core/Task.h"
#include "modelsdk/Assets/Asset.h"
#include "modelsdk/Assets/CompoundEntity.h"
#include "platform/loading/DataModels/Enrichment.h"

namespace VEXO::ModelSDK
{
class AssetProvider;
}

namespace ZORVPlatform
{

struct PathStoryDraftArgs
{
    // One story path of a sub-model's enrichment. The story items are shared with the enrichment
    // it was taken from, so what the draft writes into them is seen there too.
    std::optional<Enrichment::StoryData> StoryData;
    std::string SkuId;
};

class PathStoryDraft : public VEXO::ModelSDK::CompoundEntity
{
public:
    // Does not interrupt on failure. Without a platform asset provider (ZorvAssetProvider) the draft
    // loads nothing and completes.
    PathStoryDraft(std::shared_ptr<VEXO::ModelSDK::AssetProvider> provider, PathStoryDraftArgs args);

    float Progress() override;
    std::string TypeName() const override { return "ZORVPlatform.PathStoryDraft"; }

    const std::optional<Enrichment::StoryData>& StoryData() const { return _storyData; }
    const std::string& SkuId() const { return _skuId; }
    // The hosted background images of the styled themes read when the draft finished.
    const std::vector<std::string>& FranchiseDataBackgroundTexturesUrls() const
    {
        return _franchiseDataBackgroundTexturesUrls;
    }

    // Downloads the background images of the styled themes (optional, saved to the data disk cache);
    // nothing to download completes at once.
    Engine::Task<std::vector<std::shared_ptr<VEXO::ModelSDK::Entity>>> DownloadFranchiseStyleThemesData(
        std::shared_ptr<VEXO::ModelSDK::AssetProvider> assetProvider, Engine::CancellationToken ct = {},
        Engine::IProgress<float>* progress = nullptr);

protected:
    void PopulateBaseEntities() override;
    void ReadRecipe() override;
    void PopulateDataEntities() override;

private:
    void OnFinished();

    std::optional<Enrichment::StoryData> _storyData;
    std::string _skuId;
    // Each styled-theme asset with the story item that asked for it, in request order.
    std::vector<std::pair<std::shared_ptr<VEXO::ModelSDK::Asset>, std::shared_ptr<Enrichment::StoryItemData>>>
        entityToStyledStoryData;
    std::vector<std::string> _franchiseDataBackgroundTexturesUrls;
    bool _finishHandlerAdded = false;
};

}  // namespace ZORVPlatform
