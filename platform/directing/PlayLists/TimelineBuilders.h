/*
 * Splits the making of a play list into stages behind ITimelineBuilder, so the director can run
 * them without knowing which list is being built. TimelineBuilder supplies the shared state and
 * default stages, and the final classes override those where their list differs. Results are
 * written into the InstructionsTimeline that the caller passes in, which is why no stage returns a
 * value.
 */
#pragma once

// The builders of play lists (all steps of a path in building order, the steps of one sub-build,
// the assembly walk of a modular model, one swap configuration, the single end-on-a-high view),
// the director that runs a builder's stages in order, and the factory a step view calls.

#include <memory>
#include <string>

#include "platform/directing/PlayLists/AssemblyNodeClassification.h"
#include "platform/directing/PlayLists/InstructionsTimeline.h"
#include "platform/directing/Timeline/StepCameraProcessor.h"
#include "platform/loading/DataModels/Timeline/TimelineData.h"

namespace ZORVPlatform::Directing::Timeline
{

// The stages depend on each other through the list they share. SetTimeline has to run first
// because it replaces the contents, and TimelineBuilderDirector calls AddCustomSteps before
// SetTimelineStepsIndices.
class ITimelineBuilder
{
public:
    virtual ~ITimelineBuilder() = default;
    /* 1 */ virtual void SetTimeline() = 0;
    /* 2 */ virtual void SetTimelineStepsIndices() = 0;
    /* 3 */ virtual void AddCustomSteps() = 0;
    /* 4 */ virtual void RecomputeLastStepCameraData() = 0;
};

// Leaves only SetTimeline to be implemented. Custom steps and camera recomputation do nothing
// unless a derived class overrides them.
class TimelineBuilder : public ITimelineBuilder
{
public:
    TimelineBuilder(InstructionsTimeline& instructionTimeline, DataModels::ISubBuildInfo* subBuildInfo,
                    DataModels::TimelineData& timelineData, IStepCameraProcessor* stepCameraProcessor)
        : _instructionTimeline(instructionTimeline),
          _subBuildInfo(subBuildInfo),
          _timelineData(timelineData),
          _stepCameraProcessor(stepCameraProcessor)
    {
    }
    void SetTimelineStepsIndices() override { _instructionTimeline.SetTimelineStepsIndices(); }
    void AddCustomSteps() override {}
    void RecomputeLastStepCameraData() override {}

protected:
    /// The view's normal and enlarged cameras for the screen, kept by the list.
    void RecomputeCameras(DataModels::BiStep& step, DataModels::ViewInfo& view);
    /// A custom step over a copy of the view with only its explosions without arrows.
    std::shared_ptr<DataModels::CustomBiStep> CopyWithoutArrows(const DataModels::BiStep& step,
                                                                const DataModels::ViewInfo& view);

    // The list being filled. It belongs to the caller and must outlive the builder, as must the
    // timeline data.
    InstructionsTimeline& _instructionTimeline;
    // May be null. The deep builder then uses the steps of the whole timeline data, while the
    // shallow one produces an empty list.
    DataModels::ISubBuildInfo* _subBuildInfo;
    DataModels::TimelineData& _timelineData;
    // May be null, in which case cameras are not recomputed and the views keep their own.
    IStepCameraProcessor* _stepCameraProcessor;
};

// The only builder here that follows child sub-builds and also weaves in story media, overviews
// and a closing step. Its private stages are run by AddCustomSteps in a fixed order.
class DeepTimelineBuilder final : public TimelineBuilder
{
public:
    DeepTimelineBuilder(InstructionsTimeline& instructionTimeline, DataModels::ISubBuildInfo* subBuildInfo,
                        DataModels::TimelineData& timelineData, IStepCameraProcessor* stepCameraProcessor,
                        bool shouldCreateAssemblySteps, std::string secondaryVideoUrl, bool skipMedia)
        : TimelineBuilder(instructionTimeline, subBuildInfo, timelineData, stepCameraProcessor),
          _shouldCreateAssemblySteps(shouldCreateAssemblySteps),
          _secondaryVideoUrl(std::move(secondaryVideoUrl)),
          _skipMedia(skipMedia)
    {
    }
    void SetTimeline() override;
    void AddCustomSteps() override;
    void RecomputeLastStepCameraData() override;

private:
    void AddMultiBuildOverviewSteps();
    void AddClosingStep();
    void AddMediaSteps();
    void RemoveIgnoredSteps();

    // Controls both the end video and the assembly steps. The assembly steps also need a
    // sub-build.
    bool _shouldCreateAssemblySteps;
    // Empty means no end video.
    std::string _secondaryVideoUrl;
    // Leaves out only the story's media. The end video is still added.
    bool _skipMedia;
};

class ShallowTimelineBuilder final : public TimelineBuilder
{
public:
    using TimelineBuilder::TimelineBuilder;
    void SetTimeline() override;
    void AddCustomSteps() override;
    void RecomputeLastStepCameraData() override;
};

// Ignores the given sub-build and walks from the first root instead. Cameras are not recomputed at
// the end.
class AssemblyTimelineBuilder final : public TimelineBuilder
{
public:
    using TimelineBuilder::TimelineBuilder;
    void SetTimeline() override;
    void AddCustomSteps() override;
};

class SwapConfigurationTimelineBuilder final : public TimelineBuilder
{
public:
    SwapConfigurationTimelineBuilder(InstructionsTimeline& instructionTimeline, DataModels::ISubBuildInfo* subBuildInfo,
                                     DataModels::TimelineData& timelineData, IStepCameraProcessor* stepCameraProcessor,
                                     std::string swapConfigurationStartStepName)
        : TimelineBuilder(instructionTimeline, subBuildInfo, timelineData, stepCameraProcessor),
          _swapConfigurationStartStepName(std::move(swapConfigurationStartStepName))
    {
    }
    /// std::runtime_error without the named step or a swap-range start step up to it.
    void SetTimeline() override;

private:
    // Despite the word start, this names the last step of the range. The beginning is searched
    // backwards from it.
    std::string _swapConfigurationStartStepName;
};

// Passes no sub-build to the base class, since the step comes from the timeline data.
class EndOnAHighTimelineBuilder final : public TimelineBuilder
{
public:
    EndOnAHighTimelineBuilder(InstructionsTimeline& instructionTimeline, DataModels::TimelineData& timelineData,
                              IStepCameraProcessor* stepCameraProcessor)
        : TimelineBuilder(instructionTimeline, nullptr, timelineData, stepCameraProcessor)
    {
    }
    void SetTimeline() override;
    void AddCustomSteps() override;
    static std::shared_ptr<InstructionsTimeline> CreateInstructionTimeline(DataModels::TimelineData& timelineData,
                                                                           IStepCameraProcessor* stepCameraProcessor);
};

// Holds only a reference, so a temporary director is enough as long as the builder lives through
// SetupTimeline.
class TimelineBuilderDirector
{
public:
    explicit TimelineBuilderDirector(ITimelineBuilder& builder) : _builder(builder) {}
    void SetupTimeline();

private:
    ITimelineBuilder& _builder;
};


}  // namespace ZORVPlatform::Directing::Timeline
