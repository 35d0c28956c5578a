#pragma once

// Moving scene bricks between views: a store of world poses to put back later, and the fly-over
// that carries bricks from where they stand to where a target view shows them relative to its
// camera (the largest group of parts that turn alike moves as one, then each part settles).

#include "engine/scene/GameObject.h"

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/scene/tween/Tween.h"
#include "modelsdk/Model/SceneBrick.h"
#include "platform/directing/StepVisualizer/StepVisualizerTypes.h"
#include "platform/directing/Timeline/StepEnhancers.h"

namespace ZORVPlatform::Utils::Transition
{

struct TransformStoreItem
{
    Engine::Vector3 _position;
    Engine::Quaternion _rotation = Engine::Quaternion::identity;

    TransformStoreItem() = default;
    explicit TransformStoreItem(const Engine::Transform& transform)
        : _position(transform.position()), _rotation(transform.rotation())
    {
    }
    void ApplyValues(Engine::Transform& transform) const
    {
        transform.SetPosition(_position);
        transform.SetRotation(_rotation);
    }
};

class TransformStore
{
public:
    // Appends the current world pose of each transform (the store only grows).
    void StoreInitialTransformations(const std::vector<Engine::Transform*>& transforms);
    // Puts every stored pose back in storing order, skipping transforms destroyed meanwhile.
    void RevertToInitialTransformations() const;
    std::size_t size() const { return _transformStore.size(); }

private:
    std::vector<std::pair<Engine::Ref<Engine::Transform>, TransformStoreItem>> _transformStore;
};

using TargetPose = ZORVPlatform::Agents::WhileBuildingBrowser::CustomizationBrickAnimationData;

// A running fly-over. Disposing it (or dropping the last handle) kills the animation where it
// stands: the parts go back under their own parents keeping their poses (a part whose parent was
// destroyed meanwhile is destroyed too, at the end of a flight as well), the camera anchor is
// destroyed and the completion is not called. A new flight over any of its parts ends it the same
// way before it starts, but then its completion is called: it is over.
class BricksTransition
{
public:
    BricksTransition() = default;
    BricksTransition(const BricksTransition&) = delete;
    BricksTransition& operator=(const BricksTransition&) = delete;
    ~BricksTransition() { Dispose(); }

    void Dispose();
    bool IsComplete() const { return _complete; }
    bool IsDisposed() const { return _disposed; }

private:
    friend class TransitionUtils;
    void Restore();
    /// Stops the flight where it stands, puts its parts back and calls its completion.
    void Supersede();
    bool Carries(const VEXO::ModelSDK::Model::ScenePart* part) const;

    std::shared_ptr<Engine::Sequence> _sequence;
    Engine::Ref<Engine::GameObject> _cameraAnchor;
    // Checked handles: the bricks may be gone by the time a killed flight is disposed.
    std::vector<std::pair<Engine::Ref<VEXO::ModelSDK::Model::ScenePart>, Engine::Ref<Engine::Transform>>>
        _parents;
    // Shared with the sequence's completion: whichever ends the flight first calls it.
    std::shared_ptr<std::function<void()>> _onComplete;
    bool _complete = false;
    bool _disposed = false;
};

class TransitionUtils
{
public:
    static constexpr float ANCHOR_DURATION = 0.8f;
    static constexpr float SETTLE_DURATION = 0.4f;

    // The pose of every scene part of the bricks relative to a camera at the given pose while the
    // view's explosions show; the explosions are left as they were and the arrows hidden.
    static std::vector<TargetPose> GetAnimationPositionsFromView(const DataModels::ViewInfo* viewInfo,
                                                                 const std::vector<VEXO::ModelSDK::Model::SceneBrick*>& bricks,
                                                                 Engine::Vector3 cameraPosition, Engine::Quaternion cameraRotation,
                                                                 Directing::Timeline::IExplosionsManager& explosionsManager);

    // Starts the fly-over and returns at once; with no bricks `onComplete` runs before the call
    // returns and the handle is complete.
    [[nodiscard]] static std::shared_ptr<BricksTransition> AnimateBricksBetweenViews(
        const DataModels::ViewInfo* targetViewInfo, const std::vector<VEXO::ModelSDK::Model::SceneBrick*>& bricksToBeAnimated,
        Engine::Vector3 targetCameraPosition, Engine::Quaternion targetCameraRotation,
        Engine::Transform* stepVisualizerCameraTransform, Directing::Timeline::IExplosionsManager& explosionManager,
        std::function<void()> onAnimationSequenceUpdate, std::function<void()> onComplete);

    // The index of the first pose of the largest group of poses whose rotation offsets (current
    // world rotation times the inverse final rotation) are alike; −1 for none.
    static int ChooseAnchor(const std::vector<TargetPose>& poses);
};

}  // namespace ZORVPlatform::Utils::Transition

namespace ZORVPlatform::TesselationController::Util
{
template <class T>
void Swap(T& t1, T& t2)
{
    T t = std::move(t1);
    t1 = std::move(t2);
    t2 = std::move(t);
}
}  // namespace ZORVPlatform::TesselationController::Util
