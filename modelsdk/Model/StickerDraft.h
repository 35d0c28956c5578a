#pragma once

#include <memory>
#include <string>
#include <utility>

#include "modelsdk/Bundles/BundleAssets.h"
#include "modelsdk/Model/BrickDraft.h"

namespace VEXO::ModelSDK::Model
{

// The assets of one sticker brick, taken out of its sticker sheet: the die cut (geometry named
// by the first part's design id), the sticker deformed onto its brick (geometry named by the
// brick's persistent id) and the sticker's decoration (named by the sticker decoration's name).
// Missing pieces are reported and leave invalid assets, so the draft fails.
class StickerDraft : public BrickDraft
{
public:
    // Content errors of missing pieces go here when set (nothing sets it by default).
    static std::shared_ptr<IContentChecker> ContentChecker;

    // The sheet is known already.
    StickerDraft(std::shared_ptr<AssetProvider> provider, std::shared_ptr<Assets::StickerSheetAsset> stickerSheet,
                 QUIBLib::Brick* brick);
    // The sheet (asset id, revision) is requested as the draft's base entity.
    StickerDraft(std::shared_ptr<AssetProvider> provider, std::pair<std::string, std::string> stickerSheetId,
                 QUIBLib::Brick* brick);

    // The sticker's number on its sheet: the second "_"-separated field of the sticker
    // decoration's name ("s_12_a" gives "12"); empty until the recipe is read, and for a name
    // without "_".
    std::string StickerNumber;

    // The progress of the sheet (1 without base entities).
    float Progress() override;
    std::string TypeName() const override { return "VEXO.ModelSDK.Model.StickerDraft"; }

    // The asset id of the sticker sheet.
    std::string GetStickerSheetId() const;
    // False when there is no sheet or its rotation table is empty; otherwise true, with outAngle
    // set to the table's value for (sheetId, stickerNr) when both are present.
    bool GetLocalRotation(const std::string& sheetId, const std::string& stickerNr, float& outAngle) const;

    const std::shared_ptr<Assets::StickerSheetAsset>& StickerSheet() const { return _stickerSheet; }

    // The sticker number of a sticker decoration name (see StickerNumber).
    static std::string StickerNumberOf(const std::string& decorationName);

protected:
    void PopulateBaseEntities() override;
    void ReadRecipe() override;
    void PopulateDataEntities() override;

private:
    std::shared_ptr<Assets::StickerSheetAsset> _stickerSheet;
    std::pair<std::string, std::string> _stickerSheetId;
};

}  // namespace VEXO::ModelSDK::Model
