#pragma once
// The reader of model files of versions 5 to 7. The three version classes share it and
// differ only in the versions they accept; what a version holds is in FormatFeatures.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "instructions/Internal/GenericParser.h"
#include "instructions/Internal/LoadMap.h"
#include "instructions/Loader/FormatFeatures.h"
#include "instructions/Loader/ILoader.h"

namespace VEXO::QUIBLib::Internal::Loader
{
// Deepest nesting of sub-builds, builds and explodes a file may have.
inline constexpr int MaxNestingDepth = 64;

class KordlLoaderBase : public ILoader
{
public:
    std::pair<std::unique_ptr<BuildingExperience>, KordlVersion> CreateBuildingExperience(const XmlNode& kordl) override;
    std::pair<std::unique_ptr<Model>, KordlVersion> CreateModel(const XmlNode& kordl) override;

    // The tables of the read in progress (fresh between reads).
    const LoadMap& Loaded() const { return *_loaded; }
    size_t QueuedActionCount() const { return _actions.size(); }

    // Generic reader of a view's brick lists ("Added", "Removed", "Ghosted").
    template <class T, class F>
    std::vector<T*> ReadViewBricks(const XmlNode& parentNode, const char* nodeName, F&& readFunc)
    {
        std::vector<T*> list;
        if (!parentNode)
            return list;
        parentNode.ForEachChild(nodeName, [&](XmlNode child) {
            for (int32_t refId : GenericParser::ReadIntList(child, "brickRefs"))
                list.push_back(readFunc(child, _loaded->GetBrick(refId)));
        });
        return list;
    }

protected:
    KordlLoaderBase();
    // Records the version and fails with VersionException unless the reader accepts it.
    void RequireVersion(const XmlNode& root);
    virtual bool Accepts(const KordlVersion& version) const = 0;
    void Cleanup();

private:
    class CleanupGuard;

    void ReadCameras(const XmlNode& root);
    void ReadBricks(const XmlNode& root);
    void ReadConfigurations(const XmlNode& root);
    void ReadBags(const XmlNode& root);
    void ReadGroupSystems(const XmlNode& root);
    std::vector<Meta> ReadMetas(const XmlNode& node) const;
    std::vector<Behavior> ReadBehaviors(const XmlNode& node) const;
    Identifier ReadIdentifier(const XmlNode& node, const char* idAttributeName, const char* revisionAttributeName) const;
    std::optional<Identifier> ReadOptionalIdentifier(const XmlNode& node, const char* idAttributeName,
                                                     const char* revisionAttributeName) const;
    std::vector<Part*> ReadParts(const XmlNode& parentNode, Brick* parent);
    Build* ReadBuild(const XmlNode& node, int depth);
    std::vector<Brick*> ReadBrickRefs(const XmlNode& node) const;
    void ReadSubuild(SubBuild* target, const XmlNode& sourceNode, Step* parent, int depth);
    void ReadRootSubBuildOnInstruction(SubBuild* target, const XmlNode& instructionNode);
    std::vector<Step*> ReadSteps(const XmlNode& parentNode, SubBuild* parent, int depth);
    std::vector<SubBuild*> ReadSubBuilds(const XmlNode& stepNode, Step* step, int depth);
    std::vector<MultiBuild*> ReadMultiBuilds(const XmlNode& stepNode, Step* step);
    std::vector<InBrick*> ReadInBricks(const XmlNode& stepNode);
    template <class T>
    void ReadNamedViews(const XmlNode& stepNode, const char* nodeName, Step* step, std::vector<T*>& out);
    std::vector<StartImageView*> ReadStartImageViews(const XmlNode& parentNode, SubBuild* parent);
    View* ReadView(const XmlNode& viewNode, Step* step, ModelObject* parent);
    std::vector<Explode*> ReadExplosions(const XmlNode& parentNode, Explode* parent, int depth);
    Explode* ReadExplode(const XmlNode& explodeNode, Explode* parent);
    BICamera* ReadBICamera(const XmlNode& node, BICamera::Type defaultCameraType, bool withScaleFactor = true);
    BIOrientationReference* ReadBIOrientationReference(const XmlNode& node, bool isStep);
    ArrowVisualDesign ReadArrowDesign(const XmlNode& node, const char* colorAttributeName,
                                      const char* styleAttributeName) const;
    std::vector<VisibilityRange*> ReadBIVisibilityRanges(const XmlNode& parentNode);
    void RunActions();

    std::unique_ptr<LoadMap> _loaded;
    std::vector<std::function<void()>> _actions;
    KordlVersion _version;
    FormatFeatures _features;
};

class Kordl5Loader : public KordlLoaderBase
{
protected:
    bool Accepts(const KordlVersion& v) const override { return v.Major == 5 && v.Minor >= 4 && v.Minor <= 14; }
};

class Kordl6Loader : public KordlLoaderBase
{
protected:
    bool Accepts(const KordlVersion& v) const override { return v.Major == 6; }
};

class Kordl7Loader : public KordlLoaderBase
{
protected:
    bool Accepts(const KordlVersion& v) const override { return v.Major == 7; }
};
}  // namespace VEXO::QUIBLib::Internal::Loader
