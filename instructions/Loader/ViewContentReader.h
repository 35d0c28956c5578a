#pragma once
// Reading that the readers of every version share: a view's function arrows and, inside an
// explode, the arrows and the deformed bones. The readers differ only in how references
// are written (refIDs or uuids) and in a few version defaults, which they pass in.
#include <cstddef>
#include <string>
#include <unordered_map>

#include "instructions/Exceptions.h"
#include "instructions/Internal/CurrentBones.h"
#include "instructions/Internal/GenericParser.h"
#include "instructions/Internal/LoadMap.h"

namespace VEXO::QUIBLib::Internal::Loader::ViewContent
{
// The text that names an element in error messages: its `idAttribute`, or "(none)".
std::string IdText(const XmlNode& node, XmlName idAttribute);

// The "FunctionArrows" child of a view: straight, arc and barrel arrows, each kind in file
// order, appended to the view's lists.
void ReadFunctionArrows(const XmlNode& viewNode, View& view, ModelArena& arena);

// An explode's exploded parts found by part and by bone, the first in order as a walk over
// them finds it. A small explode (a few parts, a few bones in all) is walked; for a larger one
// a table is made on first use, so that each lookup costs the same whatever the count. The
// explode's parts and their shapes must not change while the finder is used.
class ExplodedPartFinder
{
public:
    ExplodedPartFinder(const Explode& explode, CurrentBones& currentBones)
        : _explode(explode), _currentBones(currentBones)
    {
    }

    // The first exploded part of that part (null when none is).
    ExplodedPart* ByPart(const Part* part);
    // The exploded part whose current shape holds the bone; null for no bone or when no part does.
    ExplodedPart* HoldingBone(const Bone* bone);

private:
    static constexpr size_t Walked = 8;
    static constexpr size_t WalkedBones = 64;

    const Explode& _explode;
    CurrentBones& _currentBones;
    std::unordered_map<const Part*, ExplodedPart*> _byPart;
    std::unordered_map<const Bone*, ExplodedPart*> _byBone;
    bool _byPartMade = false;
    bool _byBoneMade = false;    // walk or tables chosen
    bool _byBoneFilled = false;  // the table by bone, for bones without a part
    bool _walkBones = true;
};

// The head or tail point of an "Arrow" element ("headOffset", "headTangent", "headTip" and
// the same with "tail"); `pointedByDefault` is the tip when the element names none.
Arrow::Point ReadArrowPoint(const XmlNode& node, bool head, bool pointedByDefault);

// The arrow of an "Arrow" element, pointing at `bone`: position, then the design that
// `readDesign(node)` gives (the versions read it differently), then head and tail (swapped by
// "reverseDirection"). `pointedHeadDefault`: the head's tip when the element names none.
template <class ReadDesign>
Arrow* ReadArrow(const XmlNode& node, Bone* bone, bool pointedHeadDefault, ModelArena& arena, ReadDesign&& readDesign)
{
    auto* arrow = arena.Make<Arrow>();
    arrow->Bone = bone;
    arrow->Position = Position3D(GenericParser::ReadVector3(node, "position", Vector3{0.0f, 0.0f, 0.0f}));
    arrow->LocalDesign = readDesign(node);
    Arrow::Point head = ReadArrowPoint(node, true, pointedHeadDefault);
    Arrow::Point tail = ReadArrowPoint(node, false, false);
    if (GenericParser::ReadBoolean(node, "reverseDirection"))
        std::swap(head, tail);
    arrow->Head = head;
    arrow->Tail = tail;
    return arrow;
}

// The "Bone" children of a "PartDeformation": the transformation of each bone, by its index
// among the bones of the deformation's part. Errors name the explode by its `idAttribute`.
void ReadDeformedBones(const XmlNode& deformationNode, SkeletalDeformation& deformation,
                       const XmlNode& explodeNode, XmlName idAttribute);
}  // namespace VEXO::QUIBLib::Internal::Loader::ViewContent
