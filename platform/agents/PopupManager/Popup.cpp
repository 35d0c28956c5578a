/*
 * Fills a popup instance from its data, waits for its layout to settle, fades it in at once and
 * slides its panel into place, then destroys it on close. PopulatePopup has to come before Show,
 * because it hands the layout controller the visual whose height the layout depends on, and
 * ShowRoutine waits on that controller. User input leaves through the popup's own events: buttons,
 * close button and toggle each forward to one. The canvas group links Awake, which hides the popup
 * and blocks its taps, with ShowRoutine, which undoes both. Scene references are checked for null
 * before use, so a template may leave parts out.
 */
#include "platform/agents/PopupManager/Popup.h"

#include <algorithm>
#include <exception>

#include "designsystem/Display/DisplayUtility.h"
#include "designsystem/Foundation/ColorConfigurations.h"
#include "designsystem/Foundation/Colors.h"
#include "engine/core/Debug.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/LayoutRebuilder.h"
#include "engine/scene/RectTransform.h"

namespace ZORVPlatform::Agents::PopupManager
{

namespace
{
// Compares by squared distance over all four channels, alpha included, so the tolerance is a
// squared value too: a difference of 0.1 in one channel alone counts as 0.01.
bool SameColor(const Engine::Color& a, const Engine::Color& b)
{
    const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
    return dr * dr + dg * dg + db * db + da * da < Popup::DescriptionColorTolerance;
}

// The entry curve: keys (0, 0), (0.34, 1.56), (0.64, 1), (1, 1), a smooth overshoot.
float EntryCurve(float t)
{
    struct Key
    {
        float t, v;
    };
    static constexpr Key keys[] = {{0.0f, 0.0f}, {0.34f, 1.56f}, {0.64f, 1.0f}, {1.0f, 1.0f}};
    t = std::clamp(t, 0.0f, 1.0f);
    // Finds the first segment whose end key is not before t and eases across it with smoothstep,
    // which is flat at both keys. For t = 0.17, u is 0.5, s is 0.5 and the result is 0.78.
    for (int i = 0; i < 3; ++i)
    {
        if (t <= keys[i + 1].t)
        {
            const float u = (t - keys[i].t) / (keys[i + 1].t - keys[i].t);
            const float s = u * u * (3.0f - 2.0f * u);
            return keys[i].v + (keys[i + 1].v - keys[i].v) * s;
        }
    }
    // The clamped t never exceeds the last key's time, so the loop returns for every ordinary
    // number; only a NaN gets here.
    return 1.0f;
}
}  // namespace

void Popup::Awake()
{
    // Nothing shows before the layout has settled, and nothing unseen takes a tap.
    _canvasGroup = GetComponent<Engine::CanvasGroup>();
    if (_canvasGroup == nullptr)
        _canvasGroup = gameObject()->AddComponent<Engine::CanvasGroup>();
    _canvasGroup->alpha = 0.0f;
    _canvasGroup->blocksRaycasts = false;
}

// Passes the references to the popup's own parts through the clone map. popupButtonTemplet is not
// among them and keeps its value, as it is the source MakeButton copies from.
void Popup::OnCloned(const Engine::CloneMap& map)
{
    map.Remap(backgroundPanel);
    map.Remap(textBackgroundImage);
    map.Remap(buttonParent);
    map.Remap(closeButton);
    map.Remap(title);
    map.Remap(description);
    map.Remap(image);
    map.Remap(contentParent);
    map.Remap(layoutController);
    map.Remap(popupPanel);
    map.Remap(frame);
    map.Remap(clearMessageQueueToggle);
}

// Returns null without a template or a parent, and the popup then goes without that button. The
// listener holds `raised` by reference, so the event must outlive the button; PopulatePopup passes
// the popup's own events.
PopupButton* Popup::MakeButton(const std::string& text, ColorStyle style, Appearance appearance, Engine::Event<>& raised)
{
    if (popupButtonTemplet == nullptr || buttonParent == nullptr)
        return nullptr;
    Engine::GameObject* copy = Engine::Instantiate(popupButtonTemplet, buttonParent);
    auto* button = copy->GetComponent<PopupButton>();
    if (button == nullptr)
        return nullptr;
    button->SetColorStyle(style);
    button->SetAppearance(appearance);
    button->SetText(text);
    button->AddListener([&raised] { raised.Invoke(); });
    return button;
}

// Call it once per instance: a second call would instantiate further buttons and add another close
// listener. An empty button text means no button of that kind, while empty title or description
// texts are still set.
void Popup::PopulatePopup(PopupData& popupData, const std::string& primaryButtonText,
                          const std::string& secondaryButtonText, const std::string& titleText,
                          const std::string& descriptionText)
{
    using namespace Mosskit::Foundation;
    if (!primaryButtonText.empty())
        _primaryButton = MakeButton(primaryButtonText, popupData.PrimaryButtonColorStyle,
                                    popupData.PrimaryButtonAppearance, OnPrimaryActionClicked);
    if (!secondaryButtonText.empty())
        _secondaryButton = MakeButton(secondaryButtonText, popupData.SecondaryButtonColorStyle,
                                      popupData.SecondaryButtonAppearance, OnSecondaryActionClicked);

    const Background::ColorConfiguration& colors = Background::GetColorConfiguration(popupData.BackgroundColorStyle);
    if (backgroundPanel != nullptr)
        backgroundPanel->SetPrimaryColor(colors.Background);
    if (textBackgroundImage != nullptr)
        textBackgroundImage->color = colors.Background;
    if (title != nullptr)
        title->color = colors.Text;
    if (description != nullptr)
    {
        description->color = colors.Text;
        // Two replacements in sequence: the second test reads the colour the first may just have
        // written, so their order matters.
        if (SameColor(description->color, Colors::Text::On::Secondary::Enabled))
            description->color = Colors::Text::Subdued;
        if (SameColor(description->color, Colors::Text::Inverse))
            description->color = Mosskit::Utils::ColorExtensions::HexToColor("#DEBFFF");
    }
    if (closeButton != nullptr)
        closeButton->SetColorStyle(colors.DefaultButtonColorStyle);

    // Stays null when the chosen parent or image has no height component; the layout controller is
    // then told there is no visual, and the margin and height settings below are skipped.
    ComputePopUpVisualContentHeight* visual = nullptr;
    if (popupData.ContentImageTemplet != nullptr && contentParent != nullptr)
    {
        _content = Engine::Instantiate(popupData.ContentImageTemplet, contentParent->transform());
        _content->transform()->SetAsFirstSibling();
        _content->SetActive(true);
        contentParent->SetActive(true);
        if (image != nullptr)
            image->gameObject()->SetActive(false);
        visual = contentParent->GetComponent<ComputePopUpVisualContentHeight>();
    }
    else
    {
        if (contentParent != nullptr)
            contentParent->SetActive(false);
        if (image != nullptr)
        {
            visual = image->GetComponent<ComputePopUpVisualContentHeight>();
            // Without a picture the image object is switched off, yet its height component is
            // still the visual and still receives the height limits.
            image->gameObject()->SetActive(popupData.Image != nullptr);
            image->sprite = popupData.Image;
            image->preserveAspect = true;
        }
    }
    if (layoutController != nullptr)
        layoutController->popUpVisualContentControl = visual;

    if (visual != nullptr)
    {
        // Landscape needs a controller that says so; without one the popup takes the portrait
        // branch.
        if (layoutController != nullptr && !layoutController->portrait)
        {
            if (popupData.noMargin && image != nullptr && layoutController->rightSideRectTransform != nullptr)
            {
                if (auto* pictureParent = dynamic_cast<Engine::RectTransform*>(image->transform()->parent()))
                {
                    float rightPadding = 0.0f;
                    if (auto* column = layoutController->rightSideRectTransform->parent())
                        if (auto* group = column->GetComponent<Engine::HorizontalOrVerticalLayoutGroup>())
                            rightPadding = static_cast<float>(group->padding.right);
                    // A right padding of 24 gives an offset of (-24, 0): the right edge sits 24
                    // units inside its anchor and the top edge lies on it.
                    pictureParent->SetOffsetMax({-rightPadding, 0.0f});
                }
            }
            if (popupData.OverrideImageLandscape && image != nullptr)
                image->sprite = popupData.OverrideImageLandscape;
        }
        else if (popupData.noMargin)
        {
            visual->SetNoMargin(true);
        }
        visual->SetMinHeight(popupData.minHeight);
        visual->SetMaxHeight(popupData.maxHeight);
    }

    if (title != nullptr)
        title->SetText(titleText);
    if (description != nullptr)
        description->SetText(descriptionText);
    if (closeButton != nullptr)
        closeButton->OnClick.Add([this] { OnCloseButtonClicked.Invoke(); });
    if (clearMessageQueueToggle != nullptr)
    {
        clearMessageQueueToggle->gameObject()->SetActive(popupData.ClearQueueToggle);
        // Clears earlier listeners first, so the toggle ends up with this one forwarder and a
        // change is raised once.
        clearMessageQueueToggle->onValueChanged.RemoveAllListeners();
        clearMessageQueueToggle->onValueChanged.AddListener([this](bool on) { OnClearQueueToggleChanged.Invoke(on); });
    }
    if (popupData.OnPopUpSpawned)
    {
        // A requester's callback: a failure is logged and the popup is still shown and queued. It
        // runs from a copy: closing this popup from it puts the next one on screen, whose data
        // replaces the data (and the callback) this popup was filled from.
        const auto spawned = popupData.OnPopUpSpawned;
        try
        {
            spawned(this, _content);
        }
        catch (const std::exception& e)
        {
            Engine::Debug::LogError("Popup " + popupData.name + ": OnPopUpSpawned failed: " + e.what());
        }
        catch (...)
        {
            Engine::Debug::LogError("Popup " + popupData.name + ": OnPopUpSpawned failed");
        }
    }
    popupData.GetActivePopup = [this] { return static_cast<Engine::Component*>(this); };
}

// Immediate drops only the slide; the popup still waits for its layout before it becomes visible.
void Popup::Show(bool immediate)
{
    StartCoroutine(ShowRoutine(immediate ? 0.0f : enterTime));
}

Engine::Routine Popup::ShowRoutine(float duration)
{
    // Taken before the layout wait, so the wait uses up slide time. If settling takes longer than
    // `duration`, the loop below is skipped and the panel goes straight to its resting place.
    const float start = Engine::Time::time();
    FitFrame();
    while (layoutController != nullptr && !layoutController->HasStabilized())
    {
        // The frame is fitted again after each wait, since its parent may have had no size on
        // earlier frames and FitFrame then returns without doing anything.
        co_yield Engine::NextFrame{};
        FitFrame();
    }
    // Must precede the alpha change, so that the first visible frame already has the final layout.
    ForceRebuildLayout();
    if (_canvasGroup != nullptr)
    {
        _canvasGroup->alpha = 1.0f;
        _canvasGroup->blocksRaycasts = true;
    }
    auto place = [this](float y)
    {
        if (popupPanel == nullptr)
            return;
        // Giving both offsets the same y moves the panel while its height stays that of its anchor
        // span.
        popupPanel->SetOffsetMin({popupPanel->offsetMin().x, y});
        popupPanel->SetOffsetMax({popupPanel->offsetMax().x, y});
    };
    // A zero duration never enters the loop, which also keeps the division below from dividing by
    // zero.
    while (Engine::Time::time() - start < duration)
    {
        const float t = std::clamp((Engine::Time::time() - start) / duration, 0.0f, 1.0f);
        // Runs from -20 up to 0; a curve value of 0.78 gives -4.4. The inner clamp cuts the
        // curve's overshoot, so the panel does not rise past 0.
        place(-20.0f + 20.0f * std::clamp(EntryCurve(t), 0.0f, 1.0f));
        co_yield Engine::NextFrame{};
    }
    // The loop ends before t reaches 1, so the resting position is set explicitly. Without a slide
    // the template's offsets are left alone.
    if (duration > 0.0f)
        place(0.0f);
}

void Popup::FitFrame()
{
    auto* area = frame != nullptr ? dynamic_cast<Engine::RectTransform*>(frame->parent()) : nullptr;
    if (area == nullptr || frameSize.x <= 0.0f || frameSize.y <= 0.0f)
        return;
    const Engine::Rect room = area->rect();
    if (room.width <= 0.0f || room.height <= 0.0f)
        return;  // not laid out yet
    // The popup's layer sits in the natural-scale canvas, whose units are points. A popup larger
    // than the safe area is drawn smaller as a whole, so its columns and texts keep their layout.
    const Mosskit::DisplayMargins safe = Mosskit::DisplayUtility::GetSafeAreasAsPoints();
    // The tighter axis decides, and the upper bound of 1 means a popup is never enlarged. With 760
    // by 400 units free and a frame of 600 by 500, the ratios are 1.27 and 0.8, so the scale is
    // 0.8.
    const float scale = std::clamp(std::min((room.width - safe.Left - safe.Right) / frameSize.x,
                                            (room.height - safe.Top - safe.Bottom) / frameSize.y),
                                   0.0f, 1.0f);
    frame->SetLocalScale({scale, scale, 1.0f});
    // Centred in the room; moved only as far as the safe area's edges ask.
    auto inside = [](float lowEdge, float highEdge, float half)
    {
        // When the frame does not fit between the edges the midpoint is used, because std::clamp
        // requires its lower bound not to exceed the upper.
        return lowEdge + half > highEdge - half ? (lowEdge + highEdge) * 0.5f
                                                : std::clamp(0.0f, lowEdge + half, highEdge - half);
    };
    // Edges are measured from the room's centre. A room 800 wide with a left margin of 200 and a
    // frame 600 wide at scale 1 has edges -200 and 400, so x becomes 100.
    const float x =
        inside(-room.width * 0.5f + safe.Left, room.width * 0.5f - safe.Right, frameSize.x * scale * 0.5f);
    const float y =
        inside(-room.height * 0.5f + safe.Bottom, room.height * 0.5f - safe.Top, frameSize.y * scale * 0.5f);
    frame->SetAnchoredPosition({x, y});
}

// The callback runs while the popup still exists, and destruction is requested afterwards. Closing
// has no animation here, so the immediate flag makes no difference.
void Popup::Close(std::function<void()> onComplete, bool /*immediate*/)
{
    if (onComplete)
        onComplete();
    Engine::Destroy(gameObject());
}

// Keeps the forwarder added in PopulatePopup silent, so a value set by code is not reported as a
// user's choice.
void Popup::SetClearQueueToggleValue(bool value)
{
    if (clearMessageQueueToggle != nullptr)
        clearMessageQueueToggle->SetIsOnWithoutNotify(value);
}

void Popup::ForceRebuildLayout()
{
    if (popupPanel != nullptr)
        Engine::LayoutRebuilder::ForceRebuildLayoutImmediate(popupPanel);
}

}  // namespace ZORVPlatform::Agents::PopupManager
