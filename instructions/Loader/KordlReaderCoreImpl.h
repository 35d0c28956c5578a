/*
 * Builds the model from the document tree in two stages. Reading makes the objects in the arena
 * and files them by id in the LoadMap, while references that may point forward are queued, and
 * RunActions resolves these once their targets are filed. Bricks are read ahead of the sections
 * and steps that look them up at once. The features of the version decide which sections and
 * attributes are read. The arena is shared with the finished model, but the tables and the queue
 * serve one read only. What differs between the families goes through Self() and the static
 * members of Reader.
 */
#pragma once
// The definitions of KordlReaderCore (see KordlReaderCore.h). Included by the sources of the
// two reader families, each of which instantiates the core for itself.
#include <array>
#include <cstring>
#include <string>
#include <type_traits>

#include "instructions/Exceptions.h"
#include "instructions/Loader/KordlReaderCore.h"
#include "instructions/Loader/ViewContentReader.h"

namespace VEXO::QUIBLib::Internal::Loader
{
// Runs the core's own Cleanup, not the Reader's, because the derived reader is not constructed
// yet. It leaves _loaded non-null, which CleanupGuard and Loaded() dereference without a test.
template <class Reader>
KordlReaderCore<Reader>::KordlReaderCore()
{
    Cleanup();
}

template <class Reader>
void KordlReaderCore<Reader>::Cleanup()
{
    // The read's tables go before the next read's are made (at the end of a read the model and
    // the document are still held: the two sets of tables would add to that peak).
    _loaded.reset();
    // The arena is new each time, since a finished model still holds a share of the old one and
    // its objects live there. Reusing it would mix the objects of two documents.
    _loaded = std::make_unique<LoadMap>(std::make_shared<ModelArena>());
    _actions.clear();
    _actions.shrink_to_fit();
    _currentBones.Clear();
}

// Must run before any section is read, because the section readers branch on _features. A refused
// version throws before _features is replaced.
template <class Reader>
void KordlReaderCore<Reader>::RequireVersion(const XmlNode& root)
{
    _version = KordlVersion(root);
    if (!Self().Accepts(_version))
        throw VersionException(_version.Major, _version.Minor);
    _features = FormatFeatures::For(_version);
}

// Call this after everything an action may look up has been filed, and before the tables are
// replaced: the actions go through _loaded.
template <class Reader>
void KordlReaderCore<Reader>::RunActions()
{
    std::vector<QueuedAction> actions;
    // Taking the queue out first leaves _actions empty even when an action throws, and frees the
    // actions with the local vector on return. An action queued meanwhile would not be run by this
    // call.
    actions.swap(_actions);
    for (auto& action : actions)
        action();
}

template <class Reader>
std::pair<std::unique_ptr<Model>, KordlVersion> KordlReaderCore<Reader>::CreateModel(const XmlNode& kordl)
{
    // Declared first so that it is destroyed last: its list scope covers the building of the
    // model's lists, and the tables outlive RunActions and the making of the return value. It also
    // runs when any later line throws.
    CleanupGuard guard(*this);
    RequireVersion(kordl);
    ReadDocumentSections(kordl, false);

    auto model = std::make_unique<Model>(_loaded->SharedArena());
    model->Name = GenericParser::ReadStringView(kordl, "name");
    model->Metas = ReadMetas(kordl);
    model->Bricks = _loaded->GetBricks();
    if (_features.Configurations)
        model->Configurations = _loaded->configurations;
    if (_features.Bags)
        model->Bags = _loaded->bags;

    RunActions();
    return {std::move(model), _version};
}

// The order is a dependency: configurations, bags and group systems resolve bricks while they are
// read, so the bricks must be filed before them. Each section can be released right after its
// reader, so that the parsed tree shrinks while the model grows.
template <class Reader>
void KordlReaderCore<Reader>::ReadDocumentSections(const XmlNode& root, bool wholeExperience)
{
    // The caller holds the document for the whole read; the tables go when the read ends.
    const std::string_view text = root.Native().DocumentText();
    _loaded->KeepKeysIn(text);
    // A model takes about twice its text or more (1.8x for files with uuid ids, 2.2-2.6x with
    // short ones); an empty text (a document not parsed in place) leaves the arena as it is.
    _loaded->Arena().Expect(2 * text.size());
    if (wholeExperience)
    {
        ReadCameras(root);
        ReleaseSection(root, "Cameras");
    }
    ReadBricks(root);
    ReleaseSection(root, "Bricks");
    if (_features.Configurations)
    {
        ReadConfigurations(root);
        ReleaseSection(root, "Configurations");
    }
    if (_features.Bags)
    {
        ReadBags(root);
        ReleaseSection(root, "Bags");
    }
    if (wholeExperience)
    {
        ReadGroupSystems(root);
        ReleaseSection(root, "GroupSystems");
    }
}

// Call this only after the section's reader has returned. Element handles into the section are
// dead afterwards, so an action queued from a released section may hold text or model objects but
// no XmlNode.
template <class Reader>
void KordlReaderCore<Reader>::ReleaseSection(const XmlNode& root, const char* name) const
{
    // The section read is the first of its name (each reader above reads that one). Ids and
    // references queued or filed from it are views into the document's text, which stays.
    if (_releaseSections)
        root.ReleaseChild(root.Child(name));
}

// Call this after ReadDocumentSections, since the lists are taken from the tables as they stand.
// The queued actions are not run here.
template <class Reader>
std::unique_ptr<BuildingExperience> KordlReaderCore<Reader>::MakeExperience(const XmlNode& root)
{
    auto experience = std::make_unique<BuildingExperience>(_loaded->SharedArena());
    experience->Name = GenericParser::ReadStringView(root, "name");
    experience->Metas = ReadMetas(root);
    if (_features.Configurations)
        experience->Configurations = _loaded->configurations;
    if (_features.Bags)
        experience->Bags = _loaded->bags;
    experience->BrickGroupsSystems = _loaded->brickGroupSystems;
    return experience;
}

// --- values ---

template <class Reader>
Identifier KordlReaderCore<Reader>::ReadIdentifier(const XmlNode& node, XmlName idAttributeName,
                                                   XmlName revisionAttributeName) const
{
    // The combined form carries the revision in the same attribute, so revisionAttributeName is
    // ignored here.
    if (!_features.TwoAttributeIdentifiers)
        return ParseIdentifier(node, idAttributeName);
    // With two attributes, designID="3001" and version="2" give id 3001 and revision "2". A null
    // revision name leaves the revision unset, which is how a caller says that the attribute
    // belongs to another identifier.
    Identifier id(GenericParser::ReadInt(node, idAttributeName), std::nullopt);
    if (revisionAttributeName)
        id.Revision = GenericParser::ReadStringView(node, revisionAttributeName);
    return id;
}

// Tells an absent attribute (nullopt) from a present one, which ReadIdentifier alone does not. A
// present but malformed value in the combined form still throws.
template <class Reader>
std::optional<Identifier> KordlReaderCore<Reader>::ReadOptionalIdentifier(const XmlNode& node,
                                                                          XmlName idAttributeName,
                                                                          XmlName revisionAttributeName) const
{
    if (!node.HasAttribute(idAttributeName))
        return std::nullopt;
    return ReadIdentifier(node, idAttributeName, revisionAttributeName);
}

template <class Reader>
ArrowVisualDesign KordlReaderCore<Reader>::ReadArrowDesign(const XmlNode& node, XmlName colorAttributeName,
                                                           XmlName styleAttributeName) const
{
    ArrowVisualDesign design;
    if (_features.ArrowColors)
        design.ColorId = GenericParser::ReadOptionalInt(node, colorAttributeName);
    design.Style = GenericParser::ReadOptionalInt(node, styleAttributeName);
    return design;
}

// --- document-wide sections ---

template <class Reader>
void KordlReaderCore<Reader>::ReadCameras(const XmlNode& root)
{
    ForEachInSection(root, "Cameras", "Camera", [&](XmlNode node) {
        CameraInfo* camera = _loaded->AddCamera(Reader::ReadRef(node, Reader::IdAttribute));
        camera->Name = GenericParser::ReadStringView(node, "name");
        camera->Distance = GenericParser::ReadFloat(node, "distance");
        camera->Transformation = GenericParser::ReadTransformation(node);
        camera->Orthographic = GenericParser::ReadBoolean(node, "orthographic");
        camera->OrthographicSize = GenericParser::ReadFloat(node, "orthographicSize");
        camera->HorizontalFieldOfView = GenericParser::ReadFloat(node, "fieldOfView");
        if (_features.CameraScaleFactor)
            camera->ScaleFactor = GenericParser::ReadOptionalFloat(node, "cameraScaleFactor");
    });
}

// Files the bricks with their parts and bones, on which later lookups depend. The children are
// walked twice: the first pass only counts them, so that the tables can be sized once instead of
// growing while they fill.
template <class Reader>
void KordlReaderCore<Reader>::ReadBricks(const XmlNode& root)
{
    XmlNode bricks = root.Child("Bricks");
    if (!bricks)
        return;
    size_t count = 0;
    bricks.ForEachChild("Brick", [&](XmlNode) { ++count; });
    _loaded->Reserve(count, Reader::UuidKeys);
    bricks.ForEachChild("Brick", [&](XmlNode node) {
        Brick* brick = Self().AddBrick(node);
        brick->Design = ReadIdentifier(node, "designID", "version");
        brick->DecorationBrief = ReadIdentifier(node, "decorationBriefId", "decorationBriefVersion");
        brick->ItemNos = GenericParser::ReadStringView(node, "itemNos");
        brick->Behaviors = ReadBehaviors(node);
        brick->Parts = ReadParts(node, brick);
    });
}

// Each part is filed and given its type, variant and design before ReadPartBones is called, so the
// reader family can rely on those fields there.
template <class Reader>
ModelList<Part*> KordlReaderCore<Reader>::ReadParts(const XmlNode& brickNode, Brick* parent)
{
    ModelList<Part*> list;
    brickNode.ForEachChild("Part", [&](XmlNode node) {
        Part* part = _loaded->AddPart(Reader::ReadRef(node, Reader::IdAttribute));
        list.push_back(part);
        part->Parent = parent;
        part->Surfaces = GenericParser::ReadSurfaceDescriptions(node, "materials");
        part->PartType = GenericParser::ReadPartType(node, "partType");
        // Read before the design, whose revision attribute depends on whether there is a variant.
        // In the two-attribute form, variantID="7", designID="3001" and version="2" give variant 7
        // with revision "2" and design 3001 without a revision.
        part->Variant = ReadOptionalIdentifier(node, "variantID", "version");
        // In the two-attribute form the part's one "version" belongs to its variant when
        // it has one, otherwise to its design.
        part->Design =
            ReadIdentifier(node, "designID", part->Variant ? XmlName(nullptr) : XmlName("version"));

        if (part->PartType != Part::Type::Sticker)
        {
            part->Decorations = GenericParser::ReadDecorationDescriptions(node, "decoration");
        }
        else
        {
            // A sticker keeps its one decoration in its StickerDescription, and part->Decorations
            // is not filled. With none or several it would be open which one is meant, so any
            // count but one throws.
            auto decorations = GenericParser::ReadDecorationDescriptions(node, "decoration");
            if (decorations.size() != 1)
                throw FormatException("Sticker parts must contain exactly one decoration: " +
                                      part->Design.ToString() +
                                      " has invalid decorations: " + std::to_string(decorations.size()));
            Identifier sheet = ReadIdentifier(node, "stickerSheetId", "stickerSheetVersion");
            DecorationDescription& decoration = decorations.front();
            // Id 0 stands for a sheet that is not named, and the sheet is then taken from the
            // image id. "6012_3" has its separator at index 4 and gives sheet 6012 without a
            // revision, while "6012", "6012_3_1" and a missing image id throw.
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
                    auto stuckTo = Reader::ReadRef(sticker, "stuckToPartRef");
                    // The part it is stuck to may come later in the document, so the lookup waits
                    // for RunActions. Until then PartStuckTo is the null set below.
                    _actions.emplace_back([this, part, stuckTo = std::move(stuckTo)] {
                        part->Sticker.Edit().PartStuckTo = _loaded->GetPart(stuckTo);
                    });
                }
            }
            StickerDescription& described = part->Sticker.Edit();
            described.StickerSheet = std::move(sheet);
            described.Decoration = std::move(decoration);
            described.Anchor = anchor;
            described.PartStuckTo = nullptr;
        }

        Self().ReadPartBones(node, part);
    });
    return list;
}

