#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// The scene headers come before the instruction model: its math declares a function named
// Transform, which would hide the scene's Transform class.
#include "engine/scene/GameObject.h"
#include "instructions/Model/Model.h"
#include "modelsdk/Assets/CompoundEntity.h"
#include "modelsdk/Assets/Loaders.h"
#include "modelsdk/Model/BrickDraft.h"
#include "modelsdk/Model/ModelErrorLoadCode.h"

namespace VEXO::ModelSDK::Model
{

// A whole model: its base entity is the model file, read into `QuibModel`; its data entities are
// the brick drafts of the model's bricks, one per distinct resource tag (shared through
// `Storage::BrickStore` while the bricks are walked).
//
// A model file that cannot be read sets `ErrorCode` (`Unsupported` for a format version no
// reader accepts, `Unknown` otherwise) and the draft ends failed (`FailedData`), never complete.
class ModelDraft : public CompoundEntity
{
public:
    // Loads the model file from a URL or path with the load method. Sticker bricks get sticker
    // drafts only when both skuId and vxId are given (their sheet id is
    // skuId + "_" + vxId + "_" + the sheet's id).
    ModelDraft(std::shared_ptr<AssetProvider> provider, LoadMethod loadMethod, std::string kordlUrl,
               std::string skuId, std::string vxId, bool interruptOnFail);
    // The model file's text is given: read at once; the draft starts Partial.
    ModelDraft(std::shared_ptr<AssetProvider> provider, const std::string& kordlString, bool interruptOnFail);
    // The model is given: the bricks are listed at once; the draft starts Partial.
    ModelDraft(std::shared_ptr<AssetProvider> provider, std::shared_ptr<QUIBLib::Model> model, bool interruptOnFail);
    // An empty model draft.
    ModelDraft(std::shared_ptr<AssetProvider> provider, bool interruptOnFail);

    ModelErrorLoadCode ErrorCode = ModelErrorLoadCode::None;
    // The model file reader's message when it refused the file; empty otherwise.
    std::string ErrorMessage;
    std::shared_ptr<QUIBLib::Model> QuibModel;
    // Each brick of the model (or sub-build) to its draft; bricks without a draft are absent.
    std::unordered_map<const QUIBLib::Brick*, std::shared_ptr<BrickDraft>> BricksMap;
    std::vector<std::shared_ptr<Asset>> FailedAssets;

    float Progress() override;
    std::string TypeName() const override { return "VEXO.ModelSDK.Model.ModelDraft"; }

    // Sets the status of every data entity.
    void SetBrickDraftsState(ModelSDK::EntityStatus targetStatus);
    // Records what failed: the model file (`MissingModelRecipe`), else every failed asset of
    // every brick draft (`BadBrickDownload`); a cancelled load gives `Cancelled`; an error of
    // the model file's reader is kept; a load where nothing failed gives `None`.
    void CacheFailedAssets();

    // The draft of a brick; none when the brick has none.
    std::shared_ptr<BrickDraft> GetBrickDraft(const QUIBLib::Brick* brick) const;
    // Every brick the draft walked (of the model, or of the sub-build's steps), once each, in
    // order; those without a draft included.
    const std::vector<QUIBLib::Brick*>& ListedBricks() const { return _listedBricks; }

    LoadMethod GetLoadMethod() const { return _loadMethod; }
    const std::string& KordlUrl() const { return _kordlUrl; }
    const std::string& SkuId() const { return _skuId; }
    const std::string& VxId() const { return _vxId; }

protected:
    void PopulateBaseEntities() override;
    void ReadRecipe() override;
    void PopulateDataEntities() override;
    void OnComplete() override;

    // Fills BricksMap and the data entities from bricks (in order), through the brick store,
    // which is emptied afterwards.
    void PopulateFromBricks(const std::vector<QUIBLib::Brick*>& bricks);

    // The model (or sub-build) was given, not read from a file: an unloaded draft that runs again
    // lists the same bricks without a model file.
    bool _modelGiven = false;

private:
    std::shared_ptr<BrickDraft> MakeDraft(QUIBLib::Brick* brick) const;

    LoadMethod _loadMethod = LoadMethod::NONE;
    std::string _kordlUrl;
    std::string _skuId;
    std::string _vxId;
    std::vector<QUIBLib::Brick*> _listedBricks;
    // The model file's text when the draft was made from it (kept so an unloaded draft can run
    // again).
    std::optional<std::string> _kordlText;
};

// A model draft over the bricks that one sub-build's steps bring in. The sub-build belongs to a
// model that must outlive the draft.
class ModelSubBuildDraft : public ModelDraft
{
public:
    ModelSubBuildDraft(std::shared_ptr<AssetProvider> provider, QUIBLib::SubBuild* subBuild);

    QUIBLib::SubBuild* QuibSubBuild = nullptr;

    std::string TypeName() const override { return "VEXO.ModelSDK.Model.ModelSubBuildDraft"; }

protected:
    void PopulateDataEntities() override;
};

}  // namespace VEXO::ModelSDK::Model
