#pragma once
// The top bar: two groups of controls along the top edge (left and right) that slide off the
// screen sideways to hide. Screens hand it element-data records, which it turns into named,
// themed and wired controls, and may place their own elements into either group. A click runs the
// screen's action, then plays the bar's click sound.

#include <memory>
#include <vector>

#include "platform/agents-framework/Experience/Root/ExperienceServices.h"
#include "platform/agents-framework/PAC/Control.h"
#include "platform/agents/TopPanel/CreateTopPanelOptions.h"
#include "platform/agents/TopPanel/ITopPanelControl.h"

namespace ZORVPlatform::Agents::TopPanel
{

class TopPanelControl : public PAC::Control<ITopPanelPresentation, ITopPanelAbstraction>,
                        public virtual ITopPanelControl
{
public:
    TopPanelControl(ITopPanelPresentation* presentation, std::unique_ptr<ITopPanelAbstraction> abstraction,
                    PAC::IMediator* parent, std::shared_ptr<ZORVPlatform::Audio::IAudioManager> audioManager);

    void SetButtons(const std::vector<std::shared_ptr<TopPanelElementData>>* elementData) override;
    void SetCustomization(const ZORVPlatform::FranchiseData* franchiseData) override;
    void EnableButton(const std::string& buttonId) override;
    void DisableButton(const std::string& buttonId) override;
    void AddElement(ITopPanelElement& element, const TopPanelElementOptions& options) override;
    void RemoveElement(ITopPanelElement& element, bool destroyInstance) override;
    void AddElement(const std::shared_ptr<TopPanelElementData>& element) override;
    void SetAnimationMargins(float leftMargin, float rightMargin) override;
    Engine::GameObject* GetButton(const std::string& buttonId) override;
    void Show(PAC::Callback onComplete) override;
    void ShowImmediate(PAC::Callback onComplete) override;
    void Hide(PAC::Callback onComplete) override;
    void HideImmediate(PAC::Callback onComplete) override;
    const std::vector<ITopPanelElement*>& AdditionalElements() const override { return _additionalElements; }

protected:
    void OnConstruct() override;
    void OnDispose() override;

private:
    void OnButtonClicked(const std::function<void()>& onClick);
    void OnToggleClicked(const std::function<void(bool)>& onValueChanged, bool value);
    void TopPanelElementDestroyed(ITopPanelElement& element);
    void PlayButtonSound();

    std::shared_ptr<ZORVPlatform::Audio::IAudioManager> audioManager;
    std::vector<ITopPanelElement*> _additionalElements;
    Engine::EventHandle _buttonClickedHandle = 0;
    Engine::EventHandle _toggleClickedHandle = 0;
};

/// The bar's types, templates (the bar and the "TopPanelButtons/" controls) and agent-table row.
void RegisterTopPanelAgent();

}  // namespace ZORVPlatform::Agents::TopPanel
