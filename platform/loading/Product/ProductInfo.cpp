/*
 * Turns a sub-model's downloaded documents into models when they are first asked for, and keeps
 * them until disposal. An accessor checks its stored model and, if there is none, runs the
 * matching read; a failed misc data, enrichment or graph read is logged and tried again at the
 * next access. The instruction text is different: the first parse consumes it, so it gets a single
 * attempt. Old-layout misc data depends on the instruction file, and the step that fills the
 * assembly-path video needs the enrichment read before it.
 */
#include "platform/loading/Product/ProductInfo.h"

#include "modelsdk/Providers/QUIBUrlSanitize.h"

#include <exception>
#include <utility>

#include "instructions/BuildingExperienceFactory.h"
#include "instructions/Exceptions.h"
#include "instructions/Flow/BiFlowHelper.h"
#include "instructions/Flow/GraphQueries.h"
#include "engine/io/Json.h"
#include "modelsdk/Logging/VEXOLogger.h"

namespace ZORVPlatform
{

using VEXO::ModelSDK::VEXOLogger;
namespace QUIB = VEXO::QUIBLib;

namespace
{
// A failed download counts as a missing one, so readers need a single test before touching the
// text.
bool IsUsable(const VEXO::ModelSDK::Asset* asset)
{
    return asset && !asset->IsFailed();
}

std::string FullText(const std::exception& error)
{
    if (dynamic_cast<const Engine::NamedException*>(&error) != nullptr)
        return Engine::ExceptionText(error);
    return error.what();
}

// Unloading comes before the reset because the pointer is shared: another holder may keep the
// asset object alive, and its resources would then stay loaded. An empty pointer is skipped, so
// repeating this is harmless.
template <class TAsset>
void UnloadAndForget(std::shared_ptr<TAsset>& asset)
{
    if (!asset)
        return;
    asset->UnloadResources();
    asset.reset();
}
}  // namespace

std::string DescribeDocument(const VEXO::ModelSDK::Assets::JsonAsset* asset)
{
    if (!asset)
        return "none";
    // The original address wins, then the requested one, then a fixed phrase: 2048 bytes with
    // neither address give "unknown source, 2048 bytes".
    std::string source = asset->OriginalURL.empty() ? asset->Args.FullUrl : asset->OriginalURL;
    if (source.empty())
        source = "unknown source";
    return source + ", " + std::to_string(asset->JsonText.size()) + " bytes";
}

// ---- SubModelInfo ----------------------------------------------------------------------------

QUIB::BuildingExperience* SubModelInfo::BuildingExperience()
{
    // The result can still be null, when no text was left to parse or the parse failed. Version
    // and format errors pass through to the caller.
    if (!_buildingExperience)
        DeserializeBuildingExperience();
    return _buildingExperience.get();
}

DataModels::KordlVersion SubModelInfo::KordlVersion()
{
    // Version (0, 0) doubles as the mark for not parsed. After a failed parse it is still (0, 0),
    // and the next call finds the text gone and returns the same.
    if (_kordlVersion.Major == 0 && _kordlVersion.Minor == 0)
        DeserializeBuildingExperience();
    return _kordlVersion;
}

MiscDataSubmodel* SubModelInfo::MiscData()
{
    // A null result is not remembered: while the document is missing or unreadable, every call
    // reads and logs again.
    if (!_miscData)
        ReadMiscData();
    return _miscData.get();
}

Enrichment::EnrichmentDataModel* SubModelInfo::EnrichmentData()
{
    if (!_enrichmentData)
        ReadEnrichmentData();
    return _enrichmentData.get();
}

QUIB::BuildingInstruction* SubModelInfo::FirstBuildingInstruction()
{
    // Goes through the accessor, so this may parse the file and throw its errors. The returned
    // pointer must not be used after Dispose.
    auto* experience = BuildingExperience();
    if (!experience || experience->BuildingInstructions.empty())
        return nullptr;
    return experience->BuildingInstructions.front();
}

bool SubModelInfo::IsEoahEnabled() const
{
    // False can also mean not read yet, so call EnrichmentData or DeserializeAllData first when
    // the answer matters.
    return _enrichmentData && _enrichmentData->EndOnAHigh && _enrichmentData->EndOnAHigh->Enabled;
}

void SubModelInfo::DeserializeBuildingExperience()
{
    // Without a text (released by an earlier attempt, or never downloaded) there is nothing to parse.
    if (!KordlAsset)
        return;
    // The text is moved out and the asset dropped before parsing, which frees the download
    // whatever the outcome. After an error, later calls therefore return at the check above, with
    // no experience and no new message.
    std::string text = std::move(KordlAsset->XmlText);
    KordlAsset->UnloadResources();
    KordlAsset.reset();

    try
    {
        // Create fills this pair while parsing. It reaches the field only after success, so an
        // exception leaves the field as it was.
        std::pair<std::int32_t, std::int32_t> version{0, 0};
        // Parsed inside the text itself: no copy of it is made.
        _buildingExperience = QUIB::BuildingExperienceFactory::Create(std::move(text), version, {});
        _kordlVersion = DataModels::KordlVersion(version.first, version.second);
    }
    catch (const QUIB::VersionException&)
    {
        VEXOLogger::LogPopupAndWarningMessage(ProductLogCategories::Generic, "KORDL version is not supported!");
        throw;
    }
    catch (const Engine::FormatException& error)
    {
        VEXOLogger::LogPopupAndWarningMessage(ProductLogCategories::Generic,
                                              "Error parsing the KORDL for submodel '{0}'\r\n{1}", Name,
                                              std::string(error.what()));
        throw;
    }
    catch (const std::exception& error)
    {
        VEXOLogger::LogPopupAndWarningMessage(ProductLogCategories::Generic,
                                              "Error parsing the KORDL for submodel '{0}'\r\n{1}", Name,
                                              std::string(error.what()));
        // The popup carries the short message and the loader log the full text. The error stops
        // here, so model and version go back to their unparsed values together and cannot
        // disagree.
        VEXOLogger::LogError(ProductLogCategories::Loaders, "{0}", FullText(error));
        _buildingExperience.reset();
        _kordlVersion = DataModels::KordlVersion();
    }
}

void SubModelInfo::ReadMiscData()
{
    if (!IsUsable(MiscDataAsset.get()))
    {
        VEXOLogger::LogDebug(ProductLogCategories::SubModelInfo, "MiscData [Failed] - VXID: {0}, Json: {{{1}}}", VxId,
                             DescribeDocument(MiscDataAsset.get()));
        return;
    }
    // Shared by the version probe and the full read, so either failure ends with no misc data and
    // one warning.
    const auto invalid = [this](const std::exception& error)
    {
        _miscData.reset();
        VEXOLogger::LogWarning(ProductLogCategories::SubModelInfo, "MiscData JSON is invalid : {0}",
                               std::string(error.what()));
    };
    const std::string& text = MiscDataAsset->JsonText;
    bool current = false;
    try
    {
        // Only the presence of the text counts, not its value: "version": "3" selects the current
        // layout, a missing or empty one the old layout.
        const auto version = MiscDataVersionText(Engine::ParseJson(text));
        current = version && !version->empty();
    }
    catch (const std::exception& error)
    {
        invalid(error);
        return;
    }
    // The old layout needs the first instruction's id, which may parse the instruction file here;
    // that parse's errors are the instruction file's and go on to the caller like any other
    // parse of it. The current layout, marked by a non-empty "version" text, needs no id.
    std::string firstId;
    if (!current)
    {
        // Called outside both try blocks, so that an instruction file error is not reported as bad
        // misc data. With no instruction the id stays empty and the read goes on.
        auto* first = FirstBuildingInstruction();
        firstId = first ? first->PersistentId.Str() : std::string();
    }
    try
    {
        // Read into a local first, so that a throw cannot leave a partly filled model in the
        // field.
        MiscDataSubmodel parsed = MiscDataSubmodel::Read(text, firstId);
        _miscData = std::make_unique<MiscDataSubmodel>(std::move(parsed));
        // The document or the override can switch animations off. The forcing override wins inside
        // ClearBrickAnimationData, so FORCE_ANIMATIONS keeps the data even when
        // shouldAnimateBricks is false.
        if (!_miscData->shouldAnimateBricks ||
            AnimationsLoadingOverride == AnimationsLoadingOverride::DISABLE_ANIMATIONS)
            ClearBrickAnimationData();
        VEXOLogger::LogDebug(ProductLogCategories::SubModelInfo, "MiscData [Successful] - VXID: {0}, Json: {{{1}}}",
                             VxId, DescribeDocument(MiscDataAsset.get()));
    }
    catch (const std::exception& error)
    {
        invalid(error);
    }
}

void SubModelInfo::ReadEnrichmentData()
{
    if (!IsUsable(EnrichmentAsset.get()))
    {
        VEXOLogger::LogDebug(ProductLogCategories::SubModelInfo, "EnrichmentData [Failed] - VXID: {0}, Json: {{{1}}}",
                             VxId, DescribeDocument(EnrichmentAsset.get()));
        return;
    }
    try
    {
        _enrichmentData =
            std::make_unique<Enrichment::EnrichmentDataModel>(Enrichment::EnrichmentDataModel::Parse(EnrichmentAsset->JsonText));
        VEXOLogger::LogDebug(ProductLogCategories::SubModelInfo,
                             "EnrichmentData [Successful] - VXID: {0}, Json: {{{1}}}", VxId,
                             DescribeDocument(EnrichmentAsset.get()));
    }
    catch (const std::exception& error)
    {
        _enrichmentData.reset();
        VEXOLogger::LogWarning(ProductLogCategories::SubModelInfo, "EnrichmentData JSON is invalid : {0}",
                               std::string(error.what()));
    }
}

void SubModelInfo::DeserializeAllData()
{
    if (!_enrichmentData)
        ReadEnrichmentData();
    // Old-layout misc data may already parse the instruction file here; the last check then finds
    // the experience and skips it. That file's errors can leave from either place.
    if (!_miscData)
        ReadMiscData();
    if (!_buildingExperience)
        DeserializeBuildingExperience();
}

void SubModelInfo::HandleFullPortfolioEnrichments()
{
    // Works on enrichment that has already been read; called before that, it returns without
    // changing anything.
    if (!HasFullPortfolioEnrichment || !IsEoahEnabled())
        return;
    AssemblyPathVideoUrl = _enrichmentData->EndOnAHigh->VideoUrl;
    AssemblyPathVideoCoverUrl = _enrichmentData->EndOnAHigh->VideoCoverImage;
}

void SubModelInfo::ChangeURLSToStreamingAssets()
{
    using VEXO::ModelSDK::QUIBUrlSanitize;
    // Story media are converted only when an end-on-a-high block exists, enabled or not. Run this
    // after HandleFullPortfolioEnrichments, which would otherwise overwrite the converted cover
    // address with the enrichment's own.
    if (_enrichmentData && _enrichmentData->EndOnAHigh)
    {
        auto& eoah = *_enrichmentData->EndOnAHigh;
        eoah.VideoUrl = QUIBUrlSanitize::ConvertToStreamingAssetsURL(eoah.VideoUrl);
        for (auto& path : _enrichmentData->Paths)
        {
            for (auto& item : path.Story)
            {
                if (auto* video = dynamic_cast<Enrichment::VideoMediaData*>(item.get()))
                {
                    video->Url = QUIBUrlSanitize::ConvertToStreamingAssetsURL(video->Url);
                    video->Cover = QUIBUrlSanitize::ConvertToStreamingAssetsURL(video->Cover);
                }
            }
        }
    }
    AssemblyPathVideoUrl = QUIBUrlSanitize::ConvertToStreamingAssetsURL(AssemblyPathVideoUrl);
    AssemblyPathVideoCoverUrl = QUIBUrlSanitize::ConvertToStreamingAssetsURL(AssemblyPathVideoCoverUrl);
}

void SubModelInfo::ClearBrickAnimationData()
{
    // The forcing override makes this a no-op for every caller. The document may omit any level of
    // the tree, so each is tested before it is entered.
    if (AnimationsLoadingOverride == AnimationsLoadingOverride::FORCE_ANIMATIONS || !_miscData ||
        !_miscData->buildingInstructions)
        return;
    for (const auto& instruction : *_miscData->buildingInstructions)
    {
        if (!instruction || !instruction->paths)
            continue;
        for (const auto& path : *instruction->paths)
        {
            if (!path || !path->steps)
                continue;
            for (const auto& step : *path->steps)
            {
                if (!step)
                    continue;
                step->brickAnimationData.reset();
                step->shouldIgnoreStep = false;
            }
        }
    }
}

bool SubModelInfo::HasBricksAnimationsData() const
{
    // Looks only at misc data already read, so the answer is false before MiscData has run. One
    // step with a non-empty list is enough; an empty list does not count.
    if (!_miscData || !_miscData->buildingInstructions)
        return false;
    for (const auto& instruction : *_miscData->buildingInstructions)
    {
        if (!instruction || !instruction->paths)
            continue;
        for (const auto& path : *instruction->paths)
        {
            if (!path || !path->steps)
                continue;
            for (const auto& step : *path->steps)
                if (step && step->brickAnimationData && !step->brickAnimationData->empty())
                    return true;
        }
    }
    return false;
}

const BIPath* SubModelInfo::GetRecipePath(const std::string& pathName) const
{
    // The first path with the name wins. The pointer leads into RecipePaths and may dangle once
    // that vector is changed.
    for (const auto& path : RecipePaths)
        if (path.Name == pathName)
            return &path;
    return nullptr;
}

const BIPath* SubModelInfo::GetRecipePath(const VEXO::QUIBLib::SubBuild* subBuild) const
{
    if (!subBuild || !subBuild->Name)
        return nullptr;
    return GetRecipePath(*subBuild->Name);
}

VEXO::QUIBLib::BINode* SubModelInfo::GetEOAHBINode()
{
    auto* experience = BuildingExperience();
    if (!experience || !experience->Graph || !QUIB::BiFlowHelper(experience).HasBIGraph())
        return nullptr;
    return QUIB::GraphNodeExtensions::GetEOAHBINode(experience->Graph);
}

std::pair<VEXO::QUIBLib::Step*, VEXO::QUIBLib::EndOnHighView*> SubModelInfo::GetEOAHViewAndStepInfo()
{
    auto* experience = BuildingExperience();
    if (!experience || !experience->Graph || !QUIB::BiFlowHelper(experience).HasBIGraph())
        return {nullptr, nullptr};
    return QUIB::GraphNodeExtensions::GetEOAHViewAndStepInfo(experience->Graph);
}

void SubModelInfo::Dispose()
{
    // The loads reading the models stop first, while what they hold is still there.
    _released.Cancel();
    UnloadAndForget(KordlAsset);
    UnloadAndForget(ManifestAsset);
    UnloadAndForget(EnrichmentAsset);
    UnloadAndForget(MiscDataAsset);
    UnloadAndForget(StyledThemeAsset);
    // The map holds raw instruction and sub-build pointers, so it is emptied before the experience
    // goes. With the instruction asset dropped too, BuildingExperience returns null from here on,
    // which is how a running load notices the disposal.
    PathsForBIs.clear();
    _buildingExperience.reset();
    _enrichmentData.reset();
    _miscData.reset();
}

// ---- SkuInfo ---------------------------------------------------------------------------------

SkuInfo::SkuInfo(std::string id, std::vector<std::shared_ptr<SubModelInfo>> subModels, bool isFourPlus,
                 bool isModular)
    : Id(std::move(id)), SubModels(std::move(subModels)), IsFourPlus(isFourPlus), IsModular(isModular)
{
}

DependencyGraph* SkuInfo::DependencyGraph()
{
    if (_dependencyGraph)
        return _dependencyGraph.get();
    if (!IsUsable(DependencyGraphAsset.get()))
    {
        VEXOLogger::LogDebug(ProductLogCategories::SubModelInfo, "DependencyGraph [Failed] - SKU: {0}, Json: {{{1}}}",
                             Id, DescribeDocument(DependencyGraphAsset.get()));
        return nullptr;
    }
    try
    {
        // Nulls in the JSON are skipped, so those members keep their defaults. A failed read
        // leaves the field empty and is tried again at the next call.
        Engine::JsonSettings settings;
        settings.ignoreNullsOnRead = true;
        _dependencyGraph = std::make_unique<ZORVPlatform::DependencyGraph>(
            Engine::JsonConvert::DeserializeObject<ZORVPlatform::DependencyGraph>(DependencyGraphAsset->JsonText,
                                                                                   settings));
    }
    catch (const std::exception& error)
    {
        VEXOLogger::LogWarning(ProductLogCategories::SubModelInfo, "DependencyGraph JSON is invalid : {0}",
                               std::string(error.what()));
    }
    return _dependencyGraph.get();
}

void SkuInfo::DeserializeAllData()
{
    for (const auto& subModel : SubModels)
    {
        subModel->DeserializeAllData();
        subModel->HandleFullPortfolioEnrichments();
    }
    // The first sub-model decides for the whole product and replaces the flag given at
    // construction: if only the second of three has end-on-a-high enabled, IsModular becomes
    // false. Without sub-models the flag stays.
    if (!SubModels.empty())
        IsModular = SubModels.front()->IsEoahEnabled();
}

void SkuInfo::ChangeURLSToStreamingAssets()
{
    for (const auto& subModel : SubModels)
        subModel->ChangeURLSToStreamingAssets();
}

void SkuInfo::Dispose()
{
    for (const auto& subModel : SubModels)
        if (subModel)
            subModel->Dispose();
}

std::shared_ptr<SubModelInfo> SkuInfo::FindSubModel(const std::string& vxId) const
{
    for (const auto& subModel : SubModels)
        if (subModel && subModel->VxId == vxId)
            return subModel;
    return nullptr;
}

}  // namespace ZORVPlatform
