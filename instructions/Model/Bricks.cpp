#include "instructions/Model/Bricks.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <unordered_map>

#include "instructions/Exceptions.h"

namespace VEXO::QUIBLib
{
Brick* Brick::Clone(ModelArena& arena) const
{
    auto* copy = arena.Make<Brick>();
    copy->PersistentId = PersistentId;
    copy->Design = Design;
    copy->DecorationBrief = DecorationBrief;
    copy->ItemNos = ItemNos;
    copy->Behaviors = Behaviors;
    copy->Parts.reserve(Parts.size());
    for (const Part* part : Parts)
    {
        Part* partCopy = part->Clone(arena);
        partCopy->Parent = copy;
        copy->Parts.push_back(partCopy);
    }
    copy->OriginalBrick = const_cast<Brick*>(this);
    return copy;
}

struct Part::ShapeIndex
{
    // A shape's hash to the place of its entry (several shapes may share a hash).
    std::unordered_multimap<size_t, uint32_t> Places;

    static size_t HashOf(const Identifier& shape) noexcept
    {
        const size_t revision = shape.Revision.has_value() ? HashText(shape.Revision->View()) : 0;
        return HashNumber(revision * 31 + static_cast<uint32_t>(shape.Id));
    }
};

namespace
{
// Lists of up to this many shapes are walked; longer ones are looked up by hash.
constexpr size_t ShapesWalked = 8;
}  // namespace

Part::Part() = default;

Part::~Part()
{
    for (const ShapeBones& entry : _shapeBones)
        ReleaseBones(entry.Bones);
}

ModelList<Bone*>* Part::StoreBones(const Identifier& shape, ModelList<Bone*> bones) const
{
    if (_shapeBones.size() == _shapeBones.capacity())  // nothing throws once the list is made
        _shapeBones.reserve(std::max<size_t>(2, _shapeBones.size() * 2));
    auto* list =
        new (Internal::AllocateListBuffer(sizeof(ModelList<Bone*>))) ModelList<Bone*>(std::move(bones));
    _shapeBones.push_back({shape, list});
    if (_shapeIndex)
    {
        try
        {
            _shapeIndex->Places.emplace(ShapeIndex::HashOf(shape),
                                        static_cast<uint32_t>(_shapeBones.size() - 1));
        }
        catch (...)
        {
            _shapeIndex.reset();  // made again, whole, on the next lookup
        }
    }
    return list;
}

const Part::ShapeBones* Part::FindEntry(const Identifier& shape) const
{
    if (_shapeBones.size() <= ShapesWalked)
    {
        for (const auto& entry : _shapeBones)
            if (entry.Shape == shape)
                return &entry;
        return nullptr;
    }
    if (!_shapeIndex)
    {
        auto index = std::make_unique<ShapeIndex>();
        index->Places.reserve(_shapeBones.size());
        for (size_t i = 0; i < _shapeBones.size(); ++i)
            index->Places.emplace(ShapeIndex::HashOf(_shapeBones[i].Shape), static_cast<uint32_t>(i));
        _shapeIndex = std::move(index);
    }
    // A shape has one entry at most (see GetShapeSpecificBones and AddVariantBones).
    auto [it, end] = _shapeIndex->Places.equal_range(ShapeIndex::HashOf(shape));
    for (; it != end; ++it)
        if (_shapeBones[it->second].Shape == shape)
            return &_shapeBones[it->second];
    return nullptr;
}

void Part::ReleaseBones(ModelList<Bone*>* bones) noexcept
{
    bones->~ModelList<Bone*>();
    Internal::FreeListBuffer(bones);
}

ModelList<Bone*>& Part::GetShapeSpecificBones(const Identifier& shape) const
{
    if (const ShapeBones* entry = FindEntry(shape))
        return *entry->Bones;
    return *StoreBones(shape, {});
}

const ModelList<Bone*>* Part::FindShapeSpecificBones(const Identifier& shape) const
{
    const ShapeBones* entry = FindEntry(shape);
    return entry ? entry->Bones : nullptr;
}

void Part::AddVariantBones(const Identifier& shape, ModelList<Bone*> bones)
{
    if (FindEntry(shape))
        throw DuplicateKeyException(shape.ToString());
    StoreBones(shape, std::move(bones));
}

void Part::ReplaceBones(ModelList<Bone*> newBones, const Identifier& variantId)
{
    const Identifier current = Shape();
    for (auto it = _shapeBones.begin(); it != _shapeBones.end(); ++it)
        if (it->Shape == current)
        {
            ReleaseBones(it->Bones);
            _shapeBones.erase(it);
            _shapeIndex.reset();  // the places after it moved
            break;
        }
    Variant = variantId;
    AddVariantBones(variantId, std::move(newBones));
}

std::vector<Identifier> Part::StoredShapes() const
{
    std::vector<Identifier> shapes;
    for (const auto& entry : _shapeBones)
        shapes.push_back(entry.Shape);
    return shapes;
}

Part* Part::Clone(ModelArena& arena) const
{
    auto* copy = arena.Make<Part>();
    copy->PersistentId = PersistentId;
    copy->PartType = PartType;
    copy->Design = Design;
    copy->Surfaces = Surfaces;
    copy->Sticker = Sticker;  // the stuck-to part stays the same part
    copy->Decorations = Decorations;
    copy->Behaviors = Behaviors;
    copy->Variant = Variant;
    auto& bones = copy->Bones();
    for (const Bone* bone : Bones())
    {
        Bone* boneCopy = bone->Clone(arena);
        boneCopy->Parent = copy;
        bones.push_back(boneCopy);
    }
    return copy;
}

Bone* Bone::Clone(ModelArena& arena) const
{
    auto* copy = arena.Make<Bone>();
    copy->PersistentId = PersistentId;
    copy->Transformation = Transformation;
    copy->Behaviors = Behaviors;
    return copy;
}

namespace Internal
{
void BrickMap::AddFullBrickMapping(Brick* brick)
{
    auto add = [](auto& table, std::string_view key, auto* value)
    {
        if (!table.TryAdd(key, HashText(key), value))
            throw DuplicateKeyException(std::string(key));
    };
    // Keys are views of the objects' own ids (set before an object is mapped, never changed).
    const std::string_view brickId =
        brick->PersistentId ? std::string_view(*brick->PersistentId) : std::string_view();
    add(_bricks, brickId, brick);
    _brickBits |= HashBit(HashText(brickId));
    for (Part* part : brick->Parts)
    {
        add(_parts, part->PersistentId, part);
        for (Bone* bone : part->Bones())
            add(_bones, bone->PersistentId, bone);
    }
}

namespace
{
template <class T>
T* Lookup(const BrickMap::Table<T>& table, TextView id)
{
    if (!id || id->empty())
        return nullptr;
    return table.Find(*id, HashText(*id));
}
}  // namespace

Brick* BrickMap::GetBrick(TextView id) const
{
    return Lookup(_bricks, id);
}

Brick* BrickMap::GetBrick(const HashedText& id) const
{
    if (!(_brickBits & HashBit(id.Hash)))
        return nullptr;
    return _bricks.Find(id.Text, id.Hash);
}

Part* BrickMap::GetPart(TextView id) const
{
    return Lookup(_parts, id);
}

Bone* BrickMap::GetBone(TextView id) const
{
    return Lookup(_bones, id);
}

void BrickMap::ReplaceBones(const Part* part, std::span<Bone* const> newBones)
{
    for (const Bone* bone : part->Bones())
        _bones.Erase(bone->PersistentId, HashText(bone->PersistentId));
    for (Bone* bone : newBones)
        if (!_bones.TryAdd(bone->PersistentId, HashText(bone->PersistentId), bone))
            throw DuplicateKeyException(bone->PersistentId);
}
}  // namespace Internal
}  // namespace VEXO::QUIBLib
