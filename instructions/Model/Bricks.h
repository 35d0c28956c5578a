#pragma once
// Bricks, parts and bones, and the per-instruction brick map.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "instructions/Model/Entries.h"
#include "instructions/Model/ModelObject.h"
#include "instructions/Model/Values.h"

namespace VEXO::QUIBLib
{
class Part;
class Bone;

// One physical element of the set. Never duplicated by the deep copy.
class Brick final : public ModelObject
{
public:
    Identifier Design;
    Identifier DecorationBrief;
    Text PersistentId;
    Text ItemNos;
    ModelList<QUIBLib::Part*> Parts;
    std::vector<Behavior> Behaviors;
    // For a copy made by Clone, the brick it was copied from.
    Brick* OriginalBrick = nullptr;

    // A new brick in `arena` with copies of the parts (and their current bones).
    Brick* Clone(ModelArena& arena) const;
};

class Part : public ModelObject
{
public:
    enum class Type : int32_t
    {
        Rigid = 0,
        Flex = 1,
        Sticker = 2,
    };

    Brick* Parent = nullptr;
    std::string PersistentId;
    Type PartType = Type::Rigid;
    ModelList<SurfaceDescription> Surfaces;
    // Sticker data (see StickerSlot): read as part->Sticker->Anchor, written through Edit().
    StickerSlot Sticker;
    ModelList<DecorationDescription> Decorations;
    std::vector<Behavior> Behaviors;
    std::optional<Identifier> Variant;
    Identifier Design;

    Part() = default;
    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;
    ~Part() override;

    // `Variant` when set, else `Design`.
    const Identifier& Shape() const { return Variant ? *Variant : Design; }
    // The bone list of the current shape; created (empty) and stored on first use.
    // A list stays where it is while the part lives, whatever other shapes are added.
    ModelList<QUIBLib::Bone*>& Bones() const { return GetShapeSpecificBones(Shape()); }
    ModelList<QUIBLib::Bone*>& GetShapeSpecificBones(const Identifier& shape) const;
    // The list stored under `shape`, or null (nothing is created).
    const ModelList<QUIBLib::Bone*>* FindShapeSpecificBones(const Identifier& shape) const;
    // Stores `bones` under `shape`; DuplicateKeyException when the shape has a list.
    void AddVariantBones(const Identifier& shape, ModelList<QUIBLib::Bone*> bones);
    // Drops the current shape's list, switches to `variantId` and stores `newBones` for it.
    void ReplaceBones(ModelList<QUIBLib::Bone*> newBones, const Identifier& variantId);
    // Shapes that hold a bone list, in the order they were created.
    std::vector<Identifier> StoredShapes() const;

    Part* Clone(ModelArena& arena) const;

private:
    // Each list is a block of its own (see Bones()), made and released by the part.
    struct ShapeBones
    {
        Identifier Shape;
        ModelList<QUIBLib::Bone*>* Bones;
    };
    ModelList<QUIBLib::Bone*>* StoreBones(const Identifier& shape, ModelList<QUIBLib::Bone*> bones) const;
    static void ReleaseBones(ModelList<QUIBLib::Bone*>* bones) noexcept;

    mutable ModelList<ShapeBones> _shapeBones;
};

class Bone : public ModelObject
{
public:
    std::string PersistentId;
    QUIBLib::Transformation Transformation;
    std::vector<Behavior> Behaviors;
    QUIBLib::Part* Parent = nullptr;

    Bone* Clone(ModelArena& arena) const;
};

namespace Internal
{
// The bricks, parts and bones one building instruction uses instead of the model's own.
class BrickMap : public ModelObject
{
public:
    // Adds the brick, its parts and their current bones by persistent id;
    // DuplicateKeyException on an id already mapped (earlier entries stay).
    void AddFullBrickMapping(Brick* brick);
    Brick* GetBrick(TextView id) const;
    // The same for an id that is not empty, hashed once by the caller.
    Brick* GetBrick(const HashedText& id) const;
    QUIBLib::Part* GetPart(TextView id) const;
    QUIBLib::Bone* GetBone(TextView id) const;
    // Unmaps the bones of the part's current shape, then maps `newBones`.
    void ReplaceBones(const QUIBLib::Part* part, std::span<QUIBLib::Bone* const> newBones);

    // Keyed by views of the mapped objects' own ids (the map never outlives them).
    struct KeyHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return HashText(key); }
        size_t operator()(const HashedText& key) const { return key.Hash; }
    };
    template <class T>
    using Table = std::unordered_map<std::string_view, T*, KeyHash, std::equal_to<>>;

private:
    // One of 64 bits for a brick id's hash: the bits of the ids mapped, so that a reference to a
    // brick the instruction did not copy (most of them) ends at one test.
    static uint64_t HashBit(size_t hash) { return uint64_t{1} << (static_cast<uint64_t>(hash) >> 58); }

    Table<Brick> _bricks;
    uint64_t _brickBits = 0;
    Table<QUIBLib::Part> _parts;
    Table<QUIBLib::Bone> _bones;
};
}  // namespace Internal
}  // namespace VEXO::QUIBLib
