/*
 * Completes a building experience after reading by deriving what the file leaves implicit. For one
 * instruction the order is fixed: optional expansion of repeated sub-builds, then one walk handing
 * arrow defaults and fittings down the step tree, then a second walk that numbers the steps and
 * completes their views. Copies must exist before either walk, and the second reads the arrow
 * design and color the first left on each step. Views resolve against views finished earlier, so
 * the order of the second walk matters as well. Broken links in the model end in an exception, and
 * bag groups of older versions become bags last.
 */
#include "instructions/Internal/DerivedDataGenerator.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "instructions/Exceptions.h"
#include "instructions/Internal/DeepClone.h"

namespace VEXO::QUIBLib::Internal
{
namespace
{
// The object a view inherits camera, orientation and reference from.
struct Source
{
    // May be null: that is an error only once a view whose camera type is Inherited has to read
    // it.
    BICamera* Camera = nullptr;
    BIOrientation* Orientation = nullptr;
};

[[noreturn]] void Incomplete(const std::string& what)
{
    throw QuibException("Incomplete instruction model: " + what);
}

// LocalIndex is used as the zero-based position in the parent's Steps, so a step with LocalIndex 3
// reads Steps[2].
View* PreviousView(const Step& t)
{
    const auto& steps = t.Parent->Steps;
    // For LocalIndex 0 the cast turns -1 into a huge index, which the bound check below rejects.
    const auto index = static_cast<size_t>(t.LocalIndex - 1);
    if (index >= steps.size() || !steps[index]->View)
        Incomplete("step " + std::to_string(t.LocalIndex) + " has no step before it");
    return steps[index]->View;
}

// What each step and sub-build takes from the one above it when the file leaves it out: the
// arrows' design, the function arrows' color and the preferred fitting of its views. One walk of
// the step tree sets all three (each reads only the node and what it inherits), so that a large
// instruction's steps are brought into the cache once for them.
struct Inherited
{
    // Points at the design of the node above, which has its own gaps filled before its children
    // are visited.
    const ArrowVisualDesign* Arrows;
    int32_t FunctionArrowColor;
    PreferredFitting Fitting;
};

void ApplyInherited(Step& t, const Inherited& above);

void ApplyInherited(SubBuild& s, const Inherited& above)
{
    // Done before the address goes into `here`, so that children inherit the completed design and
    // not the gaps of this one.
    s.ArrowDesign.ApplyDefaults(above.Arrows);
    if (!s.FunctionArrowColorId)
        s.FunctionArrowColorId = above.FunctionArrowColor;
    // Holders without a view are passed over here; the later walk over the steps reports them.
    for (StartImageView* h : s.StartImageViews)
        if (h->View)
            h->View->PreferredFitting = h->View->VisibleElementsCameraFitting;
    // The color can be dereferenced because the lines above have set it. The sub-build's own
    // fitting wins over the inherited one for everything below it.
    const Inherited here{&s.ArrowDesign, *s.FunctionArrowColorId,
                         s.InternalPreferredFitting.value_or(above.Fitting)};
    for (Step* t : s.Steps)
        ApplyInherited(*t, here);
}

void ApplyInherited(Step& t, const Inherited& above)
{
    t.ArrowDesign.ApplyDefaults(above.Arrows);
    if (!t.FunctionArrowColorId)
        t.FunctionArrowColorId = above.FunctionArrowColor;
    const PreferredFitting f = t.InternalPreferredFitting.value_or(above.Fitting);
    if (!t.View)
        Incomplete("a step has no view");
    View& v = *t.View;
    // A camera range fitting of the view itself, if not zero, beats the step's preference.
    // Otherwise f picks one of the boxes, so a step without a preference under a sub-build that
    // prefers `visible` gets the visible elements' box.
    if (v.InternalCameraRangeFitting && !v.CameraRangeFitting().IsZero())
        v.PreferredFitting = v.CameraRangeFitting();
    else if (f == PreferredFitting::subBuild)
        v.PreferredFitting = v.SubBuildElementsCameraFitting;
    else if (f == PreferredFitting::visible)
        v.PreferredFitting = v.VisibleElementsCameraFitting;
    else
        v.PreferredFitting = v.InBricksCameraFitting;
    // Secondary views take the visible elements' box whatever f is.
    auto secondary = [](const auto& holders) {
        for (const auto* h : holders)
            if (h->View)
                h->View->PreferredFitting = h->View->VisibleElementsCameraFitting;
    };
    secondary(t.ExtraViews);
    secondary(t.RealSizeViews);
    secondary(t.EndOnHighViews);
    // Hands down f and not the box chosen above: a camera range on this step's view affects that
    // view alone.
    const Inherited here{&t.ArrowDesign, *t.FunctionArrowColorId, f};
    for (SubBuild* s : t.SubBuilds)
        ApplyInherited(*s, here);
}

// Completes one view at a time from sources that must already be complete: a main view needs the
// main view of the step before it, any other view needs its own step's main view. One generator
// serves a whole instruction, so that the bone lookups are shared by its views.
class ViewGenerator
{
public:
    ViewGenerator(const KordlVersion& version, ModelArena& arena) : _version(version), _arena(arena) {}

