#pragma once
// The top bar's view: the left and right groups, the click sound, the show-hide animator whose
// hide sequence slides both groups off the screen, and the controls made from element data.

#include <memory>
#include <vector>

#include "engine/scene/RectTransform.h"
#include "engine/scene/tween/Tween.h"
#include "platform/agents-framework/PAC/Presentation.h"
#include "platform/agents-framework/PAC/ShowHide/ShowHideAnimator.h"
#include "platform/agents/TopPanel/ITopPanelControl.h"

namespace ZORVPlatform::Agents::TopPanel
{

class TopPanelPresentation : public PAC::Presentation, public virtual ITopPanelPresentation
{
public:
    static constexpr const char* TemplatePath = "Presentations/TopPanelPresentation";
    static constexpr const char* NaturalScaleTemplatePath = "Presentations/NaturalScale/TopPanelPresentation";
    /// The margins and safe-area insets the two groups keep from the screen's sides.
    static constexpr const char* SafeZoneSettingsResource = "Configs/NaturalScaleSafeZoneSettings";

    TopPanelPresentation() = default;
    TopPanelPresentation(const TopPanelPresentation& other);
    std::string GetTypeName() const override { return "TopPanelPresentation"; }

    // set in the template
    Engine::RectTransform* leftGroup = nullptr;
    Engine::RectTransform* rightGroup = nullptr;
    std::shared_ptr<Engine::AudioClip> buttonSound;

    void Show(PAC::Callback onComplete) override;
    void ShowImmediate() override;
    void Hide(PAC::Callback onComplete) override;
    void HideImmediate() override;

    void ClearButtons() override;
    void ClearButtonsAndToggles() override;
    void SetupButton(std::function<void()> action, const Engine::Button* templet, bool alignLeft, const std::string& id,
                     bool isEnabled, const ZORVPlatform::FranchiseData* franchiseData, bool sortLast,
                     const std::string& text) override;
    void SetupMosskitButton(std::function<void()> onClick, const Mosskit::Button::MosskitButton* templet,
                            bool alignLeft, const std::string& id, bool isEnabled,
                            const ZORVPlatform::FranchiseData* franchiseData, bool sortLast,
                            const std::string& text) override;
    void SetupToggle(std::function<void(bool)> action, const TopPanelToggleButton* templet, bool alignLeft,
                     const std::string& id, bool isEnabled, bool isOn, const ZORVPlatform::FranchiseData* franchiseData,
                     bool sortLast, const std::string& text) override;
    void SetupMosskitToggle(std::function<void(bool)> action, const TopPanelMosskitToggleButton* templet,
                            bool alignLeft, const std::string& id, bool isEnabled, bool isOn,
                            const ZORVPlatform::FranchiseData* franchiseData, bool sortLast,
                            const std::string& text) override;
    void EnableButton(const std::string& buttonId) override;
    void DisableButton(const std::string& buttonId) override;
    std::shared_ptr<Engine::AudioClip> GetButtonSound() override { return buttonSound; }
    void AddElement(ITopPanelElement& element, const TopPanelElementOptions& options) override;
    void RemoveElement(ITopPanelElement& element) override;
    void SetCustomization(const ZORVPlatform::FranchiseData* franchiseData) override;
    void SetAnimationMargins(float leftMargin, float rightMargin) override;
    void SetupConfigurableButton(
        const std::shared_ptr<const TopPanelConfigurableButtonData>& configurableButtonData) override;
    Engine::GameObject* GetButton(const std::string& buttonId) override;

    PAC::ShowHideAnimator* Animator() const { return _showHideAnimator.Get(); }
    /// The controls made from element data, in creation order.
    std::vector<Engine::GameObject*> ButtonsAndToggles() const;

protected:
    void Awake() override;
    void OnCloned(const Engine::CloneMap& map) override;

private:
    void InitShowHideAnimator();
    std::shared_ptr<Engine::Sequence> GenerateSequence();
    void AddRefreshTrigger();
    /// Plays the hide sequence towards hidden or shown; `pending` runs (once) when it gets there.
    void Slide(bool hide, std::shared_ptr<PAC::Callback> pending);
    Engine::GameObject* Place(const Engine::GameObject* templet, bool alignLeft, const std::string& id, bool sortLast);
    static void ApplyCustomization(const ZORVPlatform::FranchiseData* franchiseData, Engine::GameObject& object);
    static void SetText(const std::string& text, Engine::GameObject& object);
    void Finish(Engine::GameObject& object, const std::string& id, bool sortLast, bool isEnabled,
                const ZORVPlatform::FranchiseData* franchiseData, const std::string& text);

    Engine::Ref<PAC::ShowHideAnimator> _showHideAnimator;
    std::vector<Engine::Ref<Engine::GameObject>> _buttonsAndToggles;
    float _leftAnimationMargin = 0.0f;
    float _rightAnimationMargin = 0.0f;
    /// The callback of the latest animated show or hide.
    std::shared_ptr<PAC::Callback> _slidePending;
};

/// Registers the bar's two templates and the control templates under "TopPanelButtons/".
void RegisterTopPanelTemplates();

}  // namespace ZORVPlatform::Agents::TopPanel
