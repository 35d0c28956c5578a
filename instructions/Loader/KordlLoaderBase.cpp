#include "instructions/Loader/KordlLoaderBase.h"

#include <string>

#include "instructions/Exceptions.h"
#include "instructions/Internal/XmlExtensions.h"
#include "instructions/Loader/ViewContentReader.h"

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

std::string RefText(const XmlNode& node)
{
    return ViewContent::IdText(node, "refID");
}

template <class T>
void ForEachAttributeInto(const XmlNode& node, T& entry)
{
    node.ForEachAttribute([&](std::string_view name, std::string_view value) {
        entry.Attributes.emplace_back(std::string(name), std::string(value));
    });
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
        ForEachAttributeInto(child, entry);
        list.push_back(std::move(entry));
    });
    return list;
}
}  // namespace

// Replaces the map and the queued actions whatever way a read ends.
class KordlLoaderBase::CleanupGuard
{
public:
    explicit CleanupGuard(KordlLoaderBase& loader) : _loader(loader) {}
    ~CleanupGuard() { _loader.Cleanup(); }
    CleanupGuard(const CleanupGuard&) = delete;
    CleanupGuard& operator=(const CleanupGuard&) = delete;

private:
    KordlLoaderBase& _loader;
};

KordlLoaderBase::KordlLoaderBase()
{
    Cleanup();
}

void KordlLoaderBase::Cleanup()
{
    _loaded = std::make_unique<LoadMap>(std::make_shared<ModelArena>());
    _actions.clear();
    _actions.shrink_to_fit();
}

void KordlLoaderBase::RequireVersion(const XmlNode& root)
{
    _version = KordlVersion(root);
    if (!Accepts(_version))
        throw VersionException(_version.Major, _version.Minor);
    _features = FormatFeatures::For(_version);
}

void KordlLoaderBase::RunActions()
{
    // Actions may not queue further actions; run them in queue order.
    for (auto& action : _actions)
        action();
}

std::pair<std::unique_ptr<BuildingExperience>, KordlVersion> KordlLoaderBase::CreateBuildingExperience(
    const XmlNode& kordl)
{
    CleanupGuard guard(*this);
    RequireVersion(kordl);
    ReadCameras(kordl);
    ReadBricks(kordl);
    if (_features.Configurations)
        ReadConfigurations(kordl);
    if (_features.Bags)
        ReadBags(kordl);
    ReadGroupSystems(kordl);

    XmlNode biNode = XmlExtensions::SelectRequiredNode(kordl, "BuildingInstruction");

    ModelArena& arena = _loaded->Arena();
    auto experience = std::make_unique<BuildingExperience>(_loaded->SharedArena());
    experience->Name = GenericParser::ReadString(kordl, "name");
    experience->Metas = ReadMetas(kordl);
    if (_features.Configurations)
        experience->Configurations = _loaded->configurations;
    if (_features.Bags)
        experience->Bags = _loaded->bags;

    auto* instruction = arena.Make<BuildingInstruction>(arena);
    if (_features.InstructionFromRoot)
    {
        instruction->Name = GenericParser::ReadString(kordl, "name");
        instruction->Metas = ReadMetas(kordl);
    }
    else
    {
        instruction->Name = GenericParser::ReadString(biNode, "name");
        instruction->Metas = ReadMetas(biNode);
    }
    instruction->Behaviors = ReadBehaviors(biNode);
    experience->BuildingInstructions.push_back(instruction);

    if (_features.RootSubBuildOnInstruction)
    {
        ReadRootSubBuildOnInstruction(instruction->RootSubBuild, biNode);
    }
    else
    {
        XmlNode steps = biNode.Child("Steps");
        if (!steps)
            throw FormatException("Required XML tag not found Steps");
        ReadSubuild(instruction->RootSubBuild, steps, nullptr, 0);
    }
    if (_features.VisibilityRanges)
        instruction->VisibilityRanges = ReadBIVisibilityRanges(biNode);
    experience->BrickGroupsSystems = _loaded->brickGroupSystems;

    RunActions();
    return {std::move(experience), _version};
}

