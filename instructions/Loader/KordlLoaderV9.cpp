#include "instructions/Loader/KordlLoaderV9.h"

#include <algorithm>
#include <string>
#include <vector>

#include "instructions/Exceptions.h"
#include "instructions/Internal/XmlExtensions.h"
#include "instructions/Loader/KordlReaderCoreImpl.h"
#include "instructions/Log.h"

namespace VEXO::QUIBLib::Internal::Loader
{
template class KordlReaderCore<KordlUuidLoader>;

KordlUuidLoader::KordlUuidLoader(int32_t major) : _major(major) {}

void KordlUuidLoader::Cleanup()
{
    KordlReaderCore::Cleanup();
    _brickMaps.clear();
}

std::pair<std::unique_ptr<BuildingExperience>, KordlVersion> KordlUuidLoader::CreateBuildingExperience(
    const XmlNode& kordl)
{
    CleanupGuard guard(*this);
    RequireVersion(kordl);
    ReadDocumentSections(kordl, true);
    // Version 9 resolves the stuck-to parts of the bricks section here, before any
    // override copies a brick; version 8 runs its queue once, at the end.
    if (_features.InstructionOverrides)
        RunActions();

    XmlNode instructions = XmlExtensions::SelectRequiredNode(kordl, "BuildingInstructions");
    if (!instructions.Child("BuildingInstruction"))
        throw FormatException("Required XML tag not found BuildingInstruction");

    auto experience = MakeExperience(kordl);
    // When the reader may free the sections it has read, each instruction's elements go once it
    // is read, unless its visibility ranges (resolved at the end) still hold handles into them.
    std::vector<Engine::XmlNode> biNodes;
    size_t steps = 0;
    instructions.ForEachChild("BuildingInstruction",
                              [&](XmlNode biNode)
                              {
                                  biNodes.push_back(biNode.Native());
                                  steps += CountSteps(biNode.Child("Steps"));
                              });
    _loaded->ReserveSteps(steps, UuidKeys);
    for (const Engine::XmlNode& native : biNodes)
    {
        const XmlNode biNode(native);
        BuildingInstruction* bi = ReadBuildingInstruction(biNode);
        experience->BuildingInstructions.push_back(bi);
        if (_releaseSections && bi->VisibilityRanges.empty())
            instructions.ReleaseChild(biNode);
    }

    if (XmlNode graph = kordl.Child("BIGraph"))
    {
        std::vector<BaseNode*> roots = ReadGraphNodes(graph, nullptr, 1);
        if (roots.size() != 1)
            throw FormatException("A BI Graph must have a single root node");
        auto* root = dynamic_cast<GraphNode*>(roots.front());
        if (!root)
            throw FormatException("The root of a BI Graph must be a GraphNode");
        experience->Graph = root;
    }

    RunActions();
    return {std::move(experience), _version};
}

// --- reference resolution ---

Brick* KordlUuidLoader::DereferenceBrick(TextView uuid, const BrickMap* biBrickMap) const
{
    // Both tables answer null for a missing or empty id; otherwise the id is hashed once for both.
    if (!uuid || uuid->empty())
        return nullptr;
    const HashedText id(*uuid);
    if (biBrickMap)
        if (Brick* brick = biBrickMap->GetBrick(id))
            return brick;
    return _loaded->GetBrick(id);
}

Part* KordlUuidLoader::DereferencePart(TextView uuid, const BrickMap* biBrickMap) const
{
    if (biBrickMap)
        if (Part* part = biBrickMap->GetPart(uuid))
            return part;
    return _loaded->GetPart(uuid);
}

Bone* KordlUuidLoader::DereferenceBone(TextView uuid, const BrickMap* biBrickMap) const
{
    if (biBrickMap)
        if (Bone* bone = biBrickMap->GetBone(uuid))
            return bone;
    return _loaded->GetBone(uuid);
}

// --- how these files name things ---

void KordlUuidLoader::ReadPartBones(const XmlNode& partNode, Part* part)
{
    ReadBones(partNode, part, part->Shape(), true);
    if (_features.VariantBones)
        partNode.ForEachChild("Variant", [&](XmlNode variantNode) {
            ReadBones(variantNode, part, ReadIdentifier(variantNode, "variantID"), true);
        });
}

void KordlUuidLoader::ReadExplodedParts(const XmlNode& explodeNode, Explode* explode, const BrickMap* biBrickMap)
{
    explodeNode.ForEachChild("Part",
                             [&](XmlNode child)
                             {
                                 if (Part* part = DereferencePart(child.SoleAttribute("partRef"), biBrickMap))
                                     AddExplodedPart(explode, part);
                             });
}

// --- building instructions ---

BuildingInstruction* KordlUuidLoader::ReadBuildingInstruction(const XmlNode& biNode)
{
    BrickMap* biBrickMap = nullptr;
    if (_features.InstructionOverrides)
    {
        _brickMaps.push_back(std::make_unique<BrickMap>());
        biBrickMap = _brickMaps.back().get();
    }
    BuildingInstruction* bi = _loaded->AddBuildingInstruction(GenericParser::ReadStringView(biNode, "uuid"));
    bi->Name = GenericParser::ReadStringView(biNode, "name");
    bi->Metas = ReadMetas(biNode);
    bi->Behaviors = ReadBehaviors(biNode);
    if (_features.InstructionOverrides)
        ReadOverrides(biNode, biBrickMap);
    XmlNode steps = XmlExtensions::SelectRequiredNode(biNode, "Steps");
    ReadSubuild(bi->RootSubBuild, steps, nullptr, biBrickMap, 0);
    bi->VisibilityRanges = ReadBIVisibilityRanges(biNode, biBrickMap);
    return bi;
}

void KordlUuidLoader::ReadOverrides(const XmlNode& biNode, BrickMap* biBrickMap)
{
    XmlNode configuration = biNode.Child("Configuration");
    if (!configuration)
        return;
    // A part's bones are swapped for its variant's once, after all its part overrides: nothing
    // reads them in between (bone overrides come after every part override), and a variant's
    // bones have ids of their own in the document, so the swap cannot meet another part's.
    // Swapping at every override copied the variant's bones each time.
    VariantChoices variants;
    configuration.ForEachChild("Part", [&](XmlNode node) { ReadPartOverrides(node, biBrickMap, variants); });
    for (const VariantChoice& choice : variants.inOrder)
    {
        ModelList<Bone*> newBones;
        if (const auto* bones = choice.documentPart->FindShapeSpecificBones(choice.variant))
            for (const Bone* bone : *bones)
            {
                Bone* copy = bone->Clone(_loaded->Arena());
                copy->Parent = choice.part;
                newBones.push_back(copy);
            }
        biBrickMap->ReplaceBones(choice.part, newBones);
        choice.part->ReplaceBones(std::move(newBones), choice.variant);
    }
    configuration.ForEachChild("Bone", [&](XmlNode node) { ReadBoneOverrides(node, biBrickMap); });
}

void KordlUuidLoader::CopyBrickInto(Brick* documentBrick, BrickMap* biBrickMap)
{
    // A brick already copied for this instruction is not copied twice: its parts and the
    // bones of their current shapes are mapped already.
    if (biBrickMap->GetBrick(documentBrick->PersistentId))
        return;
    biBrickMap->AddFullBrickMapping(documentBrick->Clone(_loaded->Arena()));
}

void KordlUuidLoader::ReadPartOverrides(const XmlNode& node, BrickMap* biBrickMap, VariantChoices& variants)
{
    const TextView uuid = GenericParser::ReadUuidReference(node, "partRef");
    Part* documentPart = _loaded->GetPart(uuid);
    if (!documentPart || !documentPart->Parent)
        throw FormatException("Part override names no part: " + std::string(uuid.value_or("(none)")));
    if (!biBrickMap->GetPart(uuid))
        CopyBrickInto(documentPart->Parent, biBrickMap);
    Part* part = biBrickMap->GetPart(uuid);
    if (!part)
        return;

    if (auto variant = ReadOptionalIdentifier(node, "variantID"))
    {
        auto [at, first] = variants.place.try_emplace(part, variants.inOrder.size());
        if (first)
            variants.inOrder.push_back({part, documentPart, *variant});
        else
            variants.inOrder[at->second].variant = *variant;
    }

    auto decorations = GenericParser::ReadDecorationDescriptions(node, "decoration");
    if (!decorations.empty())
        part->Decorations = std::move(decorations);

    XmlNode sticker = node.Child("Sticker");
    if (sticker && part->PartType == Part::Type::Sticker)
    {
        StickerDescription description = *part->Sticker;
        if (sticker.HasAttribute("anchor"))
            description.Anchor = GenericParser::ReadVector2(sticker, "anchor");
        part->Sticker = description;
        const TextView stuckTo = GenericParser::ReadUuidReference(sticker, "stuckToPartRef");
        _actions.emplace_back([this, part, description, stuckTo, biBrickMap]() mutable {
            description.PartStuckTo = DereferencePart(stuckTo, biBrickMap);
            part->Sticker = description;
        });
    }
}

void KordlUuidLoader::ReadBoneOverrides(const XmlNode& node, BrickMap* biBrickMap)
{
    const TextView uuid = GenericParser::ReadUuidReference(node, "boneRef");
    if (!biBrickMap->GetBone(uuid))
    {
        Bone* documentBone = _loaded->GetBone(uuid);
        if (!documentBone || !documentBone->Parent || !documentBone->Parent->Parent)
            throw FormatException("Bone override names no bone: " + std::string(uuid.value_or("(none)")));
        CopyBrickInto(documentBone->Parent->Parent, biBrickMap);
    }
    Bone* bone = biBrickMap->GetBone(uuid);
    if (!bone)
    {
        // The bone is not in its part's current shape (another shape, or a variant chosen
        // by a part override of this instruction): nothing to change.
        Log::Warning("Bone override ignored: bone " + std::string(uuid.value_or("")) + " is not in its part's current shape");
        return;
    }
    bone->Transformation = GenericParser::ReadTransformation(node);
}

// --- the flow graph ---

std::vector<BaseNode*> KordlUuidLoader::ReadGraphNodes(const XmlNode& containingNode, BaseNode* parent, int depth)
{
    std::vector<BaseNode*> list;
    for (Engine::XmlNode element : containingNode.Native().ChildElements())
    {
        // The name first: only the three node elements are asked for their namespace, which
        // for a prefixed element walks the attributes of every ancestor.
        const std::string_view name = element.Name();
        if ((name != "GraphNode" && name != "ChoiceNode" && name != "BINode") || !element.IsInNoNamespace())
            continue;
        // Counted by the nodes there are: a group at the deepest level without children is read.
        CheckDepth(depth, "Graph nodes");
        const XmlNode node(element);
        const TextView uuid = GenericParser::ReadStringView(node, "uuid");
        BaseNode* result = nullptr;
        if (name == "GraphNode")
        {
            auto* group = _loaded->AddNode<GraphNode>(uuid);
            group->Children = ReadGraphNodes(node, group, depth + 1);
            group->Dependencies = ReadDependencies(node);
            result = group;
        }
        else if (name == "ChoiceNode")
        {
            auto* choice = _loaded->AddNode<ChoiceNode>(uuid);
            choice->Children = ReadGraphNodes(node, choice, depth + 1);
            result = choice;
        }
        else if (name == "BINode")
        {
            auto* biNode = _loaded->AddNode<BINode>(uuid);
            biNode->BI = _loaded->GetBuildingInstruction(GenericParser::ReadStringView(node, "buildingInstructionRef"));
            result = biNode;
        }
        else
        {
            continue;
        }
        result->Parent = parent;
        result->Name = GenericParser::ReadStringView(node, "name");
        result->Behaviors = ReadBehaviors(node);
        list.push_back(result);
    }
    return list;
}

std::vector<Dependency*> KordlUuidLoader::ReadDependencies(const XmlNode& graphNode)
{
    std::vector<Dependency*> list;
    graphNode.ForEachChild("Dependency", [&](XmlNode node) {
        auto* dependency = _loaded->Arena().Make<Dependency>();
        dependency->Predecessor = _loaded->GetNode(GenericParser::ReadUuidReference(node, "predecessorRef"));
        dependency->Successor = _loaded->GetNode(GenericParser::ReadUuidReference(node, "successorRef"));
        list.push_back(dependency);
    });
    return list;
}
}  // namespace VEXO::QUIBLib::Internal::Loader