// Appends, so it can be called several times for one part, with the same shape or with different
// ones. Each bone is also filed under its id, so that references can name it.
template <class Reader>
void KordlReaderCore<Reader>::ReadBones(const XmlNode& node, Part* part, const Identifier& shape, bool linkParent)
{
    node.ForEachChild("Bone", [&](XmlNode boneNode) {
        Bone* bone = _loaded->AddBone(Reader::ReadRef(boneNode, Reader::IdAttribute));
        part->GetShapeSpecificBones(shape).push_back(bone);
        if (linkParent)
            bone->Parent = part;
        else
            _currentBones.NoteHolder(bone, part);  // for the arrows, without a Parent
        bone->Transformation = GenericParser::ReadTransformation(boneNode);
        bone->Behaviors = ReadBehaviors(boneNode);
    });
}

template <class Reader>
void KordlReaderCore<Reader>::ReadConfigurations(const XmlNode& root)
{
    ForEachInSection(root, "Configurations", "Configuration", [&](XmlNode node) {
        Configuration* configuration =
            _loaded->AddConfiguration(GenericParser::ParseEnum<ConfigType>(node.Attribute("type")));
        // Top-level builds start at level 1, so a chain of 64 nested builds is accepted and a 65th
        // level throws.
        node.ForEachChild("Build", [&](XmlNode build) { configuration->Builds.push_back(ReadBuild(build, 1)); });
    });
}

