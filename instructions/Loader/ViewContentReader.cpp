/*
 * Turns function arrows, arrow points and deformed bones from XML into model data, and finds the
 * exploded part that a part or bone belongs to. The reading functions keep no state and take what
 * differs between callers, such as the id attribute and the default tip, as arguments. The finder
 * does keep state: its first lookup by bone fixes whether it walks the parts or uses tables, and
 * each table is filled once and then reused.
 */
#include "instructions/Loader/ViewContentReader.h"

#include <algorithm>

namespace VEXO::QUIBLib::Internal::Loader::ViewContent
{
std::string IdText(const XmlNode& node, XmlName idAttribute)
{
    auto a = node.Attribute(idAttribute);
    return a ? std::string(*a) : std::string("(none)");
}

void ReadFunctionArrows(const XmlNode& viewNode, View& view, ModelArena& arena)
{
    XmlNode arrows = viewNode.Child("FunctionArrows");
    if (!arrows)
        return;
    // Shared by the three kinds and run before each reads its own sizes. With neither tip given,
    // the head is pointed and the tail flat; a missing widthScale gives 1.
    auto common = [](const XmlNode& node, FunctionArrow& arrow) {
        arrow.Transformation = GenericParser::ReadTransformation(node);
        arrow.WidthScale = GenericParser::ReadOptionalFloat(node, "widthScale").value_or(1.0f);
        arrow.HeadTip = GenericParser::ReadOptionalBoolean(node, "headTip").value_or(true)
                            ? FunctionArrow::TipStyle::Pointed
                            : FunctionArrow::TipStyle::Flat;
        arrow.TailTip = GenericParser::ReadOptionalBoolean(node, "tailTip").value_or(false)
                            ? FunctionArrow::TipStyle::Pointed
                            : FunctionArrow::TipStyle::Flat;
        arrow.InternalColorId = GenericParser::ReadOptionalInt(node, "color");
    };
    arrows.ForEachChild("StraightArrow", [&](XmlNode node) {
        auto* arrow = arena.Make<StraightFunctionArrow>();
        common(node, *arrow);
        arrow->Length = GenericParser::ReadFloat(node, "length");
        // Appended last, so an arrow whose reading throws never reaches the view's list.
        view.StraightFunctionArrows.push_back(arrow);
    });
    arrows.ForEachChild("ArcArrow", [&](XmlNode node) {
        auto* arrow = arena.Make<ArcFunctionArrow>();
        common(node, *arrow);
        arrow->Radius = GenericParser::ReadFloat(node, "radius");
        arrow->SweepAngle = GenericParser::ReadFloat(node, "sweepAngle");
        view.ArcFunctionArrows.push_back(arrow);
    });
    arrows.ForEachChild("BarrelArrow", [&](XmlNode node) {
        auto* arrow = arena.Make<BarrelFunctionArrow>();
        common(node, *arrow);
        arrow->Radius = GenericParser::ReadFloat(node, "radius");
        arrow->SweepAngle = GenericParser::ReadFloat(node, "sweepAngle");
        view.BarrelFunctionArrows.push_back(arrow);
    });
}

// Up to 8 exploded parts are compared one by one; with 9 or more a hash table answers. Both give
// the first match, because emplace leaves an existing key alone.
ExplodedPart* ExplodedPartFinder::ByPart(const Part* part)
{
    if (_explode.ExplodedParts.size() <= Walked)
    {
        for (ExplodedPart* exploded : _explode.ExplodedParts)
            if (exploded->Part == part)
                return exploded;
        return nullptr;
    }
    if (!_byPartMade)
    {
        _byPart.reserve(_explode.ExplodedParts.size());
        for (ExplodedPart* exploded : _explode.ExplodedParts)
            _byPart.emplace(exploded->Part, exploded);  // the first of a part stays
        _byPartMade = true;
    }
    auto it = _byPart.find(part);
    return it == _byPart.end() ? nullptr : it->second;
}

ExplodedPart* ExplodedPartFinder::HoldingBone(const Bone* bone)
{
    if (!bone)
        return nullptr;
    if (!_byBoneMade)
    {
        // The bones the parts hold now (a shape without a list holds none).
        size_t held = 0;
        for (const ExplodedPart* exploded : _explode.ExplodedParts)
            if (exploded->Part)
                if (const auto* bones = exploded->Part->FindShapeSpecificBones(exploded->Part->Shape()))
                    held += bones->size();
        // Both limits must hold for a walk, and the choice stays for the finder's life. Three
        // parts of 20 bones give held = 60 and are walked; four give 80 and go to the lookups
        // below, though ByPart still walks the four parts.
        _walkBones = _explode.ExplodedParts.size() <= Walked && held <= WalkedBones;
        _byBoneMade = true;
    }
    const Part* holder = bone->Parent ? bone->Parent : _currentBones.HolderOf(bone);
    if (!_walkBones && holder)
    {
        // A bone is held by its own part only: the first exploded part of that part, if its
        // current shape holds the bone.
        ExplodedPart* exploded = ByPart(holder);
        // Holds is asked about the part, not the exploded entry, so later entries of the same part
        // would give the same answer.
        return exploded && _currentBones.Holds(*holder, bone) ? exploded : nullptr;
    }
    // Reached only when neither the bone nor _currentBones names a holder, so the table is not
    // built until such a bone turns up.
    if (!_walkBones && !_byBoneFilled)
    {
        _byBoneFilled = true;
        for (ExplodedPart* exploded : _explode.ExplodedParts)
            if (exploded->Part)
                if (const auto* bones = exploded->Part->FindShapeSpecificBones(exploded->Part->Shape()))
                    for (const Bone* b : *bones)
                        _byBone.emplace(b, exploded);  // the first part holding a bone stays
    }
    if (_walkBones)
    {
        for (ExplodedPart* exploded : _explode.ExplodedParts)
        {
            if (!exploded->Part)
                continue;
            const auto& bones = exploded->Part->Bones();
            if (std::find(bones.begin(), bones.end(), bone) != bones.end())
                return exploded;
        }
        return nullptr;
    }
    auto it = _byBone.find(bone);
    return it == _byBone.end() ? nullptr : it->second;
}

Arrow::Point ReadArrowPoint(const XmlNode& node, bool head, bool pointedByDefault)
{
    Arrow::Point point;
    point.Offset = GenericParser::ReadFloat(node, head ? XmlName("headOffset") : XmlName("tailOffset"));
    point.Tangent = Position3D(GenericParser::ReadVector3(
        node, head ? XmlName("headTangent") : XmlName("tailTangent"), Vector3{0.0f, 1.0f, 0.0f}));
    // A tip given in the file wins over the caller's default: headTip true gives Pointed even when
    // pointedByDefault is false.
    point.Tip = GenericParser::ReadOptionalBoolean(node, head ? XmlName("headTip") : XmlName("tailTip"))
                        .value_or(pointedByDefault)
                    ? Arrow::TipStyle::Pointed
                    : Arrow::TipStyle::Flat;
    return point;
}

void ReadDeformedBones(const XmlNode& deformationNode, SkeletalDeformation& deformation,
                       const XmlNode& explodeNode, XmlName idAttribute)
{
    deformationNode.ForEachChild("Bone", [&](XmlNode boneNode) {
        // Checked per bone, so a deformation without a part passes as long as it has no Bone
        // children.
        if (!deformation.Part)
            throw FormatException("PartDeformation of explode " + IdText(explodeNode, idAttribute) + " names no part");
        const int32_t index = GenericParser::ReadInt(boneNode, "index");
        const auto& bones = deformation.Part->Bones();
        // With 4 bones, indexes 0 to 3 pass while -1 and 4 throw; the negative test comes before
        // the cast to an unsigned type.
        if (index < 0 || static_cast<size_t>(index) >= bones.size())
            throw FormatException("PartDeformation of explode " + IdText(explodeNode, idAttribute) + ": bone index " +
                                  std::to_string(index) + " is outside the part's " + std::to_string(bones.size()) +
                                  " bones");
        // The key is the bone, so a second entry for the same index throws instead of replacing
        // the first transformation.
        if (!deformation.DeformedBones.TryAdd(bones[static_cast<size_t>(index)],
                                              GenericParser::ReadTransformation(boneNode)))
            throw DuplicateKeyException("bone index " + std::to_string(index));
    });
}
}  // namespace VEXO::QUIBLib::Internal::Loader::ViewContent
