#pragma once
// The readers of model files of versions 8 and 9: uuid ids and references, the documents
// with several building instructions and the flow graph between them. Version 9 adds
// per-instruction overrides (private copies of bricks in a brick map), bone lists of
// alternative shape variants and build categories; version 8 is the same reader without
// them. What they read like the readers of versions 5 to 7 is in KordlReaderCore; here is
// how these files name things (uuids, "Brick"/"Part" children) and what only they hold.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "instructions/Loader/KordlReaderCore.h"

namespace VEXO::QUIBLib::Internal::Loader
{
class KordlUuidLoader : public KordlReaderCore<KordlUuidLoader>
{
public:
    std::pair<std::unique_ptr<BuildingExperience>, KordlVersion> CreateBuildingExperience(const XmlNode& kordl) override;

    // Reference resolution inside a building instruction: the instruction's own copies
    // first (version 9), then the document; null for a blank id or one nothing has.
    Brick* DereferenceBrick(TextView uuid, const BrickMap* biBrickMap) const;
    Part* DereferencePart(TextView uuid, const BrickMap* biBrickMap) const;
    Bone* DereferenceBone(TextView uuid, const BrickMap* biBrickMap) const;

protected:
    // `major` is the one version the reader accepts.
    explicit KordlUuidLoader(int32_t major);

private:
    friend class KordlReaderCore<KordlUuidLoader>;

    // How elements name themselves and each other: uuids, none when absent.
    // A view into the document, which outlives the read and its deferred actions.
    using Ref = TextView;
    static constexpr XmlName IdAttribute = "uuid";
    static constexpr bool UuidKeys = true;
    static Ref ReadRef(const XmlNode& node, XmlName attributeName)
    {
        return GenericParser::ReadUuidReference(node, attributeName);
    }
    static Ref ParseRef(std::string_view text) { return text; }
    static bool IsNullRef(const Ref& ref) { return LoadMap::IsNullOrWhiteSpace(ref); }

    bool Accepts(const KordlVersion& version) const { return version.Major == _major; }
    void Cleanup();

    Brick* AddBrick(const XmlNode& node) { return _loaded->AddBrick(GenericParser::ReadStringView(node, "uuid")); }
    // The bones of the part's shape and (9) of its variants, each naming the part as its Parent.
    void ReadPartBones(const XmlNode& partNode, Part* part);
    // The "Brick" children of the element ("brickRef"); bricks nothing has are left out.
    template <class F>
    void ForEachBrickRef(const XmlNode& node, const BrickMap* biBrickMap, F&& f) const
    {
        node.ForEachChild(
            "Brick",
            [&](XmlNode child)
            {
                if (Brick* brick = DereferenceBrick(child.SoleAttribute("brickRef"), biBrickMap))
                    f(brick);
            });
    }
    // The "Part" children of the explode ("partRef"); parts nothing has are left out.
    void ReadExplodedParts(const XmlNode& explodeNode, Explode* explode, const BrickMap* biBrickMap);
    Part* PartVariantTarget(const XmlNode& node, const BrickMap* biBrickMap) const
    {
        return DereferencePart(GenericParser::ReadUuidReference(node, "partRef"), biBrickMap);
    }
    std::string MultiBuildBrickKey(const XmlNode&, const Brick* actual) const
    {
        return actual->PersistentId.value_or("");
    }

    // Building instructions.
    BuildingInstruction* ReadBuildingInstruction(const XmlNode& biNode);
    void ReadOverrides(const XmlNode& biNode, BrickMap* biBrickMap);
    // The variant a part override chooses, kept until the instruction's part overrides are all
    // read: only the last one of a part decides its bones.
    struct VariantChoice
    {
        Part* part;
        Part* documentPart;
        Identifier variant;
    };
    struct VariantChoices
    {
        std::vector<VariantChoice> inOrder;  // parts in order of their first variant override
        std::unordered_map<const Part*, size_t> place;
    };
    void ReadPartOverrides(const XmlNode& node, BrickMap* biBrickMap, VariantChoices& variants);
    void ReadBoneOverrides(const XmlNode& node, BrickMap* biBrickMap);
    // Adds a copy of the brick to the map unless the map holds the brick already.
    void CopyBrickInto(Brick* documentBrick, BrickMap* biBrickMap);

    // The flow graph.
    std::vector<BaseNode*> ReadGraphNodes(const XmlNode& containingNode, BaseNode* parent, int depth);
    std::vector<Dependency*> ReadDependencies(const XmlNode& graphNode);

    const int32_t _major;
    // The brick maps of the instructions read so far; the deferred actions use them.
    std::vector<std::unique_ptr<BrickMap>> _brickMaps;
};

extern template class KordlReaderCore<KordlUuidLoader>;

// Version 8: no overrides, no variant bone lists, no build categories; the queued actions
// run once, after the graph.
class Kordl8Loader : public KordlUuidLoader
{
public:
    Kordl8Loader() : KordlUuidLoader(8) {}
};

// Version 9, the current format.
class Kordl9Loader : public KordlUuidLoader
{
public:
    Kordl9Loader() : KordlUuidLoader(9) {}
};
}  // namespace VEXO::QUIBLib::Internal::Loader
