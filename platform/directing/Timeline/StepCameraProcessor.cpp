/*
 * Works out the camera for a step's view: rotation, position, target, distances and, for
 * orthographic views, a size or projection matrix. The Compute and ComputeZoom entry points fix
 * the viewport size first and then hand over to ComputeV3, which picks the box to frame, solves
 * the position and fills a StepCameraData. Measuring is done with one camera on an inactive
 * object, created on demand and reused, so its pose and settings carry over between calls.
 * Paddings are kept by StepPadding rather than by the processor, so a padding given to one call is
 * still set when the next one starts. Bricks may be measured with explosions applied, which are
 * reverted afterwards.
 */
#include "engine/scene/GameObject.h"

#include "platform/directing/Timeline/StepCameraProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "engine/core/Debug.h"
#include "engine/scene/device/Screen.h"
#include "instructions/Queries/BrickQueries.h"
#include "modelsdk/Bundles/GeometryUtils.h"
#include "modelsdk/Rendering/BoundsUtils.h"
#include "modelsdk/Rendering/Constants.h"
#include "modelsdk/Utils/DeviceFacts.h"
#include "platform/directing/Timeline/CameraPositionSolver.h"
#include "platform/directing/Timeline/StepPadding.h"
#include "platform/loading/Quality/QualityManager.h"

