#include "instructions/Internal/LoadMap.h"

#include <charconv>

#include "instructions/Exceptions.h"

namespace VEXO::QUIBLib::Internal
{
namespace
{
// Decimal text of a refID without allocating.
struct RefText
{
    explicit RefText(int32_t value)
    {
        auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
        length = static_cast<size_t>(r.ptr - buffer);
    }
    std::string_view View() const { return std::string_view(buffer, length); }
    std::string String() const { return std::string(View()); }
    char buffer[16];
    size_t length = 0;
};

bool IsNullOrEmpty(const Text& text)
{
    return !text || text->empty();
}

[[noreturn]] void InvalidRefId(const char* kind, int32_t refId)
{
    throw FormatException(std::string("Invalid refId for ") + kind + ": " + std::to_string(refId));
}

[[noreturn]] void EmptyUuid(const char* kind)
{
    throw FormatException(std::string("Empty UUID for ") + kind);
}
}  // namespace

bool LoadMap::IsNullOrWhiteSpace(const Text& text)
{
    if (!text)
        return true;
    for (char c : *text)
        if (!(c == ' ' || (c >= '\t' && c <= '\r')))
            return false;
    return true;
}

LoadMap::LoadMap(std::shared_ptr<ModelArena> arena) : _arena(std::move(arena))
{
    bags = _arena->Make<BagStructure>(*_arena);
}

void LoadMap::Reserve(size_t bricks, size_t steps)
{
    _bricks.reserve(bricks);
    _parts.reserve(bricks);
    _bones.reserve(bricks);
    brickList.reserve(bricks);
    _steps.reserve(steps);
    _arena->Reserve(bricks * 3 + steps * 6);
}

template <class T>
void LoadMap::Insert(TextTable<T>& table, std::string key, T* value)
{
    if (table.count(key))
        throw DuplicateKeyException(key);
    table.emplace(std::move(key), value);
}

template <class T>
T* LoadMap::Find(const TextTable<T>& table, std::string_view key, bool required)
{
    auto it = table.find(key);
    if (it != table.end())
        return it->second;
    if (required)
        throw KeyNotFoundException(std::string(key));
    return nullptr;
}

// --- create ---

CameraInfo* LoadMap::AddCamera(int32_t refId)
{
    if (refId == -1)
        InvalidRefId("camera", refId);
    RefText key(refId);
    if (_cameras.count(key.View()))
        throw DuplicateKeyException(key.String());
    auto* camera = _arena->Make<CameraInfo>();
    _cameras.emplace(key.String(), camera);
    return camera;
}

CameraInfo* LoadMap::AddCamera(const Text& uuid)
{
    if (IsNullOrEmpty(uuid))
        EmptyUuid("camera");
    if (_cameras.count(*uuid))
        throw DuplicateKeyException(*uuid);
    auto* camera = _arena->Make<CameraInfo>();
    camera->PersistentId = *uuid;
    _cameras.emplace(*uuid, camera);
    return camera;
}

Brick* LoadMap::CreateBrick(const std::string& id)
{
    if (_bricks.count(id))
        throw DuplicateKeyException(id);
    auto* brick = _arena->Make<Brick>();
    _bricks.emplace(id, brick);
    brickList.push_back(brick);
    return brick;
}

Brick* LoadMap::AddBrick(int32_t refId, const Text& uuid)
{
    if (refId == -1)
        InvalidRefId("brick", refId);
    RefText key(refId);
    if (IsNullOrEmpty(uuid))
        return CreateBrick(key.String());
    // A uuid equal to the refID text is one key for one brick.
    if (*uuid == key.View())
        return AddBrick(uuid);
    // Check the second key first so that a failure files nothing.
    if (!IsNullOrWhiteSpace(uuid) && _bricks.count(key.View()))
        throw DuplicateKeyException(key.String());
    Brick* brick = AddBrick(uuid);
    Insert(_bricks, key.String(), brick);
    return brick;
}

Brick* LoadMap::AddBrick(const Text& uuid)
{
    if (IsNullOrWhiteSpace(uuid))
        EmptyUuid("brick");
    Brick* brick = CreateBrick(*uuid);
    brick->PersistentId = uuid;
    return brick;
}

BuildingInstruction* LoadMap::AddBuildingInstruction(const Text& uuid)
{
    if (IsNullOrWhiteSpace(uuid))
        EmptyUuid("building instruction");
    if (_buildingInstructions.count(*uuid))
        throw DuplicateKeyException(*uuid);
    auto* bi = _arena->Make<BuildingInstruction>(*_arena);
    bi->PersistentId = *uuid;
    _buildingInstructions.emplace(*uuid, bi);
    return bi;
}

#define ZORV_LOADMAP_ADD(Type, table, kind, setId)                 \
    Type* LoadMap::Add##Type(int32_t refId)                        \
    {                                                              \
        if (refId == -1)                                           \
            InvalidRefId(kind, refId);                             \
        RefText key(refId);                                        \
        if (table.count(key.View()))                               \
            throw DuplicateKeyException(key.String());             \
        auto* object = _arena->Make<Type>(ZORV_LOADMAP_ARGS_##Type); \
        table.emplace(key.String(), object);                       \
        return object;                                             \
    }                                                              \
    Type* LoadMap::Add##Type(const Text& uuid)                     \
    {                                                              \
        if (IsNullOrWhiteSpace(uuid))                              \
            EmptyUuid(kind);                                       \
        if (table.count(*uuid))                                    \
            throw DuplicateKeyException(*uuid);                    \
        auto* object = _arena->Make<Type>(ZORV_LOADMAP_ARGS_##Type); \
        if (setId)                                                 \
            object->PersistentId = *uuid;                          \
        table.emplace(*uuid, object);                              \
        return object;                                             \
    }

#define ZORV_LOADMAP_ARGS_Part
#define ZORV_LOADMAP_ARGS_Bone
#define ZORV_LOADMAP_ARGS_SubBuild *_arena
#define ZORV_LOADMAP_ARGS_Explode

ZORV_LOADMAP_ADD(Part, _parts, "part", true)
ZORV_LOADMAP_ADD(Bone, _bones, "bone", true)
ZORV_LOADMAP_ADD(SubBuild, _subBuilds, "subbuild", true)
ZORV_LOADMAP_ADD(Explode, _explodes, "explode", true)

Step* LoadMap::AddStep(int32_t refId)
{
    if (refId == -1)
        InvalidRefId("step", refId);
    RefText key(refId);
    if (_steps.count(key.View()))
        throw DuplicateKeyException(key.String());
    auto* step = _arena->Make<Step>();
    _steps.emplace(key.String(), step);
    return step;
}

Step* LoadMap::AddStep(const Text& uuid)
{
    if (IsNullOrWhiteSpace(uuid))
        EmptyUuid("step");
    if (_steps.count(*uuid))
        throw DuplicateKeyException(*uuid);
    auto* step = _arena->Make<Step>();
    _steps.emplace(*uuid, step);
    return step;
}

Configuration* LoadMap::AddConfiguration(ConfigType type)
{
    auto* configuration = _arena->Make<Configuration>(type);
    configurations.push_back(configuration);
    return configuration;
}

Bag* LoadMap::AddBag(const Text& uuid, Bag::BagCategory category, const Text& name)
{
    auto* bag = _arena->Make<Bag>(uuid, category, 0u, name);
    switch (category)
    {
        case Bag::BagCategory::numbered:
            bags->Numbered.push_back(bag);
            bag->Number = static_cast<uint32_t>(bags->Numbered.size());
            break;
        case Bag::BagCategory::colorSorted:
            bags->ColorSorted.push_back(bag);
            bag->Number = static_cast<uint32_t>(bags->ColorSorted.size());
            break;
        case Bag::BagCategory::excluded:
            bags->Excluded.push_back(bag);
            break;
        case Bag::BagCategory::loose:
            bags->Loose = bag;
            break;
    }
    return bag;
}

// --- lookups ---

CameraInfo* LoadMap::GetCamera(int32_t refId) const
{
    return refId == -1 ? nullptr : Find(_cameras, RefText(refId).View(), true);
}
CameraInfo* LoadMap::GetCamera(const Text& id) const
{
    return IsNullOrWhiteSpace(id) ? nullptr : Find(_cameras, *id, true);
}
Brick* LoadMap::GetBrick(int32_t refId) const
{
    return refId == -1 ? nullptr : Find(_bricks, RefText(refId).View(), false);
}
Brick* LoadMap::GetBrick(const Text& id) const
{
    return IsNullOrEmpty(id) ? nullptr : Find(_bricks, *id, false);
}
Part* LoadMap::GetPart(int32_t refId) const
{
    return refId == -1 ? nullptr : Find(_parts, RefText(refId).View(), false);
}
Part* LoadMap::GetPart(const Text& id) const
{
    return IsNullOrWhiteSpace(id) ? nullptr : Find(_parts, *id, false);
}
Bone* LoadMap::GetBone(int32_t refId) const
{
    return refId == -1 ? nullptr : Find(_bones, RefText(refId).View(), false);
}
Bone* LoadMap::GetBone(const Text& id) const
{
    return IsNullOrWhiteSpace(id) ? nullptr : Find(_bones, *id, false);
}
SubBuild* LoadMap::GetSubBuild(int32_t refId) const
{
    return refId == -1 ? nullptr : Find(_subBuilds, RefText(refId).View(), true);
}
SubBuild* LoadMap::GetSubBuild(const Text& id) const
{
    return IsNullOrWhiteSpace(id) ? nullptr : Find(_subBuilds, *id, true);
}
Explode* LoadMap::GetExplode(int32_t refId) const
{
    return refId == -1 ? nullptr : Find(_explodes, RefText(refId).View(), true);
}
Explode* LoadMap::GetExplode(const Text& id) const
{
    return IsNullOrWhiteSpace(id) ? nullptr : Find(_explodes, *id, true);
}
Step* LoadMap::GetStep(int32_t refId) const
{
    return refId == -1 ? nullptr : Find(_steps, RefText(refId).View(), true);
}
Step* LoadMap::GetStep(const Text& id) const
{
    return IsNullOrWhiteSpace(id) ? nullptr : Find(_steps, *id, true);
}
BaseNode* LoadMap::GetNode(const Text& uuid) const
{
    return IsNullOrWhiteSpace(uuid) ? nullptr : Find(_nodes, *uuid, true);
}
BuildingInstruction* LoadMap::GetBuildingInstruction(const Text& uuid) const
{
    return IsNullOrEmpty(uuid) ? nullptr : Find(_buildingInstructions, *uuid, true);
}
}  // namespace VEXO::QUIBLib::Internal
