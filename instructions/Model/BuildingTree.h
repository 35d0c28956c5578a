#pragma once
// The building tree: instructions, sub-builds, steps, bags, configurations and groups.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "instructions/Model/Bricks.h"
#include "instructions/Model/Cameras.h"
#include "instructions/Model/Entries.h"
#include "instructions/Model/ModelObject.h"
#include "instructions/Model/Values.h"
#include "instructions/Model/Views.h"

namespace VEXO::QUIBLib
{
class GraphNode;
class Step;
class SubBuild;
class MultiBuild;

// The orientation in which the model is shown for a sub-build or a view.
class BIOrientation : public ModelObject
{
public:
    Vector3 Pivot{0.0f, 0.0f, 0.0f};
    Vector3 Rotation{0.0f, 0.0f, 0.0f};  // Euler angles about X, Y, Z in radians
    Vector3 Translation{0.0f, 0.0f, 0.0f};
    ModelObject* CloneObject(CloneContext& context) const override;
};

// The frame in which an orientation applies.
class BIOrientationReference : public ModelObject
{
public:
    explicit BIOrientationReference(bool inherit) : Inherit(inherit) {}
    Bone* ReferenceBone = nullptr;
    // True: take the reference of the step before or of the enclosing sub-build.
    bool Inherit = false;
    ModelObject* CloneObject(CloneContext& context) const override;
};

class InBrick : public ModelObject
{
public:
    ModelText Name;
    QUIBLib::Brick* Brick = nullptr;
    ModelList<Behavior> Behaviors;
    ModelObject* CloneObject(CloneContext& context) const override;
};

class SubBuild : public ModelObject
{
public:
    explicit SubBuild(ModelArena& arena);

    Step* Parent = nullptr;
    ModelText Name;
    ModelList<Behavior> Behaviors;
    ModelList<Step*> Steps;
    ModelList<Step*> ChronologicalSteps;
    ModelList<CameraFittingRange*> CameraFittingRanges;
    ModelText PersistentId;
    ModelList<StartImageView*> StartImageViews;
    Box VisibleElementsCameraFitting;
    Internal::BICamera* BICamera = nullptr;
    BIOrientation* Orientation = nullptr;
    BIOrientationReference* OrientationReference = nullptr;
    ArrowVisualDesign ArrowDesign;
    ModelList<MultiBuild*> MultiBuilds;
    std::optional<int32_t> FunctionArrowColorId;
    std::optional<QUIBLib::PreferredFitting> InternalPreferredFitting;

    int32_t Multiplier() const { return static_cast<int32_t>(MultiBuilds.size()) + 1; }
    ModelObject* CloneObject(CloneContext& context) const override;
};

class Step : public ModelObject
{
public:
    Step() = default;

    ModelText Name;
    SubBuild* Parent = nullptr;
    ModelList<InBrick*> InBricks;
    ModelList<ExtraView*> ExtraViews;
    ModelList<RealSizeView*> RealSizeViews;
    ModelList<EndOnHighView*> EndOnHighViews;
    ModelList<SubBuild*> SubBuilds;
    ModelList<MultiBuild*> MultiBuilds;
    ModelList<Behavior> Behaviors;
    QUIBLib::View* View = nullptr;
    int32_t ChronologicalIndex = 0;
    int32_t LocalIndex = 0;
    ArrowVisualDesign ArrowDesign;
    std::optional<int32_t> FunctionArrowColorId;
    std::optional<QUIBLib::PreferredFitting> InternalPreferredFitting;

    bool DontShootInEye() const { return HasBehavior(Behaviors, "dontShootInTheEye"); }
    // Members of the step's own view, for older callers.
#define ZORV_STEP_VIEW_MEMBER(Type, Name)                                     \
    [[deprecated("This value has been moved into View.")]] Type& Name()       \
    {                                                                         \
        return View->Name;                                                    \
    }
    ZORV_STEP_VIEW_MEMBER(ModelList<Explode*>, Explosions)
    ZORV_STEP_VIEW_MEMBER(CameraInfo*, Camera)
    ZORV_STEP_VIEW_MEMBER(Transformation, ModelTransformation)
    ZORV_STEP_VIEW_MEMBER(BIOrientation*, Orientation)
    ZORV_STEP_VIEW_MEMBER(BIOrientationReference*, OrientationReference)
    ZORV_STEP_VIEW_MEMBER(Box, InBricksCameraFitting)
    ZORV_STEP_VIEW_MEMBER(Box, VisibleElementsCameraFitting)
    ZORV_STEP_VIEW_MEMBER(Box, SubBuildElementsCameraFitting)
    ZORV_STEP_VIEW_MEMBER(ModelText, PersistentId)
    ZORV_STEP_VIEW_MEMBER(Internal::BICamera*, BICamera)
    ZORV_STEP_VIEW_MEMBER(BIOrientation*, LocalOrientation)
    ZORV_STEP_VIEW_MEMBER(BIOrientationReference*, LocalOrientationReference)
#undef ZORV_STEP_VIEW_MEMBER
    [[deprecated("This value has been moved into View.")]] Box CameraRangeFitting() const
    {
        return View->CameraRangeFitting();
    }
    bool RightVsWrong() const { return HasBehavior(Behaviors, "rightVsWrong"); }
    bool Customization() const { return HasBehavior(Behaviors, "basicCustomization"); }

