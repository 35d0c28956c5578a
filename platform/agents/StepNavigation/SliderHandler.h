#pragma once
// The progress slider: a UI slider whose handle is dragged over whole steps, a bar drawn from
// where the drag started to the handle, a bar up to the recorded progress, and bag icons, bag dots
// or grouped bag icons placed along the track.

#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/ui/EventSystem.h"
#include "engine/scene/ui/Selectable.h"

namespace Engine
{
class Image;
class Sprite;
class Text;
}  // namespace Engine

namespace ZORVPlatform::Runtime::Agents::ProgressSlider
{

class SliderHandler;

/// The slider of the progress slider: a press does nothing (no jump to the touch, no pressed
/// look), only dragging moves the handle. Its pointer notifications go to the handler's five
/// input entry points.
class SliderCustom : public Engine::Slider, public Engine::IBeginDragHandler, public Engine::IEndDragHandler
{
public:
    std::string GetTypeName() const override { return "SliderCustom"; }
    SliderHandler* handler = nullptr;

    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void OnPointerUp(Engine::PointerEventData& eventData) override;
    void OnBeginDrag(Engine::PointerEventData& eventData) override;
    void OnDrag(Engine::PointerEventData& eventData) override;
    void OnEndDrag(Engine::PointerEventData& eventData) override;

protected:
    void OnCloned(const Engine::CloneMap& map) override;
};

/// One bag icon: a label and an image.
class SliderUIBagIcon : public Engine::Component
{
public:
    std::string GetTypeName() const override { return "SliderUIBagIcon"; }
    Engine::Text* BagText = nullptr;
    Engine::Image* BagImage = nullptr;

    void SetBagText(const std::string& text);
    std::string GetBagText() const;
    Engine::Image* GetBagImage() const { return BagImage; }

protected:
    void OnCloned(const Engine::CloneMap& map) override;
};

class SliderHandler : public Engine::Component
{
public:
    struct BagGroup
    {
        std::vector<int> BagNumbers;
    };
    /// One placed icon with the world x where it was placed.
    using PlacedIcon = std::pair<Engine::GameObject*, float>;

    static constexpr float _sliderBackgroundNormalSize = 32.0f;

    SliderHandler() = default;
    SliderHandler(const SliderHandler& other);
    ~SliderHandler() override = default;
    std::string GetTypeName() const override { return "SliderHandler"; }

    // Set in the template.
    SliderCustom* slider = nullptr;
    Engine::RectTransform* sliderDragBackground = nullptr;
    Engine::RectTransform* sliderOriginalFill = nullptr;
    Engine::RectTransform* sliderClickBackground = nullptr;
    Engine::RectTransform* sliderFillAreaContainer = nullptr;
    Engine::GameObject* bagsGroupedContainer = nullptr;
    Engine::GameObject* bagDotsContainer = nullptr;
    Engine::GameObject* bagContainer = nullptr;
    Engine::GameObject* bagIconTemplet = nullptr;
    Engine::GameObject* bagDotTemplet = nullptr;
    std::shared_ptr<Engine::Sprite> handleVexoSprite;
    std::shared_ptr<Engine::Sprite> handleCheckmarkSprite;
    Engine::GameObject* sliderHandler = nullptr;
    Engine::GameObject* sliderOutlineBackground = nullptr;
    bool updateSliderValue = false;

    Engine::Event<float> OnSliderUpdateProgress;
    Engine::Event<float> DragStarted;
    Engine::Event<float> Dragged;
    Engine::Event<float> DragEnded;

    void ToggleCompleteCheckmarkAtEnd(bool val);
    void SetSliderMaxValue(int value);
    bool IsCheckmarkAtTheEnd() const { return _showCheckmarkEnd; }
    bool IsSliderAtTheEnd() const;
    int GetSliderProgress() const;
    void SetUpdateSliderProgress(bool update) { updateSliderValue = update; }
    void SetSliderValue(int val, bool notifyListeners);
    void SetSliderProgress(int val, bool notifyListeners);
    void OnNextClick();
    void OnPrevClick();
    void ShowBags(std::vector<std::pair<int, int>> stepAndBagNumbers);
    void HideBags();
    void ShowBagsDots(std::vector<int> stepNumbers);
    void HideBagDots();
    void ShowGroupedBags(std::vector<int> bagNumbers);
    void HideGroupedBags();

    // Input entry points (the slider's begin-drag, drag, end-drag, press and release).
    void OnBeginDrag();
    void OnDrag();
    void OnEndDrag();
    void OnPressDown();
    void OnPressRelease();

    // Read by tests and the views that lay bags out.
    float RecordedProgress() const { return _sliderOriginalValue; }
    float DragStartValue() const { return _sliderStarDragValue; }
    float StepWidth() const { return _sliderStepValue; }
    const std::vector<Engine::Transform*>& AddedSliderBags() const { return _addedSliderBags; }
    const std::vector<std::vector<PlacedIcon>>& BagGroups() const { return _bagGroups; }
    /// The anchored x of step `n` on the track.
    float TrackPosition(int n) const;

protected:
    void Start() override;
    /// A press under way when the slider goes off ends here: its release would not reach it.
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;
    void OnCloned(const Engine::CloneMap& map) override;

private:
    float Value() const;
    float Maximum() const;
    void RecomputeWidths();
    void OnSliderValueChanged(float value);
    void UpdateHandleImage(float value);
    void UpdateOnSliderDrag();
    void UpdateOnSliderMoveDone();
    void UpdateBothSlidersPosition();
    /// Draws the drag and progress bars at the recorded values (none changes).
    void RedrawBars();
    void UpdateOnSliderDragDone();
    void RefreshBagIcons();
    void PlaceBags(const std::vector<std::pair<int, int>>& pairs);
    void PlaceDots(const std::vector<int>& stepNumbers);
    void ShowBagsAnimation(Engine::GameObject& icon);
    void HideBagsAnimation(Engine::GameObject& icon);
    static void ClearContainer(Engine::GameObject* container);
    Engine::GameObject* MakeIcon(Engine::GameObject* container);

    float _sliderMaxWidth = 0.0f;
    float _sliderStepValue = 0.0f;
    float _sliderStarDragValue = 0.0f;
    float _sliderOriginalValue = 0.0f;
    bool _showCheckmarkEnd = true;
    bool _hasStarted = false;
    /// The outline shows the pressed look (between a press and its release).
    bool _pressed = false;
    std::vector<Engine::Transform*> _addedSliderBags;
    std::vector<std::vector<PlacedIcon>> _bagGroups;
    /// Icons still switched on while they shrink away (shared with the shrink's completion).
    std::shared_ptr<std::unordered_set<const Engine::GameObject*>> _iconsPoppingOut =
        std::make_shared<std::unordered_set<const Engine::GameObject*>>();
    uint64_t _valueListener = 0;
};

}  // namespace ZORVPlatform::Runtime::Agents::ProgressSlider
