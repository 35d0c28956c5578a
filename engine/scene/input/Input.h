#pragma once

#include <string>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace Engine
{

/// Engine key codes (the values of the engine's key table).
enum class KeyCode
{
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Alpha0 = 48,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    A = 97,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Delete = 127,
    UpArrow = 273,
    DownArrow = 274,
    RightArrow = 275,
    LeftArrow = 276,
    RightShift = 303,
    LeftShift = 304,
    RightControl = 305,
    LeftControl = 306,
    RightAlt = 307,
    LeftAlt = 308,
    Mouse0 = 323,
    Mouse1 = 324,
    Mouse2 = 325,
};

enum class TouchPhase
{
    Began = 0,
    Moved = 1,
    Stationary = 2,
    Ended = 3,
    Canceled = 4,
};

struct Touch
{
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;
    float deltaTime = 0.0f;
    int tapCount = 1;
    TouchPhase phase = TouchPhase::Began;
};

/// The frame's input. The desktop host and tests inject events; at the frame's input step
/// (EarlyUpdate) the events queued since the last frame become this frame's state: keys and
/// buttons down, held and up this frame, the pointer position, touches with their phase and delta,
/// the scroll wheel and the accelerometer (units of standard gravity).
class Input
{
public:
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool anyKey();
    static bool anyKeyDown();

    /// 0 left, 1 right, 2 middle.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static Vector3 mousePosition();
    static Vector2 mouseScrollDelta();
    /// "Mouse ScrollWheel" (scroll y this frame), "Mouse X" and "Mouse Y" (pointer delta); 0 else.
    static float GetAxis(const std::string& axisName);

    static int touchCount();
    static Touch GetTouch(int index);
    static const std::vector<Touch>& touches();
    static Vector3 acceleration();

    // ---- injection (host, tests) ----
    static void InjectKeyDown(KeyCode key);
    static void InjectKeyUp(KeyCode key);
    static void InjectMousePosition(Vector2 position);
    static void InjectMouseButton(int button, bool down);
    static void InjectScroll(Vector2 delta);
    /// A touch sample: Began starts a finger, Moved moves it, Ended or Canceled lifts it.
    static void InjectTouch(int fingerId, TouchPhase phase, Vector2 position);
    static void InjectAcceleration(Vector3 value);

    /// Applies the queued events as this frame's state (frame loop, EarlyUpdate).
    static void BeginFrame();
    static void Reset();

    /// USB HID usage id of a key (keyboard page 0x07); 0 for keys without one.
    static int KeyCodeToHid(KeyCode key);
};

}  // namespace Engine
