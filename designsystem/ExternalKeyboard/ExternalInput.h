#pragma once
// Hardware-key presses forwarded by a platform layer as "usage/modifier mask/characters" texts
// ("pressesBegan" and "pressesEnded", sent by name to the object carrying this component), kept
// as keys pressed this frame, held and released this frame. The state is process-wide.

#include <memory>
#include <string>
#include <vector>

#include "designsystem/ExternalKeyboard/KeyCodeMapping.h"
#include "designsystem/ExternalKeyboard/UIKey.h"
#include "engine/core/Event.h"
#include "engine/scene/Component.h"

namespace Assets::iOSKeyboard::Scripts
{

class ExternalInput : public Engine::Component
{
public:
    ExternalInput() = default;
    ExternalInput(const ExternalInput& other) : Component(other) {}
    ~ExternalInput() override;
    std::string GetTypeName() const override { return "ExternalInput"; }

    void pressesBegan(const std::string& input);
    void pressesEnded(const std::string& input);

    static Engine::Event<const UIKey&>& OnKeyDown();
    static Engine::Event<const UIKey&>& OnKeyUp();
    static bool anyKey();
    static bool GetKeyDown(Engine::KeyCode key) { return GetKeyDown(KeyCodeMapping::ToUIKeyboardHIDUsage(key)); }
    static bool GetKey(Engine::KeyCode key) { return GetKey(KeyCodeMapping::ToUIKeyboardHIDUsage(key)); }
    static bool GetKeyUp(Engine::KeyCode key) { return GetKeyUp(KeyCodeMapping::ToUIKeyboardHIDUsage(key)); }
    static bool GetKeyDown(UIKeyboardHIDUsage usage);
    static bool GetKey(UIKeyboardHIDUsage usage);
    static bool GetKeyUp(UIKeyboardHIDUsage usage);
    static void Initialize() {}
    static ExternalInput* Instance();

    /// "usage/mask/characters" (first match anywhere; both numbers decimal and within 32 bits);
    /// anything else gives keyboardErrorUndefined with a warning that does not repeat the text.
    static UIKey Parse(const std::string& input);
    /// Forgets keys, pending removals and handlers (tests).
    static void ResetForTests();

protected:
    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;

private:
    struct Pending
    {
        UIKeyboardHIDUsage usage;
        int frame;
        bool release;
        // A release followed by a new press of the key before it ran: the key stays held.
        bool keepHeld = false;
    };
    /// Marks the pending releases of `usage` as followed by a press (or not).
    static void MarkPendingReleases(UIKeyboardHIDUsage usage, bool keepHeld);
    static std::vector<Pending>& PendingRemovals();
    /// The removals queued before the current frame.
    static void RunDueRemovals();
    /// Starts the routine that runs the queued removals, unless it runs already. A routine runs
    /// also while the component is disabled, so that it still lets keys go; a deactivation stops
    /// it, and the component starts it again when it is enabled on an active object. LateUpdate
    /// runs them as well, for removals queued through another component: after every update of
    /// the frame, so that each reads a key pressed or released before the frame as down or up.
    void RunRemovalsLater();
    Engine::Routine RemovalRoutine();

    std::shared_ptr<Engine::Coroutine> _removals;
};

/// The same key queries over the engine's own keyboard input.
class UniversalInput
{
public:
    static bool anyKey() { return Engine::Input::anyKey(); }
    static bool GetKeyDown(Engine::KeyCode key) { return Engine::Input::GetKeyDown(key); }
    static bool GetKey(Engine::KeyCode key) { return Engine::Input::GetKey(key); }
    static bool GetKeyUp(Engine::KeyCode key) { return Engine::Input::GetKeyUp(key); }
};

}  // namespace Assets::iOSKeyboard::Scripts
