#pragma once
// The popup manager as the experience lifecycle sees it: the records of a popup request, the data
// asset of each popup name, the creation options and the operations of the popup-manager agent.
// The agent itself (control, view, abstraction) lives with the feature agents in
// platform/agents/PopupManager.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Event.h"
#include "engine/scene/Resources.h"
#include "engine/scene/graphics/Texture2D.h"
#include "engine/scene/media/AudioSource.h"
#include "platform/agents-framework/PAC/DesignSystem/DesignTypes.h"
#include "platform/agents-framework/PAC/IControl.h"

namespace Engine
{
class Component;
class GameObject;
}  // namespace Engine

namespace ZORVPlatform::Agents::PopupManager
{

using ColorStyle = Mosskit::Foundation::Types::ColorStyle;
using Appearance = Mosskit::Foundation::Types::Appearance;

/// Literal texts of a request that replace the data's custom texts (absent: left empty).
struct CustomPopupData
{
    std::string Title;
    std::string Description;
    std::string PrimaryText;
    std::string SecondaryText;
};

/// The popup view on screen (the view's `Popup` component) and its custom content instance.
using PopupSpawnedCallback = std::function<void(Engine::Component* popup, Engine::GameObject* content)>;
using ActivePopupGetter = std::function<Engine::Component*()>;

/// A request to show one named popup.
struct PopupArguments
{
    enum class ButtonType
    {
        Primary = 0,
        Secondary = 1,
        Close = 2,
    };

    /// No close removes the popup from the queue: after every close it is shown again.
    bool ExitApp = false;
    /// The name of the popup's data asset ("PopupData/<name>"), and its identity in the queue.
    std::string PopupName;
    /// Runs after the popup closed by a button or `ClosePopup`, and when it is cleared from the queue.
    std::function<void()> OnClose;
    /// Runs just before `OnClose`, with the button that closed the popup.
    std::function<void(ButtonType)> OnCloseWithButtonType;
    std::function<void()> OnPrimaryButtonClicked;
    bool CloseOnPrimaryButtonClicked = true;
    std::function<void()> OnSecondaryButtonClicked;
    bool CloseOnSecondaryButtonClicked = true;
    std::function<void()> OnCloseButtonClicked;
    bool CloseOnCloseButtonClicked = true;
    /// Runs each time the popup view has been built and filled.
    PopupSpawnedCallback OnPopUpSpawned;
    /// A popup view template that wins over every other choice (non-owning; templates are kept
    /// by the resources).
    Engine::GameObject* Templet = nullptr;
    std::optional<PopupManager::CustomPopupData> CustomPopupData;
    Engine::GameObject* ContentImageTemplet = nullptr;
    ActivePopupGetter GetActivePopup;
};

/// What a popup shows and sounds like: the data asset "PopupData/<name>" (JSON, fields by name;
/// sprites, clips and templates by resource path). A term names a localized text; an empty term or
/// "NONE" means no text (no button), "CUSTOM" the matching custom text.
class PopupData : public Engine::DataAsset
{
public:
    std::string GetTypeName() const override { return "PopupData"; }
    void FromJson(const Engine::Json& json) override;

    int Priority = 0;
    Engine::GameObject* Templet = nullptr;
    std::string PrimaryButtonTerm;
    std::string PrimaryButtonCustomText;
    ColorStyle PrimaryButtonColorStyle = ColorStyle::Primary;
    Appearance PrimaryButtonAppearance = Appearance::Elevated;
    std::string SecondaryButtonTerm;
    std::string SecondaryButtonCustomText;
    ColorStyle SecondaryButtonColorStyle = ColorStyle::SecondaryOnWhite;
    Appearance SecondaryButtonAppearance = Appearance::Filled;
    std::string TitleTerm;
    std::string TitleCustomText;
    std::string DescriptionTerm;
    std::string DescriptionCustomText;
    std::shared_ptr<Engine::Sprite> Image;
    std::shared_ptr<Engine::Sprite> OverrideImageLandscape;
    float maxHeight = 0.0f;
    float minHeight = 0.0f;
    bool noMargin = false;
    Engine::GameObject* ContentImageTemplet = nullptr;
    bool ClearQueueToggle = false;
    std::shared_ptr<Engine::AudioClip> PrimaryButtonClick;
    std::shared_ptr<Engine::AudioClip> SecondaryButtonClick;
    std::shared_ptr<Engine::AudioClip> CloseButtonClick;
    bool OverrideBackgroundColorStyle = false;
    ColorStyle BackgroundColorStyle = ColorStyle::Secondary;
    /// Filled per request, never authored.
    PopupSpawnedCallback OnPopUpSpawned;
    ActivePopupGetter GetActivePopup;

    ColorStyle GetPrimaryButtonColorStyle() const { return PrimaryButtonColorStyle; }
    ColorStyle GetSecondaryButtonColorStyle() const { return SecondaryButtonColorStyle; }
};

/// One queue entry: the request and the per-request copy of its data.
struct PopupArgumentsAndData
{
    PopupArguments Arguments;
    PopupData Data;
};

/// The three popup view templates; which one shows depends on the screen's shape.
struct PopupTemplets
{
    Engine::GameObject* PortraitPopup = nullptr;
    Engine::GameObject* PortraitPopupTablet = nullptr;
    Engine::GameObject* LandscapePopup = nullptr;
};

struct CreatePopupManagerOptions
{
    /// The launch locale; carried, not consulted (texts come from the localization service).
    std::string Culture;
    std::optional<PopupTemplets> OverridePopupTemplets;
    ColorStyle DefaultBackgroundColorStyle = ColorStyle::Secondary;
};

/// The popup-manager agent: one queue of popups ordered by priority, the head of which is shown.
class IPopupManagerControl : public virtual PAC::IControl
{
public:
    static constexpr const char* DebugPopupName = "DebugPopup";

    ~IPopupManagerControl() override = default;

    /// Raised for every request, also one later dropped as a duplicate.
    Engine::Event<> OnPopupShown;
    /// Raised once the layer has faded out after the queue ran empty.
    Engine::Event<> OnPopupClosed;

    /// Queues the named popup and shows it when the queue was empty or it outranks the head.
    virtual void ShowPopup(const PopupArguments& popupArguments) = 0;
    /// A developer popup: at least two lines with a first line of at most 199 characters give a
    /// popup titled by the first line with the middle lines as its text (a last line, empty after a
    /// closing line break, is dropped) and both buttons (no secondary one without its text);
    /// otherwise the whole message is the text, with the primary button, and only `onClose` runs.
    virtual void ShowDebugPopup(const std::string& message, const std::string& primaryText,
                                const std::optional<std::string>& secondaryText, std::function<void()> onClose,
                                std::function<void()> onPrimaryButtonClicked,
                                std::function<void()> onSecondaryButtonClicked) = 0;
    virtual bool HasActivePopup() = 0;
    virtual std::string GetActivePopupDescription() = 0;
    virtual void ClosePopup() = 0;
    virtual void PrimaryAction() = 0;
    virtual void SecondaryAction() = 0;
    virtual void ToggleClearQueue() = 0;
    /// The head of the queue (the popup on screen), or none.
    virtual const PopupArgumentsAndData* CurrentPopUp() const = 0;
    /// The first queued popup that is not a developer popup, or none.
    virtual std::optional<PopupArgumentsAndData> GetFirstPopupArgumentsAndData() = 0;
    /// The data the named popup shows, whether or not it is queued; none for a name the manager
    /// has no popup for.
    virtual std::optional<PopupData> GetPopupData(const std::string& popupName) = 0;
};

}  // namespace ZORVPlatform::Agents::PopupManager