std::pair<std::unique_ptr<Model>, KordlVersion> KordlLoaderBase::CreateModel(const XmlNode& kordl)
{
    CleanupGuard guard(*this);
    RequireVersion(kordl);
    ReadBricks(kordl);
    if (_features.Configurations)
        ReadConfigurations(kordl);
    if (_features.Bags)
        ReadBags(kordl);

    auto model = std::make_unique<Model>(_loaded->SharedArena());
    model->Name = GenericParser::ReadString(kordl, "name");
    model->Metas = ReadMetas(kordl);
    model->Bricks = _loaded->GetBricks();
    if (_features.Configurations)
        model->Configurations = _loaded->configurations;
    if (_features.Bags)
        model->Bags = _loaded->bags;

    RunActions();
    return {std::move(model), _version};
}

// --- model-level sections ---

void KordlLoaderBase::ReadCameras(const XmlNode& root)
{
    XmlNode cameras = root.Child("Cameras");
    if (!cameras)
        return;
    cameras.ForEachChild("Camera", [&](XmlNode node) {
        CameraInfo* camera = _loaded->AddCamera(GenericParser::ReadReference(node, "refID"));
        camera->Name = GenericParser::ReadString(node, "name");
        camera->Distance = GenericParser::ReadFloat(node, "distance");
        camera->Transformation = GenericParser::ReadTransformation(node);
        camera->Orthographic = GenericParser::ReadBoolean(node, "orthographic");
        camera->OrthographicSize = GenericParser::ReadFloat(node, "orthographicSize");
        camera->HorizontalFieldOfView = GenericParser::ReadFloat(node, "fieldOfView");
        if (_features.CameraScaleFactor)
            camera->ScaleFactor = GenericParser::ReadOptionalFloat(node, "cameraScaleFactor");
    });
}

void KordlLoaderBase::ReadBricks(const XmlNode& root)
{
    XmlNode bricks = root.Child("Bricks");
    if (!bricks)
        return;
    size_t count = 0;
    bricks.ForEachChild("Brick", [&](XmlNode) { ++count; });
    _loaded->Reserve(count, count);
    bricks.ForEachChild("Brick", [&](XmlNode node) {
        const int32_t refId = GenericParser::ReadReference(node, "refID");
        Text uuid = GenericParser::ReadString(node, "uuid");
        Brick* brick = _features.BrickUuidKey ? _loaded->AddBrick(refId, uuid) : _loaded->AddBrick(refId);
        brick->Design = ReadIdentifier(node, "designID", "version");
        brick->PersistentId = std::move(uuid);
        brick->DecorationBrief = ReadIdentifier(node, "decorationBriefId", "decorationBriefVersion");
        brick->ItemNos = GenericParser::ReadString(node, "itemNos");
        brick->Behaviors = ReadBehaviors(node);
        brick->Parts = ReadParts(node, brick);
    });
}

void KordlLoaderBase::ReadConfigurations(const XmlNode& root)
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

Build* KordlLoaderBase::ReadBuild(const XmlNode& node, int depth)
{
    CheckDepth(depth, "Builds");
    auto* build = _loaded->Arena().Make<Build>(GenericParser::ReadString(node, "uuid"),
                                               GenericParser::ReadString(node, "name"));
    build->Bricks = ReadBrickRefs(node);
    node.ForEachChild("Build", [&](XmlNode nested) { build->NestedBuilds.push_back(ReadBuild(nested, depth + 1)); });
    return build;
}

std::vector<Brick*> KordlLoaderBase::ReadBrickRefs(const XmlNode& node) const
{
    std::vector<Brick*> list;
    node.ForEachChild("Brick", [&](XmlNode child) {
        Text ref = GenericParser::ReadString(child, "brickRef");
        if (!ref)
            return;
        if (Brick* brick = _loaded->GetBrick(ref))
            list.push_back(brick);
    });
    return list;
}

