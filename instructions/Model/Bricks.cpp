#include "instructions/Model/Bricks.h"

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

std::vector<Bone*>& Part::GetShapeSpecificBones(const Identifier& shape) const
{
    for (auto& entry : _shapeBones)
        if (entry.Shape == shape)
            return *entry.Bones;
    _shapeBones.push_back({shape, std::make_unique<std::vector<Bone*>>()});
    return *_shapeBones.back().Bones;
}

void Part::AddVariantBones(const Identifier& shape, std::vector<Bone*> bones)
{
    for (const auto& entry : _shapeBones)
        if (entry.Shape == shape)
            throw DuplicateKeyException(shape.ToString());
    _shapeBones.push_back({shape, std::make_unique<std::vector<Bone*>>(std::move(bones))});
}

void Part::ReplaceBones(std::vector<Bone*> newBones, const Identifier& variantId)
{
    const Identifier current = Shape();
    for (auto it = _shapeBones.begin(); it != _shapeBones.end(); ++it)
        if (it->Shape == current)
        {
            _shapeBones.erase(it);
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
    auto add = [](auto& table, const std::string& key, auto* value) {
        if (!table.emplace(key, value).second)
            throw DuplicateKeyException(key);
    };
    add(_bricks, brick->PersistentId.value_or(""), brick);
    _brickBits |= HashBit(HashText(brick->PersistentId.value_or("")));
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
    auto it = table.find(*id);
    return it == table.end() ? nullptr : it->second;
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
    auto it = _bricks.find(id);
    return it == _bricks.end() ? nullptr : it->second;
}

Part* BrickMap::GetPart(TextView id) const
{
    return Lookup(_parts, id);
}

Bone* BrickMap::GetBone(TextView id) const
{
    return Lookup(_bones, id);
}

void BrickMap::ReplaceBones(const Part* part, const std::vector<Bone*>& newBones)
{
    for (const Bone* bone : part->Bones())
        _bones.erase(bone->PersistentId);
    for (Bone* bone : newBones)
        if (!_bones.emplace(bone->PersistentId, bone).second)
            throw DuplicateKeyException(bone->PersistentId);
}
}  // namespace Internal
}  // namespace VEXO::QUIBLib