// The depth is checked before anything is made, which bounds the recursion. Bricks are resolved at
// once, so the Bricks section has to be read already.
template <class Reader>
Build* KordlReaderCore<Reader>::ReadBuild(const XmlNode& node, int depth)
{
    CheckDepth(depth, "Builds");
    auto* build = _loaded->Arena().Make<Build>(GenericParser::ReadString(node, "uuid"),
                                                        GenericParser::ReadString(node, "name"));
    build->Bricks = ReadBrickRefs(node);
    if (_features.BuildCategories)
    {
        build->MainCategory = GenericParser::ReadStringView(node, "mainCategory");
        build->SubCategory = GenericParser::ReadStringView(node, "subCategory");
    }
    node.ForEachChild("Build", [&](XmlNode nested) { build->NestedBuilds.push_back(ReadBuild(nested, depth + 1)); });
    return build;
}

// Keeps document order and duplicates: a brick named twice appears twice. References that are
// missing, empty or unknown to the document are dropped without an error. With 20 children the
// first 16 are resolved together and the last 4 by the final call.
template <class Reader>
std::vector<Brick*> KordlReaderCore<Reader>::ReadBrickRefs(const XmlNode& node) const
{
    // Bags list many bricks: their ids are looked up a batch at a time, the table slots of a
    // batch asked for together before the first lookup waits on memory, then the ids' own bytes
    // (which the lookups compare) from the slots that have come in. Each id is hashed once.
    constexpr size_t Batch = 16;
    std::array<std::optional<HashedText>, Batch> refs;
    size_t pending = 0;
    std::vector<Brick*> list;
    // The first loop asks for the key bytes of the whole batch, and only then does the second
    // compare them. Merging the loops would make each lookup wait for its own memory.
    auto resolve = [&] {
        for (size_t i = 0; i < pending; ++i)
            if (refs[i])
                _loaded->PrefetchBrickKey(*refs[i]);
        for (size_t i = 0; i < pending; ++i)
            if (refs[i])
                if (Brick* brick = _loaded->GetBrick(*refs[i]))
                    list.push_back(brick);
        pending = 0;
    };
    node.ForEachChild("Brick",
                      [&](XmlNode child)
                      {
                          const TextView ref = child.SoleAttribute("brickRef");
                          // Slots are reused from batch to batch, so the old reference must go
                          // first; otherwise a child without a brickRef would repeat a brick of
                          // the batch before.
                          refs[pending].reset();
                          if (ref && !ref->empty())
                          {
                              refs[pending].emplace(*ref);
                              _loaded->PrefetchBrick(*refs[pending]);
                          }
                          if (++pending == Batch)
                              resolve();
                      });
    // Resolves a partly filled batch. When the number of children is zero or a multiple of 16,
    // pending is 0 and this does nothing.
    resolve();
    return list;
}

