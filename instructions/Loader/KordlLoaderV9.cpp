#include "instructions/Loader/KordlLoaderV9.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "instructions/Exceptions.h"
#include "instructions/Internal/XmlExtensions.h"
#include "instructions/Loader/KordlLoaderBase.h"
#include "instructions/Loader/ViewContentReader.h"
#include "instructions/Log.h"

namespace VEXO::QUIBLib::Internal::Loader
{
namespace
{
const Vector3 Zero3{0.0f, 0.0f, 0.0f};

void CheckDepth(int depth, const char* what)
{
    if (depth > MaxNestingDepth)
        throw FormatException(std::string(what) + " nested deeper than " + std::to_string(MaxNestingDepth) +
                              " levels");
}

std::string UuidText(const XmlNode& node)
{
    return ViewContent::IdText(node, "uuid");
}

template <class T>
std::vector<T> ReadEntries(const XmlNode& node, const char* containerName)
{
    std::vector<T> list;
    if (!node)
        return list;
    XmlNode container = node.Child(containerName);
    if (!container)
        return list;
    container.ForEachNode([&](XmlNode child) {
        T entry;
        entry.Name = std::string(child.Name());
        child.ForEachAttribute([&](std::string_view name, std::string_view value) {
            entry.Attributes.emplace_back(std::string(name), std::string(value));
        });
        list.push_back(std::move(entry));
    });
    return list;
}

// "id;revision": exactly two pieces, the id a 32-bit integer. Absent: id 0, no revision.
Identifier ReadIdentifier(const XmlNode& node, const char* idAttributeName)
{
    auto text = node.Attribute(idAttributeName);
    if (!text)
        return Identifier();
    const size_t semi = text->find(';');
    if (semi == std::string_view::npos || text->find(';', semi + 1) != std::string_view::npos)
        throw FormatException("Invalid identifier " + std::string(*text));
    return Identifier(GenericParser::ParseInt(text->substr(0, semi)), std::string(text->substr(semi + 1)));
}

std::optional<Identifier> ReadOptionalIdentifier(const XmlNode& node, const char* idAttributeName)
{
    if (!node.HasAttribute(idAttributeName))
        return std::nullopt;
    return ReadIdentifier(node, idAttributeName);
}

ArrowVisualDesign ReadArrowDesign(const XmlNode& node, const char* colorAttributeName, const char* styleAttributeName)
{
    ArrowVisualDesign design;
    design.ColorId = GenericParser::ReadOptionalInt(node, colorAttributeName);
    design.Style = GenericParser::ReadOptionalInt(node, styleAttributeName);
    return design;
}

bool IsBlank(const Text& text)
{
    return LoadMap::IsNullOrWhiteSpace(text);
}
}  // namespace

// Replaces the tables, the queued actions and the brick maps whatever way a read ends.
class KordlUuidLoader::CleanupGuard
{
public:
    explicit CleanupGuard(KordlUuidLoader& loader) : _loader(loader) {}
    ~CleanupGuard() { _loader.Cleanup(); }
    CleanupGuard(const CleanupGuard&) = delete;
    CleanupGuard& operator=(const CleanupGuard&) = delete;

private:
    KordlUuidLoader& _loader;
};

KordlUuidLoader::KordlUuidLoader(int32_t major, bool overrides) : _major(major), _overrides(overrides)
{
    Cleanup();
}

void KordlUuidLoader::Cleanup()
{
    _loaded = std::make_unique<LoadMap>(std::make_shared<ModelArena>());
    _actions.clear();
    _actions.shrink_to_fit();
    _brickMaps.clear();
}

void KordlUuidLoader::RequireVersion(const XmlNode& root)
{
    _version = KordlVersion(root);
    if (_version.Major != _major)
        throw VersionException(_version.Major, _version.Minor);
}

void KordlUuidLoader::RunActions()
{
    // The actions queue nothing further; run them in queue order, then empty the queue.
    std::vector<std::function<void()>> actions;
    actions.swap(_actions);
    for (auto& action : actions)
        action();
}

std::pair<std::unique_ptr<BuildingExperience>, KordlVersion> KordlUuidLoader::CreateBuildingExperience(
    const XmlNode& kordl)
{
    CleanupGuard guard(*this);
    RequireVersion(kordl);
    ReadCameras(kordl);
    ReadBricks(kordl);
    ReadConfigurations(kordl);
    ReadBags(kordl);
    ReadGroupSystems(kordl);
    // Version 9 resolves the stuck-to parts of the bricks section here, before any
    // override copies a brick; version 8 runs its queue once, at the end.
    if (_overrides)
        RunActions();

    XmlNode instructions = XmlExtensions::SelectRequiredNode(kordl, "BuildingInstructions");
    if (!instructions.Child("BuildingInstruction"))
        throw FormatException("Required XML tag not found BuildingInstruction");

    auto experience = std::make_unique<BuildingExperience>(_loaded->SharedArena());
    experience->Name = GenericParser::ReadString(kordl, "name");
    experience->Metas = ReadMetas(kordl);
    experience->Configurations = _loaded->configurations;
    experience->Bags = _loaded->bags;
    instructions.ForEachChild("BuildingInstruction", [&](XmlNode biNode) {
        experience->BuildingInstructions.push_back(ReadBuildingInstruction(biNode));
    });
    experience->BrickGroupsSystems = _loaded->brickGroupSystems;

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

std::pair<std::unique_ptr<Model>, KordlVersion> KordlUuidLoader::CreateModel(const XmlNode& kordl)
{
    CleanupGuard guard(*this);
    RequireVersion(kordl);
    ReadBricks(kordl);
    ReadConfigurations(kordl);
    ReadBags(kordl);

    auto model = std::make_unique<Model>(_loaded->SharedArena());
    model->Name = GenericParser::ReadString(kordl, "name");
    model->Metas = ReadMetas(kordl);
    model->Bricks = _loaded->GetBricks();
    model->Configurations = _loaded->configurations;
    model->Bags = _loaded->bags;

    RunActions();
    return {std::move(model), _version};
}

// --- reference resolution ---

Brick* KordlUuidLoader::DereferenceBrick(const Text& uuid, const BrickMap* biBrickMap) const
{
    if (biBrickMap)
        if (Brick* brick = biBrickMap->GetBrick(uuid))
            return brick;
    return _loaded->GetBrick(uuid);
}

Part* KordlUuidLoader::DereferencePart(const Text& uuid, const BrickMap* biBrickMap) const
{
    if (biBrickMap)
        if (Part* part = biBrickMap->GetPart(uuid))
            return part;
    return _loaded->GetPart(uuid);
}

Bone* KordlUuidLoader::DereferenceBone(const Text& uuid, const BrickMap* biBrickMap) const
{
    if (biBrickMap)
        if (Bone* bone = biBrickMap->GetBone(uuid))
            return bone;
    return _loaded->GetBone(uuid);
}

// --- document-wide sections ---

std::vector<Meta> KordlUuidLoader::ReadMetas(const XmlNode& node) const
{
    return ReadEntries<Meta>(node, "Meta");
}

std::vector<Behavior> KordlUuidLoader::ReadBehaviors(const XmlNode& node) const
{
    return ReadEntries<Behavior>(node, "Behaviors");
}

void KordlUuidLoader::ReadCameras(const XmlNode& root)
{
    XmlNode cameras = root.Child("Cameras");
    if (!cameras)
        return;
    cameras.ForEachChild("Camera", [&](XmlNode node) {
        CameraInfo* camera = _loaded->AddCamera(GenericParser::ReadString(node, "uuid"));
        camera->Name = GenericParser::ReadString(node, "name");
        camera->Distance = GenericParser::ReadFloat(node, "distance");
        camera->Transformation = GenericParser::ReadTransformation(node);
        camera->Orthographic = GenericParser::ReadBoolean(node, "orthographic");
        camera->OrthographicSize = GenericParser::ReadFloat(node, "orthographicSize");
        camera->HorizontalFieldOfView = GenericParser::ReadFloat(node, "fieldOfView");
        camera->ScaleFactor = GenericParser::ReadOptionalFloat(node, "cameraScaleFactor");
    });
}

void KordlUuidLoader::ReadBricks(const XmlNode& root)
{
    XmlNode bricks = root.Child("Bricks");
    if (!bricks)
        return;
    size_t count = 0;
    bricks.ForEachChild("Brick", [&](XmlNode) { ++count; });
    _loaded->Reserve(count, count);
    bricks.ForEachChild("Brick", [&](XmlNode node) {
        Brick* brick = _loaded->AddBrick(GenericParser::ReadString(node, "uuid"));
        brick->Design = ReadIdentifier(node, "designID");
        brick->DecorationBrief = ReadIdentifier(node, "decorationBriefId");
        brick->ItemNos = GenericParser::ReadString(node, "itemNos");
        brick->Behaviors = ReadBehaviors(node);
        brick->Parts = ReadParts(node, brick);
    });
}

std::vector<Part*> KordlUuidLoader::ReadParts(const XmlNode& brickNode, Brick* parent)
{
    std::vector<Part*> list;
    brickNode.ForEachChild("Part", [&](XmlNode node) {
        Part* part = _loaded->AddPart(GenericParser::ReadString(node, "uuid"));
        list.push_back(part);
        part->Parent = parent;
        part->Surfaces = GenericParser::ReadSurfaceDescriptions(node, "materials");
        part->PartType = GenericParser::ReadPartType(node, "partType");
        part->Variant = ReadOptionalIdentifier(node, "variantID");
        part->Design = ReadIdentifier(node, "designID");

        if (part->PartType == Part::Type::Sticker)
        {
            auto decorations = GenericParser::ReadDecorationDescriptions(node, "decoration");
            if (decorations.size() != 1)
                throw FormatException("Sticker parts must contain exactly one decoration: " + part->Design.ToString() +
                                      " has invalid decorations: " + std::to_string(decorations.size()));
            Identifier sheet = ReadIdentifier(node, "stickerSheetId");
            DecorationDescription& decoration = decorations.front();
            if (sheet.Id == 0)
            {
                const std::string imageId = decoration.ImageId.value_or("");
                const size_t sep = imageId.find('_');
                if (sep == std::string::npos || imageId.find('_', sep + 1) != std::string::npos)
                    throw FormatException(
                        "Sticker image id is not in the expected format <stickersheetid>_<stickernumber> " + imageId);
                sheet = Identifier(GenericParser::ParseInt(std::string_view(imageId).substr(0, sep)), std::nullopt);
            }
            Vector2 anchor{0.0f, 0.0f};
            if (XmlNode sticker = node.Child("Sticker"))
            {
                anchor = GenericParser::ReadVector2(sticker, "anchor");
                Text stuckTo = GenericParser::ReadUuidReference(sticker, "stuckToPartRef");
                _actions.emplace_back([this, part, stuckTo = std::move(stuckTo)] {
                    part->Sticker.PartStuckTo = _loaded->GetPart(stuckTo);
                });
            }
            part->Sticker.StickerSheet = std::move(sheet);
            part->Sticker.Decoration = std::move(decoration);
            part->Sticker.Anchor = anchor;
            part->Sticker.PartStuckTo = nullptr;
        }
        else
        {
            part->Decorations = GenericParser::ReadDecorationDescriptions(node, "decoration");
        }

        ReadBones(node, part, part->Shape());
        if (_overrides)
            node.ForEachChild("Variant", [&](XmlNode variantNode) {
                ReadBones(variantNode, part, ReadIdentifier(variantNode, "variantID"));
            });
    });
    return list;
}

void KordlUuidLoader::ReadBones(const XmlNode& node, Part* part, const Identifier& shape)
{
    node.ForEachChild("Bone", [&](XmlNode boneNode) {
        Bone* bone = _loaded->AddBone(GenericParser::ReadString(boneNode, "uuid"));
        part->GetShapeSpecificBones(shape).push_back(bone);
        bone->Parent = part;
        bone->Transformation = GenericParser::ReadTransformation(boneNode);
        bone->Behaviors = ReadBehaviors(boneNode);
    });
}

void KordlUuidLoader::ReadConfigurations(const XmlNode& root)
{
    XmlNode configurations = root.Child("Configurations");
    if (!configurations)
        return;
    configurations.ForEachChild("Configuration", [&](XmlNode node) {
        Configuration* configuration =
            _loaded->AddConfiguration(GenericParser::ParseEnum<ConfigType>(node.Attribute("type")));
        node.ForEachChild("Build", [&](XmlNode build) { configuration->Builds.push_back(ReadBuild(build, 1)); });
    });
}

Build* KordlUuidLoader::ReadBuild(const XmlNode& node, int depth)
{
    CheckDepth(depth, "Builds");
    auto* build = _loaded->Arena().Make<Build>(GenericParser::ReadString(node, "uuid"),
                                               GenericParser::ReadString(node, "name"));
    build->Bricks = ReadBrickRefs(node);
    if (_overrides)
    {
        build->MainCategory = GenericParser::ReadString(node, "mainCategory");
        build->SubCategory = GenericParser::ReadString(node, "subCategory");
    }
    node.ForEachChild("Build", [&](XmlNode nested) { build->NestedBuilds.push_back(ReadBuild(nested, depth + 1)); });
    return build;
}

std::vector<Brick*> KordlUuidLoader::ReadBrickRefs(const XmlNode& node) const
{
    std::vector<Brick*> list;
    node.ForEachChild("Brick", [&](XmlNode child) {
        if (Brick* brick = _loaded->GetBrick(GenericParser::ReadUuidReference(child, "brickRef")))
            list.push_back(brick);
    });
    return list;
}

void KordlUuidLoader::ReadBags(const XmlNode& root)
{
    XmlNode bags = root.Child("Bags");
    if (!bags)
        return;
    auto readKind = [&](const char* name, Bag::BagCategory category) {
        bags.ForEachChild(name, [&](XmlNode node) {
            Bag* bag = _loaded->AddBag(GenericParser::ReadString(node, "uuid"), category,
                                       GenericParser::ReadString(node, "name"));
            bag->Bricks = ReadBrickRefs(node);
        });
    };
    readKind("NumberedBag", Bag::BagCategory::numbered);
    readKind("ColorSortedBag", Bag::BagCategory::colorSorted);
    readKind("ExcludedBag", Bag::BagCategory::excluded);
    if (XmlNode loose = bags.Child("LooseBag"))
    {
        Bag* bag = _loaded->AddBag(GenericParser::ReadString(loose, "uuid"), Bag::BagCategory::loose, std::nullopt);
        bag->Bricks = ReadBrickRefs(loose);
    }
}

void KordlUuidLoader::ReadGroupSystems(const XmlNode& root)
{
    XmlNode systems = root.Child("GroupSystems");
    if (!systems)
        return;
    ModelArena& arena = _loaded->Arena();
    systems.ForEachChild("BrickGroupSystem", [&](XmlNode node) {
        auto* system = arena.Make<BrickGroupSystem>();
        system->Name = GenericParser::ReadString(node, "name");
        node.ForEachChild("Group", [&](XmlNode groupNode) {
            auto* group = arena.Make<BrickGroup>();
            group->Name = GenericParser::ReadString(groupNode, "name");
            group->Behaviors = ReadBehaviors(groupNode);
            group->PersistentId = GenericParser::ReadString(groupNode, "uuid").value_or("");
            group->Bricks = ReadBrickRefs(groupNode);
            system->Groups.push_back(group);
        });
        _loaded->brickGroupSystems.push_back(system);
    });
}

// --- building instructions ---

BuildingInstruction* KordlUuidLoader::ReadBuildingInstruction(const XmlNode& biNode)
{
    BrickMap* biBrickMap = nullptr;
    if (_overrides)
    {
        _brickMaps.push_back(std::make_unique<BrickMap>());
        biBrickMap = _brickMaps.back().get();
    }
    BuildingInstruction* bi = _loaded->AddBuildingInstruction(GenericParser::ReadString(biNode, "uuid"));
    bi->Name = GenericParser::ReadString(biNode, "name");
    bi->Metas = ReadMetas(biNode);
    bi->Behaviors = ReadBehaviors(biNode);
    if (_overrides)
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
    configuration.ForEachChild("Part", [&](XmlNode node) { ReadPartOverrides(node, biBrickMap); });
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

void KordlUuidLoader::ReadPartOverrides(const XmlNode& node, BrickMap* biBrickMap)
{
    const Text uuid = GenericParser::ReadUuidReference(node, "partRef");
    Part* documentPart = _loaded->GetPart(uuid);
    if (!documentPart || !documentPart->Parent)
        throw FormatException("Part override names no part: " + uuid.value_or("(none)"));
    if (!biBrickMap->GetPart(uuid))
        CopyBrickInto(documentPart->Parent, biBrickMap);
    Part* part = biBrickMap->GetPart(uuid);
    if (!part)
        return;

    if (auto variant = ReadOptionalIdentifier(node, "variantID"))
    {
        std::vector<Bone*> newBones;
        const auto shapes = documentPart->StoredShapes();
        if (std::find(shapes.begin(), shapes.end(), *variant) != shapes.end())
            for (const Bone* bone : documentPart->GetShapeSpecificBones(*variant))
            {
                Bone* copy = bone->Clone(_loaded->Arena());
                copy->Parent = part;
                newBones.push_back(copy);
            }
        biBrickMap->ReplaceBones(part, newBones);
        part->ReplaceBones(std::move(newBones), *variant);
    }

    auto decorations = GenericParser::ReadDecorationDescriptions(node, "decoration");
    if (!decorations.empty())
        part->Decorations = std::move(decorations);

    XmlNode sticker = node.Child("Sticker");
    if (sticker && part->PartType == Part::Type::Sticker)
    {
        StickerDescription description = part->Sticker;
        if (sticker.HasAttribute("anchor"))
            description.Anchor = GenericParser::ReadVector2(sticker, "anchor");
        part->Sticker = description;
        Text stuckTo = GenericParser::ReadUuidReference(sticker, "stuckToPartRef");
        _actions.emplace_back([this, part, description, stuckTo = std::move(stuckTo), biBrickMap]() mutable {
            description.PartStuckTo = DereferencePart(stuckTo, biBrickMap);
            part->Sticker = description;
        });
    }
}

void KordlUuidLoader::ReadBoneOverrides(const XmlNode& node, BrickMap* biBrickMap)
{
    const Text uuid = GenericParser::ReadUuidReference(node, "boneRef");
    if (!biBrickMap->GetBone(uuid))
    {
        Bone* documentBone = _loaded->GetBone(uuid);
        if (!documentBone || !documentBone->Parent || !documentBone->Parent->Parent)
            throw FormatException("Bone override names no bone: " + uuid.value_or("(none)"));
        CopyBrickInto(documentBone->Parent->Parent, biBrickMap);
    }
    Bone* bone = biBrickMap->GetBone(uuid);
    if (!bone)
    {
        // The bone is not in its part's current shape (another shape, or a variant chosen
        // by a part override of this instruction): nothing to change.
        Log::Warning("Bone override ignored: bone " + uuid.value_or("") + " is not in its part's current shape");
        return;
    }
    bone->Transformation = GenericParser::ReadTransformation(node);
}

void KordlUuidLoader::ReadSubuild(SubBuild* target, const XmlNode& sourceNode, Step* parent, BrickMap* biBrickMap,
                                  int depth)
{
    CheckDepth(depth, "Sub-builds");
    ModelArena& arena = _loaded->Arena();
    target->Parent = parent;
    target->Name = GenericParser::ReadString(sourceNode, "name");
    target->ArrowDesign = ReadArrowDesign(sourceNode, "explosionArrowColor", "explosionArrowStyle");
    target->BICamera = ReadBICamera(sourceNode, BICamera::Type::Standard);
    target->VisibleElementsCameraFitting = GenericParser::ReadBox(sourceNode, "visibleFitting");
    target->OrientationReference = ReadBIOrientationReference(sourceNode, false, biBrickMap);
    target->Orientation = GenericParser::ReadBIOrientation(sourceNode, false, arena);
    target->Behaviors = ReadBehaviors(sourceNode);
    target->Steps = ReadSteps(sourceNode, target, biBrickMap, depth);
    target->StartImageViews = ReadStartImageViews(sourceNode, target, biBrickMap);
    target->FunctionArrowColorId = GenericParser::ReadOptionalInt(sourceNode, "functionArrowColor");
    target->InternalPreferredFitting = GenericParser::ReadOptionalPreferredFitting(sourceNode, "preferredFitting");
    sourceNode.ForEachChild("CameraFittingRange", [&](XmlNode node) {
        target->CameraFittingRanges.push_back(GenericParser::ReadCameraFittingRange(node, arena));
    });
}

BICamera* KordlUuidLoader::ReadBICamera(const XmlNode& node, BICamera::Type defaultCameraType)
{
    auto* camera = _loaded->Arena().Make<BICamera>();
    camera->CustomCamera = _loaded->GetCamera(GenericParser::ReadUuidReference(node, "cameraRef"));
    camera->CameraType = GenericParser::ReadBICameraType(node, "cameraType").value_or(defaultCameraType);
    camera->FocusPoint = GenericParser::ReadVector3(node, "cameraFocusPoint", Zero3);
    camera->CameraDistance = GenericParser::ReadFloat(node, "cameraDistance");
    camera->ScaleFactor = GenericParser::ReadOptionalFloat(node, "cameraScaleFactor");
    return camera;
}

BIOrientationReference* KordlUuidLoader::ReadBIOrientationReference(const XmlNode& node, bool isStep,
                                                                    BrickMap* biBrickMap)
{
    auto* reference = _loaded->Arena().Make<BIOrientationReference>(isStep);
    auto text = node.Attribute("originRef");
    if (!text || text->empty())
        return reference;
    if (*text != "none")
        reference->ReferenceBone = DereferenceBone(std::string(*text), biBrickMap);
    reference->Inherit = false;
    return reference;
}

std::vector<Step*> KordlUuidLoader::ReadSteps(const XmlNode& sourceNode, SubBuild* parent, BrickMap* biBrickMap,
                                              int depth)
{
    std::vector<Step*> list;
    sourceNode.ForEachChild("Step", [&](XmlNode node) {
        Step* step = _loaded->AddStep(GenericParser::ReadString(node, "uuid"));
        list.push_back(step);
        step->Name = GenericParser::ReadString(node, "name");
        step->Parent = parent;
        step->InBricks = ReadInBricks(node, biBrickMap);
        step->SubBuilds = ReadSubBuilds(node, step, biBrickMap, depth);
        step->MultiBuilds = ReadMultiBuilds(node, step, biBrickMap);
        step->ExtraViews = ReadNamedViews<ExtraView>(node, "ExtraView", step, biBrickMap);
        step->RealSizeViews = ReadNamedViews<RealSizeView>(node, "RealSizeView", step, biBrickMap);
        step->EndOnHighViews = ReadNamedViews<EndOnHighView>(node, "EndOnHighView", step, biBrickMap);
        step->Behaviors = ReadBehaviors(node);
        step->LocalIndex = static_cast<int32_t>(list.size()) - 1;
        step->ArrowDesign = ReadArrowDesign(node, "explosionArrowColor", "explosionArrowStyle");
        step->View = ReadView(node, step, step, biBrickMap);
        step->FunctionArrowColorId = GenericParser::ReadOptionalInt(node, "functionArrowColor");
        step->InternalPreferredFitting = GenericParser::ReadOptionalPreferredFitting(node, "preferredFitting");
    });
    return list;
}

std::vector<SubBuild*> KordlUuidLoader::ReadSubBuilds(const XmlNode& stepNode, Step* step, BrickMap* biBrickMap,
                                                      int depth)
{
    std::vector<SubBuild*> list;
    stepNode.ForEachChild("SubBuild", [&](XmlNode node) {
        SubBuild* subBuild = _loaded->AddSubBuild(GenericParser::ReadString(node, "uuid"));
        ReadSubuild(subBuild, node, step, biBrickMap, depth + 1);
        list.push_back(subBuild);
    });
    return list;
}

std::vector<InBrick*> KordlUuidLoader::ReadInBricks(const XmlNode& stepNode, BrickMap* biBrickMap)
{
    std::vector<InBrick*> list;
    stepNode.ForEachChild("In", [&](XmlNode node) {
        auto* in = _loaded->Arena().Make<InBrick>();
        in->Brick = DereferenceBrick(GenericParser::ReadUuidReference(node, "brickRef"), biBrickMap);
        in->Name = GenericParser::ReadString(node, "name");
        in->Behaviors = ReadBehaviors(node);
        list.push_back(in);
    });
    return list;
}

std::vector<MultiBuild*> KordlUuidLoader::ReadMultiBuilds(const XmlNode& stepNode, Step* step, BrickMap* biBrickMap)
{
    std::vector<MultiBuild*> list;
    stepNode.ForEachChild("MultiBuild", [&](XmlNode node) {
        auto* multiBuild = _loaded->Arena().Make<MultiBuild>();
        multiBuild->Name = GenericParser::ReadString(node, "name");
        multiBuild->Parent = step;
        node.ForEachChild("MultiBuildBrick", [&](XmlNode brickNode) {
            Brick* actual = DereferenceBrick(GenericParser::ReadUuidReference(brickNode, "actualBrickRef"), biBrickMap);
            if (!actual)
                throw FormatException("Invalid multibuild - no actual brick specified");
            multiBuild->Bricks.push_back(actual);
            Brick* original =
                DereferenceBrick(GenericParser::ReadUuidReference(brickNode, "originalBrickRef"), biBrickMap);
            if (!original)
                throw FormatException("Invalid multibuild - no original brick specified");
            if (!multiBuild->BrickMap.TryAdd(actual, original))
                throw DuplicateKeyException(actual->PersistentId.value_or(""));
        });
        list.push_back(multiBuild);
        Text master = GenericParser::ReadUuidReference(node, "masterSubBuildRef");
        if (IsBlank(master))
            throw FormatException("Invalid multibuild - no master specified");
        _actions.emplace_back([this, multiBuild, master = std::move(master)] {
            SubBuild* masterSubBuild = _loaded->GetSubBuild(master);
            masterSubBuild->MultiBuilds.push_back(multiBuild);
            multiBuild->Master = masterSubBuild;
        });
    });
    return list;
}

template <class T>
std::vector<T*> KordlUuidLoader::ReadNamedViews(const XmlNode& stepNode, const char* nodeName, Step* step,
                                                BrickMap* biBrickMap)
{
    std::vector<T*> list;
    stepNode.ForEachChild(nodeName, [&](XmlNode node) {
        auto* holder = _loaded->Arena().Make<T>();
        holder->Parent = step;
        holder->Name = GenericParser::ReadString(node, "name");
        holder->Behaviors = ReadBehaviors(node);
        holder->View = ReadView(node, step, holder, biBrickMap);
        if constexpr (std::is_same_v<T, RealSizeView>)
            holder->View->BICamera->CameraType = BICamera::Type::OrthographicFront;
        list.push_back(holder);
    });
    return list;
}

std::vector<StartImageView*> KordlUuidLoader::ReadStartImageViews(const XmlNode& sourceNode, SubBuild* parent,
                                                                  BrickMap* biBrickMap)
{
    std::vector<StartImageView*> list;
    sourceNode.ForEachChild("StartImageView", [&](XmlNode node) {
        if (parent->Steps.empty())
            return;
        auto* holder = _loaded->Arena().Make<StartImageView>();
        holder->Parent = parent;
        holder->Name = GenericParser::ReadString(node, "name");
        holder->Behaviors = ReadBehaviors(node);
        holder->View = ReadView(node, parent->Steps.back(), holder, biBrickMap);
        list.push_back(holder);
    });
    return list;
}

View* KordlUuidLoader::ReadView(const XmlNode& viewNode, Step* step, ModelObject* parent, BrickMap* biBrickMap)
{
    ModelArena& arena = _loaded->Arena();
    auto* view = arena.Make<View>(step, parent, arena);
    view->Explosions = ReadExplosions(viewNode, nullptr, biBrickMap, 1);
    view->PersistentId = GenericParser::ReadString(viewNode, "uuid");
    view->BICamera = ReadBICamera(viewNode, BICamera::Type::Inherited);
    view->InBricksCameraFitting = GenericParser::ReadBox(viewNode, "inBricksFitting");
    view->VisibleElementsCameraFitting = GenericParser::ReadBox(viewNode, "visibleFitting");
    view->SubBuildElementsCameraFitting = GenericParser::ReadBox(viewNode, "subBuildFitting");
    view->InternalCameraRangeFitting = GenericParser::ReadOptionalBox(viewNode, "rangeFitting");
    view->LocalOrientationReference = ReadBIOrientationReference(viewNode, true, biBrickMap);
    view->LocalOrientation = GenericParser::ReadBIOrientation(viewNode, true, arena);
    view->AddedBricks = ReadViewBricks<AddedViewBrick>(
        viewNode, "Added",
        [&](const XmlNode&, Brick* brick) {
            auto* entry = arena.Make<AddedViewBrick>();
            entry->Brick = brick;
            return entry;
        },
        biBrickMap);
    view->RemovedBricks = ReadViewBricks<RemovedViewBrick>(
        viewNode, "Removed",
        [&](const XmlNode&, Brick* brick) {
            auto* entry = arena.Make<RemovedViewBrick>();
            entry->Brick = brick;
            return entry;
        },
        biBrickMap);
    view->GhostedBricks = ReadViewBricks<GhostedViewBrick>(
        viewNode, "Ghosted",
        [&](const XmlNode& group, Brick* brick) {
            auto* entry = arena.Make<GhostedViewBrick>();
            entry->Brick = brick;
            entry->Opacity = GenericParser::ReadFloat(group, "opacity");
            return entry;
        },
        biBrickMap);
    ViewContent::ReadFunctionArrows(viewNode, *view, arena);
    return view;
}

template <class T, class F>
std::vector<T*> KordlUuidLoader::ReadViewBricks(const XmlNode& parentNode, const char* nodeName, F&& readFunc,
                                                BrickMap* biBrickMap) const
{
    std::vector<T*> list;
    parentNode.ForEachChild(nodeName, [&](XmlNode group) {
        group.ForEachChild("Brick", [&](XmlNode child) {
            if (Brick* brick = DereferenceBrick(GenericParser::ReadUuidReference(child, "brickRef"), biBrickMap))
                list.push_back(readFunc(group, brick));
        });
    });
    return list;
}

std::vector<VisibilityRange*> KordlUuidLoader::ReadBIVisibilityRanges(const XmlNode& biNode, BrickMap* biBrickMap)
{
    std::vector<VisibilityRange*> list;
    XmlNode ranges = biNode.Child("VisibilityRanges");
    if (!ranges)
        return list;
    ranges.ForEachChild("VisibilityRange", [&](XmlNode node) {
        auto* range = _loaded->Arena().Make<VisibilityRange>();
        range->Name = GenericParser::ReadString(node, "name");
        range->State = GenericParser::ParseEnum<VisibilityRange::VisibilityState>(node.Attribute("visibilityState"));
        // The element handle stays valid while the document lives, which is the whole read.
        _actions.emplace_back([this, range, element = node.Native(), biBrickMap] {
            const XmlNode rangeNode(element);
            range->StartStep = _loaded->GetStep(GenericParser::ReadUuidReference(rangeNode, "startStepRef"));
            range->EndStep = _loaded->GetStep(GenericParser::ReadUuidReference(rangeNode, "endStepRef"));
            rangeNode.ForEachChild("Brick", [&](XmlNode child) {
                if (Brick* brick = DereferenceBrick(GenericParser::ReadUuidReference(child, "brickRef"), biBrickMap))
                    range->Bricks.push_back(brick);
            });
        });
        list.push_back(range);
    });
    return list;
}

// --- view contents ---

std::vector<Explode*> KordlUuidLoader::ReadExplosions(const XmlNode& parentNode, Explode* parent,
                                                      BrickMap* biBrickMap, int depth)
{
    std::vector<Explode*> list;
    CheckDepth(depth, "Explodes");
    parentNode.ForEachChild("Explode", [&](XmlNode node) {
        Explode* explode = ReadExplode(node, parent, biBrickMap);
        list.push_back(explode);
        explode->Explosions = ReadExplosions(node, explode, biBrickMap, depth + 1);
    });
    return list;
}

std::vector<Part*> KordlUuidLoader::ReadPartRefs(const XmlNode& node, BrickMap* biBrickMap) const
{
    std::vector<Part*> list;
    node.ForEachChild("Part", [&](XmlNode child) {
        if (Part* part = DereferencePart(GenericParser::ReadUuidReference(child, "partRef"), biBrickMap))
            list.push_back(part);
    });
    return list;
}

Explode* KordlUuidLoader::ReadExplode(const XmlNode& explodeNode, Explode* parent, BrickMap* biBrickMap)
{
    ModelArena& arena = _loaded->Arena();
    Explode* explode = _loaded->AddExplode(GenericParser::ReadString(explodeNode, "uuid"));
    explode->RigTransformation = GenericParser::ReadTransformation(explodeNode);
    explode->ExplodedTransformation = GenericParser::ReadTransformation(explodeNode, "explosion");
    explode->Name = GenericParser::ReadString(explodeNode, "name");
    explode->Parent = parent;
    for (Part* part : ReadPartRefs(explodeNode, biBrickMap))
    {
        auto* exploded = arena.Make<ExplodedPart>();
        exploded->Parent = explode;
        exploded->Part = part;
        explode->ExplodedParts.push_back(exploded);
    }

    auto findByPart = [&](const Part* part, const char* what) -> ExplodedPart* {
        if (part)
            for (ExplodedPart* exploded : explode->ExplodedParts)
                if (exploded->Part == part)
                    return exploded;
        throw FormatException(std::string(what) + " of explode " + UuidText(explodeNode) +
                              " names a part that is not exploded in it");
    };

    explodeNode.ForEachChild("PartVariant", [&](XmlNode node) {
        Part* part = DereferencePart(GenericParser::ReadUuidReference(node, "partRef"), biBrickMap);
        findByPart(part, "PartVariant")->Variant = ReadOptionalIdentifier(node, "variantID");
    });

    explodeNode.ForEachChild("PartDeformation", [&](XmlNode node) {
        const Text partRef = GenericParser::ReadUuidReference(node, "partRef");
        if (GenericParser::ReadPartType(node, "type") != Part::Type::Flex)
            return;
        auto* deformation = arena.Make<SkeletalDeformation>();
        deformation->Part = DereferencePart(partRef, biBrickMap);
        ViewContent::ReadDeformedBones(node, *deformation, explodeNode, "uuid");
        findByPart(deformation->Part, "PartDeformation")->PartDeformation = deformation;
    });

    explodeNode.ForEachChild("Arrow", [&](XmlNode node) {
        Bone* bone = DereferenceBone(GenericParser::ReadUuidReference(node, "boneRef"), biBrickMap);
        ExplodedPart* target = ViewContent::PartHoldingBone(*explode, bone);
        if (!target)
            throw FormatException("Arrow of explode " + UuidText(explodeNode) + " names a bone of no part exploded in it");
        target->Arrows.push_back(ViewContent::ReadArrow(node, bone, true, arena, [](const XmlNode& arrowNode) {
            return ReadArrowDesign(arrowNode, "color", "style");
        }));
    });
    return explode;
}

// --- the flow graph ---

std::vector<BaseNode*> KordlUuidLoader::ReadGraphNodes(const XmlNode& containingNode, BaseNode* parent, int depth)
{
    CheckDepth(depth, "Graph nodes");
    std::vector<BaseNode*> list;
    for (Engine::XmlNode element : containingNode.Native().ChildElements())
    {
        if (!element.IsInNoNamespace())
            continue;
        const XmlNode node(element);
        const std::string_view name = node.Name();
        const Text uuid = GenericParser::ReadString(node, "uuid");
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
            biNode->BI = _loaded->GetBuildingInstruction(GenericParser::ReadString(node, "buildingInstructionRef"));
            result = biNode;
        }
        else
        {
            continue;
        }
        result->Parent = parent;
        result->Name = GenericParser::ReadString(node, "name");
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
