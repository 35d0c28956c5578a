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

ExplodedPart* PartHoldingBone(const Explode& explode, const Bone* bone)
{
    if (!bone)
        return nullptr;
    for (ExplodedPart* exploded : explode.ExplodedParts)
    {
        if (!exploded->Part)
            continue;
        const auto& bones = exploded->Part->Bones();
        if (std::find(bones.begin(), bones.end(), bone) != bones.end())
            return exploded;
    }
    return nullptr;
}

Arrow::Point ReadArrowPoint(const XmlNode& node, bool head, bool pointedByDefault)
{
    Arrow::Point point;
    point.Offset = GenericParser::ReadFloat(node, head ? XmlName("headOffset") : XmlName("tailOffset"));
    point.Tangent = Position3D(GenericParser::ReadVector3(
        node, head ? XmlName("headTangent") : XmlName("tailTangent"), Vector3{0.0f, 1.0f, 0.0f}));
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
        if (!deformation.Part)
            throw FormatException("PartDeformation of explode " + IdText(explodeNode, idAttribute) + " names no part");
        const int32_t index = GenericParser::ReadInt(boneNode, "index");
        const auto& bones = deformation.Part->Bones();
        if (index < 0 || static_cast<size_t>(index) >= bones.size())
            throw FormatException("PartDeformation of explode " + IdText(explodeNode, idAttribute) + ": bone index " +
                                  std::to_string(index) + " is outside the part's " + std::to_string(bones.size()) +
                                  " bones");
        if (!deformation.DeformedBones.TryAdd(bones[static_cast<size_t>(index)],
                                              GenericParser::ReadTransformation(boneNode)))
            throw DuplicateKeyException("bone index " + std::to_string(index));
    });
}
}  // namespace VEXO::QUIBLib::Internal::Loader::ViewContent
