#pragma once

// The choices around the sub-model being built: the choice that led to it (previous) and the one
// after it (upcoming), with a background and one image per alternative. Found in the instruction
// graph when the model file has one, otherwise in the product's dependency graph; the images come
// from the enrichment's story choices (downloaded beforehand) or are rendered on the device from
// each alternative's first view.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/graphics/Texture2D.h"
#include "modelsdk/Assets/TextureAsset.h"
#include "platform/loading/DataModels/Timeline/TimelineContext.h"

namespace ZORVPlatform
{
class SkuAssetAccessor;
}

namespace ZORVPlatform::DataModels
{

using TextureFunction = std::function<std::shared_ptr<Engine::Texture2D>()>;
/// From choice id to the function that yields that alternative's image, in choice order.
using ChoiceImageSets = std::vector<std::pair<std::string, TextureFunction>>;

class IChoiceData
{
public:
    virtual ~IChoiceData() = default;
    virtual std::shared_ptr<Engine::Texture2D> GetBackgroundTexture() = 0;
    virtual ChoiceImageSets GetChoiceImageSets() = 0;
};

class IChoiceImplementation
{
public:
    virtual ~IChoiceImplementation() = default;
    std::shared_ptr<IChoiceData> UpcomingChoices;
    std::shared_ptr<IChoiceData> PreviousChoices;
};

/// Choices found in the instruction graph.
class ChoiceNodeImplementation final : public IChoiceImplementation
{
};

/// Choices of the older form, found through the product's dependency graph.
class VantuV1ChoiceImplementation final : public IChoiceImplementation
{
public:
    VantuV1ChoiceImplementation(const SkuAssetAccessor& skuAssetAccessor, const SubModelInfo* currentSelectedSubModel);
};

/// Images from the enrichment's story choices, read from the disk cache.
class EnrichmentChoiceData final : public IChoiceData
{
public:
    std::optional<Enrichment::StoryChoices> StoryChoices;

    /// None when there is no address or the image is not in the disk cache.
    std::shared_ptr<Engine::Texture2D> GetBackgroundTexture() override;
    /// Two choices with the same identifier are an error (std::invalid_argument).
    ChoiceImageSets GetChoiceImageSets() override;

private:
    std::shared_ptr<VEXO::ModelSDK::Assets::TextureAsset> LoadFromDiskCache(const std::string& url);
    /// The texture asset of each address, from its latest read: a new read replaces the earlier
    /// one, so asking for the images again and again keeps one decoded image per address.
    std::map<std::string, std::shared_ptr<VEXO::ModelSDK::Assets::TextureAsset>> _assets;
};

/// Covers rendered on the device, one per alternative, when a function is called.
class FallbackChoiceData final : public IChoiceData
{
public:
    static constexpr const char* TextureName = "FallbackChoiceData";

    /// An instruction or group alternative without its building instruction in the list is an
    /// error (std::invalid_argument).
    static std::shared_ptr<FallbackChoiceData> Create(const VEXO::QUIBLib::ChoiceNode& choiceNode,
                                                      const std::vector<std::shared_ptr<BuildingInstructionInfo>>& list);
    std::shared_ptr<Engine::Texture2D> GetBackgroundTexture() override { return nullptr; }
    ChoiceImageSets GetChoiceImageSets() override { return _imageSets; }

    /// The cover of an entry: its first timeline context's sub-build rendered from its first
    /// start image (else its last step's first end-on-a-high view) at a quarter of the screen; a
    /// 2 by 2 texture when there is no such view or nothing was rendered. An entry without a
    /// timeline context is an error (std::logic_error).
    static std::shared_ptr<Engine::Texture2D> RenderCover(const BuildingInstructionInfo& entry);

private:
    ChoiceImageSets _imageSets;
};

class ChoiceFactory
{
public:
    /// The choices around the current sub-model and selection, or none.
    static std::shared_ptr<IChoiceImplementation> Create(const SkuAssetAccessor& skuAssetAccessor,
                                                         const std::shared_ptr<SubModelInfo>& currentSelectedSubModel,
                                                         const TimelineSelectionFlags& timelineSelectionFlags,
                                                         const BuildingInstructionInfoMap& buildingInstructionInfos);
    /// The instruction-graph case, with the current sub-model's list.
    static std::shared_ptr<IChoiceImplementation> CreateBiFlowChoiceImplementation(
        SubModelInfo& currentSelectedSubModel, const TimelineSelectionFlags& timelineSelectionFlags,
        const std::vector<std::shared_ptr<BuildingInstructionInfo>>& buildingInstructionInfos);
};

}  // namespace ZORVPlatform::DataModels
