/*
 * Makes the model objects of one read in a shared arena and files the keyed ones in a table per
 * kind, so that later references resolve to the same pointer. Adding throws on an unusable or
 * repeated key; looking up gives null for an absent reference. Tables and lists hold plain
 * pointers into the arena. An object has to be added before it is looked up, and KeepKeysIn called
 * before the first text key is filed.
 */
#include "instructions/Internal/LoadMap.h"

#include <charconv>

#include "instructions/Exceptions.h"

namespace VEXO::QUIBLib::Internal
{
namespace
{
bool IsNullOrEmpty(TextView text)
{
    return !text || text->empty();
}

// The lookups take -1 as "no reference", so an object filed under it could not be found again.
[[noreturn]] void InvalidRefId(const char* kind, int32_t refId)
{
    throw FormatException(std::string("Invalid refId for ") + kind + ": " + std::to_string(refId));
}

[[noreturn]] void EmptyUuid(const char* kind)
{
    throw FormatException(std::string("Empty UUID for ") + kind);
}
}  // namespace

// Only the space and the codes 9 to 13 (tab to carriage return) count as white space. An empty
// text skips the loop and gives true.
bool LoadMap::IsNullOrWhiteSpace(TextView text)
{
    if (!text)
        return true;
    for (char c : *text)
        if (!(c == ' ' || (c >= '\t' && c <= '\r')))
            return false;
    return true;
}

// The arena must not be null: it is used at once for the bag structure, which so exists even for a
// file without bags.
LoadMap::LoadMap(std::shared_ptr<ModelArena> arena) : _arena(std::move(arena))
{
    bags = _arena->Make<BagStructure>(*_arena);
}

// Parts get as much room as bricks, bones a quarter: 1000 bricks reserve 250 bones. These are no
// limits, as the tables grow on demand.
void LoadMap::Reserve(size_t bricks, bool textKeys)
{
    _bricks.Reserve(bricks, textKeys);
    _parts.Reserve(bricks, textKeys);
    _bones.Reserve(bricks / 4, textKeys);
    brickList.reserve(bricks);
}

void LoadMap::ReserveSteps(size_t steps, bool textKeys)
{
    _steps.Reserve(steps, textKeys);
}

// A table that already holds a text key ignores this call. Reserving first does no harm, as it
// files no key.
void LoadMap::KeepKeysIn(std::string_view documentText)
{
    _cameras.KeepKeysIn(documentText);
    _bricks.KeepKeysIn(documentText);
    _parts.KeepKeysIn(documentText);
    _bones.KeepKeysIn(documentText);
    _subBuilds.KeepKeysIn(documentText);
    _explodes.KeepKeysIn(documentText);
    _steps.KeepKeysIn(documentText);
    _nodes.KeepKeysIn(documentText);
    _buildingInstructions.KeepKeysIn(documentText);
}

namespace
{
std::string KeyText(int32_t key)
{
    return std::to_string(key);
}
std::string KeyText(std::string_view key)
{
    return std::string(key);
}
}  // namespace

// A refID and its decimal text are one key, so filing 12 and then "12" in the same table throws.
template <class T, class K>
void LoadMap::Insert(KeyTable<T>& table, const K& key, T* value)
{
    if (!table.TryAdd(key, value))
        throw DuplicateKeyException(KeyText(key));
}

// Stored values are not null, so null from the table means an absent key; `required` then decides
// between a throw and a null the caller has to handle.
template <class T, class K>
T* LoadMap::Find(const KeyTable<T>& table, const K& key, bool required)
{
    if (T* found = table.Find(key))
        return found;
    if (required)
        throw Engine::KeyNotFoundException::ForKey(KeyText(key));
    return nullptr;
}

// --- create ---

CameraInfo* LoadMap::AddCamera(int32_t refId)
{
    if (refId == -1)
        InvalidRefId("camera", refId);
    auto* camera = _arena->Make<CameraInfo>();
    Insert(_cameras, refId, camera);
    return camera;
}

CameraInfo* LoadMap::AddCamera(TextView uuid)
{
    if (IsNullOrEmpty(uuid))
        EmptyUuid("camera");
    auto* camera = _arena->Make<CameraInfo>();
    Insert(_cameras, *uuid, camera);
    camera->PersistentId = *uuid;
    return camera;
}

template <class K>
Brick* LoadMap::CreateBrickUnder(const K& id)
{
    // One probe: the brick is made first and filed only if its key is new (a refused brick
    // stays unreachable in the arena; the read fails).
    auto* brick = _arena->Make<Brick>();
    Insert(_bricks, id, brick);
    // Listed only once Insert has accepted the key, so brickList holds no refused brick, and a
    // brick with two keys just once.
    brickList.push_back(brick);
    return brick;
}

Brick* LoadMap::CreateBrick(std::string_view id)
{
    return CreateBrickUnder(id);
}

// Without a uuid the brick is filed by refId alone. With refId 7 and uuid "a" both keys lead to
// one brick; with uuid "7" the call throws before a brick is made. A uuid of white space skips the
// duplicate check and is refused by AddBrick(uuid).
Brick* LoadMap::AddBrick(int32_t refId, TextView uuid)
{
    if (refId == -1)
        InvalidRefId("brick", refId);
    if (IsNullOrEmpty(uuid))
        return CreateBrickUnder(refId);
    // The brick is filed under the uuid and then under the refID text: a uuid equal to that text
    // is the same key twice. The second key is checked first so that a failure files nothing.
    if (!IsNullOrWhiteSpace(uuid) && (*uuid == KeyText(refId) || _bricks.Contains(refId)))
        throw DuplicateKeyException(KeyText(refId));
    Brick* brick = AddBrick(uuid);
    Insert(_bricks, refId, brick);
    return brick;
}

Brick* LoadMap::AddBrick(TextView uuid)
{
    if (IsNullOrWhiteSpace(uuid))
        EmptyUuid("brick");
    Brick* brick = CreateBrick(*uuid);
    brick->PersistentId = *uuid;
    return brick;
}

BuildingInstruction* LoadMap::AddBuildingInstruction(TextView uuid)
{
    if (IsNullOrWhiteSpace(uuid))
        EmptyUuid("building instruction");
    auto* bi = _arena->Make<BuildingInstruction>(*_arena);
    Insert(_buildingInstructions, *uuid, bi);
    bi->PersistentId = *uuid;
    return bi;
}

// Pasting the type name picks the constructor arguments: none, or the arena. Those macros may be
// defined further down, since they are expanded only where this one is used.
#define ZORV_LOADMAP_ADD(Type, table, kind)                          \
    Type* LoadMap::Add##Type(int32_t refId)                          \
    {                                                                \
        if (refId == -1)                                             \
            InvalidRefId(kind, refId);                               \
        auto* object = _arena->Make<Type>(ZORV_LOADMAP_ARGS_##Type); \
        Insert(table, refId, object);                                \
        return object;                                               \
    }                                                                \
    Type* LoadMap::Add##Type(TextView uuid)                          \
    {                                                                \
        if (IsNullOrWhiteSpace(uuid))                                \
            EmptyUuid(kind);                                         \
        auto* object = _arena->Make<Type>(ZORV_LOADMAP_ARGS_##Type); \
        Insert(table, *uuid, object);                                \
        object->PersistentId = *uuid;                                \
        return object;                                               \
    }

#define ZORV_LOADMAP_ARGS_Part
#define ZORV_LOADMAP_ARGS_Bone
#define ZORV_LOADMAP_ARGS_SubBuild *_arena
#define ZORV_LOADMAP_ARGS_Explode

ZORV_LOADMAP_ADD(Part, _parts, "part")
ZORV_LOADMAP_ADD(Bone, _bones, "bone")
ZORV_LOADMAP_ADD(SubBuild, _subBuilds, "subbuild")
ZORV_LOADMAP_ADD(Explode, _explodes, "explode")

Step* LoadMap::AddStep(int32_t refId)
{
    if (refId == -1)
        InvalidRefId("step", refId);
    auto* step = _arena->Make<Step>();
    Insert(_steps, refId, step);
    return step;
}

// The uuid serves only as the table key here; the step itself is not given it.
Step* LoadMap::AddStep(TextView uuid)
{
    if (IsNullOrWhiteSpace(uuid))
        EmptyUuid("step");
    auto* step = _arena->Make<Step>();
    Insert(_steps, *uuid, step);
    return step;
}

Configuration* LoadMap::AddConfiguration(ConfigType type)
{
    auto* configuration = _arena->Make<Configuration>(type);
    configurations.push_back(configuration);
    return configuration;
}

// Numbers start at 1 within each category, because the size is taken after the push: the second
// numbered bag gets 2 even if a color-sorted one came between.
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
            // A later loose bag takes the place of an earlier one, which stays in the arena.
            bags->Loose = bag;
            break;
    }
    return bag;
}

// --- lookups ---

CameraInfo* LoadMap::GetCamera(int32_t refId) const
{
    return refId == -1 ? nullptr : Find(_cameras, refId, true);
}
CameraInfo* LoadMap::GetCamera(TextView id) const
{
    return IsNullOrWhiteSpace(id) ? nullptr : Find(_cameras, std::string_view(*id), true);
}
Brick* LoadMap::GetBrick(int32_t refId) const
{
    // An unknown brick gives null, as do unknown parts and bones, so callers must check the
    // result.
    return refId == -1 ? nullptr : Find(_bricks, refId, false);
}
Brick* LoadMap::GetBrick(TextView id) const
{
    return IsNullOrEmpty(id) ? nullptr : Find(_bricks, std::string_view(*id), false);
}
Part* LoadMap::GetPart(int32_t refId) const
{
    return refId == -1 ? nullptr : Find(_parts, refId, false);
}
Part* LoadMap::GetPart(TextView id) const
{
    return IsNullOrWhiteSpace(id) ? nullptr : Find(_parts, std::string_view(*id), false);
}
Bone* LoadMap::GetBone(int32_t refId) const
{
    return refId == -1 ? nullptr : Find(_bones, refId, false);
}
Bone* LoadMap::GetBone(TextView id) const
{
    return IsNullOrWhiteSpace(id) ? nullptr : Find(_bones, std::string_view(*id), false);
}
SubBuild* LoadMap::GetSubBuild(int32_t refId) const
{
    // Sub-builds, explodes, steps, nodes and building instructions are looked up strictly, like
    // cameras: a given but unknown key throws.
    return refId == -1 ? nullptr : Find(_subBuilds, refId, true);
}
SubBuild* LoadMap::GetSubBuild(TextView id) const
{
    return IsNullOrWhiteSpace(id) ? nullptr : Find(_subBuilds, std::string_view(*id), true);
}
Explode* LoadMap::GetExplode(int32_t refId) const
{
    return refId == -1 ? nullptr : Find(_explodes, refId, true);
}
Explode* LoadMap::GetExplode(TextView id) const
{
    return IsNullOrWhiteSpace(id) ? nullptr : Find(_explodes, std::string_view(*id), true);
}
Step* LoadMap::GetStep(int32_t refId) const
{
    return refId == -1 ? nullptr : Find(_steps, refId, true);
}
Step* LoadMap::GetStep(TextView id) const
{
    return IsNullOrWhiteSpace(id) ? nullptr : Find(_steps, std::string_view(*id), true);
}
BaseNode* LoadMap::GetNode(TextView uuid) const
{
    return IsNullOrWhiteSpace(uuid) ? nullptr : Find(_nodes, std::string_view(*uuid), true);
}
BuildingInstruction* LoadMap::GetBuildingInstruction(TextView uuid) const
{
    return IsNullOrEmpty(uuid) ? nullptr : Find(_buildingInstructions, std::string_view(*uuid), true);
}
}  // namespace VEXO::QUIBLib::Internal
