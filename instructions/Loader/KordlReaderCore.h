#pragma once
// What the two reader families share: the document-wide sections and the whole tree of a
// building instruction (sub-builds, steps, views, explodes). The readers of versions 5 to 7
// (KordlLoaderBase) and of versions 8 and 9 (KordlUuidLoader) read both alike; they differ in
//   - how an element names itself and others: an integer "refID" against a "uuid";
//   - how a list of bricks or parts is written: a "brickRefs"/"partRefs" list against
//     "Brick"/"Part" children;
//   - the per-instruction brick copies of version 9 (references inside an instruction
//     resolve against them first);
//   - what a version holds, which FormatFeatures lists.
// KordlReaderCore<Reader> reads what is alike; a reader family derives from it and supplies
// the rest as members the core calls (the core is its friend):
//   using Ref                                    a reference: int32_t (refID) or Text (uuid)
//   static constexpr const char* IdAttribute     the attribute an element names itself by
//   static constexpr bool UuidKeys               whether that name is the persistent id
//   static Ref ReadRef(node, attribute)          a reference attribute (absent: the null one)
//   static Ref ParseRef(text)                    a reference from its text
//   static bool IsNullRef(ref)
//   bool Accepts(version)                        the versions the reader reads
//   Brick*/Part*/Bone* Dereference…(ref, biBrickMap)   a reference inside an instruction
//   Brick* AddBrick(brickNode)                   files the brick of a "Brick" element
//   void ReadPartBones(partNode, part)           a part's bone lists
//   void ForEachBrickRef(node, biBrickMap, f)    f(Brick*) for each brick a list names
//   void ReadExplodedParts(explodeNode, explode, biBrickMap)
//   Part* PartVariantTarget(node, biBrickMap)    the part a "PartVariant" names
//   std::string MultiBuildBrickKey(node, actual) how a duplicate multi-build brick is named
// Definitions: KordlReaderCoreImpl.h, included by the two readers' sources only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "instructions/Internal/GenericParser.h"
#include "instructions/Internal/LoadMap.h"
#include "instructions/Internal/QueuedAction.h"
#include "instructions/Loader/FormatFeatures.h"
#include "instructions/Loader/ILoader.h"
#include "instructions/Loader/ViewContentReader.h"

namespace VEXO::QUIBLib::Internal::Loader
{
// Deepest nesting of sub-builds, builds, explodes and graph nodes a file may have.
inline constexpr int MaxNestingDepth = 64;

// Fails with a FormatException when `depth` is beyond MaxNestingDepth.
void CheckDepth(int depth, const char* what);

// The entries of the "Meta" and "Behaviors" children: each child's name and attributes.
std::vector<Meta> ReadMetas(const XmlNode& node);
ModelList<Behavior> ReadBehaviors(const XmlNode& node);

// Calls f(XmlNode) for each `itemName` child of the `sectionName` child of `node`, in
// document order (nothing when there is no such section).
template <class F>
void ForEachInSection(const XmlNode& node, const char* sectionName, const char* itemName, F&& f)
{
    if (XmlNode section = node.Child(sectionName))
        section.ForEachChild(itemName, f);
}

// An identifier written "id;revision": exactly two pieces, the id a 32-bit integer.
// Absent: id 0, no revision.
Identifier ParseIdentifier(const XmlNode& node, XmlName idAttributeName);

template <class Reader>
class KordlReaderCore : public ILoader
{
public:
    std::pair<std::unique_ptr<Model>, KordlVersion> CreateModel(const XmlNode& kordl) override;

    // The tables of the read in progress (fresh between reads).
    const LoadMap& Loaded() const { return *_loaded; }
    size_t QueuedActionCount() const { return _actions.size(); }

protected:
    KordlReaderCore();

    // For one read: the model's lists take their buffers from the arena being filled, and the
    // tables and the queued actions (and what the reader adds to them, through its own Cleanup)
    // are replaced whatever way the read ends.
    class CleanupGuard
    {
    public:
        explicit CleanupGuard(KordlReaderCore& core) : _core(core) { _lists.emplace(core._loaded->Arena()); }
        ~CleanupGuard()
        {
            _lists.reset();  // before Cleanup lets go of the arena
            static_cast<Reader&>(_core).Cleanup();
        }
        CleanupGuard(const CleanupGuard&) = delete;
        CleanupGuard& operator=(const CleanupGuard&) = delete;

    private:
        KordlReaderCore& _core;
        std::optional<ModelArena::ListScope> _lists;
    };

    void Cleanup();
    // Records the version and its features; fails with VersionException unless the reader
    // accepts it.
    void RequireVersion(const XmlNode& root);
    // Runs the queued actions in queue order, then empties the queue (the actions queue
    // nothing further).
    void RunActions();