namespace ZORVPlatform::Directing::Timeline
{

using Engine::Quaternion;
using Engine::Vector3;

namespace
{
constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// A rotation the model leaves unset (all zero) counts as none.
Quaternion EngineRotation(const VEXO::QUIBLib::Transformation& t)
{
    const Quaternion q = VEXO::QUIBLib::QUIBExtensions::ToPluvoQuaternion(t.Rotation.PluvoValue());
    // The dot product of a quaternion with itself is its squared length, about 1 for a real
    // rotation, so the tiny threshold catches just the unset ones.
    return Quaternion::Dot(q, q) < 1e-12f ? Quaternion::identity : q;
}

// Moves a fitting's points (corners included) by an affine matrix; its size stays.
void MoveFitting(Fitting& fitting, const Engine::Matrix4x4& m)
{
    // After a rotation these two points need not be the smallest and largest on each axis. They
    // remain opposite ends of a diagonal, which is why later measurements take absolute
    // differences or distances between them.
    fitting.min = m.MultiplyPoint3x4(fitting.min);
    fitting.max = m.MultiplyPoint3x4(fitting.max);
    for (Vector3& corner : fitting.corners)
        corner = m.MultiplyPoint3x4(corner);
}

// Adds the set's bricks to the end of the list, leaving out those in the excluded set; a null
// excluded set filters nothing. Entries already in the list are not looked for, so a brick found
// in two sets is added twice.
void Append(std::vector<DataModels::SceneBrick*>& list, const DataModels::SceneBrickSet& set,
            const DataModels::SceneBrickSet* excluded)
{
    for (DataModels::SceneBrick* brick : set)
    {
        if (!excluded || !excluded->contains(brick))
            list.push_back(brick);
    }
}
}  // namespace

StepCameraProcessor::StepCameraProcessor(std::shared_ptr<IExplosionsManager> explosionsManager, bool oldVersion,
                                         Engine::Vector4 padding, bool hasPreferredFitting)
    : _explosionsManager(std::move(explosionsManager)), _oldVersion(oldVersion), _hasPreferredFitting(hasPreferredFitting)
{
    // Lower depth limit handed to the position solver for perspective views without a custom
    // camera; ComputeV3 lifts it in the other cases.
    _fittingMinDistance = 20.0f;
    StepPadding::SavedPadding() = Padding(padding);
    ResetPadding();
}

StepCameraProcessor::~StepCameraProcessor()
{
    if (Engine::Camera* camera = _computeCamera.Get())
        Engine::Destroy(camera->gameObject());
}

// Prefers the quality manager's size, but just when both sides are positive; otherwise the current
// screen size is taken, so the two sources are not mixed.
std::pair<int, int> StepCameraProcessor::BaseScreenSize()
{
    if (auto quality = Rendering::QualityManager::Instance())
    {
        const auto size = quality->GetBaseScreenSize();
        if (size.first > 0 && size.second > 0)
            return size;
    }
    return {Engine::Screen::width(), Engine::Screen::height()};
}

// Must run before the field of view or the camera rectangle is computed, since both read the sizes
// stored here. If one side is below 1, both are replaced: 800 by 0 becomes the full base size, not
// 800 by the base height. A 1920 by 1080 viewport gives an aspect ratio of about 1.78, and a
// height that is still 0 falls back to the constant ratio instead of dividing by zero.
void StepCameraProcessor::SetupViewportSizes(int width, int height)
{
    if (width < 1 || height < 1)
    {
        const auto [baseWidth, baseHeight] = BaseScreenSize();
        width = baseWidth;
        height = baseHeight;
    }
    _viewportWidth = width;
    _viewportHeight = height;
    _viewPortAspectRatio = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : WYPD_ASPECT_RATIO;
}

// Returns the one measuring camera, creating it on first use or once the stored handle no longer
// yields a camera. Nothing is reset on reuse: position, rotation, field of view and orthographic
// mode are whatever the last user left, so a caller has to set what it relies on.
Engine::Camera& StepCameraProcessor::ComputeCamera()
{
    if (Engine::Camera* camera = _computeCamera.Get())
        return *camera;
    auto* object = Engine::GameObject::Create("temporaryCamera");
    auto* camera = object->AddComponent<Engine::Camera>();
    // The object is switched off because the camera serves for its transform and projection maths,
    // not for drawing.
    object->SetActive(false);
    _computeCamera = camera;
    return *camera;
}

// A view without camera info passes 0 as its horizontal field of view and leaves the outcome to
// the solver. The result depends on the aspect ratio, so SetupViewportSizes has to come first.
float StepCameraProcessor::GetFoV(const VEXO::QUIBLib::CameraInfo* camera) const
{
    return CameraPositionSolver::GetFoV(camera ? camera->HorizontalFieldOfView : 0.0f, _viewPortAspectRatio,
                                        _hasPreferredFitting);
}

void StepCameraProcessor::SetupComputeCamera(const VEXO::QUIBLib::CameraInfo* camera)
{
    Engine::Camera& compute = ComputeCamera();
    compute.ResetAspect();
    compute.SetAspect(_viewPortAspectRatio);
    compute.fieldOfView = GetFoV(camera);
    const auto [baseWidth, baseHeight] = BaseScreenSize();
    // The rectangle is the viewport's share of the base screen, so a 960 by 540 viewport on a 1920
    // by 1080 base gives 0.5 by 0.5. Screen-space measurements then come out at the viewport's
    // scale. An unknown base size counts as a full share.
    const float w = baseWidth > 0 ? static_cast<float>(_viewportWidth) / static_cast<float>(baseWidth) : 1.0f;
    const float h = baseHeight > 0 ? static_cast<float>(_viewportHeight) / static_cast<float>(baseHeight) : 1.0f;
    compute.SetRect(Engine::Rect(0.0f, 0.0f, w, h));
}

// ---- padding ------------------------------------------------------------------------------------

void StepCameraProcessor::UpdatePadding(Engine::Vector4 padding)
{
    // The current padding is saved before it is overwritten; in the other order both slots would
    // hold the new value and the old one would be lost.
    StepPadding::SavedPadding() = StepPadding::Padding();
    StepPadding::Padding() = Padding(padding);
}

Engine::Vector4 StepCameraProcessor::GetPadding() const
{
    return StepPadding::Padding().ToVector4();
}

void StepCameraProcessor::ResetPadding()
{
    StepPadding::ResetPadding();
}

// Leaves the processor usable: with the handle cleared, the next ComputeCamera call builds a new
// object.
void StepCameraProcessor::Cleanup()
{
    ResetPadding();
    if (Engine::Camera* camera = _computeCamera.Get())
        Engine::Destroy(camera->gameObject());
    _computeCamera.Reset();
}

// True as soon as one of the four boxes has a diagonal longer than 0.1; smaller boxes count as
// empty. The Preferred box is not considered, so a view that has just that one gives false.
bool StepCameraProcessor::HasValidFittings(const ViewInfo& view) const
{
    const auto& f = view.CameraFittings();
    if (!f)
        return false;
    for (const VEXO::QUIBLib::Box* box : {&f->CameraRange, &f->SubBuildElements, &f->VisibleElements, &f->InBricks})
    {
        if (Vector3::Distance(Fitting::ToEngine(box->Min), Fitting::ToEngine(box->Max)) > 0.1f)
            return true;
    }
    return false;
}

// ---- fittings -----------------------------------------------------------------------------------

std::shared_ptr<Fitting> StepCameraProcessor::ConstructCustomFitting(const std::vector<SceneBrick*>& bricks)
{
    // Boxes the bricks in world space and returns two opposite corners of that box as the fitting.
    // The pair is chosen to suit the measuring camera's current rotation, so that rotation
    // influences the result. Null entries are dropped, and null is returned when no brick is left.
    std::vector<SceneBrick*> live;
    for (SceneBrick* brick : bricks)
    {
        if (brick)
            live.push_back(brick);
    }
    if (live.empty())
        return nullptr;
    Engine::Camera& camera = ComputeCamera();
    std::optional<Engine::Bounds> all;
    for (SceneBrick* brick : live)
    {
        // A brick that draws nothing has no bounds (its stand-in is an empty box at the world's
        // origin): taking it in would stretch the box to the origin.
        if (!brick->CalculateBounds(true))
            continue;
        const Engine::Bounds bounds = brick->GetBrickBounds();
        if (all)
            all->Encapsulate(bounds);
        else
            all = bounds;
    }
    // Reached when there are bricks but none of them has bounds. The result is then a fitting made
    // from a default box, not null, so callers can't take a non-null fitting as proof that
    // something was measured.
    if (!all)
        all = Engine::Bounds();
    const Vector3 lo = all->min();
    const Vector3 hi = all->max();
    // Corner k: bit 4 maximum x, bit 2 maximum y, bit 1 maximum z; 7 - k is opposite.
    auto corner = [&](int k) { return Vector3{(k & 4) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 1) ? hi.z : lo.z}; };
    // A box has four body diagonals, and from a turned camera they spread differently across the
    // screen. Each is measured in camera axes, noting which one is widest and which one is
    // tallest.
    const Engine::Transform& t = *camera.transform();
    int bestX = 0;
    int bestY = 0;
    float largestX = -1.0f;
    float largestY = -1.0f;
    // Corners 0 to 3 have the minimum x and 7 - k supplies the opposite four, so each diagonal is
    // visited once. The strict comparisons keep the first of equals: with an unturned camera all
    // four tie and k stays 0, the plain minimum and maximum.
    for (int k = 0; k < 4; ++k)
    {
        const Vector3 a = t.InverseTransformPoint(corner(k));
        const Vector3 b = t.InverseTransformPoint(corner(7 - k));
        const float dx = std::fabs(b.x - a.x);
        const float dy = std::fabs(b.y - a.y);
        if (dx > largestX)
        {
            largestX = dx;
            bestX = k;
        }
        if (dy > largestY)
        {
            largestY = dy;
            bestY = k;
        }
    }
    // The diagonal is taken that does best on the smaller axis. With a largest width of 6 and a
    // largest height of 10, the widest diagonal wins. The first point of the fitting may therefore
    // hold a maximum y or z.
    const int k = largestY > largestX ? bestX : bestY;
    return std::make_shared<Fitting>(corner(k), corner(7 - k));
}