// Bags are filed by kind and not in document order: numbered, color-sorted, excluded, then the
// loose one, which has no name. A ColorSortedBag written ahead of a NumberedBag is still filed
// after it.
template <class Reader>
void KordlReaderCore<Reader>::ReadBags(const XmlNode& root)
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

template <class Reader>
void KordlReaderCore<Reader>::ReadGroupSystems(const XmlNode& root)
{
    ModelArena& arena = _loaded->Arena();
    ForEachInSection(root, "GroupSystems", "BrickGroupSystem", [&](XmlNode node) {
        auto* system = arena.Make<BrickGroupSystem>();
        system->Name = GenericParser::ReadStringView(node, "name");
        node.ForEachChild("Group", [&](XmlNode groupNode) {
            auto* group = arena.Make<BrickGroup>();
            group->Name = GenericParser::ReadStringView(groupNode, "name");
            group->Behaviors = ReadBehaviors(groupNode);
            // Refid files give groups no persistent id.
            if constexpr (Reader::UuidKeys)
                group->PersistentId = GenericParser::ReadStringView(groupNode, "uuid").value_or("");
            // Groups name document bricks: no instruction's copies apply.
            Self().ForEachBrickRef(groupNode, nullptr, [&](Brick* brick) { group->Bricks.push_back(brick); });
            system->Groups.push_back(group);
        });
        _loaded->brickGroupSystems.push_back(system);
    });
}

// --- the tree of a building instruction ---

namespace Detail
{
// An element named exactly `name` (its first byte tested before the call that compares the rest:
// most of a step's children are not sub-builds).
inline bool IsElementNamed(pugi::xml_node node, const char* name)
{
    if (node.type() != pugi::node_element)
        return false;
    const char* text = node.name();
    return text[0] == name[0] && std::strcmp(text, name) == 0;
}

// The Step children of `parent`, and those of the sub-builds they hold, straight over the
// elements (no lookup tables). Deeper nesting than a read accepts is left to the read to refuse.
inline void CountSteps(pugi::xml_node parent, size_t& count, int depth)
{
    if (depth > MaxNestingDepth)
        return;
    for (pugi::xml_node step = parent.first_child(); step; step = step.next_sibling())
    {
        if (!IsElementNamed(step, "Step"))
            continue;
        // A parent with 2 steps, the first holding a sub-build of 3 steps, counts 2 + 3 = 5.
        ++count;
        for (pugi::xml_node child = step.first_child(); child; child = child.next_sibling())
            if (IsElementNamed(child, "SubBuild"))
                CountSteps(child, count, depth + 1);
    }
}
}  // namespace Detail

template <class Reader>
size_t KordlReaderCore<Reader>::CountSteps(const XmlNode& stepsParent)
{
    size_t count = 0;
    Detail::CountSteps(stepsParent.Native().Native(), count, 0);
    return count;
}

// Fills a sub-build its caller has already made. It recurses through ReadSteps and ReadSubBuilds,
// and only the latter raises the depth: steps by themselves are not a level. `parent` is the step
// that holds the sub-build.
template <class Reader>
void KordlReaderCore<Reader>::ReadSubuild(SubBuild* target, const XmlNode& sourceNode, Step* parent,
                                          BrickMap* biBrickMap, int depth)
{
    CheckDepth(depth, "Sub-builds");
    ModelArena& arena = _loaded->Arena();
    target->Parent = parent;
    target->Name = GenericParser::ReadStringView(sourceNode, "name");
    target->ArrowDesign = ReadArrowDesign(sourceNode, "explosionArrowColor", "explosionArrowStyle");
    target->BICamera = ReadBICamera(sourceNode, BICamera::Type::Standard);
    target->VisibleElementsCameraFitting = GenericParser::ReadBox(sourceNode, "visibleFitting");
    target->OrientationReference = ReadBIOrientationReference(sourceNode, false, biBrickMap);
    target->Orientation = GenericParser::ReadBIOrientation(sourceNode, false, arena);
    target->Behaviors = ReadBehaviors(sourceNode);
    // Goes before the start image views, which attach to the last of target->Steps. The list is
    // assigned only when all the steps have been read, so code running inside ReadSteps cannot
    // rely on it.
    target->Steps = ReadSteps(sourceNode, target, biBrickMap, depth);
    // In refid files the persistent id is an attribute of its own; in uuid files it is the
    // key the sub-build was filed under (and the root's "Steps" has none).
    if constexpr (!Reader::UuidKeys)
        target->PersistentId = GenericParser::ReadStringView(sourceNode, "uuid");
    target->StartImageViews = ReadStartImageViews(sourceNode, target, biBrickMap);
    if (_features.FitAndFunctionColor)
    {
        target->FunctionArrowColorId = GenericParser::ReadOptionalInt(sourceNode, "functionArrowColor");
        target->InternalPreferredFitting = GenericParser::ReadOptionalPreferredFitting(sourceNode, "preferredFitting");
    }
    sourceNode.ForEachChild("CameraFittingRange", [&](XmlNode node) {
        target->CameraFittingRanges.push_back(GenericParser::ReadCameraFittingRange(node, arena));
    });
}

