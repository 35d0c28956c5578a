/*
 * Works out which choice lies before or after the current selection and wraps its images behind
 * one data interface. The factory first looks for an instruction graph: it locates the selected
 * instruction by sub-build id or timeline name, then looks up to a parent choice or forward along
 * the dependencies. Without such a graph it turns to the first build of the dependency graph.
 * Images come from story choices, read when the image sets are requested, or from covers, rendered
 * when an alternative's function is called. Data that does not fit together, such as an
 * instruction without its info entry, throws.
 */
#include "platform/loading/DataModels/Timeline/Choices.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "engine/scene/device/Screen.h"
#include "instructions/Flow/BiFlowHelper.h"
#include "instructions/Flow/GraphQueries.h"
#include "platform/loading/Product/ProductInfo.h"
#include "platform/loading/Product/SkuAssetAccessor.h"

namespace ZORVPlatform::DataModels
{

using VEXO::QUIBLib::BaseNode;
using VEXO::QUIBLib::BINode;
using VEXO::QUIBLib::ChoiceNode;
using VEXO::QUIBLib::GraphNode;
using VEXO::QUIBLib::GraphNodeExtensions;

namespace
{
// An absent text becomes the empty string, so nodes without a persistent id share one key wherever
// ids pass through this function.
std::string TextOf(const std::optional<std::string>& text)
{
    return text.value_or(std::string());
}

const VEXO::QUIBLib::SubBuild* RootOf(const BINode* node)
{
    return node && node->BI ? node->BI->RootSubBuild : nullptr;
}

// Matches by the address of the instruction, so the list must refer to the same model objects as
// the graph. Finding nothing throws instead of returning null, which lets callers store the result
// unchecked.
std::shared_ptr<BuildingInstructionInfo> EntryFor(const std::vector<std::shared_ptr<BuildingInstructionInfo>>& list,
                                                  const VEXO::QUIBLib::BuildingInstruction* instruction)
{
    for (const auto& entry : list)
    {
        if (entry && entry->BuildingInstruction == instruction)
        {
            return entry;
        }
    }
    throw std::invalid_argument("FallbackChoiceData: no building instruction info for the instruction '" +
                                TextOf(instruction ? instruction->Name : std::nullopt) + "'");
}

/// The story choices of the choice node, else covers rendered on the device.
std::shared_ptr<IChoiceData> ChoicesFrom(SubModelInfo& subModel, const ChoiceNode& choiceNode,
                                         const std::vector<std::shared_ptr<BuildingInstructionInfo>>& list)
{
    const Enrichment::EnrichmentDataModel* enrichment = subModel.EnrichmentData();
    if (enrichment != nullptr && enrichment->StoryChoices)
    {
        // The first story choices whose uuid equals the node's persistent id are taken even if
        // they lack image addresses: rendered covers replace missing story choices, not missing
        // images.
        const std::string id = TextOf(choiceNode.PersistentId);
        for (const auto& choices : *enrichment->StoryChoices)
        {
            if (choices.ChoiceNodeUuid == id)
            {
                auto data = std::make_shared<EnrichmentChoiceData>();
                data->StoryChoices = choices;
                return data;
            }
        }
    }
    return FallbackChoiceData::Create(choiceNode, list);
}

// True for an instruction of exactly one chronological step with end-on-high views. A null or a
// node of another kind gives false, so true also proves a BINode, which the dependency walk relies
// on for its static cast.
bool IsSingleStepEndOnHigh(const BaseNode* node)
{
    const auto* bi = dynamic_cast<const BINode*>(node);
    if (bi == nullptr || bi->BI == nullptr || bi->BI->ChronologicalSteps.size() != 1)
    {
        return false;
    }
    const VEXO::QUIBLib::Step* step = bi->BI->ChronologicalSteps.front();
    return step != nullptr && !step->EndOnHighViews.empty();
}
}  // namespace

// ---- enrichment images --------------------------------------------------------------------------

std::shared_ptr<VEXO::ModelSDK::Assets::TextureAsset> EnrichmentChoiceData::LoadFromDiskCache(const std::string& url)
{
    VEXO::ModelSDK::AssetArgs args;
    args.FullUrl = url;
    auto asset = std::make_shared<VEXO::ModelSDK::Assets::TextureAsset>(args);
    // Stored before the read, so an address whose image is not cached has an entry too. Image
    // functions handed out earlier keep their own reference to the replaced asset.
    _assets[url] = asset;
    if (url.empty())
    {
        return asset;
    }
    if (VEXO::ModelSDK::IDataDiskCache* cache = VEXO::ModelSDK::Asset::DiskCache())
    {
        // The cache is searched under the address the asset builds, or the plain one if it builds
        // none; the map stays keyed by the plain address.
        const std::string key = asset->BuildUrl().value_or(url);
        if (auto bytes = cache->LoadRawBytes(key))
        {
            asset->ForceTexture(VEXO::ModelSDK::Assets::TextureAsset::DecodeImage(*bytes));
        }
    }
    return asset;
}

std::shared_ptr<Engine::Texture2D> EnrichmentChoiceData::GetBackgroundTexture()
{
    if (!StoryChoices)
    {
        return nullptr;
    }
    return LoadFromDiskCache(StoryChoices->BackgroundImageUrl)->Texture;
}

ChoiceImageSets EnrichmentChoiceData::GetChoiceImageSets()
{
    ChoiceImageSets sets;
    if (!StoryChoices)
    {
        return sets;
    }
    std::set<std::string> seen;
    for (const auto& choice : StoryChoices->Choices)
    {
        if (!seen.insert(choice.Identifier).second)
        {
            throw std::invalid_argument("EnrichmentChoiceData: the choice '" + choice.Identifier + "' is listed twice");
        }
        auto asset = LoadFromDiskCache(choice.ImageUrl);
        // The cache was already read above; the function just hands out the asset's texture.
        // Capturing the shared pointer by value keeps the asset alive after a later read replaces
        // it in the map.
        sets.emplace_back(choice.Identifier, [asset] { return asset->Texture; });
    }
    return sets;
}

// ---- fallback covers ----------------------------------------------------------------------------

std::shared_ptr<FallbackChoiceData> FallbackChoiceData::Create(
    const ChoiceNode& choiceNode, const std::vector<std::shared_ptr<BuildingInstructionInfo>>& list)
{
    auto data = std::make_shared<FallbackChoiceData>();
    // Adds an alternative, or replaces the function of an earlier one with the same id and keeps
    // its position: ids a, b, a give the order a, b, with a drawn from the third child.
    auto put = [&](const std::string& id, std::shared_ptr<BuildingInstructionInfo> entry) {
        // Nothing is drawn yet, so a missing timeline context surfaces when the function is
        // called, not while the choice data is created.
        TextureFunction render = [entry] { return RenderCover(*entry); };
        const auto it = std::find_if(data->_imageSets.begin(), data->_imageSets.end(),
                                     [&](const auto& pair) { return pair.first == id; });
        if (it != data->_imageSets.end())
        {
            it->second = std::move(render);
        }
        else
        {
            data->_imageSets.emplace_back(id, std::move(render));
        }
    };
    for (BaseNode* child : choiceNode.Children)
    {
        if (auto* group = dynamic_cast<GraphNode*>(child))
        {
            const BINode* withStartImage = nullptr;
            // A group is represented by its first instruction, in the order of GetAllNodes, whose
            // root sub-build has start images. The cover is filed under the group's id, since the
            // group is the alternative.
            for (BINode* node : GraphNodeExtensions::GetAllNodes<BINode>(group))
            {
                const auto* root = RootOf(node);
                if (root != nullptr && !root->StartImageViews.empty())
                {
                    withStartImage = node;
                    break;
                }
            }
            if (withStartImage == nullptr)
            {
                throw std::invalid_argument("FallbackChoiceData: the group '" + TextOf(group->PersistentId) +
                                            "' has no instruction with a start image");
            }
            put(TextOf(child->PersistentId), EntryFor(list, withStartImage->BI));
        }
        else if (auto* node = dynamic_cast<BINode*>(child))
        {
            put(TextOf(child->PersistentId), EntryFor(list, node->BI));
        }
    }
    return data;
}

std::shared_ptr<Engine::Texture2D> FallbackChoiceData::RenderCover(const BuildingInstructionInfo& entry)
{
    if (!entry.TimelineContexts || entry.TimelineContexts->empty() || !entry.TimelineContexts->front())
    {
        throw std::logic_error("FallbackChoiceData: the building instruction '" + entry.Name +
                               "' has no timeline context");
    }
    auto fallback = [] {
        auto texture = std::make_shared<Engine::Texture2D>(2, 2);
        texture->name = TextureName;
        return texture;
    };
    ITimelineContext& context = *entry.TimelineContexts->front();
    TimelineData* data = context.GetTimelineData();
    const VEXO::QUIBLib::SubBuild* root = entry.BuildingInstruction ? entry.BuildingInstruction->RootSubBuild : nullptr;
    ISubBuildInfo* subBuild =
        data && root ? data->GetSubBuildByIdFromRoot(TextOf(root->PersistentId), -1) : nullptr;
    // The last step is required even when the cover shows a start image, because the camera
    // computation takes a step as well as a view.
    KordlStep* lastStep = subBuild ? subBuild->LastBiStep() : nullptr;
    if (lastStep == nullptr)
    {
        return fallback();
    }
    std::shared_ptr<ViewInfo> view;
    // Start images take precedence. If the first of them is null, the end-on-high views are not
    // tried and the placeholder is returned.
    if (!subBuild->StartImageViewInfos().empty())
    {
        view = subBuild->StartImageViewInfos().front();
    }
    else if (!lastStep->EndOnHighViews.empty())
    {
        view = lastStep->EndOnHighViews.front();
    }
    if (!view)
    {
        return fallback();
    }

    const int screenWidth = Engine::Screen::width();
    const int screenHeight = Engine::Screen::height();
    // The camera is computed for the full screen although the image is smaller; both sides are
    // divided by the same factor, so the proportions hold apart from rounding.
    auto cameraData = context.ComputeCameraData(*lastStep, *view, Engine::Vector4(0, 0, 0, 0), screenWidth, screenHeight);
    context.CleanupCameraProcessor();

    // A 1920 by 1080 screen gives a 480 by 270 target. Integer division turns a side below 4
    // pixels into 0, which the lower bound raises to 1.
    const int width = std::max(screenWidth / 4, 1);
    const int height = std::max(screenHeight / 4, 1);
    auto target = std::make_shared<Engine::RenderTexture>(width, height, Engine::RenderTextureFormat::ARGB32);
    target->Create();

    SnapshotSettings settings;
    settings.ClearBackground = true;
    settings.OverrideExplosionMask = ExplosionMask::All;
    settings.OverrideStepCameraData = cameraData;
    auto service = ImageServices::Create(ImageServices::FindHostCamera(), context);
    auto rendered = service->GetViewInfoSnapshot(*view, target, settings);
    if (!rendered)
    {
        target->Release();
        return fallback();
    }

    auto texture = std::make_shared<Engine::Texture2D>(rendered->width(), rendered->height());
    // ReadPixels copies from the active render texture, so the rendered one is made active for the
    // copy and the previous one put back, or later drawing would find a different target.
    Engine::RenderTexture* previous = Engine::RenderTexture::active();
    Engine::RenderTexture::SetActive(rendered.get());
    Engine::RenderTexture::ReadPixels(
        Engine::Rect(0, 0, static_cast<float>(rendered->width()), static_cast<float>(rendered->height())), *texture, 0, 0);
    texture->Apply();
    Engine::RenderTexture::SetActive(previous);
    texture->name = TextureName;
    target->Release();
    return texture;
}

// ---- the older form -----------------------------------------------------------------------------

VantuV1ChoiceImplementation::VantuV1ChoiceImplementation(const SkuAssetAccessor& skuAssetAccessor,
                                                         const SubModelInfo* currentSelectedSubModel)
{
    const DependencyGraph* graph = skuAssetAccessor.DependencyGraph();
    std::shared_ptr<SubModelInfo> named;
    if (graph != nullptr && graph->BuildGraph && !graph->BuildGraph->empty() && skuAssetAccessor.SkuInfo())
    {
        const std::string id = graph->BuildGraph->front().Id.value_or(std::string());
        for (const auto& subModel : skuAssetAccessor.SkuInfo()->SubModels)
        {
            if (subModel && subModel->VxId == id)
            {
                named = subModel;
                break;
            }
        }
    }
    // Created in every case: without a named sub-model or story choices it stays empty and yields
    // no background and no image sets.
    auto data = std::make_shared<EnrichmentChoiceData>();
    if (named)
    {
        const Enrichment::EnrichmentDataModel* enrichment = named->EnrichmentData();
        if (enrichment != nullptr && enrichment->StoryChoices && !enrichment->StoryChoices->empty())
        {
            data->StoryChoices = enrichment->StoryChoices->front();
        }
    }
    // Exactly one of the two fields is filled. While the first build is selected, its choice lies
    // ahead; for another selection, or when no sub-model was found, it counts as previous. The
    // comparison is by object identity, not by id.
    if (named && named.get() == currentSelectedSubModel)
    {
        UpcomingChoices = data;
    }
    else
    {
        PreviousChoices = data;
    }
}

// ---- factory ------------------------------------------------------------------------------------

std::shared_ptr<IChoiceImplementation> ChoiceFactory::Create(
    const SkuAssetAccessor& skuAssetAccessor, const std::shared_ptr<SubModelInfo>& currentSelectedSubModel,
    const TimelineSelectionFlags& timelineSelectionFlags, const BuildingInstructionInfoMap& buildingInstructionInfos)
{
    if (!currentSelectedSubModel)
    {
        return nullptr;
    }
    const VEXO::QUIBLib::BuildingExperience* experience = currentSelectedSubModel->BuildingExperience();
    // A null from this branch is final: the dependency graph is not consulted for a sub-model with
    // an instruction graph.
    if (VEXO::QUIBLib::BiFlowHelper(experience).HasBIGraph())
    {
        // Stands in for a sub-model missing from the map. Story choices can still be found with an
        // empty list, but rendered covers throw at the first group or instruction alternative.
        static const std::vector<std::shared_ptr<BuildingInstructionInfo>> none;
        const auto it = std::find_if(buildingInstructionInfos.begin(), buildingInstructionInfos.end(),
                                     [&](const auto& pair) { return pair.first == currentSelectedSubModel; });
        return CreateBiFlowChoiceImplementation(*currentSelectedSubModel, timelineSelectionFlags,
                                                it != buildingInstructionInfos.end() ? it->second : none);
    }
    const DependencyGraph* graph = skuAssetAccessor.DependencyGraph();
    if (graph == nullptr || !graph->BuildGraph || graph->BuildGraph->empty())
    {
        return nullptr;
    }
    const BuildGraph& first = graph->BuildGraph->front();
    const auto named = std::find_if(buildingInstructionInfos.begin(), buildingInstructionInfos.end(), [&](const auto& pair) {
        return pair.first && std::optional<std::string>(pair.first->Name) == first.Name &&
               std::optional<std::string>(pair.first->VxId) == first.Id;
    });
    if (named == buildingInstructionInfos.end())
    {
        throw std::invalid_argument("ChoiceFactory: no sub-model named '" + first.Name.value_or(std::string()) +
                                    "' with the id '" + first.Id.value_or(std::string()) +
                                    "' of the dependency graph's first build");
    }
    // One alternative is no choice: a size of 0 or 1 gives null, 2 gives an implementation.
    const Enrichment::EnrichmentDataModel* enrichment = named->first->EnrichmentData();
    if (enrichment == nullptr || !enrichment->StoryChoices || enrichment->StoryChoices->empty() ||
        enrichment->StoryChoices->front().Choices.size() <= 1)
    {
        return nullptr;
    }
    return std::make_shared<VantuV1ChoiceImplementation>(skuAssetAccessor, currentSelectedSubModel.get());
}

std::shared_ptr<IChoiceImplementation> ChoiceFactory::CreateBiFlowChoiceImplementation(
    SubModelInfo& currentSelectedSubModel, const TimelineSelectionFlags& timelineSelectionFlags,
    const std::vector<std::shared_ptr<BuildingInstructionInfo>>& buildingInstructionInfos)
{
    VEXO::QUIBLib::BuildingExperience* experience = currentSelectedSubModel.BuildingExperience();
    GraphNode* graph = experience ? experience->Graph : nullptr;
    if (graph == nullptr)
    {
        return nullptr;
    }
    const ChoiceNode* rootChoice = GraphNodeExtensions::GetRootChoiceNode(graph);
    if (rootChoice == nullptr || VEXO::QUIBLib::ChoiceNodeExtensions::IsModulizeChoiceNode(rootChoice))
    {
        return nullptr;
    }

    const auto nodes = GraphNodeExtensions::GetAllNodes<BINode>(graph);
    const BINode* current = nullptr;
    for (const BINode* node : nodes)
    {
        const auto* root = RootOf(node);
        if (root != nullptr && root->PersistentId && *root->PersistentId == timelineSelectionFlags.SubBuildId)
        {
            current = node;
            break;
        }
    }
    // The timeline name is tried when the id matched nothing. The loop runs on after a match, and
    // the test on current makes the first node with the name win.
    for (const BINode* node : nodes)
    {
        const auto* root = RootOf(node);
        if (current == nullptr && root != nullptr && root->Name && *root->Name == timelineSelectionFlags.TimelineName)
        {
            current = node;
        }
    }
    if (current == nullptr)
    {
        // No instruction of the graph is the selection: there is no choice around it.
        return nullptr;
    }

    auto result = std::make_shared<ChoiceNodeImplementation>();
    if (const ChoiceNode* choice = GraphNodeExtensions::GetParentNode<ChoiceNode>(current))
    {
        // The current path is an option of the choice: it has previous choices when the choice's
        // group leads into it.
        const GraphNode* group = GraphNodeExtensions::GetParentNode<GraphNode>(choice);
        const bool ledTo = group != nullptr &&
                           std::any_of(group->Dependencies.begin(), group->Dependencies.end(), [&](const auto* dependency) {
                               return dependency != nullptr &&
                                      GraphNodeExtensions::EqualsOrContains(dependency->Successor, current);
                           });
        if (ledTo)
        {
            result->PreviousChoices = ChoicesFrom(currentSelectedSubModel, *choice, buildingInstructionInfos);
        }
        // Returned even when nothing leads into the choice; both fields are then null, unlike the
        // null result for a selection outside the graph. Upcoming choices are not searched from
        // inside a choice.
        return result;
    }

    // The dependencies come from an enclosing group that has some, and this group stays the same
    // for the whole walk.
    const GraphNode* group = GraphNodeExtensions::GetParentNodeWithCondition<GraphNode>(
        current, [](const GraphNode* g) { return !g->Dependencies.empty(); });
    if (group == nullptr)
    {
        return nullptr;
    }
    // Walk the dependencies from the current node on, over single-step end-on-a-high instructions,
    // to the next choice. The walk stops when it would not move on (a successor of another kind,
    // a dependency without successor, or an instruction met before).
    const BINode* predecessor = current;
    // Seeded with the start, so a loop back to it ends the walk too. An instruction enters once,
    // which bounds the number of rounds.
    std::set<const BaseNode*> visited{current};
    const ChoiceNode* upcoming = nullptr;
    while (upcoming == nullptr)
    {
        // Takes the first dependency that leaves the current position and ignores further ones.
        // With A leading to B, B to a choice, and B a single-step end-on-high instruction, the
        // walk moves from A to B and then stores the choice. If B had two steps, it would end
        // without upcoming choices.
        const auto dependency = std::find_if(group->Dependencies.begin(), group->Dependencies.end(), [&](const auto* d) {
            return d != nullptr && d->Predecessor != nullptr &&
                   GraphNodeExtensions::EqualsOrContains(d->Predecessor, predecessor);
        });
        if (dependency == group->Dependencies.end())
        {
            return result;
        }
        const BaseNode* successor = (*dependency)->Successor;
        if (const auto* choice = dynamic_cast<const ChoiceNode*>(successor))
        {
            upcoming = choice;
        }
        else if (IsSingleStepEndOnHigh(successor) && visited.insert(successor).second)
        {
            predecessor = static_cast<const BINode*>(successor);
        }
        else
        {
            return result;
        }
    }
    result->UpcomingChoices = ChoicesFrom(currentSelectedSubModel, *upcoming, buildingInstructionInfos);
    return result;
}

}  // namespace ZORVPlatform::DataModels
