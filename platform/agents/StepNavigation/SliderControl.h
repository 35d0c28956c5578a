#pragma once
// The step slider as the rest of the system sees it: the progress slider in whole step indices.

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "platform/agents/StepNavigation/SliderHandler.h"

namespace ZORVPlatform
{

class SliderControl : public Engine::Component
{
public:
    SliderControl() = default;
    SliderControl(const SliderControl& other) : Engine::Component(other), sliderHandler(other.sliderHandler) {}
    std::string GetTypeName() const override { return "SliderControl"; }

    Runtime::Agents::ProgressSlider::SliderHandler* sliderHandler = nullptr;
    /// The slider's value changed (step index).
    Engine::Event<int> OnProgressChanged;
    /// Plain fields: subscribers combine their handlers into them and may clear them.
    std::function<void(int)> DragStarted;
    std::function<void(int)> Dragged;
    std::function<void()> DragEnded;

    void SetShouldUpdateSliderProgress(bool update);
    void AdvanceProgressByOne();
    void ReverseProgressByOne();
    void ShowBags(std::vector<std::pair<int, int>> stepNumbers);
    void HideBags();
    void ShowBagsDots(std::vector<int> stepNumbers);
    void HideBagDots();
    void ShowGroupedBags(std::vector<int> bagNumbers);
    void HideGroupedBags();
    void SetSliderValue(int val);
    bool IsCheckmarkAtTheEnd() const;
    bool IsSliderAtTheEnd() const;
    void SetSliderMaxValue(int value);
    void ToggleCompleteCheckmarkAtEnd(bool val);
    /// Moves the slider and notifies.
    void SetProgressValue(int val);
    /// Moves the slider silently.
    void SetProgressWithoutNotify(int val);
    int GetProgressValue() const;

    /// Combines `handler` into a plain action field (after what it already holds).
    template <class... Args>
    static void Combine(std::function<void(Args...)>& field, std::type_identity_t<std::function<void(Args...)>> handler)
    {
        if (!field)
        {
            field = std::move(handler);
            return;
        }
        field = [first = std::move(field), second = std::move(handler)](Args... args)
        {
            first(args...);
            second(args...);
        };
    }

protected:
    void Start() override;
    void OnCloned(const Engine::CloneMap& map) override { map.Remap(sliderHandler); }
};

/// Keeps a slider and its background the size of their container.
class SliderContainerEditor : public Engine::Component
{
public:
    std::string GetTypeName() const override { return "SliderContainerEditor"; }
    Engine::RectTransform* backgroundSlider = nullptr;
    Engine::RectTransform* slider = nullptr;

protected:
    void OnRectTransformDimensionsChange() override;
    void OnCloned(const Engine::CloneMap& map) override
    {
        map.Remap(backgroundSlider);
        map.Remap(slider);
    }
};

}  // namespace ZORVPlatform
