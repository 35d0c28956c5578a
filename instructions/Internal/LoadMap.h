#pragma once
// Identifier tables of one read: the objects created so far, by refID text or
// persistent id, and the per-file lists that become parts of the model.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "instructions/Exceptions.h"
#include "instructions/Model/Model.h"

namespace VEXO::QUIBLib::Internal
{
// Hash of texts that also takes string views (lookups without copying the key).
struct TextHash
{
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

template <class T>
using TextTable = std::unordered_map<std::string, T*, TextHash, std::equal_to<>>;

class LoadMap
{
public:
    explicit LoadMap(std::shared_ptr<ModelArena> arena);

    ModelArena& Arena() { return *_arena; }
    const std::shared_ptr<ModelArena>& SharedArena() const { return _arena; }
    // Sizes the tables for a file of about that many bricks and steps.
    void Reserve(size_t bricks, size_t steps);

    CameraInfo* AddCamera(int32_t refId);
    CameraInfo* AddCamera(const Text& uuid);
    Brick* AddBrick(int32_t refId, const Text& uuid = std::string());
    Brick* AddBrick(const Text& uuid);
    Brick* CreateBrick(const std::string& id);
    BuildingInstruction* AddBuildingInstruction(const Text& uuid);
    Part* AddPart(int32_t refId);
    Part* AddPart(const Text& uuid);
    Bone* AddBone(int32_t refId);
    Bone* AddBone(const Text& uuid);
    SubBuild* AddSubBuild(int32_t refId);
    SubBuild* AddSubBuild(const Text& uuid);
    Step* AddStep(int32_t refId);
    Step* AddStep(const Text& uuid);
    Explode* AddExplode(int32_t refId);
    Explode* AddExplode(const Text& uuid);
    template <class NodeType>
    NodeType* AddNode(const Text& uuid);
    Configuration* AddConfiguration(ConfigType type);
    Bag* AddBag(const Text& uuid, Bag::BagCategory category, const Text& name);

    CameraInfo* GetCamera(int32_t refId) const;
    CameraInfo* GetCamera(const Text& id) const;
    Brick* GetBrick(int32_t refId) const;
    Brick* GetBrick(const Text& id) const;
    Part* GetPart(int32_t refId) const;
    Part* GetPart(const Text& id) const;
    Bone* GetBone(int32_t refId) const;
    Bone* GetBone(const Text& id) const;
    SubBuild* GetSubBuild(int32_t refId) const;
    SubBuild* GetSubBuild(const Text& id) const;
    Explode* GetExplode(int32_t refId) const;
    Explode* GetExplode(const Text& id) const;
    Step* GetStep(int32_t refId) const;
    Step* GetStep(const Text& id) const;
    BaseNode* GetNode(const Text& uuid) const;
    BuildingInstruction* GetBuildingInstruction(const Text& uuid) const;
    const std::vector<Brick*>& GetBricks() const { return brickList; }

    // The per-file lists, handed to the model as they are.
    std::vector<Configuration*> configurations;
    BagStructure* bags = nullptr;
    std::vector<BrickGroupSystem*> brickGroupSystems;
    std::vector<Brick*> brickList;

    // Read-only views of the keyed tables.
    const TextTable<CameraInfo>& cameras() const { return _cameras; }
    const TextTable<Brick>& bricks() const { return _bricks; }
    const TextTable<Part>& parts() const { return _parts; }
    const TextTable<Bone>& bones() const { return _bones; }
    const TextTable<SubBuild>& subBuilds() const { return _subBuilds; }
    const TextTable<Explode>& explodes() const { return _explodes; }
    const TextTable<Step>& steps() const { return _steps; }
    const TextTable<BaseNode>& nodes() const { return _nodes; }
    const TextTable<BuildingInstruction>& buildingInstructions() const
    {
        return _buildingInstructions;
    }

    static bool IsNullOrWhiteSpace(const Text& text);

private:
    template <class T>
    static void Insert(TextTable<T>& table, std::string key, T* value);
    template <class T>
    static T* Find(const TextTable<T>& table, std::string_view key, bool required);

    std::shared_ptr<ModelArena> _arena;
    TextTable<CameraInfo> _cameras;
    TextTable<Brick> _bricks;
    TextTable<Part> _parts;
    TextTable<Bone> _bones;
    TextTable<SubBuild> _subBuilds;
    TextTable<Explode> _explodes;
    TextTable<Step> _steps;
    TextTable<BaseNode> _nodes;
    TextTable<BuildingInstruction> _buildingInstructions;
};

template <class NodeType>
NodeType* LoadMap::AddNode(const Text& uuid)
{
    if (IsNullOrWhiteSpace(uuid))
        throw FormatException("Empty UUID for BI graph node");
    if (_nodes.count(*uuid))
        throw DuplicateKeyException(*uuid);
    auto* node = _arena->Make<NodeType>();
    node->PersistentId = uuid;
    _nodes.emplace(*uuid, node);
    return node;
}
}  // namespace VEXO::QUIBLib::Internal