template <class Reader>
ModelList<Step*> KordlReaderCore<Reader>::ReadSteps(const XmlNode& parentNode, SubBuild* parent,
                                                    BrickMap* biBrickMap, int depth)
{
    ModelList<Step*> list;
    parentNode.ForEachChild("Step", [&](XmlNode node) {
        Step* step = _loaded->AddStep(Reader::ReadRef(node, Reader::IdAttribute));
        list.push_back(step);
        step->Name = GenericParser::ReadStringView(node, "name");
        step->Parent = parent;
        step->InBricks = ReadInBricks(node, biBrickMap);
        step->SubBuilds = ReadSubBuilds(node, step, biBrickMap, depth);
        step->MultiBuilds = ReadMultiBuilds(node, step, biBrickMap);
        // In the legacy form both "View" and "RealSize" elements end up in ExtraViews, those of
        // the first name before those of the second. They keep the camera type read for them,
        // unlike the RealSizeViews, which are forced to the orthographic front.
        if (_features.LegacyExtraViews)
        {
            ReadNamedViews(node, "View", step, biBrickMap, step->ExtraViews);
            ReadNamedViews(node, "RealSize", step, biBrickMap, step->ExtraViews);
        }
        else
        {
            ReadNamedViews(node, "ExtraView", step, biBrickMap, step->ExtraViews);
        }
        ReadNamedViews(node, "RealSizeView", step, biBrickMap, step->RealSizeViews);
        ReadNamedViews(node, "EndOnHighView", step, biBrickMap, step->EndOnHighViews);
        step->Behaviors = ReadBehaviors(node);
        // The step is already in the list, so the first one sees size 1 and gets index 0. The
        // index counts steps within this parent, not across the instruction.
        step->LocalIndex = static_cast<int32_t>(list.size()) - 1;
        step->ArrowDesign = ReadArrowDesign(node, "explosionArrowColor", "explosionArrowStyle");
        step->View = ReadView(node, step, step, biBrickMap);
        if (_features.FitAndFunctionColor)
        {
            step->FunctionArrowColorId = GenericParser::ReadOptionalInt(node, "functionArrowColor");
            step->InternalPreferredFitting = GenericParser::ReadOptionalPreferredFitting(node, "preferredFitting");
        }
    });
    return list;
}

template <class Reader>
ModelList<SubBuild*> KordlReaderCore<Reader>::ReadSubBuilds(const XmlNode& stepNode, Step* step,
                                                            BrickMap* biBrickMap, int depth)
{
    ModelList<SubBuild*> list;
    stepNode.ForEachChild("SubBuild", [&](XmlNode node) {
        SubBuild* subBuild = _loaded->AddSubBuild(Reader::ReadRef(node, Reader::IdAttribute));
        ReadSubuild(subBuild, node, step, biBrickMap, depth + 1);
        list.push_back(subBuild);
    });
    return list;
}

template <class Reader>
ModelList<InBrick*> KordlReaderCore<Reader>::ReadInBricks(const XmlNode& stepNode, BrickMap* biBrickMap)
{
    ModelList<InBrick*> list;
    stepNode.ForEachChild("In", [&](XmlNode node) {
        auto* in = _loaded->Arena().Make<InBrick>();
        in->Brick = Self().DereferenceBrick(Reader::ReadRef(node, "brickRef"), biBrickMap);
        in->Name = GenericParser::ReadStringView(node, "name");
        in->Behaviors = ReadBehaviors(node);
        list.push_back(in);
    });
    return list;
}

