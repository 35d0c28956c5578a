/*
 * Hands out the managers for exploded parts, function arrows and alignment lines: a Create call
 * uses the installed maker, or builds a recording manager when that slot is empty. The recording
 * managers log requests as text in `Calls` and make plain scene objects. The explosions manager
 * builds its arrows while it is constructed, files them under the outermost explode and serves
 * their renderers through `GetLines` until `Cleanup` destroys them. The makers sit in process-wide
 * slots, so `SetMakers` has to run before the managers it should affect are created.
 */
#include "engine/scene/GameObject.h"

#include "platform/directing/Timeline/StepEnhancers.h"

#include "instructions/Flow/GraphQueries.h"
#include "platform/loading/DataModels/Timeline/Fitting.h"

namespace ZORVPlatform::Directing::Timeline
{

namespace
{
// A function-local static is constructed on first use, so the slot is ready even when another
// file's static initializer installs a maker.
StepEnhancerFactory::ExplosionsMaker& ExplosionsMakerSlot()
{
    static StepEnhancerFactory::ExplosionsMaker maker;
    return maker;
}
StepEnhancerFactory::FunctionArrowsMaker& FunctionArrowsMakerSlot()
{
    static StepEnhancerFactory::FunctionArrowsMaker maker;
    return maker;
}
StepEnhancerFactory::AlignmentLinesMaker& AlignmentLinesMakerSlot()
{
    static StepEnhancerFactory::AlignmentLinesMaker maker;
    return maker;
}
}  // namespace

// ---- renderers ---------------------------------------------------------------------------------

void ArrowConfigureRenderer::Show()
{
    // `BuildArrows` leaves its arrow objects inactive, so this call is what makes one visible; an
    // arrow without data stays hidden.
    if (!Data)
        return;
    gameObject()->SetActive(true);
}

void ArrowConfigureRenderer::SetupTransforms()
{
    // The tip is placed once from the current data. After a change to `Data->end` this has to run
    // again, or the tip stays at the old point.
    if (!Data || !headTip)
        return;
    headTip->SetPosition(Data->end);
}

// ---- factory -----------------------------------------------------------------------------------

void StepEnhancerFactory::SetMakers(ExplosionsMaker explosions, FunctionArrowsMaker functionArrows,
                                    AlignmentLinesMaker alignmentLines)
{
    // All three slots are replaced together, so a caller changing one maker must pass the other
    // two again. Existing managers keep running unchanged.
    ExplosionsMakerSlot() = std::move(explosions);
    FunctionArrowsMakerSlot() = std::move(functionArrows);
    AlignmentLinesMakerSlot() = std::move(alignmentLines);
}

std::shared_ptr<IExplosionsManager> StepEnhancerFactory::CreateExplosionsManager(
    Engine::Transform* root, const std::set<VEXO::ModelSDK::Model::ScenePart*>& parts, const ExplosionRoots& roots,
    const std::vector<VEXO::QUIBLib::Explode*>& arrowExplodes)
{
    // An empty `std::function` tests false, and calling it would throw. The maker's result is
    // returned as it is, even when null.
    if (const auto& maker = ExplosionsMakerSlot())
        return maker(root, parts, roots, arrowExplodes);
    return std::make_shared<RecordingExplosionsManager>(root, parts, roots, arrowExplodes);
}

std::shared_ptr<IFunctionArrowsManager> StepEnhancerFactory::CreateFunctionArrowsManager(Engine::Transform* root)
{
    if (const auto& maker = FunctionArrowsMakerSlot())
        return maker(root);
    return std::make_shared<RecordingFunctionArrowsManager>(root);
}

std::shared_ptr<IAlignmentLinesManager> StepEnhancerFactory::CreateAlignmentLinesManager(Engine::Transform* root)
{
    if (const auto& maker = AlignmentLinesMakerSlot())
        return maker(root);
    // The root goes unused here because this manager creates no objects.
    return std::make_shared<RecordingAlignmentLinesManager>();
}

// ---- stand-ins ---------------------------------------------------------------------------------

RecordingExplosionsManager::RecordingExplosionsManager(Engine::Transform* root,
                                                       std::set<VEXO::ModelSDK::Model::ScenePart*> parts,
                                                       ExplosionRoots roots,
                                                       const std::vector<VEXO::QUIBLib::Explode*>& arrowExplodes)
    : _root(root ? root->gameObject() : nullptr), _parts(std::move(parts)), _roots(std::move(roots))
{
    // The sequence is read once, here.
    for (VEXO::QUIBLib::Explode* explode : arrowExplodes)
    {
        // Null entries are dropped, so `ArrowExplodes()` can be shorter than the list passed in.
        if (!explode)
            continue;
        _arrowExplodes.push_back(explode);
        // A listed explode is its own top. One listed twice gets two sets of arrows under the same
        // key.
        BuildArrows(explode, explode);
    }
}

// Does not call `Cleanup`, so the owner calls that first if the arrows and explosion roots should
// go.
RecordingExplosionsManager::~RecordingExplosionsManager() = default;

// Walks the explode tree depth first: `explode` supplies the name, frame and parts, while `top`
// stays the key in `_lines`. If A is listed and contains B, B's arrows are filed under A, and
// `GetLines(B)` finds none unless B is listed too. The nesting must not loop back, since nothing
// else ends the recursion.
void RecordingExplosionsManager::BuildArrows(VEXO::QUIBLib::Explode* explode, VEXO::QUIBLib::Explode* top)
{
    Engine::GameObject* root = _root.Get();
    if (!root)
        return;
    Engine::Transform* frame = root->transform();
    // A nested explode without a live root of its own falls back to the manager's root, not to the
    // frame of the explode around it.
    if (auto found = _roots.find(explode); found != _roots.end() && found->second.Get())
        frame = found->second.Get()->transform();
    for (VEXO::QUIBLib::ExplodedPart* part : explode->ExplodedParts)
    {
        // Only the first arrow of a part is built, and it must not be null because it is
        // dereferenced below.
        if (!part || part->Arrows.empty())
            continue;
        const VEXO::QUIBLib::Arrow* arrow = part->Arrows.front();
        auto* object = Engine::GameObject::Create("Arrow_" + explode->Name.value_or(""), root->transform());
        object->SetActive(false);
        auto* renderer = object->AddComponent<ArrowConfigureRenderer>();
        renderer->ExplodedPart = part->Part;
        auto* tip = Engine::GameObject::Create("HeadTip", object->transform());
        renderer->headTip = tip->transform();
        auto data = std::make_shared<LineData>();
        const Engine::Vector3 start = frame->TransformPoint(Fitting::ToEngine(arrow->Position));
        Engine::Vector3 direction = Fitting::ToEngine(arrow->Head.Tangent);
        // A near-zero tangent becomes zero instead of being normalized, which puts the end on the
        // start. Otherwise only its direction counts: with an identity frame, converted position
        // (1,0,0), tangent (0,2,0) and offset 3, the end is (1,3,0).
        direction = direction.magnitude() > 1e-5f ? direction.normalized() : Engine::Vector3::zero;
        data->start = start;
        data->end = start + frame->TransformDirection(direction) * arrow->Head.Offset;
        // Without this flag `GetExplodedPart` would return null for the arrow.
        data->isValidArrowData = true;
        renderer->Data = std::move(data);
        // Must follow the assignments of `headTip` and `Data`; with either missing it returns
        // without moving the tip.
        renderer->SetupTransforms();
        _lines[top].push_back(object);
    }
    for (VEXO::QUIBLib::Explode* nested : explode->Explosions)
    {
        if (nested)
            BuildArrows(nested, top);
    }
}

// Leaves the manager's own root alive. Afterwards `GetLines` is empty and `HasExplode` is false,
// and a second call only adds to the log.
void RecordingExplosionsManager::Cleanup()
{
    Calls.push_back("Cleanup");
    for (auto& [explode, objects] : _lines)
    {
        for (auto& object : objects)
        {
            // The arrows are children of the root and may have been destroyed with it, so the
            // handle is checked first.
            if (Engine::GameObject* live = object.Get())
                Engine::Destroy(live);
        }
    }
    _lines.clear();
    for (auto& [explode, object] : _roots)
    {
        (void)explode;
        if (Engine::GameObject* live = object.Get())
            Engine::Destroy(live);
    }
    _roots.clear();
    _current = nullptr;
}

void RecordingExplosionsManager::SetExplosions(const DataModels::ViewInfo& view)
{
    Calls.push_back("SetExplosions");
    _current = &view;
}

void RecordingExplosionsManager::ApplyExplosions(ExplosionMask mask)
{
    Calls.push_back("ApplyExplosions(" + std::to_string(static_cast<int>(mask)) + ")");
}

void RecordingExplosionsManager::RevertExplosions(ExplosionMask mask)
{
    Calls.push_back("RevertExplosions(" + std::to_string(static_cast<int>(mask)) + ")");
}

void RecordingExplosionsManager::RevertExplosions(ExplosionMask mask, bool isPrimary)
{
    // The extra argument keeps the overloads apart in the log: "RevertExplosions(1, true)" against
    // "RevertExplosions(1)".
    Calls.push_back("RevertExplosions(" + std::to_string(static_cast<int>(mask)) + (isPrimary ? ", true)" : ", false)"));
}

bool RecordingExplosionsManager::HasExplode(const VEXO::QUIBLib::Explode* explode) const
{
    // Tests for the key alone, so an explode whose root object has been destroyed still counts
    // until `Cleanup`.
    return explode && _roots.count(explode) > 0;
}

void RecordingExplosionsManager::RefreshExplosions(ExplosionMask mask)
{
    Calls.push_back("RefreshExplosions(" + std::to_string(static_cast<int>(mask)) + ")");
}

void RecordingExplosionsManager::UndoExplosions(ExplosionMask mask)
{
    Calls.push_back("UndoExplosions(" + std::to_string(static_cast<int>(mask)) + ")");
}

void RecordingExplosionsManager::SetTemporaryExplosions(const DataModels::ViewInfo*, ExplosionMask mask)
{
    Calls.push_back("SetTemporaryExplosions(" + std::to_string(static_cast<int>(mask)) + ")");
}

void RecordingExplosionsManager::SetTemporaryExplosions(
    std::shared_ptr<VEXO::QUIBLib::ModelList<VEXO::QUIBLib::Explode*>>, ExplosionMask mask)
{
    // Logs the same text as the view overload, so the log does not tell which of the two was
    // called.
    Calls.push_back("SetTemporaryExplosions(" + std::to_string(static_cast<int>(mask)) + ")");
}

void RecordingExplosionsManager::RevertTemporaryExplosions()
{
    Calls.push_back("RevertTemporaryExplosions");
}

void RecordingExplosionsManager::RefreshArrows()
{
    Calls.push_back("RefreshArrows");
}

void RecordingExplosionsManager::SetArrowsVisibility(bool visible)
{
    Calls.push_back(std::string("SetArrowsVisibility(") + (visible ? "true" : "false") + ")");
}

std::vector<BaseConfigureRenderer*> RecordingExplosionsManager::GetLines(const VEXO::QUIBLib::Explode* explode) const
{
    // Returns non-owning pointers, valid only while the arrow objects live. Arrows not yet shown
    // are included.
    std::vector<BaseConfigureRenderer*> lines;
    auto found = _lines.find(explode);
    if (found == _lines.end())
        return lines;
    for (const auto& object : found->second)
    {
        if (Engine::GameObject* live = object.Get())
        {
            if (auto* renderer = live->GetComponent<ArrowConfigureRenderer>())
                lines.push_back(renderer);
        }
    }
    return lines;
}

void RecordingFunctionArrowsManager::Cleanup()
{
    Calls.push_back("Cleanup");
    // Adds no log entry of its own, so a cleanup appears as the single entry "Cleanup".
    DestroyFunctionArrows();
}

void RecordingFunctionArrowsManager::CreateFunctionArrows(const std::vector<VEXO::QUIBLib::FunctionArrow*>* arrows)
{
    Calls.push_back("CreateFunctionArrows");
    Engine::GameObject* root = _root.Get();
    if (!arrows || !root)
        return;
    // Only the number of entries matters, so a null entry gets an object too. Repeated calls
    // append, and the names start again at 0.
    for (std::size_t i = 0; i < arrows->size(); ++i)
        _arrows.push_back(Engine::GameObject::Create("FunctionArrow_" + std::to_string(i), root->transform()));
}

void RecordingFunctionArrowsManager::DestroyFunctionArrows()
{
    for (auto& object : _arrows)
    {
        if (Engine::GameObject* live = object.Get())
            Engine::Destroy(live);
    }
    _arrows.clear();
}

}  // namespace ZORVPlatform::Directing::Timeline
