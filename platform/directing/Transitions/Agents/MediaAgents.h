#pragma once

// What the media transitions drive of the media agents: the overlays (augmentations), the image
// player and the video player. The agents live with media; directing only codes against these
// surfaces.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/graphics/Texture2D.h"
#include "platform/loading/DataModels/Enrichment.h"

namespace ZORVPlatform::Directing::Agents::Augmentations
{

class IAugmentationsControl
{
public:
    virtual ~IAugmentationsControl() = default;
    /// With at least one overlay present: sets them and shows the agent at once; otherwise nothing.
    virtual void Show(const std::vector<std::shared_ptr<Enrichment::StoryItemAugmentationData>>& augmentations) = 0;
};

}  // namespace ZORVPlatform::Directing::Agents::Augmentations

namespace ZORVPlatform::Directing::Agents::ImagePlayer
{

struct ImagePlayerConfiguration
{
    bool ShowName = false;
    std::string ContentPath;
    std::string ContentName;
    std::shared_ptr<Engine::Texture> Content;
};

class IImagePlayerControl
{
public:
    virtual ~IImagePlayerControl() = default;
    virtual void Show(const ImagePlayerConfiguration& configuration) = 0;
};

}  // namespace ZORVPlatform::Directing::Agents::ImagePlayer

namespace ZORVPlatform::Directing::Agents::VideoPlayer
{

enum class VideoMediaPathType : int
{
    AbsolutePathOrURL = 0,
    RelativeToProjectFolder = 1,
    RelativeToStreamingAssetsFolder = 2,
    RelativeToDataFolder = 3,
    RelativeToPersistentDataFolder = 4,
};

struct VideoPlayerConfiguration
{
    std::string ContentPath;
    std::string ContentName;
    std::string CoverUrl;
    VideoMediaPathType MediaPathType = VideoMediaPathType::AbsolutePathOrURL;
    bool AutoPlay = true;
    bool Loop = false;
    bool AspectFill = true;
    bool AnimateIn = true;
    bool ShowMuteButton = true;
    bool ShowCloseButton = true;
    bool ShowSubtitleButton = true;
    bool VideoCanBePaused = true;
    bool InStep = false;
};

class IVideoPlayerControl
{
public:
    virtual ~IVideoPlayerControl() = default;
    /// Applies the stored mute and subtitle settings and shows the player (animated when
    /// `AnimateIn`), calling onComplete when shown; onComplete may be empty.
    virtual void Show(const VideoPlayerConfiguration& configuration, std::function<void()> onComplete) = 0;
    /// True while the player's media is playing.
    virtual bool IsPlaying() = 0;
    /// Ends the player's full-rate rendering request and stops the video.
    virtual void Stop() = 0;
};

}  // namespace ZORVPlatform::Directing::Agents::VideoPlayer