    void Generate(View& v)
    {
        if (!v.Step || !v.Step->Parent)
            Incomplete("a view has no step or the step no sub-build");
        Step& t = *v.Step;
        // Only a view whose Parent is the step itself follows the chain from step to step; other
        // views take from the step's main view.
        const bool main = v.Parent == &t;
        Source source;
        View* previous = nullptr;
        if (main && t.LocalIndex > 0)
        {
            previous = PreviousView(t);
            source = {previous->BICamera, previous->Orientation};
        }
        else if (main)
        {
            // The first step has no predecessor and starts from the settings of its sub-build.
            source = {t.Parent->BICamera, t.Parent->Orientation};
        }
        else
        {
            if (!t.View)
                Incomplete("a step has no view");
            source = {t.View->BICamera, t.View->Orientation};
        }
        GenerateCamera(v, source);
        // A local orientation replaces the inherited one entirely; the two are not combined. An
        // inherited one is shared by pointer.
        v.Orientation = v.LocalOrientation ? v.LocalOrientation : source.Orientation;
        GenerateOrientationReference(v, t, main, previous);
        // Reads the Orientation and OrientationReference set just above, so it has to follow them.
        GenerateModelTransformation(v);
        GenerateArrows(v.Explosions, t);
        GenerateFunctionArrows(v, t);
    }

private:
    void GenerateCamera(View& v, const Source& source)
    {
        if (!v.BICamera)
            Incomplete("a view has no camera setting");
        BICamera& k = *v.BICamera;
        // A camera named by the view itself wins, whatever the camera type says.
        if (k.CustomCamera)
        {
            v.Camera = k.CustomCamera;
            return;
        }
        if (k.CameraType == BICamera::Type::Inherited)
        {
            if (!source.Camera)
                Incomplete("a view inherits from no camera setting");
            // The result is written into the setting and not just used here, so that the next step
            // inherits a resolved type: if steps 1 and 2 both inherit, step 2 reads what step 1
            // received from step 0. Distance, scale and the other values stay the view's own.
            k.CameraType = source.Camera->CameraType;
            k.CustomCamera = source.Camera->CustomCamera;
        }
        v.Camera = k.CustomCamera ? k.CustomCamera : DerivedDataGenerator::MakeStandardCamera(k, _arena);
    }

    static void GenerateOrientationReference(View& v, Step& t, bool main, View* previous)
    {
        BIOrientationReference* l = v.LocalOrientationReference;
        // A local reference counts if it names a bone or refuses inheritance. One that refuses
        // without naming a bone therefore ends the chain, and the model matrix is then the
        // orientation alone.
        if (l && (l->ReferenceBone || !l->Inherit))
        {
            v.OrientationReference = l;
            return;
        }
        if (!main && t.View && t.View->OrientationReference)
        {
            v.OrientationReference = t.View->OrientationReference;
            return;
        }
        // The earlier view already holds its resolved reference, so a bone named at step 1 reaches
        // step 4 when steps 2 and 3 name none. Secondary views arrive without `previous` and look
        // it up here.
        if (t.LocalIndex > 0)
        {
            View* before = previous ? previous : PreviousView(t);
            if (before->OrientationReference)
            {
                v.OrientationReference = before->OrientationReference;
                return;
            }
        }
        v.OrientationReference = t.Parent->OrientationReference;
    }