    // The sections before the building instructions; cameras and group systems only for a
    // whole experience.
    void ReadDocumentSections(const XmlNode& root, bool wholeExperience);
    // Frees the first `name` child of `root` once read, when the caller lets the reader do so
    // (ILoader::ReleaseSectionsOnceRead).
    void ReleaseSection(const XmlNode& root, const char* name) const;
    // The experience of the root, holding the document-wide lists read so far.
    std::unique_ptr<BuildingExperience> MakeExperience(const XmlNode& root);

    // Identifiers: one "id;revision" attribute, or (5.4) the id and the revision in two.
    Identifier ReadIdentifier(const XmlNode& node, XmlName idAttributeName,
                              XmlName revisionAttributeName = nullptr) const;
    std::optional<Identifier> ReadOptionalIdentifier(const XmlNode& node, XmlName idAttributeName,
                                                     XmlName revisionAttributeName = nullptr) const;
    ArrowVisualDesign ReadArrowDesign(const XmlNode& node, XmlName colorAttributeName,
                                      XmlName styleAttributeName) const;

    // Document-wide sections.
    void ReadCameras(const XmlNode& root);
    void ReadBricks(const XmlNode& root);
    ModelList<Part*> ReadParts(const XmlNode& brickNode, Brick* parent);
    // The "Bone" children, appended to the part's bones of that shape; `linkParent` records
    // the part as each bone's Parent.
    void ReadBones(const XmlNode& node, Part* part, const Identifier& shape, bool linkParent);
    void ReadConfigurations(const XmlNode& root);
    Build* ReadBuild(const XmlNode& node, int depth);
    // The bricks of the "Brick" children ("brickRef" uuids) the document has.
    std::vector<Brick*> ReadBrickRefs(const XmlNode& node) const;
    void ReadBags(const XmlNode& root);
    void ReadGroupSystems(const XmlNode& root);

    // The tree of a building instruction. `biBrickMap`: the instruction's own copies of
    // bricks (version 9), null otherwise.
    void ReadSubuild(SubBuild* target, const XmlNode& sourceNode, Step* parent, BrickMap* biBrickMap, int depth);
    // The steps a read of ReadSubuild(…, stepsParent, …) files (for sizing the step table).
    static size_t CountSteps(const XmlNode& stepsParent);
    ModelList<Step*> ReadSteps(const XmlNode& parentNode, SubBuild* parent, BrickMap* biBrickMap, int depth);
    ModelList<SubBuild*> ReadSubBuilds(const XmlNode& stepNode, Step* step, BrickMap* biBrickMap, int depth);
    ModelList<InBrick*> ReadInBricks(const XmlNode& stepNode, BrickMap* biBrickMap);
    ModelList<MultiBuild*> ReadMultiBuilds(const XmlNode& stepNode, Step* step, BrickMap* biBrickMap);
    template <class T>
    void ReadNamedViews(const XmlNode& stepNode, const char* nodeName, Step* step, BrickMap* biBrickMap,
                        ModelList<T*>& out);
    ModelList<StartImageView*> ReadStartImageViews(const XmlNode& parentNode, SubBuild* parent,
                                                   BrickMap* biBrickMap);
    View* ReadView(const XmlNode& viewNode, Step* step, ModelObject* parent, BrickMap* biBrickMap);
    // A view's brick list ("Added", "Removed", "Ghosted"): one entry per brick named.
    template <class T>
    ModelList<T*> ReadViewBricks(const XmlNode& viewNode, const char* nodeName, BrickMap* biBrickMap);
    BICamera* ReadBICamera(const XmlNode& node, BICamera::Type defaultCameraType, bool withScaleFactor = true);
    BIOrientationReference* ReadBIOrientationReference(const XmlNode& node, bool isStep, BrickMap* biBrickMap);
    // The "originRef" attribute into a reference that holds the defaults.
    void ReadBIOrientationReferenceInto(const XmlNode& node, BrickMap* biBrickMap, BIOrientationReference& reference);
    std::vector<VisibilityRange*> ReadBIVisibilityRanges(const XmlNode& parentNode, BrickMap* biBrickMap);
    ModelList<Explode*> ReadExplosions(const XmlNode& parentNode, Explode* parent, BrickMap* biBrickMap,
                                       int depth);
    Explode* ReadExplode(const XmlNode& explodeNode, Explode* parent, BrickMap* biBrickMap);
    void AddExplodedPart(Explode* explode, Part* part);

    std::unique_ptr<LoadMap> _loaded;
    std::vector<QueuedAction> _actions;
    // The bones of the parts' current shapes, for the explodes' arrows.
    CurrentBones _currentBones;
    KordlVersion _version;
    FormatFeatures _features;

private:
    Reader& Self() { return static_cast<Reader&>(*this); }
    const Reader& Self() const { return static_cast<const Reader&>(*this); }
};
}  // namespace VEXO::QUIBLib::Internal::Loader
