/*
 * Supplies the per-type copy routines that CloneContext::Clone calls for an object not yet in its
 * map. A copying routine starts with Shallow, which makes and records the copy, then swaps the
 * copy's pointers through Clone and CloneAll, which lead on to the routines of the objects they
 * meet. That order closes cycles: a child's Parent link finds the recorded copy instead of
 * starting another. A pointer that a routine does not mention still refers to the source's object.
 * Graphs held by shared pointers go through CloneShared and a map of their own.
 */
#include "instructions/Internal/DeepClone.h"

#include <string>

#include "instructions/Exceptions.h"

namespace VEXO::QUIBLib
{
// The arena may be absent, as in a run over a shared object graph, so its lack shows at the first
// Shallow call and not when the context is made.
ModelArena& CloneContext::Arena()
{
    if (!_arena)
        throw QuibException("A copy of model objects needs the model's arena");
    return *_arena;
}

// Called when 2048 copies are already nested, so the 2049th fails. The throw comes before the
// depth is raised, so the count stays right as the outer levels unwind.
void CloneContext::TooDeep()
{
    throw QuibException("A copy of model objects reaches more than " + std::to_string(MaxDepth) +
                        " objects deep");
}

// A list that holds one object twice gives a list that holds one copy twice, because the second
// meeting is answered from the map.
std::shared_ptr<IDeepCloneable> CloneContext::CloneShared(const std::shared_ptr<IDeepCloneable>& source)
{
    if (!source)
        return nullptr;
    if (auto it = _shared.find(source.get()); it != _shared.end())
        return it->second;
    std::shared_ptr<IDeepCloneable> copy = source->ShallowCopy();
    // Recorded before the members (and the elements of a list) are copied, so that a
    // list that contains itself, or any other cycle, ends in the copy.
    _shared.emplace(source.get(), copy);
    // Runs on the copy, whose members still point to the source's objects until this call replaces
    // them.
    copy->CloneMembers(*this);
    return copy;
}

// Types that are never copied answer themselves.
ModelObject* ModelObject::CloneObject(CloneContext&) const
{
    // Nothing is recorded for these types: each meeting comes here again and gets the same object.
    // The cast only fits the non-const return type.
    return const_cast<ModelObject*>(this);
}

// --- copy routines of the copyable model types ---

ModelObject* CameraInfo::CloneObject(CloneContext& c) const
{
    // No pointer is followed here. If this type gains a pointer to a copied type, it needs a Clone
    // call, or the copy will share that object with its source.
    return c.Shallow(*this);
}

ModelObject* CameraFittingRange::CloneObject(CloneContext& c) const
{
    return c.Shallow(*this);
}

namespace Internal
{
ModelObject* BICamera::CloneObject(CloneContext& c) const
{
    BICamera* copy = c.Shallow(*this);
    // The argument is read from the copy, which after Shallow still holds the source's pointer.
    copy->CustomCamera = c.Clone(copy->CustomCamera);
    return copy;
}
}  // namespace Internal

ModelObject* AddedViewBrick::CloneObject(CloneContext& c) const
{
    return c.Shallow(*this);
}

ModelObject* RemovedViewBrick::CloneObject(CloneContext& c) const
{
    return c.Shallow(*this);
}

ModelObject* GhostedViewBrick::CloneObject(CloneContext& c) const
{
    return c.Shallow(*this);
}

ModelObject* SkeletalDeformation::CloneObject(CloneContext& c) const
{
    return c.Shallow(*this);  // part and bones are never copied
}

ModelObject* Arrow::CloneObject(CloneContext& c) const
{
    return c.Shallow(*this);
}

// Follows Parent upwards as well as its own members, so a copy started at one exploded part can
// take in what surrounds it.
ModelObject* ExplodedPart::CloneObject(CloneContext& c) const
{
    ExplodedPart* copy = c.Shallow(*this);
    copy->Parent = c.Clone(copy->Parent);
    copy->PartDeformation = c.Clone(copy->PartDeformation);
    c.CloneAll(copy->Arrows);
    return copy;
}

// If explode E holds N and N's Parent is E, then E is recorded first, N is copied through the
// list, and N's Parent resolves to the copy of E.
ModelObject* Explode::CloneObject(CloneContext& c) const
{
    Explode* copy = c.Shallow(*this);
    copy->Parent = c.Clone(copy->Parent);
    c.CloneAll(copy->Explosions);
    c.CloneAll(copy->ExplodedParts);
    return copy;
}

ModelObject* StraightFunctionArrow::CloneObject(CloneContext& c) const
{
    return c.Shallow(*this);
}

ModelObject* ArcFunctionArrow::CloneObject(CloneContext& c) const
{
    return c.Shallow(*this);
}

ModelObject* BarrelFunctionArrow::CloneObject(CloneContext& c) const
{
    return c.Shallow(*this);
}

// Step and Parent are followed too, so copying a single view can spread to the tree around it.
// When the copy began further up, both are already in the map and the links simply close.
ModelObject* View::CloneObject(CloneContext& c) const
{
    View* copy = c.Shallow(*this);
    copy->Step = c.Clone(copy->Step);
    copy->Parent = c.Clone(copy->Parent);
    c.CloneAll(copy->Explosions);
    copy->Camera = c.Clone(copy->Camera);
    copy->Orientation = c.Clone(copy->Orientation);
    copy->OrientationReference = c.Clone(copy->OrientationReference);
    c.CloneAll(copy->AddedBricks);
    c.CloneAll(copy->RemovedBricks);
    c.CloneAll(copy->GhostedBricks);
    c.CloneAll(copy->StraightFunctionArrows);
    c.CloneAll(copy->ArcFunctionArrows);
    c.CloneAll(copy->BarrelFunctionArrows);
    copy->BICamera = c.Clone(copy->BICamera);
    // If a local orientation is the same object as the one above, the map returns the same copy,
    // so the sharing is kept.
    copy->LocalOrientation = c.Clone(copy->LocalOrientation);
    copy->LocalOrientationReference = c.Clone(copy->LocalOrientationReference);
    return copy;
}

namespace
{
// Shared by the four view holders, which have the same two pointers to follow. Shallow makes
// exactly a T, so each caller must pass itself as its own concrete type; a base type would lose
// the derived members.
template <class T>
ModelObject* CloneNamedView(const T& source, CloneContext& c)
{
    T* copy = c.Shallow(source);
    copy->Parent = c.Clone(copy->Parent);
    copy->View = c.Clone(copy->View);
    return copy;
}
}  // namespace

ModelObject* ExtraView::CloneObject(CloneContext& c) const
{
    return CloneNamedView(*this, c);
}

ModelObject* RealSizeView::CloneObject(CloneContext& c) const
{
    return CloneNamedView(*this, c);
}

ModelObject* EndOnHighView::CloneObject(CloneContext& c) const
{
    return CloneNamedView(*this, c);
}

ModelObject* StartImageView::CloneObject(CloneContext& c) const
{
    return CloneNamedView(*this, c);
}

ModelObject* BIOrientation::CloneObject(CloneContext& c) const
{
    return c.Shallow(*this);
}

ModelObject* BIOrientationReference::CloneObject(CloneContext& c) const
{
    return c.Shallow(*this);  // the reference bone is never copied
}

// The Brick pointer stays as it is, so the source and the copy place the same brick.
ModelObject* InBrick::CloneObject(CloneContext& c) const
{
    return c.Shallow(*this);
}

ModelObject* SubBuild::CloneObject(CloneContext& c) const
{
    SubBuild* copy = c.Shallow(*this);
    copy->Parent = c.Clone(copy->Parent);
    c.CloneAll(copy->Steps);
    // A step that is in both lists was copied by way of Steps and is found in the map here, so the
    // two lists share copies and each keeps its own order.
    c.CloneAll(copy->ChronologicalSteps);
    c.CloneAll(copy->CameraFittingRanges);
    c.CloneAll(copy->StartImageViews);
    copy->BICamera = c.Clone(copy->BICamera);
    copy->Orientation = c.Clone(copy->Orientation);
    copy->OrientationReference = c.Clone(copy->OrientationReference);
    c.CloneAll(copy->MultiBuilds);
    return copy;
}

// The lists keep their length and order, and a null entry stays null.
ModelObject* Step::CloneObject(CloneContext& c) const
{
    Step* copy = c.Shallow(*this);
    copy->Parent = c.Clone(copy->Parent);
    c.CloneAll(copy->InBricks);
    c.CloneAll(copy->ExtraViews);
    c.CloneAll(copy->RealSizeViews);
    c.CloneAll(copy->EndOnHighViews);
    c.CloneAll(copy->SubBuilds);
    c.CloneAll(copy->MultiBuilds);
    copy->View = c.Clone(copy->View);
    return copy;
}

ModelObject* MultiBuild::CloneObject(CloneContext& c) const
{
    MultiBuild* copy = c.Shallow(*this);  // bricks and the brick map are never copied
    copy->Parent = c.Clone(copy->Parent);
    // A master in another tree is copied along with whatever it reaches, so the result can be
    // larger than the tree the copy began in.
    copy->Master = c.Clone(copy->Master);
    return copy;
}

// A range that starts and ends at the same step does so in the copy too. Copied on its own, a
// range brings its steps with it.
ModelObject* VisibilityRange::CloneObject(CloneContext& c) const
{
    VisibilityRange* copy = c.Shallow(*this);
    copy->StartStep = c.Clone(copy->StartStep);
    copy->EndStep = c.Clone(copy->EndStep);
    return copy;
}

ModelObject* BuildingInstruction::CloneObject(CloneContext& c) const
{
    BuildingInstruction* copy = c.Shallow(*this);
    // The tree is copied from its root first; the lists below then mostly look up what is already
    // in the map. A range from step 3 to step 7 ends up pointing at the new tree's steps 3 and 7,
    // not at further copies of them.
    copy->RootSubBuild = c.Clone(copy->RootSubBuild);
    c.CloneAll(copy->ChronologicalSteps);
    c.CloneAll(copy->VisibilityRanges);
    return copy;
}

ModelObject* Bag::CloneObject(CloneContext& c) const
{
    return c.Shallow(*this);
}

// A bag that is in more than one of these lists, or is also the loose one, is copied once and
// shared among them in the copy.
ModelObject* BagStructure::CloneObject(CloneContext& c) const
{
    BagStructure* copy = c.Shallow(*this);
    c.CloneAll(copy->Numbered);
    c.CloneAll(copy->ColorSorted);
    c.CloneAll(copy->Excluded);
    copy->Loose = c.Clone(copy->Loose);
    return copy;
}

ModelObject* BrickGroup::CloneObject(CloneContext& c) const
{
    return c.Shallow(*this);
}

// Only the groups are new objects; what a group itself points to stays shared with the source.
ModelObject* BrickGroupSystem::CloneObject(CloneContext& c) const
{
    BrickGroupSystem* copy = c.Shallow(*this);
    c.CloneAll(copy->Groups);
    return copy;
}
}  // namespace VEXO::QUIBLib