    // Points are row vectors, so the left factor of a product acts first.
    void GenerateModelTransformation(View& v) const
    {
        const Matrix4x4 o = v.Orientation ? DerivedDataGenerator::OrientationMatrix(*v.Orientation) : Matrix4x4::Identity();
        const Bone* b = v.OrientationReference ? v.OrientationReference->ReferenceBone : nullptr;
        if (!b)
        {
            v.ModelTransformation = Transformation(o);
            return;
        }
        Matrix4x4 bone = b->Transformation.ToMatrix();
        if (const Explode* e = DerivedDataGenerator::GetContainingExplode(b, v.Explosions, &_currentBones))
        {
            Matrix4x4 rig, exploded;
            DerivedDataGenerator::ExplodeWorldSpace(*e, rig, exploded);
            // Moves the bone from the assembled to the exploded position: Inverse(rig) takes it
            // into the explode's own space, `exploded` brings it out again. With translations
            // only, a bone at x = 5, a rig at 2 and an exploded position of 12 give 5 - 2 + 12 =
            // 15.
            bone = bone * Inverse(rig) * exploded;
        }
        Matrix4x4 model;
        // The file's version decides how bone and orientation combine. Versions 5.0 to 5.4 apply
        // the orientation first and then go into the bone's space.
        if (_version.Major == 5 && _version.Minor <= 4)
        {
            model = o * Inverse(bone);
        }
        else if (_version.Major == 5 && _version.Minor <= 6)
        {
            Matrix4x4 c = Inverse(bone);
            // Adds back the bone's own position, without the explode's offset. An unrotated bone
            // at x = 5 outside any explode gives -5 + 5 = 0, leaving the orientation alone.
            c.SetTranslation(c.Translation() + b->Transformation.Position.Value);
            model = o * c;
        }
        else
        {
            // All other versions, majors other than 5 included, orient about the bone: into its
            // space, turned, then back to its position. A pure rotation thus leaves a bone at x =
            // 5 where it is.
            const Matrix4x4 t = Matrix4x4::CreateTranslation(bone.Translation());
            model = Inverse(bone) * o * t;
        }
        v.ModelTransformation = Transformation(model);
    }

    // Goes down through nested explodes; every arrow found takes its defaults from the same step,
    // whatever its depth.
    static void GenerateArrows(std::span<Explode* const> explosions, const Step& t)
    {
        for (const Explode* e : explosions)
        {
            for (const ExplodedPart* part : e->ExplodedParts)
                for (Arrow* arrow : part->Arrows)
                    arrow->LocalDesign.ApplyDefaults(&t.ArrowDesign);
            GenerateArrows(e->Explosions, t);
        }
    }

    static void GenerateFunctionArrows(View& v, const Step& t)
    {
        auto fill = [&](const auto& arrows) {
            // Arrows with a color of their own keep it.
            for (FunctionArrow* a : arrows)
                if (!a->InternalColorId)
                    a->InternalColorId = t.FunctionArrowColorId;
        };
        fill(v.StraightFunctionArrows);
        fill(v.ArcFunctionArrows);
        fill(v.BarrelFunctionArrows);
    }

