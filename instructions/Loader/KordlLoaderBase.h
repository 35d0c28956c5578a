#pragma once
// The reader of model files of versions 5 to 7. The three version classes share it and
// differ only in the versions they accept; what a version holds is in FormatFeatures. What
// it reads like the readers of versions 8 and 9 is in KordlReaderCore; here is how these
// files name things (integer refIDs, "brickRefs"/"partRefs" lists) and the one instruction.
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "instructions/Loader/KordlReaderCore.h"

namespace VEXO::QUIBLib::Internal::Loader
{
class KordlLoaderBase : public KordlReaderCore<KordlLoaderBase>
{
public:
    std::pair<std::unique_ptr<BuildingExperience>, KordlVersion> CreateBuildingExperience(const XmlNode& kordl) override;

protected:
    KordlLoaderBase() = default;
    virtual bool Accepts(const KordlVersion& version) const = 0;

private:
    friend class KordlReaderCore<KordlLoaderBase>;

    // How elements name themselves and each other: integer refIDs, -1 when absent.
    using Ref = int32_t;
    static constexpr XmlName IdAttribute = "refID";
    static constexpr bool UuidKeys = false;
    static Ref ReadRef(const XmlNode& node, XmlName attributeName)
    {
        return GenericParser::ReadReference(node, attributeName);
    }
    static Ref ParseRef(std::string_view text) { return GenericParser::ParseInt(text); }
    static bool IsNullRef(Ref ref) { return ref == -1; }

    // One instruction and no copies of bricks: every reference resolves in the document.
    Brick* DereferenceBrick(Ref ref, const BrickMap*) const { return _loaded->GetBrick(ref); }
    Part* DereferencePart(Ref ref, const BrickMap*) const { return _loaded->GetPart(ref); }
    Bone* DereferenceBone(Ref ref, const BrickMap*) const { return _loaded->GetBone(ref); }

    // A brick is filed under its refID and (6-) also under its uuid.
    Brick* AddBrick(const XmlNode& node);
    // The bones of the part's one shape; these readers leave a bone's Parent unset.
    void ReadPartBones(const XmlNode& partNode, Part* part) { ReadBones(partNode, part, part->Shape(), false); }
    // The "brickRefs" list of the element; an entry (null) also for a refID of no brick.
    template <class F>
    void ForEachBrickRef(const XmlNode& node, const BrickMap*, F&& f) const
    {
        for (int32_t refId : GenericParser::ReadIntList(node, "brickRefs"))
            f(_loaded->GetBrick(refId));
    }
    // The "partRefs" list of the "Parts" child; an entry (null part) also for a refID of no part.
    void ReadExplodedParts(const XmlNode& explodeNode, Explode* explode, const BrickMap*);
    // The "partRef" of a "PartVariant" is read as a plain integer (absent: 0).
    Part* PartVariantTarget(const XmlNode& node, const BrickMap*) const
    {
        return _loaded->GetPart(GenericParser::ReadInt(node, "partRef"));
    }
    std::string MultiBuildBrickKey(const XmlNode& brickNode, const Brick*) const;

    // 5.4 and 5.5: the root sub-build's attributes are on the "BuildingInstruction" element.
    void ReadRootSubBuildOnInstruction(SubBuild* target, const XmlNode& instructionNode);
};

extern template class KordlReaderCore<KordlLoaderBase>;

class Kordl5Loader : public KordlLoaderBase
{
protected:
    bool Accepts(const KordlVersion& v) const override { return v.Major == 5 && v.Minor >= 4 && v.Minor <= 14; }
};

class Kordl6Loader : public KordlLoaderBase
{
protected:
    bool Accepts(const KordlVersion& v) const override { return v.Major == 6; }
};

class Kordl7Loader : public KordlLoaderBase
{
protected:
    bool Accepts(const KordlVersion& v) const override { return v.Major == 7; }
};
}  // namespace VEXO::QUIBLib::Internal::Loader
