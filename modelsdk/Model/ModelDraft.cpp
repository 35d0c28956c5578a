/*
 * Turns a model recipe, given as an address, as text or as a ready model, into a set of brick
 * drafts to load. Loading runs in two stages: the base entities hold the recipe, and the data
 * entities hold the drafts made from the bricks that ReadRecipe parsed out of it. The recipe must
 * therefore be in place before it is read, and read before the drafts are populated. ErrorCode is
 * shared by the stages: a parse failure recorded there makes OnComplete fail the draft and is kept
 * by CacheFailedAssets. The sub-build draft reuses the same path with its own brick list.
 */
#include "modelsdk/Model/ModelDraft.h"

#include <unordered_set>

#include "engine/io/Path.h"
#include "instructions/BuildingExperienceFactory.h"
#include "instructions/Exceptions.h"
#include "instructions/Queries/BrickQueries.h"
#include "instructions/Queries/StepQueries.h"
#include "modelsdk/Assets/RequestOperator.h"
#include "modelsdk/Assets/TextAssets.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "modelsdk/Model/BrickStore.h"
#include "modelsdk/Model/StickerDraft.h"
#include "modelsdk/Providers/AssetProvider.h"

namespace VEXO::ModelSDK::Model
{

namespace
{
constexpr const char* kCategory = ModelSDKLogCategories::Model;

// Wraps text already in memory as a finished asset, so ReadRecipe can treat it like a downloaded
// recipe.
std::shared_ptr<Asset> TextAsset(const std::string& text)
{
    auto asset = std::make_shared<Assets::XmlAsset>();
    asset->XmlText = text;
    asset->EntityStatus = EntityStatus::Complete;
    return asset;
}

// Stricter than a safe file name, because the name also becomes part of an address: "12_a_7" can
// pass, while "12?a_7" or "12:a_7" is refused.
bool IsPlainName(const std::string& name)
{
    return Engine::Path::IsSafeFileName(name) && name.find_first_of("?#%:") == std::string::npos;
}

}  // namespace

ModelDraft::ModelDraft(std::shared_ptr<AssetProvider> provider, LoadMethod loadMethod, std::string kordlUrl,
                       std::string skuId, std::string vxId, bool interruptOnFail)
    : CompoundEntity(std::move(provider), interruptOnFail),
      _loadMethod(loadMethod),
      _kordlUrl(std::move(kordlUrl)),
      _skuId(std::move(skuId)),
      _vxId(std::move(vxId))
{
}

// Parses at once, so bricks and drafts exist when the constructor returns. The text is also kept,
// which lets PopulateBaseEntities rebuild the recipe on a later load.
ModelDraft::ModelDraft(std::shared_ptr<AssetProvider> provider, const std::string& kordlString, bool interruptOnFail)
    : CompoundEntity(std::move(provider), interruptOnFail), _kordlText(kordlString)
{
    baseEntities = EntityArray{TextAsset(kordlString)};
    // Reads the front of baseEntities and sets QuibModel, so it has to stand between the
    // assignment above and the populating call below.
    ModelDraft::ReadRecipe();
    ModelDraft::PopulateDataEntities();
    EntityStatus = ModelSDK::EntityStatus::Partial;
}

ModelDraft::ModelDraft(std::shared_ptr<AssetProvider> provider, std::shared_ptr<QUIBLib::Model> model,
                       bool interruptOnFail)
    : CompoundEntity(std::move(provider), interruptOnFail), QuibModel(std::move(model)), _modelGiven(true)
{
    // An engaged but empty list: a ready model has no recipe to request.
    baseEntities = EntityArray{};
    ModelDraft::PopulateDataEntities();
    EntityStatus = ModelSDK::EntityStatus::Partial;
}

ModelDraft::ModelDraft(std::shared_ptr<AssetProvider> provider, bool interruptOnFail)
    : CompoundEntity(std::move(provider), interruptOnFail)
{
}

float ModelDraft::Progress()
{
    return RequestOperator::GetNormalizedEntityProgress(dataEntities ? &*dataEntities : nullptr);
}

// Overwrites the whole status of each draft instead of adding flags to it.
void ModelDraft::SetBrickDraftsState(ModelSDK::EntityStatus targetStatus)
{
    if (!dataEntities)
        return;
    for (const auto& entity : *dataEntities)
    {
        if (entity)
            entity->EntityStatus = targetStatus;
    }
}

// Works from the broadest cause to the narrowest: cancellation, then a failed recipe, then a
// refused model file, and last the single brick assets. The first three return early, so the list
// stays empty or holds just the recipe.
void ModelDraft::CacheFailedAssets()
{
    FailedAssets.clear();
    // Null for a draft built from a ready model, which then skips both recipe checks.
    const std::shared_ptr<Entity> recipe =
        baseEntities && !baseEntities->empty() ? baseEntities->front() : std::shared_ptr<Entity>();
    if (IsCancelled() || (recipe && recipe->IsCancelled()))
    {
        ErrorCode = ModelErrorLoadCode::Cancelled;
        return;
    }
    if (recipe && recipe->IsFailed())
    {
        if (recipe->IsAssetEntity())
            FailedAssets.push_back(std::static_pointer_cast<Asset>(recipe));
        ErrorCode = ModelErrorLoadCode::MissingModelRecipe;
        return;
    }
    // A model file the reader refused keeps its reason.
    if (ErrorCode == ModelErrorLoadCode::Unsupported || ErrorCode == ModelErrorLoadCode::Unknown)
        return;
    // The code recorded for an earlier load of this draft (cancelled, or with a brick that failed
    // then) does not carry over to this one.
    ErrorCode = ModelErrorLoadCode::None;
    // Drafts can share an asset; by pointer identity, one failed sheet used by two sticker drafts
    // is listed once.
    std::unordered_set<const Entity*> seen;
    if (dataEntities)
    {
        for (const auto& member : *dataEntities)
        {
            auto compound = std::dynamic_pointer_cast<CompoundEntity>(member);
            if (!compound)
                continue;
            // The sheet of a sticker draft is one of its base entities: it counts too.
            for (const auto& entity : compound->GetAllSubEntities())
            {
                if (entity && entity->IsAssetEntity() && entity->IsFailed() && seen.insert(entity.get()).second)
                    FailedAssets.push_back(std::static_pointer_cast<Asset>(entity));
            }
        }
    }
    // The draft can have failed without any failed asset being found above, and that still has to
    // give an error code.
    if (!FailedAssets.empty() || IsFailed())
        ErrorCode = ModelErrorLoadCode::BadBrickDownload;
}

std::shared_ptr<BrickDraft> ModelDraft::GetBrickDraft(const QUIBLib::Brick* brick) const
{
    const auto it = BricksMap.find(brick);
    return it == BricksMap.end() ? nullptr : it->second;
}

// Starts a load afresh by dropping earlier errors, then picks the recipe source: kept text first,
// then a ready model, and a request by address last.
void ModelDraft::PopulateBaseEntities()
{
    ErrorCode = ModelErrorLoadCode::None;
    ErrorMessage.clear();
    FailedAssets.clear();
    if (_kordlText)
    {
        baseEntities = EntityArray{TextAsset(*_kordlText)};
        return;
    }
    if (_modelGiven)
    {
        baseEntities = EntityArray{};
        return;
    }
    std::shared_ptr<Asset> asset;
    if (auto generator = std::dynamic_pointer_cast<ModelGeneratorAssetProvider>(assetProvider))
    {
        asset = generator->KordlAsset(_kordlUrl, _loadMethod);
    }
    else if (assetProvider)
    {
        auto options = std::make_shared<Providers::KordlAssetProviderOptions>();
        options->Url = _kordlUrl;
        options->ZorvVesskService = assetProvider->VesskService();
        auto provider = AssetProvider::GetProvider<Providers::KordlAssetProvider>(options);
        asset = provider ? provider->GetAsset(_loadMethod) : nullptr;
    }
    if (!asset)
    {
        // Nothing can be asked for: an invalid model file fails the draft.
        auto invalid = std::make_shared<Assets::XmlAsset>();
        invalid->MarkedInvalid = true;
        asset = invalid;
    }
    baseEntities = EntityArray{asset};
}

void ModelDraft::ReadRecipe()
{
    if (!baseEntities || baseEntities->empty())
        return;
    auto xml = std::dynamic_pointer_cast<Assets::XmlAsset>(baseEntities->front());
    // Dropped before parsing, so after an exception the model stays null and PopulateDataEntities
    // yields an empty list, not the bricks of an earlier recipe.
    QuibModel.reset();
    try
    {
        std::unique_ptr<QUIBLib::Model> model = QUIBLib::ModelFactory::Create(xml ? xml->XmlText : std::string());
        QuibModel = std::move(model);
    }
    catch (const QUIBLib::VersionException& error)
    {
        VEXOLogger::LogWarning(kCategory, "KORDL version is not supported!");
        ErrorCode = ModelErrorLoadCode::Unsupported;
        ErrorMessage = Engine::ExceptionText(error);
    }
    catch (const std::exception& error)
    {
        VEXOLogger::LogWarning(kCategory, "Unknown QUIBLib Exception -> {0}", Engine::ExceptionText(error));
        ErrorCode = ModelErrorLoadCode::Unknown;
        ErrorMessage = Engine::ExceptionText(error);
    }
}

void ModelDraft::PopulateDataEntities()
{
    PopulateFromBricks(QuibModel ? QuibModel->Bricks : std::vector<QUIBLib::Brick*>{});
}

void ModelDraft::OnComplete()
{
    // An unreadable model file has no bricks to load; the draft did not load a model.
    if (ErrorCode == ModelErrorLoadCode::Unsupported || ErrorCode == ModelErrorLoadCode::Unknown)
        EntityStatus = ModelSDK::EntityStatus::FailedData | ModelSDK::EntityStatus::Partial;
}

// Returns null for a sticker brick when the product or model id is empty, since no sheet id can be
// formed; the caller then leaves that brick without a draft.
std::shared_ptr<BrickDraft> ModelDraft::MakeDraft(QUIBLib::Brick* brick) const
{
    if (ModelSDK::BrickExtensions::IsStickerBrick(*brick))
    {
        if (_skuId.empty() || _vxId.empty())
            return nullptr;
        const QUIBLib::Identifier sheet = ModelSDK::BrickExtensions::GetStickerSheet(*brick);
        // With product "12", model "a" and sheet 7 the first part is "12_a_7"; a sheet without a
        // revision gets an empty second part, which the check below accepts.
        std::pair<std::string, std::string> sheetId{_skuId + "_" + _vxId + "_" + std::to_string(sheet.Id),
                                                    sheet.Revision.value_or("")};
        // The product and model ids come from content and end up in the sheet's address: one
        // plain name only. Otherwise the sheet is never asked for and the draft fails.
        if (!IsPlainName(sheetId.first) || (!sheetId.second.empty() && !IsPlainName(sheetId.second)))
        {
            VEXOLogger::LogError(kCategory, "Unsafe path from content rejected: '{0}'",
                                 IsPlainName(sheetId.first) ? sheetId.second : sheetId.first);
            // The null provider is what keeps the sheet from being requested, while the brick
            // still gets a draft that can report the failure.
            return std::make_shared<StickerDraft>(nullptr, std::move(sheetId), brick);
        }
        return std::make_shared<StickerDraft>(assetProvider, std::move(sheetId), brick);
    }
    return std::make_shared<BrickDraft>(assetProvider, brick);
}

// Bricks with equal draft keys share one draft. Three bricks of which two have the same key give
// three BricksMap entries but two data entities, so the shared draft is loaded once.
void ModelDraft::PopulateFromBricks(const std::vector<QUIBLib::Brick*>& bricks)
{
    BricksMap.clear();
    _listedBricks.clear();
    EntityArray list;
    std::unordered_set<const Entity*> seen;
    std::unordered_set<const QUIBLib::Brick*> walked;
    for (QUIBLib::Brick* brick : bricks)
    {
        if (brick == nullptr || !walked.insert(brick).second)
            continue;
        // Recorded before a draft is sought, so bricks that end up without one are listed too.
        _listedBricks.push_back(brick);
        const std::string key = Storage::BrickStore::DraftKey(*brick);
        std::shared_ptr<BrickDraft> draft;
        if (!Storage::BrickStore::GetBrickDraft(key, draft) || !draft)
        {
            draft = MakeDraft(brick);
            if (draft)
            {
                // The draft was made from a raw brick pointer, so it is also handed the shared
                // model.
                draft->KeepModel(QuibModel);
                Storage::BrickStore::AddBrickDraft(key, draft);
            }
        }
        if (!draft)
            continue;
        BricksMap[brick] = draft;
        if (seen.insert(draft.get()).second)
            list.push_back(draft);
    }
    // The store serves sharing within one pass; emptying it keeps these drafts from being picked
    // up by the next model with equal keys.
    Storage::BrickStore::ClearStore();
    dataEntities = std::move(list);
}

ModelSubBuildDraft::ModelSubBuildDraft(std::shared_ptr<AssetProvider> provider, QUIBLib::SubBuild* subBuild)
    : ModelDraft(std::move(provider), true), QuibSubBuild(subBuild)
{
    // Makes PopulateBaseEntities take the ready-model branch, so a later load asks for no recipe.
    _modelGiven = true;
    baseEntities = EntityArray{};
    ModelSubBuildDraft::PopulateDataEntities();
    EntityStatus = ModelSDK::EntityStatus::Partial;
}

// Differs from the base version in its brick source alone; a null sub-build gives an empty list.
void ModelSubBuildDraft::PopulateDataEntities()
{
    PopulateFromBricks(QuibSubBuild ? ModelSDK::SubBuildExtensions::GetBricks(QuibSubBuild)
                                    : std::vector<QUIBLib::Brick*>{});
}

}  // namespace VEXO::ModelSDK::Model
