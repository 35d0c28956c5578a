#pragma once
// Queries on single bricks, parts and explodes: brick kinds and sticker data, the keys
// that group bricks (colour key, element tag, resource tag, part instance key), part
// tests, explode traversals, orderings, and conversions to engine values. Stateless.
//
// A brick's kind is decided by its first part. A brick without parts (or a part without
// bones) has no kind: the queries log a warning and give the neutral answer (false, the
// default identifier, the keys built from the brick's own fields).
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "instructions/Model/Model.h"

namespace VEXO::ModelSDK
{
using QUIBLib::Brick;
using QUIBLib::DecorationDescription;
using QUIBLib::Explode;
using QUIBLib::ExplodedPart;
using QUIBLib::Identifier;
using QUIBLib::Part;

class BrickExtensions
{
public:
    static bool IsStickerBrick(const Brick& brick);
    static bool IsFlexBrick(const Brick& brick);
    static bool IsVariantBrick(const Brick& brick);
    // The sticker sheet of a sticker brick; the default identifier otherwise.
    static Identifier GetStickerSheet(const Brick& brick);
    // The first part's sticker decoration (without a sticker test).
    static DecorationDescription GetStickerDecorationDescription(const Brick& brick);

    // "_" and the persistent id for a sticker brick; else "_colour:Shader" for every
    // surface of every part, then "_name:surface" for every decoration.
    static std::string GetColorIdentifier(const Brick& brick);
    // Two bricks have similar colours when their keys are equal: the colour identifier. Callers
    // that group bricks by colour likeness group them by this key.
    static std::string SimilarColorKey(const Brick& brick) { return GetColorIdentifier(brick); }
    static bool HasSimilarColorWith(const Brick& brickA, const Brick& brickB);
    // Equal for bricks that look the same in a parts list.
    static std::string UniqueEOPTag(const Brick& brick);
    // The first brick of each element tag, in order of first appearance.
    static std::vector<Brick*> GetUniques(const std::vector<Brick*>& bricks);
    // The key under which loaded geometry and decorations are shared: the design id, "_"
    // and each non-zero variant id, then the decoration-brief id with no separator.
    static std::string ResourceTag(const Brick& brick);
    // The scene key of one part of a brick.
    static std::string GetBrickPartInstanceID(const Brick& brick, const Part& part);
};

class ExplodeExtension
{
public:
    // Appends the exploded parts of the explode and its nested explodes, depth first.
    static void GetExplodedParts(const Explode& explode, std::vector<ExplodedPart*>& list);
    static bool HasArrows(const Explode& explode);
    static bool HasVariants(const Explode& explode);
};
}  // namespace VEXO::ModelSDK

namespace VEXO::QUIBLib
{
class PartExtensions
{
public:
    static bool IsVariant(const Part& part) { return part.Variant.has_value(); }
    static bool IsFlex(const Part& part) { return part.PartType == Part::Type::Flex; }
    static bool IsSticker(const Part& part) { return part.PartType == Part::Type::Sticker; }
    // The first bone of the current shape is turned (engine Euler angles, squares summed,
    // above 0.01) or moved (squared distance above 0.000001).
    static bool HasTransformation(const Part& part);
};

class ExplodedPartExtension
{
public:
    static std::optional<Identifier> GetVariant(const ExplodedPart& explodedPart) { return explodedPart.Variant; }
};

class IdentifierExtension
{
public:
    // By id, then by revision (a missing revision first; letters compared ignoring case
    // first, lower case before upper case on a tie). -1, 0 or 1.
    static int CompareTo(const Identifier& a, const Identifier& b);
};

class SurfaceDescriptionExtension
{
public:
    // By colour id alone. -1, 0 or 1.
    static int CompareTo(const SurfaceDescription& surface1, const SurfaceDescription& surface2);
};

class QUIBExtensions
{
public:
    // Plain copies, no change of frame.
    static Engine::Vector3 ToPluvoVector3(const Vector3& v);
    static Engine::Quaternion ToPluvoQuaternion(const Quaternion& q);
    // The engine TRS matrix of the placement in the engine frame, unit scale.
    static Engine::Matrix4x4 ToTRSMatrix4x4(const Transformation& t);
};
}  // namespace VEXO::QUIBLib
