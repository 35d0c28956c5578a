#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The scene headers come before the instruction model: its math declares a function named
// Transform, which would hide the scene's Transform class.
#include "engine/scene/GameObject.h"
#include "instructions/Model/Model.h"
#include "modelsdk/Assets/CompoundEntity.h"

namespace VEXO::ModelSDK::Model
{

// The assets one brick needs: the geometry bundle of every part (for a part with a variant the
// variant's geometry and the design's default geometry) and the brick's decoration brief when it
// has one. Identical bricks share one draft (see `Storage::BrickStore`). The brick is not owned:
// its model must outlive the draft (a model draft hands its drafts the model to keep).
class BrickDraft : public CompoundEntity
{
public:
    // A draft that the request operator processes (no base entities; the data entities are
    // listed from the brick). Interrupt-on-fail is set.
    BrickDraft(std::shared_ptr<AssetProvider> provider, QUIBLib::Brick* brick);
    // A draft whose data entities are given; it is complete at once.
    BrickDraft(std::shared_ptr<AssetProvider> provider, QUIBLib::Brick* brick, EntityArray resourceEntities);

    QUIBLib::Brick* Brick = nullptr;

    // Keeps the model that `Brick` belongs to for as long as this draft is in use: the scene
    // bricks built from the draft hold it and point into that model, which a model draft that
    // reads its file again would otherwise free under them.
    void KeepModel(std::shared_ptr<const QUIBLib::Model> model) { _model = std::move(model); }

    // The normalised progress of the data entities.
    float Progress() override;
    std::string TypeName() const override { return "VEXO.ModelSDK.Model.BrickDraft"; }

    // The (id, revision) pairs of the brick's part geometries in part order: (variant,
    // design) for a part with a variant, (design) for any other part. Ids in decimal.
    static std::vector<std::pair<std::string, std::string>> GeometryDescriptions(const QUIBLib::Brick& brick);

protected:
    void PopulateBaseEntities() override;
    void ReadRecipe() override;
    void PopulateDataEntities() override;

private:
    std::shared_ptr<const QUIBLib::Model> _model;
};

}  // namespace VEXO::ModelSDK::Model
