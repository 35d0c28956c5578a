#pragma once

// The exploded views of one timeline: a root transform per explode, the scene part of every
// model part and the explosion arrows of every explode with arrows. It applies and reverts the
// explosions of the current view, remembers which explodes a primary apply turned on (so that
// temporary users can undo them and put them back), and shows other views' explosions for a while
// (`SetTemporaryExplosions`, which nest: each revert puts back what its own call replaced).

#include "engine/scene/GameObject.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "engine/math/Matrix4x4.h"
#include "platform/directing/Enhancers/Arrows.h"
#include "platform/directing/Timeline/StepEnhancers.h"

namespace ZORVPlatform::StepEnhancers
{

using Directing::Timeline::ExplosionRoots;
using ExplosionMask = DataModels::ExplosionMask;
using ExplodeList = std::shared_ptr<VEXO::QUIBLib::ModelList<VEXO::QUIBLib::Explode*>>;

class ExplosionsManager final : public Directing::Timeline::IExplosionsManager
{
public:
    // `roots`: one root per explode (nested ones included), each a child of its parent explode's
    // root in the rig pose. Throws when two scene parts share a part, or an arrow's part has no
    // scene part or its bone no transform. An explode without a root (the builder makes none for
    // real-size views, whose explodes still come with arrows and are measured for cameras) is
    // skipped with one warning: no arrows, never exploded.
    ExplosionsManager(Engine::Transform* root, const std::set<VEXO::ModelSDK::Model::ScenePart*>& parts,
                      const ExplosionRoots& roots, const std::vector<VEXO::QUIBLib::Explode*>& arrowExplodes);
    ~ExplosionsManager() override;

    bool HasExplode(const VEXO::QUIBLib::Explode* explode) const override;
    void SetExplosions(const DataModels::ViewInfo& view) override;
    void ApplyExplosions(ExplosionMask mask) override { ApplyExplosions(mask, true); }
    void RevertExplosions(ExplosionMask mask) override { RevertExplosions(mask, true); }
    void RevertExplosions(ExplosionMask mask, bool isPrimary) override;
    void SetArrowsVisibility(bool areVisible) override;
    void Cleanup() override;
    std::vector<Directing::Timeline::BaseConfigureRenderer*> GetLines(const VEXO::QUIBLib::Explode* explode) const override;

    void RefreshExplosions(ExplosionMask mask) override { ApplyExplosions(mask, false); }
    void UndoExplosions(ExplosionMask mask) override { RevertExplosions(mask, false); }
    void SetTemporaryExplosions(const DataModels::ViewInfo* view, ExplosionMask mask) override;
    void SetTemporaryExplosions(ExplodeList explodes, ExplosionMask mask) override;
    void RevertTemporaryExplosions() override;
    void RefreshArrows() override;

    // The sum of the rig positions of the explode and its ancestors (the top level excluded).
    static Engine::Vector3 TransformLocalPosition(const VEXO::QUIBLib::Explode* explosion, Engine::Vector3 initialPosition);

    // Inspection (tests and tools).
    const ExplodeList& CurrentExplosions() const { return _currentExplosions; }
    std::size_t SavedDepth() const { return _saved.size(); }
    bool IsMarked(const VEXO::QUIBLib::Explode* explode) const;
    // The id the explode's arrows are filed under (0 when it has none yet).
    int IdOf(const VEXO::QUIBLib::Explode* explode) const;
    ArrowController& Arrows() { return *_arrowController; }
    // Whether the explode's own parts showed a variant at its last move under its root.
    bool VariantsApplied(const VEXO::QUIBLib::Explode* explode) const;

private:
    void ApplyExplosions(ExplosionMask mask, bool isPrimary);
    // The current explodes moved under their roots (with their variants when `applyVariants`),
    // `change` run on those `mask` selects, and every explode taken off its root again.
    void ForCurrentExplodes(ExplosionMask mask, bool applyVariants, const std::function<void(VEXO::QUIBLib::Explode*)>& change);
    void ApplyExplosion(VEXO::QUIBLib::Explode* explosion, const Engine::Matrix4x4& rigTransform, bool isPrimary);
    void RevertExplosion(VEXO::QUIBLib::Explode* explosion, const Engine::Matrix4x4& rigTransform, bool isPrimary);
    void MoveToExplosionRoot(VEXO::QUIBLib::Explode* explosion, bool applyVariants);
    void RemoveFromExplosionRoot(VEXO::QUIBLib::Explode* explosion);
    void CreateAllArrows(std::span<VEXO::QUIBLib::Explode* const> explosions, bool isFirstLevel);
    void UndoVariants();
    Engine::Transform* RootOf(const VEXO::QUIBLib::Explode* explosion) const;
    // Whether the explode has a live root; warns once for one that has none.
    bool Rooted(const VEXO::QUIBLib::Explode* explosion);
    int IdFor(const VEXO::QUIBLib::Explode* explosion);
    static bool Selected(const VEXO::QUIBLib::Explode* explosion, ExplosionMask mask);
    static Engine::Transform* RootBone(VEXO::ModelSDK::Model::ScenePart& part);

    ExplosionRoots _explosionRoots;
    // The parts showing each explode's variant, by their part.
    std::map<const VEXO::QUIBLib::Explode*, std::set<const VEXO::QUIBLib::Part*>> _activeVariants;
    std::unique_ptr<ArrowController> _arrowController;
    // Checked handles: the scene may be cleared before the manager goes, and a part destroyed
    // with it is then passed over.
    std::map<const VEXO::QUIBLib::Part*, Engine::Ref<VEXO::ModelSDK::Model::ScenePart>> _parts;
    // The scene part of a part, or none when it has none or it was destroyed.
    VEXO::ModelSDK::Model::ScenePart* LivePart(const VEXO::QUIBLib::Part* part) const;
    std::map<const VEXO::QUIBLib::Part*, Engine::Transform*> _originalPartsParents;
    std::map<const VEXO::QUIBLib::Explode*, bool> _shouldHaveExplosionsMap;
    ExplodeList _currentExplosions;
    bool _shouldArrowsBeVisible = false;
    // One entry per unreverted temporary call: what it replaced.
    struct Saved
    {
        ExplodeList explosions;
        bool arrowsVisible = false;
        std::map<const VEXO::QUIBLib::Explode*, bool> marks;
    };
    std::vector<Saved> _saved;
    std::map<const VEXO::QUIBLib::Explode*, int> _ids;
    std::map<const VEXO::QUIBLib::Explode*, bool> _variantsApplied;
    std::set<const VEXO::QUIBLib::Explode*> _warned;
};

}  // namespace ZORVPlatform::StepEnhancers
