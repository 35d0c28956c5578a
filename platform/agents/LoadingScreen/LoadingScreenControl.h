#pragma once
// The loading screen: the mean progress of its progress objects on a brick bar, a back button and
// the device back key, a plain or animated way in and a plain, delayed or animated way out.

#include <memory>
#include <vector>

#include "engine/core/Cancellation.h"
#include "engine/core/Task.h"
#include "platform/agents-framework/Experience/Root/ExperienceServices.h"
#include "platform/agents-framework/PAC/Control.h"
#include "platform/agents/LoadingScreen/LoadingScreenPresentation.h"

namespace ZORVPlatform::Agents::LoadingScreen
{

using ProgressObject = Experience::ILoadingScreenControl::ProgressObject;

class ILoadingScreenAbstraction : public virtual PAC::IAbstraction
{
public:
    Engine::Event<float, int> OnProgressReported;
    virtual int GetAmountOfProgressObjects() const = 0;
    virtual void SetProgressObjects(const std::vector<ProgressObject>& subscribableProgresses) = 0;
};

class LoadingScreenAbstraction : public PAC::Abstraction, public virtual ILoadingScreenAbstraction
{
public:
    ~LoadingScreenAbstraction() override { Unsubscribe(); }
    int GetAmountOfProgressObjects() const override { return _progressObjectAmount; }
    /// Subscribes to each object with its index; the subscriptions it made before are removed,
    /// and only those (other listeners of the same objects keep theirs).
    void SetProgressObjects(const std::vector<ProgressObject>& subscribableProgresses) override;
    void Dispose() override { Unsubscribe(); }

private:
    void Unsubscribe();
    int _progressObjectAmount = 0;
    std::vector<ProgressObject> _progresses;
    std::vector<Engine::EventHandle> _handles;
    std::shared_ptr<const char> _subscription;  // renewed with each subscription, gone with it
};

class LoadingScreenControl : public PAC::Control<ILoadingScreenPresentation, ILoadingScreenAbstraction>,
                             public virtual Experience::ILoadingScreenControl
{
public:
    LoadingScreenControl(ILoadingScreenPresentation* presentation, std::unique_ptr<ILoadingScreenAbstraction> abstraction,
                         PAC::IMediator* parent, std::shared_ptr<ZORVPlatform::Audio::IAudioManager> audioManager);

    void ShowLoading(const std::vector<ProgressObject>& subscribableProgresses, std::function<void()> onComplete) override;
    void ShowLoading(const ProgressObject& subscribableProgress, std::function<void()> onComplete) override;
    void Hide() override;
    void HideAnimated(std::function<void()> onComplete) override;
    Engine::Task<void> HideAnimatedTask() override;
    Engine::Task<void> CancelAnimatedLoad(Engine::Vector3 targetPosition) override;
    void SetPadding(float padding) override;
    void SetLoadingBarColors(const Engine::Color& full, const Engine::Color& empty) override;
    void SetBackgroundColor(const Engine::Color& color) override;
    void SetProductImage(std::shared_ptr<Engine::Sprite> image, float width, float height) override;
    void SetBackgroundImage(Engine::Texture2D* texture) override;
    Engine::Task<void> ShowAnimatedLoadingScreen(ProgressObject subscribableProgress,
                                                 std::shared_ptr<Engine::Sprite> pathSprite, Engine::Vector2 imageSize,
                                                 Engine::Vector3 startPosition,
                                                 Engine::CancellationToken cancellationToken) override;
    void SetFranchiseData(const FranchiseData& franchiseData) override { _franchiseData = franchiseData; }

    float Progress() const { return _progress; }

protected:
    void OnConstruct() override;
    void OnDispose() override;

private:
    void InitProgress(const std::vector<ProgressObject>& objects);
    void OnProgressReported(float value, int index);
    void AddTopBackButton(bool animateOnBack);
    void OnBackButtonClicked(bool animateOnBack);

    std::vector<float> _progresses;
    float _progress = 0.0f;
    Engine::CancellationToken _cancellationToken;
    std::shared_ptr<ZORVPlatform::Audio::IAudioManager> _audioManager;
    FranchiseData _franchiseData;
    Engine::EventHandle _backHandle = 0;
};

/// The loading screen's types, template and agent-table row.
void RegisterLoadingScreenAgent();

}  // namespace ZORVPlatform::Agents::LoadingScreen