void KordlLoaderBase::ReadBags(const XmlNode& root)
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
    if (const XmlNode& loose = bags.Child("LooseBag"))
    {
        Bag* bag = _loaded->AddBag(GenericParser::ReadString(loose, "uuid"), Bag::BagCategory::loose, std::nullopt);
        bag->Bricks = ReadBrickRefs(loose);
    }
}

void KordlLoaderBase::ReadGroupSystems(const XmlNode& root)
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
            auto refs = GenericParser::ReadIntList(groupNode, "brickRefs");
            group->Bricks.reserve(refs.size());
            for (int32_t refId : refs)
                group->Bricks.push_back(_loaded->GetBrick(refId));
            system->Groups.push_back(group);
        });
        _loaded->brickGroupSystems.push_back(system);
    });
}

std::vector<Meta> KordlLoaderBase::ReadMetas(const XmlNode& node) const
{
    return ReadEntries<Meta>(node, "Meta");
}

std::vector<Behavior> KordlLoaderBase::ReadBehaviors(const XmlNode& node) const
{
    return ReadEntries<Behavior>(node, "Behaviors");
}

Identifier KordlLoaderBase::ReadIdentifier(const XmlNode& node, const char* idAttributeName,
                                           const char* revisionAttributeName) const
{
    if (_features.TwoAttributeIdentifiers)
    {
        Identifier id(GenericParser::ReadInt(node, idAttributeName), std::nullopt);
        if (revisionAttributeName)
            id.Revision = GenericParser::ReadString(node, revisionAttributeName);
        return id;
    }
    auto text = node.Attribute(idAttributeName);
    if (!text)
        return Identifier();
    size_t semi = text->find(';');
    if (semi == std::string_view::npos || text->find(';', semi + 1) != std::string_view::npos)
        throw FormatException("Invalid identifier " + std::string(*text));
    return Identifier(GenericParser::ParseInt(text->substr(0, semi)), std::string(text->substr(semi + 1)));
}

std::optional<Identifier> KordlLoaderBase::ReadOptionalIdentifier(const XmlNode& node, const char* idAttributeName,
                                                                  const char* revisionAttributeName) const
{
    if (!node.HasAttribute(idAttributeName))
        return std::nullopt;
    return ReadIdentifier(node, idAttributeName, revisionAttributeName);
}

