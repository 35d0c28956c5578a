#pragma once

#include <vector>

#include "engine/core/Event.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"
#include "engine/scene/RectTransform.h"

namespace Engine
{

class Camera;

enum class RenderMode
{
    ScreenSpaceOverlay = 0,
    ScreenSpaceCamera = 1,
    WorldSpace = 2,
};

/// A UI canvas. A root canvas in a screen-space mode covers the screen: its rectangle is the
/// screen size divided by `scaleFactor`, scaled by `scaleFactor` and centred on the screen, so
/// world coordinates below it are pixels. Screen-space-camera canvases are laid out like overlay
/// ones (the camera only matters for drawing).
class Canvas : public Component
{
public:
    std::string GetTypeName() const override { return "Canvas"; }

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    /// The camera of a screen-space-camera canvas (not owned).
    Camera* worldCamera = nullptr;
    float planeDistance = 100.0f;
    float referencePixelsPerUnit = 100.0f;
    bool overrideSorting = false;
    int sortingOrder = 0;
    int sortingLayerID = 0;

    float scaleFactor() const { return _scaleFactor; }
    void SetScaleFactor(float value);

    bool isRootCanvas() const;
    /// The outermost enabled canvas above (or at) this one.
    Canvas* rootCanvas() const;
    /// The sorting order this canvas draws with: its own when it is a root or overrides sorting,
    /// otherwise that of the canvas above it.
    int effectiveSortingOrder() const;

    /// Brings every root canvas to the screen size and scaler state and rebuilds marked layouts.
    static void ForceUpdateCanvases();
    /// Raised in the frame's layout step after the layouts were rebuilt, before anything is drawn
    /// (the after-layout hook).
    static Event<>& willRenderCanvases();
    /// Enabled canvases in enable order.
    static const std::vector<Canvas*>& AllCanvases();
    /// Fits the rectangle of a root screen-space canvas to the screen.
    void UpdateRootRect();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    float _scaleFactor = 1.0f;
};

/// Sets the scale factor of the canvas on its object.
class CanvasScaler : public Component
{
public:
    enum class ScaleMode
    {
        ConstantPixelSize = 0,
        ScaleWithScreenSize = 1,
        ConstantPhysicalSize = 2,
    };
    enum class ScreenMatchMode
    {
        MatchWidthOrHeight = 0,
        Expand = 1,
        Shrink = 2,
    };
    enum class Unit
    {
        Centimeters = 0,
        Millimeters = 1,
        Inches = 2,
        Points = 3,
        Picas = 4,
    };
    std::string GetTypeName() const override { return "CanvasScaler"; }

    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1.0f;
    float referencePixelsPerUnit = 100.0f;
    Vector2 referenceResolution{800.0f, 600.0f};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    /// 0 matches the width, 1 the height: scale = (w / rw)^(1 − m) · (h / rh)^m.
    float matchWidthOrHeight = 0.0f;
    Unit physicalUnit = Unit::Points;
    float fallbackScreenDPI = 96.0f;
    float defaultSpriteDPI = 96.0f;

    /// The scale factor for the current screen.
    float ComputeScaleFactor() const;
    /// Applies it to the canvas (and fits the root rectangle).
    void Handle();

protected:
    void OnEnable() override { Handle(); }
    void Update() override { Handle(); }
};

/// Alpha and interaction of a subtree: alpha multiplies down the hierarchy, `interactable` and
/// `blocksRaycasts` combine with "and", until a group with `ignoreParentGroups`.
class CanvasGroup : public Component
{
public:
    std::string GetTypeName() const override { return "CanvasGroup"; }
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    static float EffectiveAlpha(const GameObject* object);
    static bool IsInteractable(const GameObject* object);
    static bool BlocksRaycasts(const GameObject* object);
};

}  // namespace Engine
