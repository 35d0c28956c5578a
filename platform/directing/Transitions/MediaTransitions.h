#pragma once

// Transitions into a media step: overlays, an image, a video.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Cancellation.h"
#include "engine/core/TaskScope.h"
#include "platform/directing/Transitions/Base/BaseTransitionSequence.h"
#include "platform/directing/Transitions/TransitionSequence.h"

namespace ZORVPlatform::DataModels
{
class MediaStep;
}
namespace ZORVPlatform::Enrichment
{
struct VideoMediaData;
}
namespace ZORVPlatform::Directing::Agents::Augmentations
{
class IAugmentationsControl;
}
namespace ZORVPlatform::Directing::Agents::ImagePlayer
{
class IImagePlayerControl;
}
namespace ZORVPlatform::Directing::Agents::VideoPlayer
{
class IVideoPlayerControl;
struct VideoPlayerConfiguration;
}  // namespace ZORVPlatform::Directing::Agents::VideoPlayer

namespace ZORVPlatform::Directing::Transitions::Sequenced
{

/// Shows the story item's overlays; ends at once.
class MediaTransition : public Base::BaseTransitionSequence
{
public:
    MediaTransition(Base::ContextPtr context, std::shared_ptr<Agents::Augmentations::IAugmentationsControl> augmentationsControl);
    std::string GetTypeName() const override { return "MediaTransition"; }

    /// The target when it is a media step, else none.
    std::shared_ptr<DataModels::MediaStep> ToMediaStep;

protected:
    void Cleanup() override {}
    Engine::Task<void> PlaySequence() override;

    std::shared_ptr<Agents::Augmentations::IAugmentationsControl> _augmentationsControl;
};

/// The overlays, then the image in the image player (which stays open).
class ImageTransition : public MediaTransition
{
public:
    ImageTransition(Base::ContextPtr context, std::shared_ptr<Agents::ImagePlayer::IImagePlayerControl> imagePlayer,
                    std::shared_ptr<Agents::Augmentations::IAugmentationsControl> augmentationsControl);
    std::string GetTypeName() const override { return "ImageTransition"; }

protected:
    Engine::Task<void> PlaySequence() override;

private:
    std::shared_ptr<Agents::ImagePlayer::IImagePlayerControl> _imagePlayer;
};

/// Shows the video in the video player and ends as soon as it plays; the video goes on playing in
/// the media step. `Complete` and `Kill` end the wait without stopping the video (an instant
/// change, Next before playback); leaving the step (`LeaveStep`, `Cleanup`) stops it.
class VideoTransition : public virtual Base::IBaseTransition, public IStepBoundTransition
{
public:
    VideoTransition(Base::ContextPtr context, std::shared_ptr<Agents::VideoPlayer::IVideoPlayerControl> videoPlayerControl,
                    std::shared_ptr<Agents::Augmentations::IAugmentationsControl> augmentationsControl);
    ~VideoTransition() override;

    Engine::Task<void> Execute() override;
    void Complete() override;
    void Kill() override;
    std::string GetTypeName() const override { return "VideoTransition"; }
    /// Stops the video.
    void Cleanup();
    void LeaveStep() override { Cleanup(); }

    /// The player configuration for a video item; an empty `ContentPath` when the item's URL is
    /// not https on one of the content hosts.
    static Agents::VideoPlayer::VideoPlayerConfiguration MakeConfiguration(const Enrichment::VideoMediaData& item);
    /// The hosts video URLs may name (https only), besides the host of an https content root; a
    /// host matches itself and its sub-domains.
    static void SetContentHosts(std::vector<std::string> hosts);
    static const std::vector<std::string>& ContentHosts();
    static bool IsAllowedVideoUrl(const std::string& url);

private:
    Engine::TaskScope _scope;
    std::shared_ptr<Agents::VideoPlayer::IVideoPlayerControl> _videoPlayerControl;
    Base::ContextPtr _context;
    std::shared_ptr<Agents::Augmentations::IAugmentationsControl> _augmentationsControl;
    std::shared_ptr<DataModels::MediaStep> _toMediaStep;
    Engine::CancellationTokenSource _cts;
    std::shared_ptr<Enrichment::VideoMediaData> _videoStoryItem;
};

}  // namespace ZORVPlatform::Directing::Transitions::Sequenced