std::vector<Part*> KordlLoaderBase::ReadParts(const XmlNode& parentNode, Brick* parent)
{
    std::vector<Part*> list;
    if (!parentNode)
        return list;
    parentNode.ForEachChild("Part", [&](XmlNode node) {
        Part* part = _loaded->AddPart(GenericParser::ReadReference(node, "refID"));
        list.push_back(part);
        part->Parent = parent;
        part->Surfaces = GenericParser::ReadSurfaceDescriptions(node, "materials");
        part->PartType = GenericParser::ReadPartType(node, "partType");
        part->Variant = ReadOptionalIdentifier(node, "variantID", "version");
        // In the two-attribute form the part's one "version" belongs to its variant when
        // it has one, otherwise to its design.
        part->Design = ReadIdentifier(node, "designID", part->Variant ? nullptr : "version");

        if (part->PartType != Part::Type::Sticker)
        {
            part->Decorations = GenericParser::ReadDecorationDescriptions(node, "decoration");
        }
        else
        {
            auto decorations = GenericParser::ReadDecorationDescriptions(node, "decoration");
            if (decorations.size() != 1)
                throw FormatException("Sticker parts must contain exactly one decoration: " +
                                      part->Design.ToString() +
                                      " has invalid decorations: " + std::to_string(decorations.size()));
            Identifier sheet = ReadIdentifier(node, "stickerSheetId", "stickerSheetVersion");
            DecorationDescription& decoration = decorations.front();
            if (sheet.Id == 0)
            {
                std::string_view imageId = decoration.ImageId ? std::string_view(*decoration.ImageId) : "";
                size_t sep = imageId.find('_');
                if (sep == std::string_view::npos || imageId.find('_', sep + 1) != std::string_view::npos)
                    throw FormatException(
                        "Sticker image id is not in the expected format <stickersheetid>_<stickernumber> " +
                        std::string(imageId));
                sheet = Identifier(GenericParser::ParseInt(imageId.substr(0, sep)), std::nullopt);
            }
            Vector2 anchor{0.0f, 0.0f};
            if (_features.StickerChild)
            {
                if (const XmlNode& sticker = node.Child("Sticker"))
                {
                    anchor = GenericParser::ReadVector2(sticker, "anchor");
                    const int32_t stuckTo = GenericParser::ReadReference(sticker, "stuckToPartRef");
                    _actions.emplace_back([this, part, stuckTo] { part->Sticker.PartStuckTo = _loaded->GetPart(stuckTo); });
                }
            }
            part->Sticker.StickerSheet = std::move(sheet);
            part->Sticker.Decoration = std::move(decoration);
            part->Sticker.Anchor = anchor;
            part->Sticker.PartStuckTo = nullptr;
        }

        node.ForEachChild("Bone", [&](XmlNode boneNode) {
            Bone* bone = _loaded->AddBone(GenericParser::ReadReference(boneNode, "refID"));
            part->Bones().push_back(bone);
            bone->Transformation = GenericParser::ReadTransformation(boneNode);
            bone->Behaviors = ReadBehaviors(boneNode);
        });
    });
    return list;
}

// --- the building instruction ---

ArrowVisualDesign KordlLoaderBase::ReadArrowDesign(const XmlNode& node, const char* colorAttributeName,
                                                   const char* styleAttributeName) const
{
    ArrowVisualDesign design;
    design.Style = GenericParser::ReadOptionalInt(node, styleAttributeName);
    if (_features.ArrowColors)
        design.ColorId = GenericParser::ReadOptionalInt(node, colorAttributeName);
    return design;
}

BICamera* KordlLoaderBase::ReadBICamera(const XmlNode& node, BICamera::Type defaultCameraType, bool withScaleFactor)
{
    auto* camera = _loaded->Arena().Make<BICamera>();
    camera->CustomCamera = _loaded->GetCamera(GenericParser::ReadReference(node, "cameraRef"));
    camera->CameraType = GenericParser::ReadBICameraType(node, "cameraType").value_or(defaultCameraType);
    camera->FocusPoint = GenericParser::ReadVector3(node, "cameraFocusPoint", Zero3);
    camera->CameraDistance = GenericParser::ReadFloat(node, "cameraDistance");
    if (!withScaleFactor)
        return camera;
    switch (_features.ViewScaleFactor)
    {
        case FormatFeatures::ScaleFactorForm::Absent:
            break;
        case FormatFeatures::ScaleFactorForm::Percent:
            if (auto percent = GenericParser::ReadOptionalInt(node, "cameraScaleFactor"))
                camera->ScaleFactor = static_cast<float>(*percent) / 100.0f;
            break;
        case FormatFeatures::ScaleFactorForm::Float:
            camera->ScaleFactor = GenericParser::ReadOptionalFloat(node, "cameraScaleFactor");
            break;
    }
    return camera;
}

BIOrientationReference* KordlLoaderBase::ReadBIOrientationReference(const XmlNode& node, bool isStep)
{
    auto* reference = _loaded->Arena().Make<BIOrientationReference>(isStep);
    auto text = node.Attribute("originRef");
    if (!text || text->empty())
        return reference;
    if (*text != "none")
        reference->ReferenceBone = _loaded->GetBone(GenericParser::ParseInt(*text));
    reference->Inherit = false;
    return reference;
}