std::shared_ptr<Fitting> StepCameraProcessor::ConstructCustomFitting(DataModels::ISubBuildInfo& subBuild)
{
    return ConstructCustomFitting(subBuild.GetSceneBricks().items());
}

// Collects the step's own, sub-build and multi-build bricks without the disabled ones. If that
// leaves nothing, the main view's active bricks are measured instead, and there the disabled set
// is not consulted. EopBricks must not return null, as it is dereferenced unchecked.
std::shared_ptr<Fitting> StepCameraProcessor::ConstructCustomFitting(const BiStep& biStep)
{
    std::vector<SceneBrick*> bricks;
    for (SceneBrick* brick : *biStep.EopBricks())
    {
        if (!biStep.DisabledBricks.contains(brick))
            bricks.push_back(brick);
    }
    Append(bricks, biStep.BricksInSubBuilds, &biStep.DisabledBricks);
    Append(bricks, biStep.BricksInMultiBuilds, &biStep.DisabledBricks);
    if (bricks.empty() && biStep.MainView)
        bricks = biStep.MainView->ActiveBricks();
    return ConstructCustomFitting(bricks);
}

// Picks the larger fitting by its size vector. A null loses to the other argument, and a valid
// fitting beats an invalid one whatever their sizes. If both are invalid the first is returned; if
// both are valid and equally large, the second.
std::shared_ptr<Fitting> StepCameraProcessor::FittingMax(std::shared_ptr<Fitting> a, std::shared_ptr<Fitting> b)
{
    if (!b)
        return a;
    if (!a)
        return b;
    const bool aValid = a->IsValid();
    const bool bValid = b->IsValid();
    if (aValid != bValid)
        return aValid ? a : b;
    if (!aValid)
        return a;
    return a->size.sqrMagnitude() > b->size.sqrMagnitude() ? a : b;
}

// Folds the step's fittings through FittingMax, starting from the framed one, so null comes back
// just when all six are null.
std::shared_ptr<Fitting> StepCameraProcessor::GetLargestFitting(const StepCameraData& d)
{
    std::shared_ptr<Fitting> largest = d.actualFitting;
    for (const auto& f : {d.customFitting, d.visibleFitting, d.rangeFitting, d.subbuildFitting, d.inbricksFitting})
        largest = FittingMax(largest, f);
    return largest;
}

// ---- computations -------------------------------------------------------------------------------

std::shared_ptr<StepCameraData> StepCameraProcessor::Compute(BiStep& biStep, ViewInfo& viewInfo,
                                                             Engine::Vector4 padding, int viewportWidth,
                                                             int viewportHeight, bool ignorePadding,
                                                             std::optional<float> fixedZoom)
{
    // The padding is written to StepPadding and not restored after the call, so a later call to
    // the overload without a padding argument starts from this value.
    StepPadding::Padding() = Padding(padding);
    return Compute(biStep, viewInfo, viewportWidth, viewportHeight, ignorePadding, fixedZoom, nullptr);
}

std::shared_ptr<StepCameraData> StepCameraProcessor::Compute(BiStep& biStep, ViewInfo& viewInfo, int viewportWidth,
                                                             int viewportHeight, bool ignorePadding,
                                                             std::optional<float> fixedZoom,
                                                             const Enrichment::CustomCamera* customCamera)
{
    SetupViewportSizes(viewportWidth, viewportHeight);
    ComputeCamera();
    return ComputeV3(biStep, viewInfo, nullptr, ignorePadding, fixedZoom, customCamera);
}

std::shared_ptr<StepCameraData> StepCameraProcessor::ComputeZoom(ViewInfo& viewInfo,
                                                                 const std::vector<SceneBrick*>& bricks,
                                                                 Engine::Vector4 padding, int viewportWidth,
                                                                 int viewportHeight)
{
    StepPadding::Padding() = Padding(padding);
    return ComputeZoom(viewInfo, bricks, viewportWidth, viewportHeight);
}

std::shared_ptr<StepCameraData> StepCameraProcessor::ComputeZoom(ViewInfo& viewInfo,
                                                                 const std::vector<SceneBrick*>& bricks,
                                                                 int viewportWidth, int viewportHeight)
{
    SetupViewportSizes(viewportWidth, viewportHeight);
    ComputeCamera();
    // An empty brick list gives null here, and ComputeV3 then chooses a box from the view as it
    // does for an ordinary step.
    auto outside = ConstructCustomFitting(bricks);
    // A view that is not shared: the custom step holds it without owning the caller's view.
    std::shared_ptr<ViewInfo> view(&viewInfo, [](ViewInfo*) {});
    // The step lives on the stack and its view pointer has a deleter that does nothing, so neither
    // may be kept beyond this call.
    DataModels::CustomBiStep step(view);
    return ComputeV3(step, viewInfo, outside, false, std::nullopt, nullptr);
}

// Explosions have to be set from the view before they are applied. Pair each call with
// RevertExplosions, or the bricks stay displaced in the scene. Without a manager both calls do
// nothing.
void StepCameraProcessor::ApplyExplosionsOf(const ViewInfo& view)
{
    if (!_explosionsManager)
        return;
    _explosionsManager->SetExplosions(view);
    _explosionsManager->ApplyExplosions(ExplosionMask::All);
}

void StepCameraProcessor::RevertExplosions()
{
    if (_explosionsManager)
        _explosionsManager->RevertExplosions(ExplosionMask::All);
}

