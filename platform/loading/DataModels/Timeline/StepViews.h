#pragma once

// The camera views through which a step is shown: what the step view and the snapshot service
// need of each (camera, fitting boxes, model transformation, arrows, explosions, computed camera
// data, and which scene bricks are active, inactive or ghostable while it is shown).

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/loading/DataModels/Timeline/StepCameraData.h"

namespace ZORVPlatform::DataModels
{

using SceneBrick = VEXO::ModelSDK::Model::SceneBrick;
/// From a brick of the instruction model to its scene brick.
using BricksMapType = std::unordered_map<const VEXO::QUIBLib::Brick*, SceneBrick*>;

enum class ViewType : int
{
    Main = 0,
    StartImage = 1,
    RealSize = 2,
    Extra = 3,
    EndOnHigh = 4,
};

/// The five boxes of a view, in engine order of the constructor.
class CameraFittings
{
public:
    CameraFittings(VEXO::QUIBLib::Box inBricks, VEXO::QUIBLib::Box visibleElements, VEXO::QUIBLib::Box subBuildElements,
                   VEXO::QUIBLib::Box cameraRange, VEXO::QUIBLib::Box preferred)
        : InBricks(inBricks),
          VisibleElements(visibleElements),
          SubBuildElements(subBuildElements),
          CameraRange(cameraRange),
          Preferred(preferred)
    {
    }
    const VEXO::QUIBLib::Box InBricks;
    const VEXO::QUIBLib::Box VisibleElements;
    const VEXO::QUIBLib::Box SubBuildElements;
    const VEXO::QUIBLib::Box CameraRange;
    const VEXO::QUIBLib::Box Preferred;
};

class FunctionArrows
{
public:
    FunctionArrows(std::vector<VEXO::QUIBLib::StraightFunctionArrow*> straight,
                   std::vector<VEXO::QUIBLib::ArcFunctionArrow*> arc,
                   std::vector<VEXO::QUIBLib::BarrelFunctionArrow*> barrel)
        : Straight(std::move(straight)), Arc(std::move(arc)), Barrel(std::move(barrel))
    {
    }
    const std::vector<VEXO::QUIBLib::StraightFunctionArrow*> Straight;
    const std::vector<VEXO::QUIBLib::ArcFunctionArrow*> Arc;
    const std::vector<VEXO::QUIBLib::BarrelFunctionArrow*> Barrel;

    /// Straight, then arc, then barrel arrows, each in its own order.
    std::vector<VEXO::QUIBLib::FunctionArrow*> GetAllArrows() const;
};

/// Made only through its two kinds. The members a view sets itself are read through functions;
/// the others are public.
class ViewInfo
{
public:
    virtual ~ViewInfo() = default;
    ViewInfo(const ViewInfo&) = delete;
    ViewInfo& operator=(const ViewInfo&) = delete;

    VEXO::QUIBLib::CameraInfo* Camera() const { return _camera; }
    const std::shared_ptr<DataModels::CameraFittings>& CameraFittings() const { return _cameraFittings; }
    const std::optional<std::string>& PersistentId() const { return _persistentId; }
    const std::optional<std::string>& Name() const { return _name; }
    const VEXO::QUIBLib::Transformation& ModelTransformation() const { return _modelTransformation; }
    const std::shared_ptr<DataModels::FunctionArrows>& FunctionArrows() const { return _functionArrows; }
    const std::vector<SceneBrick*>& ActiveBricks() const { return _activeBricks; }
    const std::vector<SceneBrick*>& InactiveBricks() const { return _inactiveBricks; }
    const std::vector<SceneBrick*>& GhostableBricks() const { return _ghostableBricks; }

    /// Exploded groups shown in the view; a Kordl view's own list is shared, not copied.
    std::shared_ptr<VEXO::QUIBLib::ModelList<VEXO::QUIBLib::Explode*>> Explosions;
    ViewType Type = ViewType::Main;
    std::shared_ptr<Directing::Timeline::StepCameraData> CameraData;
    std::shared_ptr<Directing::Timeline::StepCameraData> EnlargedCameraData;

protected:
    ViewInfo() = default;

    VEXO::QUIBLib::CameraInfo* _camera = nullptr;
    std::shared_ptr<DataModels::CameraFittings> _cameraFittings;
    std::optional<std::string> _persistentId;
    std::optional<std::string> _name;
    VEXO::QUIBLib::Transformation _modelTransformation;
    std::shared_ptr<DataModels::FunctionArrows> _functionArrows;
    std::vector<SceneBrick*> _activeBricks;
    std::vector<SceneBrick*> _inactiveBricks;
    std::vector<SceneBrick*> _ghostableBricks;
};

/// A view of the instruction model.
class BiViewInfo final : public ViewInfo
{
public:
    BiViewInfo(VEXO::QUIBLib::View* view, ViewType viewType);

    VEXO::QUIBLib::View* View() const { return _view; }
    /// From the sub-build's state before the view and the view's own added, removed and ghosted
    /// bricks. A view brick without a scene brick in `bricksMap` is an error (std::out_of_range).
    void SetBricksState(const std::vector<SceneBrick*>& subBuildActiveBricks,
                        const std::vector<SceneBrick*>& subBuildInactiveBricks, const BricksMapType& bricksMap);

private:
    VEXO::QUIBLib::View* _view;
};

/// A view the platform assembles from given bricks and camera data.
class CustomViewInfo final : public ViewInfo
{
public:
    /// The brick and explosion sequences are copied (none gives an empty list).
    CustomViewInfo(const std::vector<SceneBrick*>* activeBricks, const std::vector<SceneBrick*>* inactiveBricks,
                   const std::vector<SceneBrick*>* ghostableBricks,
                   const std::vector<VEXO::QUIBLib::Explode*>* explosions,
                   std::shared_ptr<Directing::Timeline::StepCameraData> cameraData, VEXO::QUIBLib::CameraInfo* camera,
                   std::shared_ptr<DataModels::CameraFittings> cameraFittings,
                   const VEXO::QUIBLib::Transformation& modelTransformation);

    void SetFunctionArrows(std::shared_ptr<DataModels::FunctionArrows> functionArrows)
    {
        _functionArrows = std::move(functionArrows);
    }

    template <class T>
    static std::vector<T> Clone(const std::vector<T>* list)
    {
        return list ? std::vector<T>(*list) : std::vector<T>();
    }
};

}  // namespace ZORVPlatform::DataModels
