#pragma once
// Views, explosions, explosion arrows and function arrows.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "instructions/Model/Bricks.h"
#include "instructions/Model/Cameras.h"
#include "instructions/Model/Entries.h"
#include "instructions/Model/ModelObject.h"
#include "instructions/Model/Values.h"

namespace VEXO::QUIBLib
{
class Step;
class SubBuild;
class Explode;
class BIOrientation;
class BIOrientationReference;

// Which of a view's fitting boxes the camera fits.
enum class PreferredFitting : int32_t
{
    inBrick = 0,
    visible = 1,
    subBuild = 2,
};

// Colour and style of explosion arrows; unset members are taken from defaults.
struct ArrowVisualDesign
{
    std::optional<int32_t> ColorId;
    std::optional<int32_t> Style;

    void ApplyDefaults(const ArrowVisualDesign* defaults)
    {
        if (!defaults)
            return;
        if (!ColorId)
            ColorId = defaults->ColorId;
        if (!Style)
            Style = defaults->Style;
    }
    std::string ToString() const;
};

class AddedViewBrick : public ModelObject
{
public:
    QUIBLib::Brick* Brick = nullptr;
    ModelObject* CloneObject(CloneContext& context) const override;
};

class RemovedViewBrick : public ModelObject
{
public:
    QUIBLib::Brick* Brick = nullptr;
    ModelObject* CloneObject(CloneContext& context) const override;
};

class GhostedViewBrick : public ModelObject
{
public:
    QUIBLib::Brick* Brick = nullptr;
    float Opacity = 0.0f;
    ModelObject* CloneObject(CloneContext& context) const override;
};

// How a part is bent while exploded.
class IPartDeformation : public ModelObject
{
public:
    virtual ~IPartDeformation() = default;
    virtual QUIBLib::Part* GetPart() const = 0;
};

class SkeletalDeformation : public IPartDeformation
{
public:
    QUIBLib::Part* Part = nullptr;
    // The placement each listed bone takes instead of its own, in file order.
    IdentityMap<Bone, QUIBLib::Transformation> DeformedBones;

    QUIBLib::Part* GetPart() const override { return Part; }
    ModelObject* CloneObject(CloneContext& context) const override;
};

// An explosion arrow along the path of an exploded part.
class Arrow : public ModelObject
{
public:
    enum class TipStyle : int32_t
    {
        Flat = 0,
        Pointed = 1,
    };
    struct Point
    {
        Position3D Tangent;
        float Offset = 0.0f;
        TipStyle Tip = TipStyle::Flat;
    };
    using VisualDesign = ArrowVisualDesign;

    QUIBLib::Bone* Bone = nullptr;
    Position3D Position;
    Point Head;
    Point Tail;
    VisualDesign LocalDesign;

    int32_t ColorId() const { return LocalDesign.ColorId.value_or(1); }
    int32_t Style() const { return LocalDesign.Style.value_or(1); }
    ModelObject* CloneObject(CloneContext& context) const override;
};

class ExplodedPart : public ModelObject
{
public:
    QUIBLib::Explode* Parent = nullptr;
    QUIBLib::Part* Part = nullptr;
    IPartDeformation* PartDeformation = nullptr;
    ModelList<Arrow*> Arrows;
    std::optional<Identifier> Variant;

    // Its own variant when set, else the part's shape.
    Identifier Shape() const;
    ModelObject* CloneObject(CloneContext& context) const override;
};

// One exploded group of parts.
class Explode : public ModelObject
{
public:
    ModelString PersistentId;
    ModelText Name;
    Explode* Parent = nullptr;
    ModelList<Explode*> Explosions;
    Transformation RigTransformation;
    Transformation ExplodedTransformation;
    ModelList<ExplodedPart*> ExplodedParts;

    ModelObject* CloneObject(CloneContext& context) const override;
};

// An arrow that shows the motion of a function of the model.
class FunctionArrow : public ModelObject
{
public:
    enum class TipStyle : int32_t
    {
        Flat = 0,
        Pointed = 1,
    };

    QUIBLib::Transformation Transformation;
    float WidthScale = 0.0f;
    TipStyle HeadTip = TipStyle::Flat;
    TipStyle TailTip = TipStyle::Flat;
    std::optional<int32_t> InternalColorId;

    int32_t ColorId() const { return InternalColorId.value_or(1); }
};

class StraightFunctionArrow : public FunctionArrow
{
public:
    double Length = 0.0;
    ModelObject* CloneObject(CloneContext& context) const override;
};

class ArcFunctionArrow : public FunctionArrow
{
public:
    double Radius = 0.0;
    double SweepAngle = 0.0;
    ModelObject* CloneObject(CloneContext& context) const override;
};

class BarrelFunctionArrow : public FunctionArrow
{
public:
    double Radius = 0.0;
    double SweepAngle = 0.0;
    ModelObject* CloneObject(CloneContext& context) const override;
};

// One picture of the model in the instructions.
class View : public ModelObject
{
public:
    View(QUIBLib::Step* step, ModelObject* parent, ModelArena& arena);

    QUIBLib::Step* Step = nullptr;
    // The step itself for a step's own view, else the ExtraView, RealSizeView,
    // EndOnHighView or StartImageView that holds the view.
    ModelObject* Parent = nullptr;
    ModelList<Explode*> Explosions;
    CameraInfo* Camera = nullptr;
    Transformation ModelTransformation;
    BIOrientation* Orientation = nullptr;
    BIOrientationReference* OrientationReference = nullptr;
    Box InBricksCameraFitting;
    Box VisibleElementsCameraFitting;
    Box SubBuildElementsCameraFitting;
    Box PreferredFitting;
    ModelText PersistentId;
    ModelList<AddedViewBrick*> AddedBricks;
    ModelList<RemovedViewBrick*> RemovedBricks;
    ModelList<GhostedViewBrick*> GhostedBricks;
    ModelList<StraightFunctionArrow*> StraightFunctionArrows;
    ModelList<ArcFunctionArrow*> ArcFunctionArrows;
    ModelList<BarrelFunctionArrow*> BarrelFunctionArrows;
    Internal::BICamera* BICamera = nullptr;
    BIOrientation* LocalOrientation = nullptr;
    BIOrientationReference* LocalOrientationReference = nullptr;
    std::optional<Box> InternalCameraRangeFitting;

    // The explicit fitting region, or the zero box.
    Box CameraRangeFitting() const { return InternalCameraRangeFitting.value_or(Box{}); }
    ModelObject* CloneObject(CloneContext& context) const override;
};

// The four holders of a named view. `Parent` is a step (a sub-build for StartImageView).
template <class TParent>
class NamedView : public ModelObject
{
public:
    ModelText Name;
    TParent* Parent = nullptr;
    ModelList<Behavior> Behaviors;
    QUIBLib::View* View = nullptr;
};

class ExtraView : public NamedView<Step>
{
public:
    ModelObject* CloneObject(CloneContext& context) const override;
};
class RealSizeView : public NamedView<Step>
{
public:
    ModelObject* CloneObject(CloneContext& context) const override;
};
class EndOnHighView : public NamedView<Step>
{
public:
    ModelObject* CloneObject(CloneContext& context) const override;
};
class StartImageView : public NamedView<SubBuild>
{
public:
    ModelObject* CloneObject(CloneContext& context) const override;
};
}  // namespace VEXO::QUIBLib