// The common path behind the entry points, which must have set the viewport size. The numbered
// stages build on each other: the rotation is needed to measure boxes, the box to solve the
// position, and the position for the distances and the orthographic size. An outside fitting, when
// given, replaces the box chosen from the view.
std::shared_ptr<StepCameraData> StepCameraProcessor::ComputeV3(BiStep& biStep, ViewInfo& viewInfo,
                                                               std::shared_ptr<Fitting> outsideFitting,
                                                               bool ignorePadding, std::optional<float> fixedZoom,
                                                               const Enrichment::CustomCamera* customCamera)
{
    auto data = std::make_shared<StepCameraData>();
    data->scale = 1.0f;
    Engine::Camera& camera = ComputeCamera();
    Engine::Transform& T = *camera.transform();
    const VEXO::QUIBLib::CameraInfo* viewCamera = viewInfo.Camera();
    const bool orthographicView = viewCamera && viewCamera->Orthographic;

    // 2. The camera rotation.
    Quaternion r = Quaternion::identity;
    if (customCamera)
    {
        // The custom camera brings its own rotation and box, and its box replaces an outside
        // fitting passed in. If it has no box, a default one is used, so outsideFitting is
        // non-null from here on.
        r = customCamera->CameraRotation;
        const auto box = customCamera->Fitting.value_or(Enrichment::CameraFitting{});
        outsideFitting = std::make_shared<Fitting>(box.Min, box.Max);
        T.SetPositionAndRotation(outsideFitting->Center(), r);
        // An orthographic view with a custom camera is finished here. The stages below are
        // skipped, so on this path the view's own boxes stay unset in the data.
        if (orthographicView)
        {
            ComputeOrthographicCameraData(biStep, viewInfo, *data, r, outsideFitting, ignorePadding);
            return data;
        }
    }
    else if (viewCamera)
    {
        // Multiplying on the right applies the half turn in the camera's own axes: its forward
        // direction is reversed while its up direction stays.
        r = EngineRotation(viewCamera->Transformation) * Quaternion::AngleAxis(180.0f, Vector3::up);
    }

    // 3. Measuring set-up.
    SetupComputeCamera(viewCamera);
    // The rotation has to be in place before bricks are measured in stages 5 and 6, because
    // ConstructCustomFitting chooses its diagonal along this camera's axes.
    T.SetRotation(r);

    // 4. The view's boxes.
    const ViewInfo* valid = StepPadding::GetValidView(biStep, viewInfo);
    // The boxes may come from a different view than the one being computed; the camera info and
    // model transformation are still read from viewInfo.
    const ViewInfo& boxesView = valid ? *valid : viewInfo;
    const auto& fittings = boxesView.CameraFittings();
    const VEXO::QUIBLib::Box zero;
    const VEXO::QUIBLib::Box& inBricks = fittings ? fittings->InBricks : zero;
    const VEXO::QUIBLib::Box& subBuilds = fittings ? fittings->SubBuildElements : zero;
    const VEXO::QUIBLib::Box& range = fittings ? fittings->CameraRange : zero;
    const VEXO::QUIBLib::Box& visible = fittings ? fittings->VisibleElements : zero;
    const VEXO::QUIBLib::Box& preferred = fittings ? fittings->Preferred : zero;
    data->inbricksFitting = std::make_shared<Fitting>(inBricks);
    data->subbuildFitting = std::make_shared<Fitting>(subBuilds);
    data->rangeFitting = std::make_shared<Fitting>(range);
    data->visibleFitting = std::make_shared<Fitting>(visible);

    // 5. Old formats measure the bricks themselves.
    if (_oldVersion)
    {
        // A step whose bricks are all null makes this fitting null rather than empty. The same
        // holds for the two below, which is why the later stages test these pointers before use.
        if (!biStep.EopBricks()->empty())
            data->inbricksFitting = ConstructCustomFitting(*biStep.EopBricks());
        if (biStep.MainView)
            data->visibleFitting = ConstructCustomFitting(biStep.MainView->ActiveBricks());
        if (biStep.ParentSubBuild)
            data->subbuildFitting = ConstructCustomFitting(*biStep.ParentSubBuild);
    }

    // 6. The box to frame.
    if (!preferred.IsZero() && !_oldVersion)
    {
        data->actualFitting = std::make_shared<Fitting>(preferred);
    }
    else
    {
        Engine::Debug::LogWarning("PreferredFitting.IsZero() on step " + biStep.Name + " (" +
                                  std::to_string(biStep.ChronologicalIndex) + ")");
        // The first non-zero box wins, in the order sub-builds, visible elements, step bricks.
        // These are the boxes stored in the view, also for old formats, not the ones measured in
        // stage 5.
        if (!subBuilds.IsZero())
            data->actualFitting = std::make_shared<Fitting>(subBuilds);
        else if (!visible.IsZero())
            data->actualFitting = std::make_shared<Fitting>(visible);
        else if (!inBricks.IsZero())
            data->actualFitting = std::make_shared<Fitting>(inBricks);
        else
        {
            // No stored box is usable, so the bricks are measured where the explosions put them.
            // The revert follows at once so that the displacement does not outlast the
            // measurement.
            ApplyExplosionsOf(viewInfo);
            data->actualFitting = ConstructCustomFitting(biStep);
            RevertExplosions();
        }
        // Stage 9 dereferences the box unchecked, so a step without bricks gets one of no extent
        // at the origin.
        if (!data->actualFitting)
            data->actualFitting = std::make_shared<Fitting>(Vector3::zero, Vector3::zero);
    }

    // 7.
    bool actualIsVisible = false;
    // The last step of a timeline frames everything visible. From here actualFitting and
    // visibleFitting are the same object, which matters when the boxes are moved in stage 8.
    if (biStep.IsLastInCurrentTimeline && data->visibleFitting)
    {
        data->actualFitting = data->visibleFitting;
        actualIsVisible = true;
    }
    // An outside box overrides the choices above. It is also stored as customFitting, so it takes
    // part in the search for the largest fitting.
    if (outsideFitting)
    {
        data->actualFitting = outsideFitting;
        data->customFitting = outsideFitting;
    }

    // 8. The model stays; the camera turns so that the model is seen as the view transforms it.
    const Engine::Matrix4x4 M = VEXO::QUIBLib::QUIBExtensions::ToTRSMatrix4x4(viewInfo.ModelTransformation());
    const Engine::Matrix4x4 inverseM = M.inverse();
    // With a custom camera, rotation and boxes are used as given; just the stored inverse matrix
    // reflects the model transformation.
    if (!customCamera)
    {
        std::set<Fitting*> moved;
        auto move = [&](const std::shared_ptr<Fitting>& f)
        {
            // Two pointers may share one fitting, and moving it twice would apply the inverse
            // twice: a model shifted by 10 would have its box shifted back by 20. The set lets
            // each object through once.
            if (f && moved.insert(f.get()).second)
                MoveFitting(*f, inverseM);
        };
        move(data->inbricksFitting);
        move(data->subbuildFitting);
        move(data->rangeFitting);
        move(data->visibleFitting);
        if (!actualIsVisible && data->actualFitting != outsideFitting)
            move(data->actualFitting);
        // Turning the model by some rotation looks the same as turning the camera by its inverse.
        // If the view turns the model 90 degrees about the up axis, the model is left alone and
        // the camera turns 90 degrees the other way.
        r = Quaternion::Inverse(M.rotation()) * r;
        if (outsideFitting)
            data->actualFitting = outsideFitting;
    }

    // 9. Position.
    const Fitting& actual = *data->actualFitting;
    // With the camera placed on the first corner, the second corner in local coordinates is the
    // box diagonal along the camera's right, up and forward axes. The solver works on that vector,
    // and its answer is an offset from the first corner.
    T.SetPositionAndRotation(actual.min, r);
    const Vector3 p = T.InverseTransformPoint(actual.max);
    const Padding padding = StepPadding::CalculatePadding(biStep, viewInfo, ignorePadding);
    // The lowest float in effect switches the depth limit off for orthographic views and custom
    // cameras.
    const float minZ = (orthographicView || customCamera) ? std::numeric_limits<float>::lowest() : _fittingMinDistance;
    float referenceZ = 0.0f;
    Vector3 local = CameraPositionSolver::ComputeCameraPosition(
        p, camera.fieldOfView, padding, minZ, fixedZoom, referenceZ, static_cast<float>(_viewportWidth),
        static_cast<float>(_viewportHeight));
    if (!orthographicView)
    {
        // The solve frames the diagonal from min to max; seen from above or aside, the box's other
        // corners may reach past the screen's edges (a tall box on a wide screen), and the model
        // would be cut. Then the camera steps back along its axis until all eight corners are on
        // screen. The solve's depth stays the reference: the enlarged camera solves at it and
        // steps back by its own measure (so the two stand alike where their paddings are alike).
        // A box whose corners are all on screen keeps the diagonal framing.
        std::vector<Vector3> seen;
        // Subtracting the solved offset makes the corners relative to the solved camera position,
        // although the transform itself still stands on the first corner.
        for (const Vector3& corner : actual.BoxCorners())
            seen.push_back(T.InverseTransformPoint(corner) - local);
        const float back = CameraPositionSolver::StepBackToShowAll(seen, camera.fieldOfView,
                                                                   static_cast<float>(_viewportWidth),
                                                                   static_cast<float>(_viewportHeight));
        // Local z points forward, so subtracting moves the camera away from the box while its
        // sideways and vertical offset stay: -30 with a step of 5 becomes -35.
        local.z -= back;
    }
    // The transform must still stand on the first corner here, as the offset is relative to it; it
    // is moved to the new position further down.
    data->position = T.TransformPoint(local);
    data->referenceZ = referenceZ;

    // 10.
    data->rotationPoint = actual.Center();
    // The distance is measured to the box centre, but the target is placed that far straight
    // ahead. When padding shifts the box off the middle of the screen, target and rotation point
    // differ.
    data->focusPointDistance = Vector3::Distance(data->position, data->rotationPoint);
    T.SetPosition(data->position);
    data->target = data->position + T.forward() * data->focusPointDistance;
    data->fov = camera.fieldOfView;
    data->rotation = T.rotation();

    // 11.
    const auto largest = GetLargestFitting(*data);
    const float toLargest = largest ? Vector3::Distance(data->position, largest->Center()) : 0.0f;
    // Allows zooming out to twice the larger of two distances, to the framed box and to the centre
    // of the largest one. With 30 and 45 the limit is 90.
    data->maxZoomOutDistance = std::max(2.0f * data->focusPointDistance, 2.0f * toLargest);

    // 12.
    data->projectionMatrix = Engine::Matrix4x4::zero;
    // Both fittings start from the position, target and field of view filled in above, so this
    // stage can't be moved ahead of them. The zero matrix remains unless the alignment branch
    // replaces it.
    if (orthographicView)
    {
        if (biStep.HasAlignmentValidation)
            CalculateAlignmentFitting(biStep, viewInfo, *data);
        else
            CalculateOrthographicFitting(*data);
    }

    // 13.
    data->emt = inverseM;
    data->Reset();
    data->inBricks.clear();
    // With no excluded set, disabled bricks are listed here too, unlike in the box measured for
    // the step.
    Append(data->inBricks, biStep.Bricks, nullptr);
    Append(data->inBricks, biStep.BricksInSubBuilds, nullptr);
    Append(data->inBricks, biStep.BricksInMultiBuilds, nullptr);
    return data;
}

