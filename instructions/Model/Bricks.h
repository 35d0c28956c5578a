#pragma once
// Bricks, parts and bones, and the per-instruction brick map.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <algorithm>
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
    ModelText PersistentId;
    ModelText ItemNos;
    ModelList<QUIBLib::Part*> Parts;
    ModelList<Behavior> Behaviors;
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
    ModelString PersistentId;
    Type PartType = Type::Rigid;
    ModelList<SurfaceDescription> Surfaces;
    // Sticker data (see StickerSlot): read as part->Sticker->Anchor, written through Edit().
    StickerSlot Sticker;
    ModelList<DecorationDescription> Decorations;
    ModelList<Behavior> Behaviors;
    std::optional<Identifier> Variant;
    Identifier Design;

    Part();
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
    // The entry of `shape`, or null.
    const ShapeBones* FindEntry(const Identifier& shape) const;

    mutable ModelList<ShapeBones> _shapeBones;
    // A part with many shapes (one read with many variants) also keeps the places of its
    // entries by hash, so that a lookup does not walk them all; made when first needed,
    // dropped when an entry is removed.
    struct ShapeIndex;
    mutable std::unique_ptr<ShapeIndex> _shapeIndex;
};

class Bone : public ModelObject
{
public:
    ModelString PersistentId;
    QUIBLib::Transformation Transformation;
    ModelList<Behavior> Behaviors;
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

    // Keyed by views of the mapped objects' own ids (the map never outlives them), with open
    // addressing over a list of slots (in the model's arena while a read fills it, no block per
    // entry); at most half full, removal by shifting the entries behind back.
    template <class T>
    class Table
    {
    public:
        T* Find(std::string_view key, size_t hash) const
        {
            if (_slots.empty())
                return nullptr;
            for (size_t i = hash & Mask();; i = (i + 1) & Mask())
            {
                const Slot& slot = _slots[i];
                if (!slot.Value)
                    return nullptr;
                if (slot.Hash == hash && slot.Key == key)
                    return slot.Value;
            }
        }
        // False (nothing replaced) when the key is present. `value` is not null.
        bool TryAdd(std::string_view key, size_t hash, T* value)
        {
            if ((_count + 1) * 2 > _slots.size())
                Grow();
            size_t i = hash & Mask();
            for (; _slots[i].Value; i = (i + 1) & Mask())
                if (_slots[i].Hash == hash && _slots[i].Key == key)
                    return false;
            _slots[i] = {key, hash, value};
            ++_count;
            return true;
        }
        void Erase(std::string_view key, size_t hash)
        {
            if (_slots.empty())
                return;
            size_t i = hash & Mask();
            for (;; i = (i + 1) & Mask())
            {
                if (!_slots[i].Value)
                    return;
                if (_slots[i].Hash == hash && _slots[i].Key == key)
                    break;
            }
            // Entries after the hole that could sit in it move back, so no lookup stops early.
            for (size_t j = (i + 1) & Mask(); _slots[j].Value; j = (j + 1) & Mask())
            {
                const size_t home = _slots[j].Hash & Mask();
                const bool movable = i <= j ? (home <= i || home > j) : (home <= i && home > j);
                if (movable)
                {
                    _slots[i] = _slots[j];
                    i = j;
                }
            }
            _slots[i] = Slot{};
            --_count;
        }

    private:
        struct Slot
        {
            std::string_view Key;
            size_t Hash = 0;
            T* Value = nullptr;
        };
        size_t Mask() const { return _slots.size() - 1; }
        void Grow()
        {
            ModelList<Slot> old(std::max<size_t>(8, _slots.size() * 2));
            old.swap(_slots);
            for (const Slot& slot : old)
                if (slot.Value)
                {
                    size_t i = slot.Hash & Mask();
                    while (_slots[i].Value)
                        i = (i + 1) & Mask();
                    _slots[i] = slot;
                }
        }

        ModelList<Slot> _slots;
        size_t _count = 0;
    };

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
