#pragma once
// The layout components of a popup view: the visual content's height, the scroll area's height
// and a text's height, recomputed every frame so the popup settles before it shows.

#include "engine/scene/Component.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/ui/Graphic.h"
#include "engine/scene/ui/Layout.h"

namespace ZORVPlatform::Agents::PopupManager
{

/// On the picture and on the custom-content parent: height from the aspect ratio and the width,
/// limited by the layout's maximum and the data's limits.
class ComputePopUpVisualContentHeight : public Engine::Component
{
public:
    std::string GetTypeName() const override { return "ComputePopUpVisualContentHeight"; }
    float maxHeight = 0.0f;  // written by the layout controller
    float panelWidth = 0.0f; // written by the layout controller
    bool noMargin = false;

    void SetNoMargin(bool) { noMargin = true; }
    void SetMinHeight(float lminHeight) { _minHeight = lminHeight; }
    void SetMaxHeight(float lmaxHeight) { _maxImageHeight = lmaxHeight; }
    float MinHeight() const { return _minHeight; }
    /// One frame's update (also called by the view's end-of-frame step).
    void Recompute();

protected:
    void LateUpdate() override { Recompute(); }

private:
    float _aspectRatio = 1.0f;
    float _minHeight = 0.0f;
    float _maxImageHeight = 0.0f;
    bool _minHeightDerived = false;
};

/// On a text: its own height is the text's preferred height at its width.
class ComputeTextHeight : public Engine::Component
{
public:
    std::string GetTypeName() const override { return "ComputeTextHeight"; }
    void Recompute();

protected:
    void Update() override { Recompute(); }
};

/// Fits the scroll view to its content within the outer rectangle and reports when the height has
/// stayed the same for three frames.
class PopUpLayoutContentController : public Engine::Component
{
public:
    std::string GetTypeName() const override { return "PopUpLayoutContentController"; }
    ComputePopUpVisualContentHeight* popUpVisualContentControl = nullptr;
    Engine::RectTransform* contentRectTransform = nullptr;
    Engine::RectTransform* rectTransform = nullptr;
    Engine::RectTransform* rightSideRectTransform = nullptr;
    Engine::RectTransform* parentLayoutGroup = nullptr;
    Engine::RectTransform* outerParent = nullptr;
    bool portrait = true;
    float minHeight = 234.0f;

    bool HasStabilized() const { return _sameHeightFrameCount > 2; }
    float GetScrollMaxHeight() const;
    void UpdateScrollHeight();
    /// One frame's step: the scroll height, then the stability count.
    void Step();

protected:
    void Awake() override { UpdateScrollHeight(); }
    void Update() override { Step(); }
    void OnCloned(const Engine::CloneMap& map) override;

private:
    float OccupiedExcept(Engine::RectTransform* group, const Engine::Transform* except) const;
    float _previousFrameHeight = -1.0f;
    int _sameHeightFrameCount = 0;
};

}  // namespace ZORVPlatform::Agents::PopupManager