void KordlLoaderBase::ReadSubuild(SubBuild* target, const XmlNode& sourceNode, Step* parent, int depth)
{
    CheckDepth(depth, "Sub-builds");
    target->Parent = parent;
    target->Name = GenericParser::ReadString(sourceNode, "name");
    target->ArrowDesign = ReadArrowDesign(sourceNode, "explosionArrowColor", "explosionArrowStyle");
    target->BICamera = ReadBICamera(sourceNode, BICamera::Type::Standard);
    target->VisibleElementsCameraFitting = GenericParser::ReadBox(sourceNode, "visibleFitting");
    target->OrientationReference = ReadBIOrientationReference(sourceNode, false);
    target->Orientation = GenericParser::ReadBIOrientation(sourceNode, false, _loaded->Arena());
    target->Behaviors = ReadBehaviors(sourceNode);
    target->Steps = ReadSteps(sourceNode, target, depth);
    target->PersistentId = GenericParser::ReadString(sourceNode, "uuid");
    target->StartImageViews = ReadStartImageViews(sourceNode, target);
    if (_features.FitAndFunctionColor)
    {
        target->FunctionArrowColorId = GenericParser::ReadOptionalInt(sourceNode, "functionArrowColor");
        target->InternalPreferredFitting = GenericParser::ReadOptionalPreferredFitting(sourceNode, "preferredFitting");
    }
    sourceNode.ForEachChild("CameraFittingRange", [&](XmlNode node) {
        target->CameraFittingRanges.push_back(GenericParser::ReadCameraFittingRange(node, _loaded->Arena()));
    });
}

void KordlLoaderBase::ReadRootSubBuildOnInstruction(SubBuild* target, const XmlNode& instructionNode)
{
    target->Name = GenericParser::ReadString(instructionNode, "name");
    target->ArrowDesign = ReadArrowDesign(instructionNode, "explosionArrowColor", "explosionArrowStyle");
    target->BICamera = ReadBICamera(instructionNode, BICamera::Type::Standard, false);
    target->VisibleElementsCameraFitting = GenericParser::ReadBox(instructionNode, "visibleFitting");
    target->OrientationReference = ReadBIOrientationReference(instructionNode, false);
    target->Orientation = GenericParser::ReadBIOrientation(instructionNode, false, _loaded->Arena());
    target->Steps = ReadSteps(instructionNode.Child("Steps"), target, 0);
}

std::vector<Step*> KordlLoaderBase::ReadSteps(const XmlNode& parentNode, SubBuild* parent, int depth)
{
    std::vector<Step*> list;
    if (!parentNode)
        return list;
    parentNode.ForEachChild("Step", [&](XmlNode node) {
        Step* step = _loaded->AddStep(GenericParser::ReadReference(node, "refID"));
        list.push_back(step);
        step->Name = GenericParser::ReadString(node, "name");
        step->Parent = parent;
        step->InBricks = ReadInBricks(node);
        step->SubBuilds = ReadSubBuilds(node, step, depth);
        step->MultiBuilds = ReadMultiBuilds(node, step);
        if (_features.LegacyExtraViews)
        {
            ReadNamedViews(node, "View", step, step->ExtraViews);
            ReadNamedViews(node, "RealSize", step, step->ExtraViews);
        }
        else
        {
            ReadNamedViews(node, "ExtraView", step, step->ExtraViews);
        }
        ReadNamedViews(node, "RealSizeView", step, step->RealSizeViews);
        ReadNamedViews(node, "EndOnHighView", step, step->EndOnHighViews);
        step->Behaviors = ReadBehaviors(node);
        step->LocalIndex = static_cast<int32_t>(list.size()) - 1;
        step->ArrowDesign = ReadArrowDesign(node, "explosionArrowColor", "explosionArrowStyle");
        step->View = ReadView(node, step, step);
        if (_features.FitAndFunctionColor)
        {
            step->FunctionArrowColorId = GenericParser::ReadOptionalInt(node, "functionArrowColor");
            step->InternalPreferredFitting = GenericParser::ReadOptionalPreferredFitting(node, "preferredFitting");
        }
    });
    return list;
}