    ModelObject* CloneObject(CloneContext& context) const override;
};

// One repetition of a sub-build placed in a step.
class MultiBuild : public ModelObject
{
public:
    Step* Parent = nullptr;
    ModelText Name;
    std::vector<QUIBLib::Brick*> Bricks;
    // For each actual brick, the brick of the master sub-build it stands for.
    IdentityMap<QUIBLib::Brick, QUIBLib::Brick*> BrickMap;
    SubBuild* Master = nullptr;
    ModelObject* CloneObject(CloneContext& context) const override;
};

class VisibilityRange : public ModelObject
{
public:
    enum class VisibilityState : int32_t
    {
        Out = 0,
        Hidden = 1,
    };
    ModelText Name;
    VisibilityState State = VisibilityState::Out;
    Step* StartStep = nullptr;
    Step* EndStep = nullptr;
    std::vector<Brick*> Bricks;
    ModelObject* CloneObject(CloneContext& context) const override;
};

class BuildingInstruction : public ModelObject
{
public:
    explicit BuildingInstruction(ModelArena& arena);

    ModelText Name;
    std::vector<Meta> Metas;
    ModelList<Behavior> Behaviors;
    SubBuild* RootSubBuild = nullptr;
    std::vector<Step*> ChronologicalSteps;
    std::vector<VisibilityRange*> VisibilityRanges;
    ModelString PersistentId;
    ModelObject* CloneObject(CloneContext& context) const override;
};

enum class ConfigType : int32_t
{
    design = 0,
    pose = 1,
    inspiration = 2,
};

// A named build with its bricks and nested builds. Never duplicated by the deep copy.
class Build : public ModelObject
{
public:
    Build(Text uuid, Text name) : UUID(std::move(uuid)), Name(std::move(name)) {}
    ModelText UUID;
    ModelText Name;
    std::vector<Build*> NestedBuilds;
    std::vector<Brick*> Bricks;
    ModelText MainCategory;
    ModelText SubCategory;
};

// One alternative build of the set. Never duplicated by the deep copy.
class Configuration : public ModelObject
{
public:
    explicit Configuration(ConfigType type) : Type(type) {}
    ConfigType Type;
    std::vector<Build*> Builds;
};

class Bag : public ModelObject
{
public:
    enum class BagCategory : int32_t
    {
        numbered = 0,
        colorSorted = 1,
        excluded = 2,
        loose = 3,
    };
    Bag(Text uuid, BagCategory category, uint32_t number, Text name)
        : UUID(std::move(uuid)), Category(category), Number(number), Name(std::move(name))
    {
    }
    ModelText UUID;
    BagCategory Category;
    uint32_t Number;
    ModelText Name;
    std::vector<Brick*> Bricks;
    ModelObject* CloneObject(CloneContext& context) const override;
};

class BagStructure : public ModelObject
{
public:
    explicit BagStructure(ModelArena& arena);
    std::vector<Bag*> Numbered;
    std::vector<Bag*> ColorSorted;
    std::vector<Bag*> Excluded;
    Bag* Loose = nullptr;
    ModelObject* CloneObject(CloneContext& context) const override;
};

class BrickGroup : public ModelObject
{
public:
    ModelText Name;
    std::vector<Brick*> Bricks;
    ModelList<Behavior> Behaviors;
    ModelString PersistentId;
    ModelObject* CloneObject(CloneContext& context) const override;
};

class BrickGroupSystem : public ModelObject
{
public:
    ModelText Name;
    std::vector<BrickGroup*> Groups;
    ModelObject* CloneObject(CloneContext& context) const override;
};

// A read-only brick list; nothing in the system creates one.
class Elements : public ModelObject
{
public:
    std::vector<Brick*> Bricks;
};

// Root object of a building-instructions read. Owns every object of the read.
class BuildingExperience : public ModelObject
{
public:
    explicit BuildingExperience(std::shared_ptr<ModelArena> arena);

    ModelText Name;
    std::vector<Meta> Metas;
    std::vector<BrickGroupSystem*> BrickGroupsSystems;
    std::optional<std::vector<Configuration*>> Configurations;
    BagStructure* Bags = nullptr;
    std::vector<BuildingInstruction*> BuildingInstructions;
    GraphNode* Graph = nullptr;

    ModelArena& Arena() const { return *_arena; }

private:
    std::shared_ptr<ModelArena> _arena;
};

// Root object of a model-only read (bricks without instructions).
class Model : public ModelObject
{
public:
    explicit Model(std::shared_ptr<ModelArena> arena) : _arena(std::move(arena)) {}

    ModelText Name;
    std::vector<Meta> Metas;
    std::vector<Brick*> Bricks;
    std::optional<std::vector<Configuration*>> Configurations;
    BagStructure* Bags = nullptr;

    ModelArena& Arena() const { return *_arena; }

private:
    std::shared_ptr<ModelArena> _arena;
};
}  // namespace VEXO::QUIBLib