// Records which original each actual brick stands for, keyed by the actual one. Several actual
// bricks may share an original, but an actual brick named twice throws. A missing brick or master
// is an error here, whereas the brick lists of bags skip what they cannot find.
template <class Reader>
ModelList<MultiBuild*> KordlReaderCore<Reader>::ReadMultiBuilds(const XmlNode& stepNode, Step* step,
                                                                BrickMap* biBrickMap)
{
    ModelList<MultiBuild*> list;
    stepNode.ForEachChild("MultiBuild", [&](XmlNode node) {
        auto* multiBuild = _loaded->Arena().Make<MultiBuild>();
        multiBuild->Name = GenericParser::ReadStringView(node, "name");
        multiBuild->Parent = step;
        node.ForEachChild("MultiBuildBrick", [&](XmlNode brickNode) {
            Brick* actual = Self().DereferenceBrick(Reader::ReadRef(brickNode, "actualBrickRef"), biBrickMap);
            if (!actual)
                throw FormatException("Invalid multibuild - no actual brick specified");
            multiBuild->Bricks.push_back(actual);
            Brick* original = Self().DereferenceBrick(Reader::ReadRef(brickNode, "originalBrickRef"), biBrickMap);
            if (!original)
                throw FormatException("Invalid multibuild - no original brick specified");
            if (!multiBuild->BrickMap.TryAdd(actual, original))
                throw DuplicateKeyException(Self().MultiBuildBrickKey(brickNode, actual));
        });
        list.push_back(multiBuild);
        // Only the presence of the reference is tested now. The master may be in a step read
        // later, so the lookup and both links, from master to multi-build and back, are left to
        // the action.
        auto master = Reader::ReadRef(node, "masterSubBuildRef");
        if (Reader::IsNullRef(master))
            throw FormatException("Invalid multibuild - no master specified");
        _actions.emplace_back([this, multiBuild, master = std::move(master)] {
            SubBuild* masterSubBuild = _loaded->GetSubBuild(master);
            masterSubBuild->MultiBuilds.push_back(multiBuild);
            multiBuild->Master = masterSubBuild;
        });
    });
    return list;
}

// T follows from the list passed in. Holders are appended to `out`, so two calls with the same
// list add up, as the legacy branch of ReadSteps needs.
template <class Reader>
template <class T>
void KordlReaderCore<Reader>::ReadNamedViews(const XmlNode& stepNode, const char* nodeName, Step* step,
                                             BrickMap* biBrickMap, ModelList<T*>& out)
{
    stepNode.ForEachChild(nodeName, [&](XmlNode node) {
        auto* holder = _loaded->Arena().Make<T>();
        holder->Parent = step;
        holder->Name = GenericParser::ReadStringView(node, "name");
        holder->Behaviors = ReadBehaviors(node);
        holder->View = ReadView(node, step, holder, biBrickMap);
        // Overrides whatever cameraType the file gave. ReadView has set BICamera by now, so the
        // pointer can be followed.
        if constexpr (std::is_same_v<T, RealSizeView>)
            holder->View->BICamera->CameraType = BICamera::Type::OrthographicFront;
        out.push_back(holder);
    });
}

template <class Reader>
ModelList<StartImageView*> KordlReaderCore<Reader>::ReadStartImageViews(const XmlNode& parentNode,
                                                                        SubBuild* parent,
                                                                        BrickMap* biBrickMap)
{
    ModelList<StartImageView*> list;
    parentNode.ForEachChild("StartImageView", [&](XmlNode node) {
        // A start image view belongs to the last step of its sub-build. Without steps there is
        // none to attach it to, and back() on an empty list would be invalid, so the element is
        // skipped.
        if (parent->Steps.empty())
            return;
        auto* holder = _loaded->Arena().Make<StartImageView>();
        holder->Parent = parent;
        holder->Name = GenericParser::ReadStringView(node, "name");
        holder->Behaviors = ReadBehaviors(node);
        holder->View = ReadView(node, parent->Steps.back(), holder, biBrickMap);
        list.push_back(holder);
    });
    return list;
}

// Reads the same attributes from a Step element and from the elements of named views, so viewNode
// may be either. Explodes are counted from level 1 in each view, whatever the depth of the
// sub-build around it.
template <class Reader>
View* KordlReaderCore<Reader>::ReadView(const XmlNode& viewNode, Step* step, ModelObject* parent,
                                        BrickMap* biBrickMap)
{
    ModelArena& arena = _loaded->Arena();
    auto* view = arena.Make<View>(step, parent, arena);
    view->Explosions = ReadExplosions(viewNode, nullptr, biBrickMap, 1);
    view->PersistentId = GenericParser::ReadStringView(viewNode, "uuid");
    view->BICamera = ReadBICamera(viewNode, BICamera::Type::Inherited);
    view->InBricksCameraFitting = GenericParser::ReadBox(viewNode, "inBricksFitting");
    view->VisibleElementsCameraFitting = GenericParser::ReadBox(viewNode, "visibleFitting");
    view->SubBuildElementsCameraFitting = GenericParser::ReadBox(viewNode, "subBuildFitting");
    view->InternalCameraRangeFitting = GenericParser::ReadOptionalBox(viewNode, "rangeFitting");
    // The view was made with a step's default reference (inherited): the file's values go into it.
    ReadBIOrientationReferenceInto(viewNode, biBrickMap, *view->LocalOrientationReference);
    view->LocalOrientation = GenericParser::ReadBIOrientation(viewNode, true, arena);
    if (_features.ViewBricks)
    {
        view->AddedBricks = ReadViewBricks<AddedViewBrick>(viewNode, "Added", biBrickMap);
        view->RemovedBricks = ReadViewBricks<RemovedViewBrick>(viewNode, "Removed", biBrickMap);
        view->GhostedBricks = ReadViewBricks<GhostedViewBrick>(viewNode, "Ghosted", biBrickMap);
    }
    if (_features.FunctionArrows)
        ViewContent::ReadFunctionArrows(viewNode, *view, arena);
    return view;
}

