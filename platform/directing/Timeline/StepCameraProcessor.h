#pragma once

// The precomputed camera of every view: where the step camera stands and looks, what it orbits
// and how far it may zoom out. The processor frames one box of the view (the actual fitting) so
// that, seen through the view's rotation and field of view, its diagonal lies inside the padded
// part of the viewport, and turns orthographic views into orthographic camera data. It measures
// with a hidden, inactive camera of its own ("temporaryCamera") and never renders with it.

#include "engine/scene/GameObject.h"

#include <memory>
#include <optional>
#include <vector>

#include "engine/math/Vector4.h"
#include "engine/scene/graphics/Camera.h"
#include "platform/directing/Timeline/StepEnhancers.h"
#include "platform/loading/DataModels/Enrichment.h"
#include "platform/loading/DataModels/Timeline/Fitting.h"
#include "platform/loading/DataModels/Timeline/StepCameraData.h"
#include "platform/loading/DataModels/Timeline/SubBuilds.h"

namespace ZORVPlatform::Directing::Timeline
{

class IStepCameraProcessor
{
public:
    using BiStep = DataModels::BiStep;
    using ViewInfo = DataModels::ViewInfo;
    using SceneBrick = DataModels::SceneBrick;

    virtual ~IStepCameraProcessor() = default;
    // The global padding becomes `padding` (not saved), then the computation without a custom
    // camera.
    virtual std::shared_ptr<StepCameraData> Compute(BiStep& biStep, ViewInfo& viewInfo, Engine::Vector4 padding,
                                                    int viewportWidth, int viewportHeight, bool ignorePadding,
                                                    std::optional<float> fixedZoom) = 0;
    virtual std::shared_ptr<StepCameraData> Compute(BiStep& biStep, ViewInfo& viewInfo, int viewportWidth,
                                                    int viewportHeight, bool ignorePadding,
                                                    std::optional<float> fixedZoom,
                                                    const Enrichment::CustomCamera* customCamera) = 0;
    // The brick fitting of every scene brick of the sub-build; none without bricks.
    virtual std::shared_ptr<Fitting> ConstructCustomFitting(DataModels::ISubBuildInfo& subBuild) = 0;
    virtual std::shared_ptr<Fitting> ConstructCustomFitting(const BiStep& biStep) = 0;
    // Saves the current global padding, then makes `padding` current.
    virtual void UpdatePadding(Engine::Vector4 padding) = 0;
    virtual Engine::Vector4 GetPadding() const = 0;
    virtual void ResetPadding() = 0;
    virtual void FixDistances(const std::vector<BiStep*>& steps) = 0;
    virtual bool HasValidFittings(const ViewInfo& view) const = 0;
    // Resets the padding and destroys the measuring camera (the next computation makes another).
    virtual void Cleanup() = 0;
    virtual std::shared_ptr<StepCameraData> ComputeZoom(ViewInfo& viewInfo, const std::vector<SceneBrick*>& bricks,
                                                        Engine::Vector4 padding, int viewportWidth,
                                                        int viewportHeight) = 0;
    virtual std::shared_ptr<StepCameraData> ComputeZoom(ViewInfo& viewInfo, const std::vector<SceneBrick*>& bricks,
                                                        int viewportWidth, int viewportHeight) = 0;
};

class StepCameraProcessor final : public IStepCameraProcessor
{
public:
    // The reference aspect ratio of the instruction model's cameras.
    static constexpr float WYPD_ASPECT_RATIO = 1.5f;

    StepCameraProcessor(std::shared_ptr<IExplosionsManager> explosionsManager, bool oldVersion, Engine::Vector4 padding,
                        bool hasPreferredFitting);
    ~StepCameraProcessor() override;