    KordlVersion _version;
    ModelArena& _arena;
    // For the views' reference bones (GenerateModelTransformation is const: the answers are
    // only kept, never changed).
    mutable CurrentBones _currentBones;
};

// Numbers steps in building order: the sub-builds of a step are built before the step itself. With
// root steps A and B, where B holds a sub-build of C and D, the order is A, C, D, B with indexes 0
// to 3.
void GenerateChronologicalSteps(BuildingInstruction& bi, SubBuild& s, ViewGenerator& views)
{
    // Remembers where this sub-build starts in the common list; all that is appended from here on
    // belongs to it or to sub-builds nested in it.
    const size_t begin = bi.ChronologicalSteps.size();
    for (Step* t : s.Steps)
    {
        for (SubBuild* inner : t->SubBuilds)
            GenerateChronologicalSteps(bi, *inner, views);
        t->ChronologicalIndex = static_cast<int32_t>(bi.ChronologicalSteps.size());
        bi.ChronologicalSteps.push_back(t);
        if (!t->View)
            Incomplete("a step has no view");
        // The main view goes first because the secondary views read its finished camera,
        // orientation and reference.
        views.Generate(*t->View);
        auto secondary = [&](const auto& holders) {
            for (const auto* h : holders)
            {
                if (!h->View)
                    Incomplete("a named view has no view");
                views.Generate(*h->View);
            }
        };
        secondary(t->ExtraViews);
        secondary(t->EndOnHighViews);
        secondary(t->RealSizeViews);
    }
    // Left until the steps are done, since a start-image view can draw on the main view of its
    // step.
    for (StartImageView* h : s.StartImageViews)
    {
        if (!h->View)
            Incomplete("a start-image view has no view");
        views.Generate(*h->View);
    }
    // In the example above the inner sub-build gets C and D, while the root gets all four steps.
    s.ChronologicalSteps.assign(bi.ChronologicalSteps.begin() + static_cast<std::ptrdiff_t>(begin),
                                bi.ChronologicalSteps.end());
}

// The copies of one multi-build expansion are counted against a bound on the objects they add to
// the arena: each level of nested repetition multiplies the copies, so a small file whose
// sub-builds are repeated inside repeated sub-builds would otherwise ask for billions of objects.
// The bound is far above what a product's repetitions make (a multiple of the objects the read
// made, at least a million); each copy is checked as it is made, and one copy is never larger
// than the tree made so far, so the expansion stops close to the bound.
class ExpansionBudget
{
public:
    static constexpr size_t MinObjects = size_t{1} << 20;
    // With 10,000 objects read the multiple is 160,000, so the minimum of 1,048,576 applies; the
    // multiple takes over above 65,536 objects.
    static constexpr size_t ReadMultiple = 16;

    // `start`: the objects of the arena before the first expansion of the read (one bound for all
    // of its instructions).
    ExpansionBudget(ModelArena& arena, size_t start)
        : Arena(arena), _start(start), _limit(std::max(MinObjects, ReadMultiple * start))
    {
    }

    // Counts everything the arena gained since the start, so cameras and copies made for earlier
    // instructions use up the same bound.
    void Check() const
    {
        if (Arena.Count() - _start > _limit)
            throw FormatException("The multi-build expansion makes more than " + std::to_string(_limit) +
                                  " copied objects");
    }

    ModelArena& Arena;

private:
    size_t _start;
    size_t _limit;
};

void ExpandSubBuild(SubBuild& s, const ExpansionBudget& budget);

void ExpandStep(Step& t, const ExpansionBudget& budget)
{
    // Innermost first, so that each copy already contains its expanded content: a sub-build built
    // twice inside one built three times ends up six times in the tree.
    for (SubBuild* inner : t.SubBuilds)
        ExpandSubBuild(*inner, budget);
    std::vector<SubBuild*> copies;
    for (size_t i = 0; i < t.SubBuilds.size(); ++i)
    {
        SubBuild* u = t.SubBuilds[i];
        const int32_t m = u->Multiplier();
        // Cleared after the multiplier is read and before cloning, so that the copies carry no
        // multi-builds either.
        u->MultiBuilds.clear();
        // Detached while it is cloned, so that the deep copy cannot follow this link up into the
        // step and the tree above it. The link is restored after the loop.
        u->Parent = nullptr;
        copies.clear();
        // The master counts as the first build: a multiplier of 3 makes two copies, and 1 or less
        // makes none.
        for (int32_t k = 1; k < m; ++k)
        {
            SubBuild* copy = ObjectExtensions::DeepClone(u, budget.Arena);
            copy->Parent = &t;
            copies.push_back(copy);
            budget.Check();
        }
        u->Parent = &t;
        // All copies in one insert, so that many multi-builds of one master cost no more than their copies.
        t.SubBuilds.insert(t.SubBuilds.begin() + static_cast<std::ptrdiff_t>(i) + 1, copies.begin(),
                           copies.end());
        // Skips the new copies, which need no expansion. With the master at 0 and two copies at 1
        // and 2, the loop goes on at 3.
        i += copies.size();
    }
}

void ExpandSubBuild(SubBuild& s, const ExpansionBudget& budget)
{
    for (Step* t : s.Steps)
        ExpandStep(*t, budget);
}

// An unsigned 32-bit number as bag names give it (white space and a "+" allowed).
bool TryParseBagNumber(const Text& name, uint32_t& number)
{
    if (!name)
        return false;
    std::string_view t = *name;
    while (!t.empty() && (t.front() == ' ' || (t.front() >= '\t' && t.front() <= '\r')))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || (t.back() >= '\t' && t.back() <= '\r')))
        t.remove_suffix(1);
    // One sign at most, directly before the digits: "+12" passes, while "+ 12", "++12" and "-12"
    // fail at the digit check.
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    if (t.empty())
        return false;
    uint64_t value = 0;
    for (char c : t)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        // Checked after every digit, so value is at most 4294967295 before the next multiplication
        // and the 64-bit sum cannot overflow. "4294967296" is refused.
        if (value > 0xFFFFFFFFULL)
            return false;
    }
    // Written on success only; after a failure the caller's number is unchanged.
    number = static_cast<uint32_t>(value);
    return true;
}
}  // namespace

