#pragma once

// The records that pass between the parts panel and the snapshot service: one entry of the parts
// panel (an element, a sticker or an assembly of a step), the batch entry that asks for its
// thumbnail, and the placement of each entry in a rendered batch.

#include <memory>
#include <vector>

#include "engine/io/Guid.h"
#include "engine/math/Geometry.h"
#include "engine/math/Vector2.h"
#include "engine/scene/graphics/RenderTexture.h"
#include "platform/loading/DataModels/Timeline/StepViews.h"
#include "platform/loading/DataModels/Timeline/TimelineSteps.h"

namespace ZORVPlatform::DataModels
{

enum class ElementOverviewGroupType : int
{
    SingleBrick = 0,
    Sticker = 1,
    SimpleBuild = 2,
    MultiBuild = 3,
    MiniBuild = 4,
};

/// One entry of the parts panel: an element (with how many the step needs), a sticker, or an
/// assembly (a sub-build, all copies of a multi-build, a mini-build) with the view it is shown in.
class ElementOverviewGroupEntry
{
public:
    /// An element entry: a sticker when the brick is one, else a single brick; a flexible element
    /// (a skinned renderer on the brick or an active child) is shown as it lies in the step's
    /// main view.
    ElementOverviewGroupEntry(BiStep* biStep, SceneBrick* brick, int count);
    ElementOverviewGroupEntry(std::vector<SceneBrick*> bricks, int count, ElementOverviewGroupType groupType,
                              std::shared_ptr<ViewInfo> viewInfo, BiStep* biStep);

    BiStep* GetBiStep() const { return _biStep; }
    const std::shared_ptr<ViewInfo>& GetViewInfo() const { return _viewInfo; }
    const std::vector<SceneBrick*>& Bricks() const { return _bricks; }
    int Count() const { return _count; }
    ElementOverviewGroupType GroupType() const { return _groupType; }
    bool IsAssembly() const
    {
        return _groupType == ElementOverviewGroupType::SimpleBuild || _groupType == ElementOverviewGroupType::MultiBuild ||
               _groupType == ElementOverviewGroupType::MiniBuild;
    }

private:
    BiStep* _biStep = nullptr;
    std::shared_ptr<ViewInfo> _viewInfo;
    std::vector<SceneBrick*> _bricks;
    int _count = 1;
    ElementOverviewGroupType _groupType = ElementOverviewGroupType::SingleBrick;
};

}  // namespace ZORVPlatform::DataModels

namespace ZORVPlatform::Snapshotting
{

/// One thumbnail of a batch snapshot. Entries are the same entry only when their ids are.
class BatchBrickEntry
{
public:
    BatchBrickEntry() = default;
    BatchBrickEntry(std::shared_ptr<DataModels::ElementOverviewGroupEntry> groupEntry,
                    std::vector<DataModels::SceneBrick*> bricks, int count, DataModels::ElementOverviewGroupType groupType)
        : GroupEntry(std::move(groupEntry)), Bricks(std::move(bricks)), Count(count), GroupType(groupType)
    {
    }

    std::shared_ptr<DataModels::ElementOverviewGroupEntry> GroupEntry;
    std::vector<DataModels::SceneBrick*> Bricks;
    int Count = 1;
    /// The user's turn of the thumbnail in degrees: x about the horizontal axis, y about the vertical.
    Engine::Vector2 Rotation{0.0f, 0.0f};
    /// The helper object that holds a multi-brick entry during a batch.
    Engine::Transform* GroupRoot = nullptr;
    DataModels::ElementOverviewGroupType GroupType = DataModels::ElementOverviewGroupType::SingleBrick;
    /// As last measured by the packer.
    Engine::Bounds WorldBounds;

    const Engine::Guid& Id() const { return _id; }
    friend bool operator==(const BatchBrickEntry& a, const BatchBrickEntry& b) { return a._id == b._id; }

private:
    Engine::Guid _id = Engine::Guid::NewGuid();
};

/// Where one entry sits in the batch's texture: in pixels and in fractions of the texture.
struct SnapshotObjectEntry
{
    std::shared_ptr<BatchBrickEntry> Data;
    Engine::Rect ScreenRect;
    Engine::Rect UVRect;
    Engine::Transform* GroupRoot = nullptr;
    Engine::Bounds WorldBounds;
};

struct BrickGroupBatchSnapshotResult
{
    /// The service's container texture: valid until the next batch.
    std::shared_ptr<Engine::RenderTexture> RenderTexture;
    std::vector<SnapshotObjectEntry> SnapshotObjectEntries;
    float OrthoSize = 0.0f;
};

}  // namespace ZORVPlatform::Snapshotting