// Fills in distances and targets that are missing or close to zero in camera data already attached
// to the steps' main views. Steps without such data are passed over, and values of 0.1 or more are
// left alone.
void StepCameraProcessor::FixDistances(const std::vector<BiStep*>& steps)
{
    for (BiStep* step : steps)
    {
        if (!step || !step->MainView || !step->MainView->CameraData)
            continue;
        StepCameraData& d = *step->MainView->CameraData;
        const Vector3 dir = d.rotation * Vector3::forward;
        // The distance is the target's depth along the view direction, so a point behind the
        // camera comes out negative and the rotation point is tried next. For a target 25 units
        // straight ahead the distance becomes 25 and the zoom limit 50.
        if (d.focusPointDistance < 0.1f)
        {
            d.focusPointDistance = Vector3::Dot(dir, d.target - d.position);
            if (d.focusPointDistance < 0.1f)
                d.focusPointDistance = Vector3::Dot(dir, d.rotationPoint - d.position);
            d.maxZoomOutDistance = 2.0f * d.focusPointDistance;
        }
        // Runs after the distance repair because a target that coincides with the position is
        // pushed out by that distance.
        if (Vector3::Distance(d.target, d.position) < 0.1f)
            d.target = d.position + dir * d.focusPointDistance;
    }
}