    std::shared_ptr<StepCameraData> Compute(BiStep& biStep, ViewInfo& viewInfo, Engine::Vector4 padding,
                                            int viewportWidth, int viewportHeight, bool ignorePadding,
                                            std::optional<float> fixedZoom) override;
    std::shared_ptr<StepCameraData> Compute(BiStep& biStep, ViewInfo& viewInfo, int viewportWidth, int viewportHeight,
                                            bool ignorePadding, std::optional<float> fixedZoom,
                                            const Enrichment::CustomCamera* customCamera) override;
    std::shared_ptr<Fitting> ConstructCustomFitting(DataModels::ISubBuildInfo& subBuild) override;
    std::shared_ptr<Fitting> ConstructCustomFitting(const BiStep& biStep) override;
    void UpdatePadding(Engine::Vector4 padding) override;
    Engine::Vector4 GetPadding() const override;
    void ResetPadding() override;
    void FixDistances(const std::vector<BiStep*>& steps) override;
    bool HasValidFittings(const ViewInfo& view) const override;
    void Cleanup() override;
    std::shared_ptr<StepCameraData> ComputeZoom(ViewInfo& viewInfo, const std::vector<SceneBrick*>& bricks,
                                                Engine::Vector4 padding, int viewportWidth, int viewportHeight) override;
    std::shared_ptr<StepCameraData> ComputeZoom(ViewInfo& viewInfo, const std::vector<SceneBrick*>& bricks,
                                                int viewportWidth, int viewportHeight) override;

    // A size below 1 on either side takes both from the base screen size.
    void SetupViewportSizes(int width, int height);
    // The vertical field of view of a view's camera for the viewport.
    float GetFoV(const VEXO::QUIBLib::CameraInfo* camera) const;
    // The box to frame for a set of bricks: the union of their bounds, cut along the corner
    // diagonal that spans the most as the measuring camera now stands; none for no bricks.
    std::shared_ptr<Fitting> ConstructCustomFitting(const std::vector<SceneBrick*>& bricks);
    static std::shared_ptr<Fitting> GetLargestFitting(const StepCameraData& data);
    static std::shared_ptr<Fitting> FittingMax(std::shared_ptr<Fitting> a, std::shared_ptr<Fitting> b);

    // Orthographic views.
    Engine::Matrix4x4 ComputeProjectionNoDPI(const Engine::Bounds& bounds, StepCameraData& data, float screenScale);
    Engine::Matrix4x4 ComputeProjection(const Engine::Bounds& bounds, StepCameraData& data, float modelScale,
                                        float screenScale)
    {
        (void)modelScale;
        return ComputeProjectionNoDPI(bounds, data, screenScale);
    }
    // The one-to-one variant: the screen's physical size in centimetres.
    Engine::Matrix4x4 ComputeProjectionDPI(const Engine::Bounds& bounds, StepCameraData& data, float modelScale,
                                           float screenScale);
    static Engine::Vector2 ComputeFittingSizeScreenSpace(const Engine::Camera& camera, const Fitting& fitting);

    // The measuring camera (made on first use).
    Engine::Camera& ComputeCamera();
    bool HasComputeCamera() const { return _computeCamera.Get() != nullptr; }
    int ViewportWidth() const { return _viewportWidth; }
    int ViewportHeight() const { return _viewportHeight; }
    float ViewportAspectRatio() const { return _viewPortAspectRatio; }

    // The base screen size: the quality manager's (its override, else the screen), else the screen.
    static std::pair<int, int> BaseScreenSize();

private:
    std::shared_ptr<StepCameraData> ComputeV3(BiStep& biStep, ViewInfo& viewInfo, std::shared_ptr<Fitting> outsideFitting,
                                              bool ignorePadding, std::optional<float> fixedZoom,
                                              const Enrichment::CustomCamera* customCamera);
    void SetupComputeCamera(const VEXO::QUIBLib::CameraInfo* camera);
    void ComputeOrthographicCameraData(BiStep& biStep, ViewInfo& viewInfo, StepCameraData& data,
                                       Engine::Quaternion stepCameraRotation, std::shared_ptr<Fitting> externalFitting,
                                       bool ignorePadding);
    void CalculateOrthographicFitting(StepCameraData& data);
    void CalculateAlignmentFitting(BiStep& biStep, ViewInfo& viewInfo, StepCameraData& data);
    void ApplyExplosionsOf(const ViewInfo& view);
    void RevertExplosions();

    int _viewportHeight = 0;
    int _viewportWidth = 0;
    float _viewPortAspectRatio = 1.5f;
    Engine::Ref<Engine::Camera> _computeCamera;
    std::shared_ptr<IExplosionsManager> _explosionsManager;
    bool _oldVersion = false;
    bool _hasPreferredFitting = false;
    float _fittingMinDistance = 20.0f;
};

}  // namespace ZORVPlatform::Directing::Timeline