CameraInfo* DerivedDataGenerator::MakeStandardCamera(const BICamera& camera, ModelArena& arena)
{
    // Made in the arena, which owns it; each call makes a new camera.
    auto* info = arena.Make<CameraInfo>();
    info->Name = std::string("standard camera");
    info->HorizontalFieldOfView = CameraInfo::StandardHorizontalFieldOfView;
    info->Distance = camera.CameraDistance;
    info->Orthographic = camera.CameraType == BICamera::Type::OrthographicFront;
    info->Transformation = camera.ToTransform();
    info->ScaleFactor = camera.ScaleFactor;
    return info;
}

Matrix4x4 DerivedDataGenerator::OrientationMatrix(const BIOrientation& o)
{
    // Turns about Z, then X, then Y, with angles in radians. The pivot stays in place apart from
    // Translation: for a half turn about Y with the pivot at x = 1, the pivot turns to -1 and the
    // offset is 1 + 1 = 2, which brings it back to 1.
    Matrix4x4 r = Matrix4x4::CreateRotationZ(o.Rotation.Z) * Matrix4x4::CreateRotationX(o.Rotation.X) *
                  Matrix4x4::CreateRotationY(o.Rotation.Y);
    // The turn without translation, so that p -> (p - Pivot) * R + Pivot + Translation.
    r.SetTranslation(o.Translation + o.Pivot - Engine::TransformNormal(o.Pivot, r));
    return r;
}

Explode* DerivedDataGenerator::GetContainingExplode(const Bone* bone, std::span<Explode* const> explosions,
                                                    CurrentBones* currentBones)
{
    for (Explode* e : explosions)
    {
        for (const ExplodedPart* part : e->ExplodedParts)
        {
            if (!part->Part)
                continue;
            // Asked of every part passed: it makes an empty list for a shape that has none.
            const auto& bones = part->Part->Bones();
            // A bone is held by its own part only.
            if (currentBones && bone && bone->Parent)
            {
                // The pointer comparison rules out other parts cheaply, so only the bone's own
                // part is asked for its current bones.
                if (part->Part == bone->Parent && currentBones->Holds(*part->Part, bone))
                    return e;
            }
            else if (currentBones ? currentBones->Holds(*part->Part, bone)
                                  : std::find(bones.begin(), bones.end(), bone) != bones.end())
            {
                // (A bone without a Parent, from a refid reader: each part's bones are looked at
                // once for all the views.)
                return e;
            }
        }
        // Nested explodes are searched only after this one's own parts, so the outer explode wins
        // if both hold the bone.
        if (Explode* inner = GetContainingExplode(bone, e->Explosions, currentBones))
            return inner;
    }
    return nullptr;
}