// ---- orthographic views -------------------------------------------------------------------------

Engine::Vector2 StepCameraProcessor::ComputeFittingSizeScreenSpace(const Engine::Camera& camera, const Fitting& fitting)
{
    // Measures the projected diagonal in pixels, using the camera's current pose and projection
    // mode. The absolute values are needed since either corner may be the one further left or
    // lower.
    const Vector3 a = camera.WorldToScreenPoint(fitting.min);
    const Vector3 b = camera.WorldToScreenPoint(fitting.max);
    return {std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

// Fills the data for an orthographic view with a custom camera. The size is found by measuring:
// the box is projected at a trial size, the size is scaled until the box fills the viewport, then
// enlarged and shifted for the padding. The external fitting must not be null.
void StepCameraProcessor::ComputeOrthographicCameraData(BiStep& biStep, ViewInfo& viewInfo, StepCameraData& data,
                                                        Quaternion stepCameraRotation,
                                                        std::shared_ptr<Fitting> externalFitting, bool ignorePadding)
{
    const Padding padding = StepPadding::CalculatePadding(biStep, viewInfo, ignorePadding);
    data.actualFitting = externalFitting;
    data.customFitting = externalFitting;
    data.emt = VEXO::QUIBLib::QUIBExtensions::ToTRSMatrix4x4(viewInfo.ModelTransformation()).inverse();
    data.padding = padding.ToVector4();
    data.paddingExtra = Engine::Vector4{};
    data.projectionMatrix = Engine::Matrix4x4::zero;
    data.inBricks.clear();
    Append(data.inBricks, biStep.Bricks, nullptr);
    Append(data.inBricks, biStep.BricksInSubBuilds, nullptr);
    Append(data.inBricks, biStep.BricksInMultiBuilds, nullptr);
    data.rotation = stepCameraRotation;
    data.rotationPoint = externalFitting->Center();

    // The measuring camera looks at the fitting's centre from 5 units back.
    Engine::Camera& camera = ComputeCamera();
    SetupComputeCamera(viewInfo.Camera());
    camera.orthographic = true;
    camera.orthographicSize = 10.0f;
    Engine::Transform& T = *camera.transform();
    T.SetRotation(stepCameraRotation);
    // The 5 units do not affect the measured size, because an orthographic projection does not
    // shrink with distance.
    T.SetPosition(data.rotationPoint - T.forward() * 5.0f);

    auto spread = [&]
    {
        const Vector3 m = camera.WorldToViewportPoint(externalFitting->min);
        const Vector3 n = camera.WorldToViewportPoint(externalFitting->max);
        return Engine::Vector2{std::fabs(n.x - m.x), std::fabs(n.y - m.y)};
    };
    const Engine::Vector2 first = spread();
    // The spread is a share of the viewport and falls as the size grows, so multiplying the two
    // makes the larger axis fill it. At size 10, a spread of 0.4 by 0.2 gives size 4 and a new
    // spread of 1.0 by 0.5. The starting size cancels out.
    const float firstScale = std::max(first.x, first.y);
    if (firstScale > 0.0f)
        camera.orthographicSize *= firstScale;

    if (padding.SqrMagnitude() > 0.001f)
    {
        const auto [baseWidth, baseHeight] = BaseScreenSize();
        // Paddings that claim most of the screen are cut back so that a third stays free on each axis.
        const Padding clamped = StepPadding::ClampToViewport(padding, static_cast<float>(baseWidth),
                                                             static_cast<float>(baseHeight));
        const Padding n = StepPadding::NormalizePadding(clamped, baseWidth, baseHeight);
        const Engine::Vector2 second = spread();
        // The share of the viewport left between the paddings, with a floor that avoids dividing
        // by zero. With 0.2 on both sides 0.6 is free, so a box that spans the full width needs
        // the size multiplied by about 1.67.
        const float freeX = std::max(1.0f - n.Left - n.Right, 1e-3f);
        const float freeY = std::max(1.0f - n.Bottom - n.Top, 1e-3f);
        const float scale = std::max(second.x / freeX, second.y / freeY);
        if (scale > 0.0f)
            camera.orthographicSize *= scale;
        const Vector3 centre = camera.WorldToViewportPoint(data.rotationPoint);
        // The middle of the free area. With a left padding of 0.2 and none on the right it lies at
        // 0.6; the camera then moves left by a tenth of the viewport's width, so the box centre
        // appears there.
        const Vector3 wanted{(n.Left + 1.0f - n.Right) / 2.0f, (n.Bottom + 1.0f - n.Top) / 2.0f, centre.z};
        const Vector3 shift = camera.ViewportToWorldPoint(centre) - camera.ViewportToWorldPoint(wanted);
        T.SetPosition(T.position() + shift);
    }

    // Measured from where the camera finally stands, with this view's field of view.
    data.position = T.position();
    data.fov = camera.fieldOfView;
    data.focusPointDistance = Vector3::Distance(data.position, data.rotationPoint);
    data.maxZoomOutDistance = 2.0f * data.focusPointDistance;
    data.target = data.position + T.forward() * data.focusPointDistance;
    data.orthographic = true;
    data.orthographicSize = camera.orthographicSize;
    // The camera is shared, so it goes back to perspective mode for its next user.
    camera.orthographic = false;
}

// Finds the orthographic size at which the framed box looks as large as in the perspective view.
// Needs a non-null actualFitting and a finished pose in the data.
void StepCameraProcessor::CalculateOrthographicFitting(StepCameraData& data)
{
    Engine::Camera& camera = ComputeCamera();
    Engine::Transform& T = *camera.transform();
    T.SetPosition(data.position);
    T.LookAt(data.target);
    camera.fieldOfView = data.fov;
    camera.orthographic = false;
    // The perspective size has to be taken before the mode is switched. On-screen size is
    // inversely proportional to the orthographic size, so 300 pixels in perspective against 150 at
    // size 20 calls for size 10.
    const Engine::Vector2 s1 = ComputeFittingSizeScreenSpace(camera, *data.actualFitting);
    camera.orthographic = true;
    camera.orthographicSize = 20.0f;
    const Engine::Vector2 s2 = ComputeFittingSizeScreenSpace(camera, *data.actualFitting);
    const float l1 = s1.magnitude();
    const float l2 = s2.magnitude();
    // A box of no extent keeps the measuring size.
    camera.orthographicSize = l1 > 0.0f && l2 > 0.0f ? 20.0f * l2 / l1 : 20.0f;
    data.orthographic = true;
    data.orthographicSize = camera.orthographicSize;
    camera.orthographic = false;
}

// Explosions stay applied until the last line, since the fitting and the bounds both have to see
// the bricks in their exploded places. An early return added in between would need its own revert.
void StepCameraProcessor::CalculateAlignmentFitting(BiStep& biStep, ViewInfo& viewInfo, StepCameraData& data)
{
    ApplyExplosionsOf(viewInfo);
    // A null result, from a step without bricks, keeps the box that ComputeV3 framed.
    if (auto fitting = ConstructCustomFitting(biStep))
        data.actualFitting = fitting;
    std::vector<SceneBrick*> active;
    if (biStep.MainView)
        active = biStep.MainView->ActiveBricks();
    const Engine::Bounds b = VEXO::ModelSDK::BoundsUtils::GetBounds(active, VEXO::ModelSDK::BoundsUtils::BoundType::MeshBounds);
    Engine::Camera& camera = ComputeCamera();
    Engine::Transform& T = *camera.transform();
    // Set before the projection is computed, because the matrix is read from this camera and
    // depends on its mode.
    camera.orthographic = viewInfo.Camera() && viewInfo.Camera()->Orthographic;
    const bool realSize = viewInfo.Type == DataModels::ViewType::RealSize;
    const float H = static_cast<float>(_viewportHeight);
    // A bottom offset that covers the viewport is cut back to leave a pixel.
    const float bottom = std::clamp(StepPadding::Padding().Bottom, 0.0f, std::max(H - 1.0f, 0.0f));
    // Makes up for the height lost at the bottom: with a height of 1000 and an offset of 200 the
    // scale is 1000 / 800 = 1.25. Real-size views are not adjusted.
    const float screenScale = realSize || H - bottom <= 0.0f ? 1.0f : H / (H - bottom);
    // Also stores orthographicSize in the data, which the target and the distance below read.
    data.projectionMatrix = ComputeProjectionNoDPI(b, data, screenScale);
    Vector3 target = b.center;
    // Moving the target down along the camera's up axis makes the model appear higher, clear of
    // the bottom offset.
    if (!realSize && H > 0.0f)
    {
        const Engine::Vector2 seen = VEXO::ModelSDK::BoundsExtensions::ToCameraSpaceSize(b, T);
        target = target - T.up() * (seen.y * 0.5f * (bottom / H) +
                                    data.orthographicSize * VEXO::ModelSDK::Constants::ORTHO_MIN_VERTICAL_SPACE);
    }
    data.target = target;
    // Puts the camera where half the field of view covers exactly the orthographic size at the
    // target. Size 10 with a 60 degree field of view gives 10 / 0.577, about 17.3 units.
    const float tanHalf = std::tan(data.fov * kDegToRad * 0.5f);
    const float distance = tanHalf > 0.0f ? data.orthographicSize / tanHalf : data.focusPointDistance;
    data.position = target - T.forward() * distance;
    data.orthographic = true;
    camera.orthographic = false;
    RevertExplosions();
}

// Chooses an orthographic size from the bounds as the camera sees them, without regard to physical
// screen size. It starts with the full seen height as half the view height, so the box fills half
// the screen, and refits when the box exceeds the space left by the margins. The result goes both
// into the data and into the camera.
Engine::Matrix4x4 StepCameraProcessor::ComputeProjectionNoDPI(const Engine::Bounds& bounds, StepCameraData& data,
                                                              float screenScale)
{
    using VEXO::ModelSDK::Constants;
    Engine::Camera& camera = ComputeCamera();
    data.oneToOne = false;
    data.framed = false;
    const Engine::Vector2 seen = VEXO::ModelSDK::BoundsExtensions::ToCameraSpaceSize(bounds, *camera.transform());
    const float w = seen.x;
    const float h = seen.y;
    float size = h;
    const float c = size;
    const float availW = 2.0f * c * VEXO::Base::DeviceUtils::GetAspectRatio() *
                         (1.0f - Constants::ORTHO_MIN_HORIZONTAL_SPACE_FOR_CHECKMARK);
    // The usable share of the view height: the part above the bottom offset, less the vertical
    // margin.
    const float s = 1.0f / screenScale - Constants::ORTHO_MIN_VERTICAL_SPACE;
    const float availH = 2.0f * c * s;
    if ((w > availW || h > availH) && h > 0.0f && availH > 0.0f && s > 0.0f)
    {
        // Compares the proportions of the free area with those of the box to see which side is the
        // tighter one. If it is the height, a box 4 high with a usable share of 0.8 gets size 2.5:
        // the view is 5 high and 80 percent of that is 4.
        const float r = availW / availH;
        size = r >= w / h ? (h / 2.0f) / s
                          : (h / 2.0f) * ((w / h) / r) / (1.0f - Constants::ORTHO_MIN_HORIZONTAL_SPACE_FOR_CHECKMARK);
    }
    // Written as a negated comparison so that a size that is not a number enters this branch too.
    if (!(size > 0.0f))
    {
        // A box of no height as seen (flat and seen edge-on, or nothing at all to fit) would give
        // a size of 0, whose projection holds no numbers. A flat box is framed by its width, as
        // the wide case above does for any box of little height; with nothing to fit, the size is
        // the height the perspective framing sees at its focus distance.
        const float g = 1.0f - Constants::ORTHO_MIN_HORIZONTAL_SPACE_FOR_CHECKMARK;
        const float aspect = VEXO::Base::DeviceUtils::GetAspectRatio();
        const float tanHalf = std::tan(data.fov * kDegToRad * 0.5f);
        // In the wide case the height cancels out: putting aspect * g / s for the ratio r leaves
        // this expression, with g here being the share left after the margin. It therefore also
        // works for a height of 0.
        if (w > 0.0f && s > 0.0f && aspect > 0.0f)
            size = (w / 2.0f) * s / (aspect * g * g);
        else if (tanHalf > 0.0f && data.focusPointDistance > 0.0f)
            size = data.focusPointDistance * tanHalf;
        if (!(size > 0.0f) || !std::isfinite(size))
            size = 1.0f;
    }
    data.orthographicSize = size;
    // The camera needs the size before its projection matrix is read.
    camera.orthographicSize = size;
    return camera.projectionMatrix();
}

// Sizes the view in physical terms: half the screen height in centimetres makes one scene unit
// cover one centimetre, and dividing by modelScale at the end applies the scale. On a screen 20 cm
// high with scale 2 the size is 10 / 2 = 5, so 10 units fill 20 cm. Boxes too large for the screen
// are fitted instead.
Engine::Matrix4x4 StepCameraProcessor::ComputeProjectionDPI(const Engine::Bounds& bounds, StepCameraData& data,
                                                            float modelScale, float screenScale)
{
    using VEXO::ModelSDK::Constants;
    Engine::Camera& camera = ComputeCamera();
    const Engine::Vector2 screenCm = VEXO::Base::DeviceUtils::GetScreenSizeInCm(VEXO::Base::DeviceUtils::GetDpi());
    const float wCm = screenCm.x;
    const float hCm = screenCm.y;
    // The tolerance grows with the scale, and near 1 it amounts to one millionth, which absorbs
    // rounding in a computed scale.
    const float tolerance = std::max(1e-6f * std::max(std::fabs(modelScale), 1.0f),
                                     8.0f * std::numeric_limits<float>::min());
    data.oneToOne = std::fabs(modelScale - 1.0f) < tolerance;
    float size = hCm / 2.0f;
    const Engine::Vector2 seen = VEXO::ModelSDK::BoundsExtensions::ToCameraSpaceSize(bounds, *camera.transform());
    const float w = seen.x;
    const float h = seen.y;
    const float e = h * modelScale;
    float g = Constants::ORTHO_MIN_HORIZONTAL_SPACE_FOR_CHECKMARK;
    float k = Constants::ORTHO_MIN_VERTICAL_SPACE;
    // The box counts as framed when its physical height is a small enough part of the screen. The
    // frame takes room of its own, so both margins are widened before the fit is tested.
    data.framed = e <= hCm * Constants::ORTHO_MAX_PERCENTAGE_OF_SCREEN_HEIGHT_FOR_FRAME;
    if (data.framed)
    {
        g = Constants::ORTHO_FRAME_HORIZONTAL_SIZE + Constants::ORTHO_MIN_HORIZONTAL_SPACE;
        k = Constants::ORTHO_FRAME_VERTICAL_SIZE + Constants::ORTHO_MIN_VERTICAL_SPACE;
    }
    const float s = 1.0f / screenScale - k;
    const float availW = wCm * (1.0f - g);
    // The box does not fit at the requested scale, so it is shrunk to the free area and is no
    // longer shown one to one. The extra conditions keep the divisions below from meeting a zero.
    if ((e > hCm * s || w * modelScale > availW) && e > 0.0f && s > 0.0f && hCm > 0.0f)
    {
        const float r = availW / (hCm * s);
        const float l = (w * modelScale) / e;
        // If height is the tighter side, a box 30 cm high with a usable share of 0.8 gets 15 / 0.8
        // = 18.75, a view 37.5 cm high.
        size = r >= l ? (e / 2.0f) / s : (e / 2.0f) * (l / r) / (1.0f - g);
        data.oneToOne = false;
    }
    // Up to here the size is in centimetres on the screen; the division turns it into scene units.
    // A scale of 0 leaves it undivided.
    if (modelScale != 0.0f)
        size /= modelScale;
    data.orthographicSize = size;
    camera.orthographicSize = size;
    return camera.projectionMatrix();
}

}  // namespace ZORVPlatform::Directing::Timeline