std::vector<SubBuild*> KordlLoaderBase::ReadSubBuilds(const XmlNode& stepNode, Step* step, int depth)
{
    std::vector<SubBuild*> list;
    stepNode.ForEachChild("SubBuild", [&](XmlNode node) {
        SubBuild* subBuild = _loaded->AddSubBuild(GenericParser::ReadReference(node, "refID"));
        ReadSubuild(subBuild, node, step, depth + 1);
        list.push_back(subBuild);
    });
    return list;
}

std::vector<MultiBuild*> KordlLoaderBase::ReadMultiBuilds(const XmlNode& stepNode, Step* step)
{
    std::vector<MultiBuild*> list;
    stepNode.ForEachChild("MultiBuild", [&](XmlNode node) {
        auto* multiBuild = _loaded->Arena().Make<MultiBuild>();
        multiBuild->Name = GenericParser::ReadString(node, "name");
        multiBuild->Parent = step;
        node.ForEachChild("MultiBuildBrick", [&](XmlNode brickNode) {
            Brick* actual = _loaded->GetBrick(GenericParser::ReadReference(brickNode, "actualBrickRef"));
            if (!actual)
                throw FormatException("Invalid multibuild - no actual brick specified");
            multiBuild->Bricks.push_back(actual);
            Brick* original = _loaded->GetBrick(GenericParser::ReadReference(brickNode, "originalBrickRef"));
            if (!original)
                throw FormatException("Invalid multibuild - no original brick specified");
            if (!multiBuild->BrickMap.TryAdd(actual, original))
                throw DuplicateKeyException("brick " + RefText(brickNode));
        });
        list.push_back(multiBuild);
        const int32_t masterRef = GenericParser::ReadReference(node, "masterSubBuildRef");
        if (masterRef == -1)
            throw FormatException("Invalid multibuild - no master specified");
        _actions.emplace_back([this, multiBuild, masterRef] {
            SubBuild* master = _loaded->GetSubBuild(masterRef);
            master->MultiBuilds.push_back(multiBuild);
            multiBuild->Master = master;
        });
    });
    return list;
}

std::vector<InBrick*> KordlLoaderBase::ReadInBricks(const XmlNode& stepNode)
{
    std::vector<InBrick*> list;
    stepNode.ForEachChild("In", [&](XmlNode node) {
        auto* in = _loaded->Arena().Make<InBrick>();
        in->Brick = _loaded->GetBrick(GenericParser::ReadReference(node, "brickRef"));
        in->Name = GenericParser::ReadString(node, "name");
        in->Behaviors = ReadBehaviors(node);
        list.push_back(in);
    });
    return list;
}

template <class T>
void KordlLoaderBase::ReadNamedViews(const XmlNode& stepNode, const char* nodeName, Step* step, std::vector<T*>& out)
{
    stepNode.ForEachChild(nodeName, [&](XmlNode node) {
        auto* holder = _loaded->Arena().Make<T>();
        holder->Parent = step;
        holder->Name = GenericParser::ReadString(node, "name");
        holder->Behaviors = ReadBehaviors(node);
        holder->View = ReadView(node, step, holder);
        if constexpr (std::is_same_v<T, RealSizeView>)
            holder->View->BICamera->CameraType = BICamera::Type::OrthographicFront;
        out.push_back(holder);
    });
}

std::vector<StartImageView*> KordlLoaderBase::ReadStartImageViews(const XmlNode& parentNode, SubBuild* parent)
{
    std::vector<StartImageView*> list;
    parentNode.ForEachChild("StartImageView", [&](XmlNode node) {
        if (parent->Steps.empty())
            return;
        auto* holder = _loaded->Arena().Make<StartImageView>();
        holder->Parent = parent;
        holder->Name = GenericParser::ReadString(node, "name");
        holder->Behaviors = ReadBehaviors(node);
        holder->View = ReadView(node, parent->Steps.back(), holder);
        list.push_back(holder);
    });
    return list;
}

