#include "engine/scene/GameObject.h"

#include "platform/directing/Enhancers/TransitionUtils.h"

#include <algorithm>
#include <stdexcept>

#include "engine/scene/tween/TweenShortcuts.h"
#include "platform/agents-framework/Utils/ValueUtils.h"

namespace ZORVPlatform::Utils::Transition
{

using VEXO::ModelSDK::Model::SceneBrick;
using VEXO::ModelSDK::Model::ScenePart;

void TransformStore::StoreInitialTransformations(const std::vector<Engine::Transform*>& transforms)
{
    for (Engine::Transform* transform : transforms)
    {
        if (transform)
            _transformStore.emplace_back(transform, TransformStoreItem(*transform));
    }
}

void TransformStore::RevertToInitialTransformations() const
{
    for (const auto& [transform, item] : _transformStore)
    {
        if (Engine::Transform* live = transform.Get())
            item.ApplyValues(*live);
    }
}

namespace
{
/// The flights under way: a new flight over parts one of them carries ends that one first.
std::vector<BricksTransition*>& RunningFlights()
{
    static std::vector<BricksTransition*> flights;
    return flights;
}

void Forget(BricksTransition* flight)
{
    auto& flights = RunningFlights();
    flights.erase(std::remove(flights.begin(), flights.end(), flight), flights.end());
}
}  // namespace

bool BricksTransition::Carries(const ScenePart* part) const
{
    return std::any_of(_parents.begin(), _parents.end(),
                       [part](const auto& entry) { return entry.first.RawUnchecked() == part; });
}

void BricksTransition::Supersede()
{
    if (_sequence)
        _sequence->Kill(false);
    Restore();
    _complete = true;
    _sequence = nullptr;
    auto onComplete = std::move(_onComplete);
    _onComplete = nullptr;
    if (onComplete && *onComplete)
    {
        auto action = std::move(*onComplete);
        *onComplete = nullptr;
        action();
    }
}

void BricksTransition::Restore()
{
    Forget(this);
    for (auto& [part, parent] : _parents)
    {
        VEXO::ModelSDK::Model::ScenePart* live = part.Get();
        if (!live)
            continue;
        // A part whose own parent (its brick) was destroyed during the flight goes as well, as it
        // would have gone had it stayed under it; put at the top of the scene it would stay there.
        if (parent.RawUnchecked() && !parent.Get())
            Engine::Destroy(live->gameObject());
        else
            live->transform()->SetParent(parent.Get(), true);
    }
    _parents.clear();
    if (Engine::GameObject* anchor = _cameraAnchor.Get())
        Engine::Destroy(anchor);
    _cameraAnchor = nullptr;
}

void BricksTransition::Dispose()
{
    if (_disposed)
        return;
    _disposed = true;
    Forget(this);
    if (_sequence && !_complete)
    {
        _sequence->Kill(false);
        Restore();
    }
    _sequence = nullptr;
}

std::vector<TargetPose> TransitionUtils::GetAnimationPositionsFromView(const DataModels::ViewInfo* viewInfo,
                                                                       const std::vector<SceneBrick*>& bricks,
                                                                       Engine::Vector3 cameraPosition,
                                                                       Engine::Quaternion cameraRotation,
                                                                       Directing::Timeline::IExplosionsManager& explosionsManager)
{
    explosionsManager.SetTemporaryExplosions(viewInfo, DataModels::ExplosionMask::All);
    auto* proxy = Engine::GameObject::Create("CameraProxy");
    proxy->transform()->SetPositionAndRotation(cameraPosition, cameraRotation);
    std::vector<TargetPose> poses;
    for (SceneBrick* brick : bricks)
    {
        if (!brick)
            continue;
        for (ScenePart* part : brick->Parts)
        {
            if (!part)
                continue;
            Engine::Transform* t = part->transform();
            Engine::Transform* parent = t->parent();
            t->SetParent(proxy->transform(), true);
            TargetPose pose;
            pose.Part = part;
            pose.FinalPosition = t->localPosition();
            pose.FinalRotation = t->localRotation();
            poses.push_back(pose);
            t->SetParent(parent, true);
        }
    }
    Engine::DestroyImmediate(proxy);
    explosionsManager.RevertTemporaryExplosions();
    explosionsManager.SetArrowsVisibility(false);
    return poses;
}

int TransitionUtils::ChooseAnchor(const std::vector<TargetPose>& poses)
{
    const ToleranceQuaternionEqualityComparer alike(0.01f);
    struct Group
    {
        Engine::Quaternion key;
        int first;
        int size;
    };
    std::vector<Group> groups;
    for (int i = 0; i < static_cast<int>(poses.size()); ++i)
    {
        const TargetPose& pose = poses[static_cast<std::size_t>(i)];
        if (!pose.Part)
            continue;
        const Engine::Quaternion key = pose.Part->transform()->rotation() * Engine::Quaternion::Inverse(pose.FinalRotation);
        // The most recently created group whose key is alike.
        auto found = std::find_if(groups.rbegin(), groups.rend(), [&](const Group& g) { return alike.Equals(g.key, key); });
        if (found != groups.rend())
            ++found->size;
        else
            groups.push_back({key, i, 1});
    }
    int best = -1;
    int bestSize = 0;
    for (const Group& g : groups)
    {
        if (g.size > bestSize)
        {
            best = g.first;
            bestSize = g.size;
        }
    }
    return best;
}

std::shared_ptr<BricksTransition> TransitionUtils::AnimateBricksBetweenViews(
    const DataModels::ViewInfo* targetViewInfo, const std::vector<SceneBrick*>& bricksToBeAnimated,
    Engine::Vector3 targetCameraPosition, Engine::Quaternion targetCameraRotation,
    Engine::Transform* stepVisualizerCameraTransform, Directing::Timeline::IExplosionsManager& explosionManager,
    std::function<void()> onAnimationSequenceUpdate, std::function<void()> onComplete)
{
    auto handle = std::make_shared<BricksTransition>();
    if (bricksToBeAnimated.empty())
    {
        handle->_complete = true;
        if (onComplete)
            onComplete();
        return handle;
    }
    // Parts still flying in another flight hang under that flight's anchor, which goes when it
    // ends (taking along what hangs there): that flight ends first, where it stands, its parts back
    // under their own parents.
    for (bool found = true; found;)
    {
        found = false;
        for (BricksTransition* running : RunningFlights())
        {
            const bool shared =
                std::any_of(bricksToBeAnimated.begin(), bricksToBeAnimated.end(),
                            [running](SceneBrick* brick)
                            {
                                return brick && std::any_of(brick->Parts.begin(), brick->Parts.end(),
                                                            [running](ScenePart* part)
                                                            { return part && running->Carries(part); });
                            });
            if (shared)
            {
                // Its completion may start or end other flights: the list is looked at afresh.
                running->Supersede();
                found = true;
                break;
            }
        }
    }
    std::vector<TargetPose> poses = GetAnimationPositionsFromView(targetViewInfo, bricksToBeAnimated, targetCameraPosition,
                                                                  targetCameraRotation, explosionManager);
    const int anchorIndex = ChooseAnchor(poses);
    if (anchorIndex < 0)
        throw std::runtime_error("No scene part to animate between views");
    auto* cameraAnchor = Engine::GameObject::Create("CameraAnchor");
    if (stepVisualizerCameraTransform)
        cameraAnchor->transform()->SetPositionAndRotation(stepVisualizerCameraTransform->position(),
                                                          stepVisualizerCameraTransform->rotation());
    handle->_cameraAnchor = cameraAnchor;
    for (const TargetPose& pose : poses)
    {
        Engine::Transform* t = pose.Part->transform();
        // A part listed twice keeps the parent it had before the flight: the second time it already
        // hangs under the camera anchor, which is destroyed at the end (and would take it along).
        auto known = std::find_if(handle->_parents.begin(), handle->_parents.end(),
                                  [&](const auto& entry) { return entry.first.RawUnchecked() == pose.Part; });
        if (known == handle->_parents.end())
            handle->_parents.emplace_back(pose.Part, t->parent());
        t->SetParent(cameraAnchor->transform(), true);
    }
    const TargetPose anchor = poses[static_cast<std::size_t>(anchorIndex)];
    // The group rides on a carrier that stands where the anchor part stands and flies its flight,
    // the anchor part included: a part destroyed on its own mid-flight (the anchor as well) takes
    // none of the others along, as it would were they its children.
    auto* carrier = Engine::GameObject::Create("AnchorCarrier", cameraAnchor->transform());
    carrier->transform()->SetPositionAndRotation(anchor.Part->transform()->position(),
                                                 anchor.Part->transform()->rotation());
    for (const TargetPose& pose : poses)
        pose.Part->transform()->SetParent(carrier->transform(), true);

    std::weak_ptr<BricksTransition> weak = handle;
    Engine::Ref<Engine::GameObject> anchorRef = cameraAnchor;
    // The callbacks reach the parts through checked handles: a part may be destroyed mid-flight.
    std::vector<Engine::Ref<ScenePart>> flying;
    for (const TargetPose& pose : poses)
        flying.emplace_back(pose.Part);
    auto sequence = Engine::Tweens::NewSequence();
    auto underCameraAnchor = [flying, anchorRef]
    {
        if (Engine::GameObject* a = anchorRef.Get())
            for (const Engine::Ref<ScenePart>& part : flying)
                if (ScenePart* live = part.Get())
                    live->transform()->SetParent(a->transform(), true);
    };
    // The carrier's local pose under the camera anchor is the anchor part's.
    sequence->Insert(0.0f, Engine::DOLocalMove(carrier->transform(), anchor.FinalPosition, ANCHOR_DURATION));
    // The parts go under the camera anchor as the anchor's flight ends, before the settling tweens
    // below take their start poses: the sequence brings its tweens up to a callback's time before
    // it runs the callback, so a callback at 0.8 s alone would come after those tweens started and
    // every other part would jump. The callback stays for a carrier tween that was skipped.
    auto anchorTurn =
        Engine::DOLocalRotateQuaternion(carrier->transform(), anchor.FinalRotation, ANCHOR_DURATION);
    anchorTurn->OnComplete(underCameraAnchor);
    sequence->Join(anchorTurn);
    sequence->InsertCallback(ANCHOR_DURATION, underCameraAnchor);
    for (const TargetPose& pose : poses)
    {
        sequence->Insert(ANCHOR_DURATION, Engine::DOLocalMove(pose.Part->transform(), pose.FinalPosition, SETTLE_DURATION));
        sequence->Insert(ANCHOR_DURATION,
                         Engine::DOLocalRotateQuaternion(pose.Part->transform(), pose.FinalRotation, SETTLE_DURATION));
    }
    if (onAnimationSequenceUpdate)
        sequence->OnUpdate(std::move(onAnimationSequenceUpdate));
    // At 1.2 s, once the last tweens have set their poses: the parts go back under their own
    // parents keeping their poses, and the camera anchor goes.
    auto completion = std::make_shared<std::function<void()>>(std::move(onComplete));
    handle->_onComplete = completion;
    sequence->OnComplete(
        [weak, completion]
        {
            if (auto live = weak.lock())
            {
                live->_complete = true;
                live->_onComplete = nullptr;
                live->Restore();
            }
            auto action = std::move(*completion);
            *completion = nullptr;
            if (action)
                action();
        });
    handle->_sequence = sequence;
    RunningFlights().push_back(handle.get());
    return handle;
}

}  // namespace ZORVPlatform::Utils::Transition
