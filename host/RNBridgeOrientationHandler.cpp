/*
 * Tracks the screen orientation in `_currentOrientation` and sends orientation requests to the
 * host as text. Requests leave that field untouched; it is written by the constructor's first
 * reading and by two incoming paths, one carrying words and the other numeric codes.
 */
#include "host/RNBridgeOrientationHandler.h"

#include "host/NativeBridge.h"

namespace Tavro
{

using Engine::ScreenOrientation;

RNBridgeOrientationHandler::RNBridgeOrientationHandler()
{
    Engine::Screen::autorotateToPortrait = true;
    Engine::Screen::autorotateToPortraitUpsideDown = true;
    Engine::Screen::autorotateToLandscapeLeft = true;
    Engine::Screen::autorotateToLandscapeRight = true;
    // Both callbacks capture `this`, so they go through `_scope` rather than being handed to the
    // bridge bare.
    NativeBridge::ConnectSetCurrentOrientationCallback(
        _scope.Bind([this](const std::string& orientation) { OnSetCurrentOrientation(orientation); }));
    NativeBridge::RegisterOrientationCallback(_scope.Bind([this](int orientation) { OnNativeOrientationChanged(orientation); }));
    // Takes the engine's orientation as a starting value. Only the four fixed orientations count:
    // 3 becomes landscape left, while 5 keeps the member's initial auto-rotation.
    const int current = static_cast<int>(Engine::Screen::orientation());
    if (current >= 1 && current <= 4)
    {
        _currentOrientation = static_cast<ScreenOrientation>(current);
    }
}

std::string RNBridgeOrientationHandler::OrientationWord(ScreenOrientation orientation)
{
    switch (orientation)
    {
        case ScreenOrientation::Portrait: return "portrait";
        case ScreenOrientation::PortraitUpsideDown: return "portraitUpsideDown";
        case ScreenOrientation::LandscapeLeft: return "landscapeLeft";
        case ScreenOrientation::LandscapeRight: return "landscapeRight";
        case ScreenOrientation::AutoRotation: return "auto";
        // The empty word marks a code that has no text form; `SetOrientation` tests for it before
        // sending.
        default: return {};
    }
}

Engine::Task<void> RNBridgeOrientationHandler::SetOrientation(ScreenOrientation orientation)
{
    const std::string word = OrientationWord(orientation);
    if (!word.empty())
    {
        NativeBridge::OnOrientationChangeRequested(word);
    }
    // Nothing is awaited, but the `co_return` is what makes this function a coroutine that yields
    // a `Task`.
    co_return;
}

Engine::Task<void> RNBridgeOrientationHandler::SetAutoRotationModes(bool portrait, bool portraitUpsideDown,
                                                                    bool landscapeLeft, bool landscapeRight)
{
    std::string modes;
    const auto add = [&modes](bool enabled, ScreenOrientation orientation) {
        if (!enabled)
            return;
        // The separator goes in front of each word but the first, so portrait plus landscape left
        // gives "auto_modes:portrait|landscapeLeft".
        if (!modes.empty())
            modes += "|";
        modes += OrientationWord(orientation);
    };
    add(portrait, ScreenOrientation::Portrait);
    add(portraitUpsideDown, ScreenOrientation::PortraitUpsideDown);
    add(landscapeLeft, ScreenOrientation::LandscapeLeft);
    add(landscapeRight, ScreenOrientation::LandscapeRight);
    NativeBridge::OnOrientationChangeRequested("auto_modes:" + modes);
    co_return;
}

void RNBridgeOrientationHandler::SetCurrentOrientationFromString(const std::string& orientation)
{
    // Looks the word up through `OrientationWord`, so sending and receiving share one set of words
    // and cannot drift apart.
    for (const ScreenOrientation candidate :
         {ScreenOrientation::LandscapeLeft, ScreenOrientation::LandscapeRight, ScreenOrientation::Portrait,
          ScreenOrientation::PortraitUpsideDown, ScreenOrientation::AutoRotation})
    {
        if (orientation == OrientationWord(candidate))
        {
            _currentOrientation = candidate;
            return;
        }
    }
}

void RNBridgeOrientationHandler::OnNativeOrientationChanged(int orientation)
{
    // The range check keeps the bridge's 0, its code for any other orientation, from being cast
    // into the enum; the last known orientation stays.
    if (orientation >= 1 && orientation <= 4)
    {
        _currentOrientation = static_cast<ScreenOrientation>(orientation);
    }
}

}  // namespace Tavro