// Groups of the same name are joined into one list, and each ghosted group applies its own
// opacity: groups of 0.3 and 0.5 with two bricks each give 0.3, 0.3, 0.5, 0.5.
template <class Reader>
template <class T>
ModelList<T*> KordlReaderCore<Reader>::ReadViewBricks(const XmlNode& viewNode, const char* nodeName,
                                                      BrickMap* biBrickMap)
{
    ModelList<T*> list;
    ModelArena& arena = _loaded->Arena();
    viewNode.ForEachChild(nodeName, [&](XmlNode group) {
        // The group's opacity, read at its first entry (as before: a group without entries
        // reads nothing), once: past a few attributes each read walks them all.
        std::optional<float> opacity;
        Self().ForEachBrickRef(group, biBrickMap, [&](Brick* brick) {
            auto* entry = arena.Make<T>();
            entry->Brick = brick;
            if constexpr (std::is_same_v<T, GhostedViewBrick>)
            {
                if (!opacity)
                    opacity = GenericParser::ReadFloat(group, "opacity");
                entry->Opacity = *opacity;
            }
            list.push_back(entry);
        });
    });
    return list;
}

template <class Reader>
BICamera* KordlReaderCore<Reader>::ReadBICamera(const XmlNode& node, BICamera::Type defaultCameraType,
                                                bool withScaleFactor)
{
    auto* camera = _loaded->Arena().Make<BICamera>();
    camera->CustomCamera = _loaded->GetCamera(Reader::ReadRef(node, "cameraRef"));
    camera->CameraType = GenericParser::ReadBICameraType(node, "cameraType").value_or(defaultCameraType);
    camera->FocusPoint = GenericParser::ReadVector3(node, "cameraFocusPoint", Vector3{0.0f, 0.0f, 0.0f});
    camera->CameraDistance = GenericParser::ReadFloat(node, "cameraDistance");
    if (!withScaleFactor)
        return camera;
    // The same attribute is written in two ways depending on the version: as a whole percentage,
    // where 150 becomes 1.5, or directly as a factor. Taking one for the other would be off by a
    // factor of a hundred.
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

template <class Reader>
BIOrientationReference* KordlReaderCore<Reader>::ReadBIOrientationReference(const XmlNode& node, bool isStep,
                                                                            BrickMap* biBrickMap)
{
    auto* reference = _loaded->Arena().Make<BIOrientationReference>(isStep);
    ReadBIOrientationReferenceInto(node, biBrickMap, *reference);
    return reference;
}

// There are three outcomes. Without originRef, or with an empty one, the reference keeps its
// defaults; "none" turns inheritance off without setting a bone; anything else turns it off and
// sets the bone. Inherit is cleared last, so an exception from the lookup leaves it as it was.
template <class Reader>
void KordlReaderCore<Reader>::ReadBIOrientationReferenceInto(const XmlNode& node, BrickMap* biBrickMap,
                                                             BIOrientationReference& reference)
{
    auto text = node.Attribute("originRef");
    if (!text || text->empty())
        return;
    if (*text != "none")
        reference.ReferenceBone = Self().DereferenceBone(Reader::ParseRef(*text), biBrickMap);
    reference.Inherit = false;
}

// Makes the ranges now and fills them later, since a range may name steps that have not been read.
// The returned pointers can be stored at once, but the start, the end and the bricks are there
// only after RunActions.
template <class Reader>
std::vector<VisibilityRange*> KordlReaderCore<Reader>::ReadBIVisibilityRanges(const XmlNode& parentNode,
                                                                              BrickMap* biBrickMap)
{
    std::vector<VisibilityRange*> list;
    ForEachInSection(parentNode, "VisibilityRanges", "VisibilityRange", [&](XmlNode node) {
        auto* range = _loaded->Arena().Make<VisibilityRange>();
        range->Name = GenericParser::ReadStringView(node, "name");
        range->State = GenericParser::ParseEnum<VisibilityRange::VisibilityState>(node.Attribute("visibilityState"));
        // The element handle stays valid while the document lives, which is the whole read.
        _actions.emplace_back([this, range, element = node.Native(), biBrickMap] {
            const XmlNode rangeNode(element);
            range->StartStep = _loaded->GetStep(Reader::ReadRef(rangeNode, "startStepRef"));
            range->EndStep = _loaded->GetStep(Reader::ReadRef(rangeNode, "endStepRef"));
            Self().ForEachBrickRef(rangeNode, biBrickMap, [&](Brick* brick) { range->Bricks.push_back(brick); });
        });
        list.push_back(range);
    });
    return list;
}

// --- view contents ---

template <class Reader>
ModelList<Explode*> KordlReaderCore<Reader>::ReadExplosions(const XmlNode& parentNode, Explode* parent,
                                                            BrickMap* biBrickMap, int depth)
{
    // Holds only the explodes whose parent is the one passed in. One that names another parent
    // goes into that parent's list and is not part of the result.
    ModelList<Explode*> list;
    parentNode.ForEachChild("Explode", [&](XmlNode node) {
        // Counted by the explodes there are: a leaf explode at the deepest level asks for none.
        CheckDepth(depth, "Explodes");
        Explode* explode = ReadExplode(node, parent, biBrickMap);
        // The explode's own level: `depth`, or below its chain of parents when it names one.
        int level = depth;
        if (explode->Parent == parent)
        {
            list.push_back(explode);
        }
        else
        {
            // A top-level explode that names its parent by "parentRef": it belongs to that
            // parent's explosions (without this it would be in no list at all).
            level = 1;
            // Adds one level per ancestor: with a parent and a grandparent, level goes 1, 2, 3,
            // and nested explodes are read at 4. The limit also ends the walk.
            for (Explode* p = explode->Parent; p; p = p->Parent)
                if (++level > MaxNestingDepth)
                    throw FormatException("Explodes nested deeper than " + std::to_string(MaxNestingDepth) +
                                          " levels");
            // The parent was read completely before this explode, so its Explosions list has
            // already been assigned and this entry is not overwritten.
            explode->Parent->Explosions.push_back(explode);
        }
        if (!_features.FlatExplodes)
            explode->Explosions = ReadExplosions(node, explode, biBrickMap, level + 1);
    });
    return list;
}

template <class Reader>
void KordlReaderCore<Reader>::AddExplodedPart(Explode* explode, Part* part)
{
    auto* exploded = _loaded->Arena().Make<ExplodedPart>();
    exploded->Parent = explode;
    exploded->Part = part;
    explode->ExplodedParts.push_back(exploded);
}

// Reads one explode without its nested ones, which ReadExplosions adds. The parts come first, then
// variants, deformations and arrows, as each of these is attached to an ExplodedPart that has to
// exist already.
template <class Reader>
Explode* KordlReaderCore<Reader>::ReadExplode(const XmlNode& explodeNode, Explode* parent, BrickMap* biBrickMap)
{
    ModelArena& arena = _loaded->Arena();
    Explode* explode = _loaded->AddExplode(Reader::ReadRef(explodeNode, Reader::IdAttribute));
    explode->RigTransformation = GenericParser::ReadTransformation(explodeNode);
    explode->ExplodedTransformation = GenericParser::ReadTransformation(explodeNode, "explosion");
    explode->Name = GenericParser::ReadStringView(explodeNode, "name");
    explode->Parent = parent;
    // Refid files: a top-level explode may name its parent by "parentRef" (5.4 and 5.5 nest
    // explodes only so).
    if constexpr (!Reader::UuidKeys)
    {
        // A nested explode keeps the parent it is nested in. For a top-level one the lookup is
        // made at once and not queued, so it can only find explodes filed so far: a parent has to
        // come before its children.
        if (!parent)
        {
            explode->Parent = _loaded->GetExplode(GenericParser::ReadReference(explodeNode, "parentRef"));
            // The explode was filed above, so its own id can find it. Accepting that would close
            // the Parent chain into a loop.
            if (explode->Parent == explode)
                throw FormatException("Explode " + ViewContent::IdText(explodeNode, Reader::IdAttribute) +
                                      " names itself as its parent");
        }
    }

    Self().ReadExplodedParts(explodeNode, explode, biBrickMap);
    ViewContent::ExplodedPartFinder finder(*explode, _currentBones);
    // Does not return null: either the part's entry is found or an exception names the element and
    // the explode. The callers below therefore write through the result without a test.
    auto findByPart = [&](const Part* part, const char* what) -> ExplodedPart*
    {
        // Refid files keep an entry without a part for a "partRefs" number no part has; a
        // variant or deformation that names no part is not that entry's (uuid files list no
        // such entries).
        bool named = true;
        if constexpr (!Reader::UuidKeys)
            named = part != nullptr;
        if (named)
            if (ExplodedPart* exploded = finder.ByPart(part))
                return exploded;
        throw FormatException(std::string(what) + " of explode " + ViewContent::IdText(explodeNode, Reader::IdAttribute) +
                              " names a part that is not exploded in it");
    };

    explodeNode.ForEachChild("PartVariant", [&](XmlNode node) {
        Part* part = Self().PartVariantTarget(node, biBrickMap);
        findByPart(part, "PartVariant")->Variant = ReadOptionalIdentifier(node, "variantID");
    });

    explodeNode.ForEachChild("PartDeformation", [&](XmlNode node) {
        // Other part types are skipped before the part is looked up, so for them a part that is
        // not exploded here is no error.
        if (GenericParser::ReadPartType(node, "type") != Part::Type::Flex)
            return;
        auto* deformation = arena.Make<SkeletalDeformation>();
        deformation->Part = Self().DereferencePart(Reader::ReadRef(node, "partRef"), biBrickMap);
        ViewContent::ReadDeformedBones(node, *deformation, explodeNode, Reader::IdAttribute);
        findByPart(deformation->Part, "PartDeformation")->PartDeformation = deformation;
    });

    explodeNode.ForEachChild("Arrow", [&](XmlNode node) {
        Bone* bone = Self().DereferenceBone(Reader::ReadRef(node, "boneRef"), biBrickMap);
        // An arrow names a bone, not a part, so the finder leads from the bone to the entry of the
        // part holding it. This is what the holders noted by ReadBones are for, where a bone has
        // no Parent.
        ExplodedPart* target = finder.HoldingBone(bone);
        if (!target)
            throw FormatException("Arrow of explode " + ViewContent::IdText(explodeNode, Reader::IdAttribute) +
                                  " names a bone of no part exploded in it");
        target->Arrows.push_back(ViewContent::ReadArrow(node, bone, _features.PointedArrowHeadDefault, arena,
                                                        [&](const XmlNode& arrowNode) {
                                                            return ReadArrowDesign(arrowNode, "color", "style");
                                                        }));
    });
    return explode;
}
}  // namespace VEXO::QUIBLib::Internal::Loader