void DerivedDataGenerator::ExplodeWorldSpace(const Explode& e, Matrix4x4& rig, Matrix4x4& exploded)
{
    rig = e.RigTransformation.ToMatrix();
    exploded = e.ExplodedTransformation.ToMatrix();
    // A top-level explode's matrices are already in world space; a nested one is relative to its
    // parent, so a rig at x = 2 under a parent rig at 10 lies at 12.
    if (!e.Parent)
        return;
    Matrix4x4 parentRig, parentExploded;
    ExplodeWorldSpace(*e.Parent, parentRig, parentExploded);
    rig = rig * parentRig;
    exploded = exploded * parentExploded;
}

void DerivedDataGenerator::Finish(BuildingExperience& experience, const KordlVersion& version,
                                  BuildingExperienceOptions options)
{
    // Taken once before the loop, so that the copies made for one instruction do not raise the
    // bound for the next.
    const size_t objectsRead = experience.Arena().Count();
    for (BuildingInstruction* bi : experience.BuildingInstructions)
        FinishInstruction(experience, *bi, version, options, objectsRead);
    if (version.Major > 6)
        return;
    ConvertBags(experience);
}

void DerivedDataGenerator::FinishInstruction(BuildingExperience& experience, BuildingInstruction& bi,
                                             const KordlVersion& version, BuildingExperienceOptions options,
                                             size_t objectsRead)
{
    if (!bi.RootSubBuild)
        Incomplete("a building instruction has no root sub-build");
    SubBuild& r = *bi.RootSubBuild;
    ModelArena& arena = experience.Arena();
    // Expanded before anything is derived, so that each copy gets its own inherited values, step
    // numbers and cameras.
    if (HasOption(options, BuildingExperienceOptions::DuplicateMultibuildMaster))
        ExpandSubBuild(r, ExpansionBudget(arena, objectsRead));

    const ArrowVisualDesign defaults{1, 1};
    // These root values reach every node for which neither the node nor one above it says
    // otherwise.
    ApplyInherited(r, Inherited{&defaults, 1, PreferredFitting::subBuild});
    ViewGenerator views(version, arena);
    GenerateChronologicalSteps(bi, r, views);
}

void DerivedDataGenerator::ConvertBags(BuildingExperience& experience)
{
    auto& systems = experience.BrickGroupsSystems;
    auto it = std::find_if(systems.begin(), systems.end(),
                           [](const BrickGroupSystem* s) { return s->Name && *s->Name == "BOMBags"; });
    if (it == systems.end())
        return;
    BrickGroupSystem* system = *it;
    // Drops only the list's pointer; the group system itself is still read below.
    systems.erase(it);

    ModelArena& arena = experience.Arena();
    if (!experience.Bags)
        experience.Bags = arena.Make<BagStructure>(arena);
    BagStructure& bags = *experience.Bags;
    uint32_t first = 0;
    // The first group's name settles the scheme for all: names starting with "7" then "3" give
    // bags 7 and 3, while "A" then "B" are counted as 1 and 2.
    const bool numeric = !system->Groups.empty() && TryParseBagNumber(system->Groups.front()->Name, first);
    uint32_t counter = 0;
    for (const BrickGroup* group : system->Groups)
    {
        if (group->Name && *group->Name == "Loose bricks")
        {
            // Loose bricks make no bag and use up no number.
            bags.Loose->Bricks.insert(bags.Loose->Bricks.end(), group->Bricks.begin(), group->Bricks.end());
            continue;
        }
        uint32_t number = 0;
        if (numeric)
        {
            // Once the first name was a number, a later one that is not stops the read instead of
            // getting a made-up number.
            if (!TryParseBagNumber(group->Name, number))
                throw FormatException("Bag group name is not a bag number: " + group->Name.value_or(""));
        }
        else
        {
            number = ++counter;
        }
        Bag* bag = arena.Make<Bag>(std::string(), Bag::BagCategory::numbered, number, group->Name);
        bag->Bricks = group->Bricks;
        bags.Numbered.push_back(bag);
    }
    // Counted bags are appended in rising order already. The stable sort keeps bags with equal
    // numbers in file order.
    if (numeric)
        std::stable_sort(bags.Numbered.begin(), bags.Numbered.end(),
                         [](const Bag* a, const Bag* b) { return a->Number < b->Number; });
}
}  // namespace VEXO::QUIBLib::Internal