View* KordlLoaderBase::ReadView(const XmlNode& viewNode, Step* step, ModelObject* parent)
{
    ModelArena& arena = _loaded->Arena();
    auto* view = arena.Make<View>(step, parent, arena);
    view->Explosions = ReadExplosions(viewNode, nullptr, 1);
    view->PersistentId = GenericParser::ReadString(viewNode, "uuid");
    view->BICamera = ReadBICamera(viewNode, BICamera::Type::Inherited);
    view->InBricksCameraFitting = GenericParser::ReadBox(viewNode, "inBricksFitting");
    view->VisibleElementsCameraFitting = GenericParser::ReadBox(viewNode, "visibleFitting");
    view->SubBuildElementsCameraFitting = GenericParser::ReadBox(viewNode, "subBuildFitting");
    view->InternalCameraRangeFitting = GenericParser::ReadOptionalBox(viewNode, "rangeFitting");
    view->LocalOrientationReference = ReadBIOrientationReference(viewNode, true);
    view->LocalOrientation = GenericParser::ReadBIOrientation(viewNode, true, arena);
    if (_features.ViewBricks)
    {
        view->AddedBricks = ReadViewBricks<AddedViewBrick>(viewNode, "Added", [&](XmlNode, Brick* brick) {
            auto* entry = arena.Make<AddedViewBrick>();
            entry->Brick = brick;
            return entry;
        });
        view->RemovedBricks = ReadViewBricks<RemovedViewBrick>(viewNode, "Removed", [&](XmlNode, Brick* brick) {
            auto* entry = arena.Make<RemovedViewBrick>();
            entry->Brick = brick;
            return entry;
        });
        view->GhostedBricks =
            ReadViewBricks<GhostedViewBrick>(viewNode, "Ghosted", [&](const XmlNode& node, Brick* brick) {
                auto* entry = arena.Make<GhostedViewBrick>();
                entry->Brick = brick;
                entry->Opacity = GenericParser::ReadFloat(node, "opacity");
                return entry;
            });
    }
    if (_features.FunctionArrows)
        ViewContent::ReadFunctionArrows(viewNode, *view, arena);
    return view;
}

std::vector<Explode*> KordlLoaderBase::ReadExplosions(const XmlNode& parentNode, Explode* parent, int depth)
{
    std::vector<Explode*> list;
    if (!parentNode)
        return list;
    CheckDepth(depth, "Explodes");
    parentNode.ForEachChild("Explode", [&](XmlNode node) {
        Explode* explode = ReadExplode(node, parent);
        if (explode->Parent == parent)
        {
            list.push_back(explode);
        }
        else
        {
            // A top-level explode that names its parent by "parentRef": it belongs to that
            // parent's explosions (without this it would be in no list at all).
            int chain = 1;
            for (Explode* p = explode->Parent; p; p = p->Parent)
                if (++chain > MaxNestingDepth)
                    throw FormatException("Explodes nested deeper than " + std::to_string(MaxNestingDepth) +
                                          " levels");
            explode->Parent->Explosions.push_back(explode);
        }
        if (!_features.FlatExplodes)
            explode->Explosions = ReadExplosions(node, explode, depth + 1);
    });
    return list;
}

