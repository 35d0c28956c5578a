#pragma once
// The readers of model files of versions 8 and 9: uuid ids and references, the documents
// with several building instructions and the flow graph between them. Version 9 adds
// per-instruction overrides (private copies of bricks in a brick map), bone lists of
// alternative shape variants and build categories; version 8 is the same reader without
// them.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "instructions/Internal/GenericParser.h"
#include "instructions/Internal/LoadMap.h"
#include "instructions/Loader/ILoader.h"

namespace VEXO::QUIBLib::Internal::Loader
{
class KordlUuidLoader : public ILoader
{
public:
    std::pair<std::unique_ptr<BuildingExperience>, KordlVersion> CreateBuildingExperience(const XmlNode& kordl) override;
    std::pair<std::unique_ptr<Model>, KordlVersion> CreateModel(const XmlNode& kordl) override;

    // The tables of the read in progress (fresh between reads).
    const LoadMap& Loaded() const { return *_loaded; }
    size_t QueuedActionCount() const { return _actions.size(); }

    // Reference resolution inside a building instruction: the instruction's own copies
    // first (version 9), then the document; null for a blank id or one nothing has.
    Brick* DereferenceBrick(const Text& uuid, const BrickMap* biBrickMap) const;
    Part* DereferencePart(const Text& uuid, const BrickMap* biBrickMap) const;
    Bone* DereferenceBone(const Text& uuid, const BrickMap* biBrickMap) const;

protected:
    // `major` is the one version the reader accepts; `overrides` selects version 9.
    KordlUuidLoader(int32_t major, bool overrides);

private:
    class CleanupGuard;

    void Cleanup();
    void RequireVersion(const XmlNode& root);
    void RunActions();

    // Document-wide sections.
    void ReadCameras(const XmlNode& root);
    void ReadBricks(const XmlNode& root);
    std::vector<Part*> ReadParts(const XmlNode& brickNode, Brick* parent);
    void ReadBones(const XmlNode& node, Part* part, const Identifier& shape);
    void ReadConfigurations(const XmlNode& root);
    Build* ReadBuild(const XmlNode& node, int depth);
    void ReadBags(const XmlNode& root);
    void ReadGroupSystems(const XmlNode& root);
    std::vector<Brick*> ReadBrickRefs(const XmlNode& node) const;
    std::vector<Meta> ReadMetas(const XmlNode& node) const;
    std::vector<Behavior> ReadBehaviors(const XmlNode& node) const;

    // Building instructions.
    BuildingInstruction* ReadBuildingInstruction(const XmlNode& biNode);
    void ReadOverrides(const XmlNode& biNode, BrickMap* biBrickMap);
    void ReadPartOverrides(const XmlNode& node, BrickMap* biBrickMap);
    void ReadBoneOverrides(const XmlNode& node, BrickMap* biBrickMap);
    // Adds a copy of the brick to the map unless the map holds the brick already.
    void CopyBrickInto(Brick* documentBrick, BrickMap* biBrickMap);
    void ReadSubuild(SubBuild* target, const XmlNode& sourceNode, Step* parent, BrickMap* biBrickMap, int depth);
    std::vector<Step*> ReadSteps(const XmlNode& sourceNode, SubBuild* parent, BrickMap* biBrickMap, int depth);
    std::vector<SubBuild*> ReadSubBuilds(const XmlNode& stepNode, Step* step, BrickMap* biBrickMap, int depth);
    std::vector<InBrick*> ReadInBricks(const XmlNode& stepNode, BrickMap* biBrickMap);
    std::vector<MultiBuild*> ReadMultiBuilds(const XmlNode& stepNode, Step* step, BrickMap* biBrickMap);
    template <class T>
    std::vector<T*> ReadNamedViews(const XmlNode& stepNode, const char* nodeName, Step* step, BrickMap* biBrickMap);
    std::vector<StartImageView*> ReadStartImageViews(const XmlNode& sourceNode, SubBuild* parent, BrickMap* biBrickMap);
    View* ReadView(const XmlNode& viewNode, Step* step, ModelObject* parent, BrickMap* biBrickMap);
    BICamera* ReadBICamera(const XmlNode& node, BICamera::Type defaultCameraType);
    BIOrientationReference* ReadBIOrientationReference(const XmlNode& node, bool isStep, BrickMap* biBrickMap);
    std::vector<VisibilityRange*> ReadBIVisibilityRanges(const XmlNode& biNode, BrickMap* biBrickMap);

    // View contents.
    std::vector<Explode*> ReadExplosions(const XmlNode& parentNode, Explode* parent, BrickMap* biBrickMap, int depth);
    Explode* ReadExplode(const XmlNode& explodeNode, Explode* parent, BrickMap* biBrickMap);
    std::vector<Part*> ReadPartRefs(const XmlNode& node, BrickMap* biBrickMap) const;
    template <class T, class F>
    std::vector<T*> ReadViewBricks(const XmlNode& parentNode, const char* nodeName, F&& readFunc,
                                   BrickMap* biBrickMap) const;

    // The flow graph.
    std::vector<BaseNode*> ReadGraphNodes(const XmlNode& containingNode, BaseNode* parent, int depth);
    std::vector<Dependency*> ReadDependencies(const XmlNode& graphNode);

    const int32_t _major;
    const bool _overrides;
    std::unique_ptr<LoadMap> _loaded;
    std::vector<std::function<void()>> _actions;
    // The brick maps of the instructions read so far; the deferred actions use them.
    std::vector<std::unique_ptr<BrickMap>> _brickMaps;
    KordlVersion _version;
};

// Version 8: no overrides, no variant bone lists, no build categories; the queued actions
// run once, after the graph.
class Kordl8Loader : public KordlUuidLoader
{
public:
    Kordl8Loader() : KordlUuidLoader(8, false) {}
};

// Version 9, the current format.
class Kordl9Loader : public KordlUuidLoader
{
public:
    Kordl9Loader() : KordlUuidLoader(9, true) {}
};
}  // namespace VEXO::QUIBLib::Internal::Loader