Explode* KordlLoaderBase::ReadExplode(const XmlNode& explodeNode, Explode* parent)
{
    Explode* explode = _loaded->AddExplode(GenericParser::ReadReference(explodeNode, "refID"));
    explode->RigTransformation = GenericParser::ReadTransformation(explodeNode);
    explode->ExplodedTransformation = GenericParser::ReadTransformation(explodeNode, "explosion");
    explode->Name = GenericParser::ReadString(explodeNode, "name");
    explode->Parent = parent;
    if (!parent)
    {
        explode->Parent = _loaded->GetExplode(GenericParser::ReadReference(explodeNode, "parentRef"));
        if (explode->Parent == explode)
            throw FormatException("Explode " + RefText(explodeNode) + " names itself as its parent");
    }

    if (const XmlNode& parts = explodeNode.Child("Parts"))
    {
        auto refs = GenericParser::ReadIntList(parts, "partRefs");
        explode->ExplodedParts.reserve(refs.size());
        for (int32_t refId : refs)
        {
            auto* exploded = _loaded->Arena().Make<ExplodedPart>();
            exploded->Parent = explode;
            exploded->Part = _loaded->GetPart(refId);
            explode->ExplodedParts.push_back(exploded);
        }
    }
    auto findByPart = [&](const Part* part, const char* what) -> ExplodedPart* {
        for (ExplodedPart* exploded : explode->ExplodedParts)
            if (exploded->Part == part)
                return exploded;
        throw FormatException(std::string(what) + " of explode " + RefText(explodeNode) +
                              " names a part that is not exploded in it");
    };

    explodeNode.ForEachChild("PartVariant", [&](XmlNode node) {
        Part* part = _loaded->GetPart(GenericParser::ReadInt(node, "partRef"));
        ExplodedPart* exploded = findByPart(part, "PartVariant");
        exploded->Variant = ReadOptionalIdentifier(node, "variantID", nullptr);
    });

    explodeNode.ForEachChild("PartDeformation", [&](XmlNode node) {
        if (GenericParser::ReadPartType(node, "type") != Part::Type::Flex)
            return;
        auto* deformation = _loaded->Arena().Make<SkeletalDeformation>();
        deformation->Part = _loaded->GetPart(GenericParser::ReadReference(node, "partRef"));
        ViewContent::ReadDeformedBones(node, *deformation, explodeNode, "refID");
        findByPart(deformation->Part, "PartDeformation")->PartDeformation = deformation;
    });

    explodeNode.ForEachChild("Arrow", [&](XmlNode node) {
        Bone* bone = _loaded->GetBone(GenericParser::ReadReference(node, "boneRef"));
        ExplodedPart* target = ViewContent::PartHoldingBone(*explode, bone);
        if (!target)
            throw FormatException("Arrow of explode " + RefText(explodeNode) +
                                  " names a bone of no part exploded in it");
        target->Arrows.push_back(ViewContent::ReadArrow(node, bone, _features.PointedArrowHeadDefault,
                                                        _loaded->Arena(), [&](const XmlNode& arrowNode) {
                                                            return ReadArrowDesign(arrowNode, "color", "style");
                                                        }));
    });
    return explode;
}

std::vector<VisibilityRange*> KordlLoaderBase::ReadBIVisibilityRanges(const XmlNode& parentNode)
{
    std::vector<VisibilityRange*> list;
    XmlNode ranges = parentNode.Child("VisibilityRanges");
    if (!ranges)
        return list;
    ranges.ForEachChild("VisibilityRange", [&](XmlNode node) {
        auto* range = _loaded->Arena().Make<VisibilityRange>();
        range->Name = GenericParser::ReadString(node, "name");
        range->State = GenericParser::ParseEnum<VisibilityRange::VisibilityState>(node.Attribute("visibilityState"));
        _actions.emplace_back([this, range, node] {
            range->StartStep = _loaded->GetStep(GenericParser::ReadReference(node, "startStepRef"));
            range->EndStep = _loaded->GetStep(GenericParser::ReadReference(node, "endStepRef"));
            for (int32_t refId : GenericParser::ReadIntList(node, "brickRefs"))
                range->Bricks.push_back(_loaded->GetBrick(refId));
        });
        list.push_back(range);
    });
    return list;
}
}  // namespace VEXO::QUIBLib::Internal::Loader
