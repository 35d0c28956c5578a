/*
 * Turns input events injected at arbitrary moments into a state that stays fixed for a frame. The
 * Inject calls append to a queue under a mutex, and BeginFrame takes that queue, clears what
 * belonged to the previous frame and replays the events in arrival order. The query methods read
 * the result from one shared state, so an injected event is invisible until the next BeginFrame.
 * Only queue access is locked on both sides; the queries take no lock, so they must not overlap
 * with BeginFrame or Reset on another thread.
 */
#include "engine/scene/input/Input.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

namespace Engine
{

namespace
{
// One injected event of any kind. Only the fields that its kind fills carry meaning; the rest keep
// their defaults.
struct QueuedEvent
{
    enum class Kind
    {
        KeyDown,
        KeyUp,
        MousePosition,
        MouseButton,
        Scroll,
        Touch,
        Acceleration,
    };
    explicit QueuedEvent(Kind k, KeyCode keyCode = KeyCode::None) : kind(k), key(keyCode) {}
    Kind kind;
    KeyCode key = KeyCode::None;
    int button = 0;
    bool down = false;
    // Pointer, scroll and touch events use x and y and leave z at 0; acceleration uses all three
    // components.
    Vector3 value;
    int finger = 0;
    TouchPhase phase = TouchPhase::Began;
};

// The queue is the part that injecting threads touch. The other fields change in BeginFrame and
// Reset, and held, buttons, mouse, acceleration and fingers carry over from frame to frame.
struct InputState
{
    std::mutex mutex;
    std::vector<QueuedEvent> queue;
    std::set<KeyCode> held;
    std::set<KeyCode> down;
    std::set<KeyCode> up;
    bool buttons[3] = {false, false, false};
    bool buttonsDown[3] = {false, false, false};
    bool buttonsUp[3] = {false, false, false};
    Vector2 mouse;
    Vector2 mouseDelta;
    Vector2 scroll;
    Vector3 acceleration{0.0f, 0.0f, -1.0f};
    std::map<int, Touch> fingers;  // live fingers by id, in id order
    // Snapshot of fingers rebuilt at the end of BeginFrame, so that touches can be read by index.
    std::vector<Touch> touches;
};

InputState& State()
{
    // A function-local static is built on first use, and C++ makes that initialization
    // thread-safe, so an injection may be the first caller.
    static InputState state;
    return state;
}

void Queue(QueuedEvent e)
{
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.queue.push_back(e);
}

// Guards the indexing of the three-element button arrays. The queries test it before they index
// and return false for a bad button, while InjectMouseButton throws.
bool ValidButton(int button)
{
    return button >= 0 && button < 3;
}
}  // namespace

bool Input::GetKey(KeyCode key)
{
    return State().held.count(key) != 0;
}

bool Input::GetKeyDown(KeyCode key)
{
    return State().down.count(key) != 0;
}

bool Input::GetKeyUp(KeyCode key)
{
    return State().up.count(key) != 0;
}

bool Input::anyKey()
{
    auto& s = State();
    return !s.held.empty() || s.buttons[0] || s.buttons[1] || s.buttons[2];
}

// Looks at presses rather than held state, so a key pressed and released between two frames still
// counts here although anyKey misses it.
bool Input::anyKeyDown()
{
    auto& s = State();
    return !s.down.empty() || s.buttonsDown[0] || s.buttonsDown[1] || s.buttonsDown[2];
}

bool Input::GetMouseButton(int button)
{
    return ValidButton(button) && State().buttons[button];
}

bool Input::GetMouseButtonDown(int button)
{
    return ValidButton(button) && State().buttonsDown[button];
}

bool Input::GetMouseButtonUp(int button)
{
    return ValidButton(button) && State().buttonsUp[button];
}

Vector3 Input::mousePosition()
{
    return Vector3(State().mouse.x, State().mouse.y, 0.0f);
}

Vector2 Input::mouseScrollDelta()
{
    return State().scroll;
}

float Input::GetAxis(const std::string& axisName)
{
    if (axisName == "Mouse ScrollWheel")
    {
        return State().scroll.y;
    }
    if (axisName == "Mouse X")
    {
        return State().mouseDelta.x;
    }
    if (axisName == "Mouse Y")
    {
        return State().mouseDelta.y;
    }
    return 0.0f;
}

int Input::touchCount()
{
    return static_cast<int>(State().touches.size());
}

// Returns a copy that outlives the frame. The index is a position in this frame's list, not a
// finger id, and can shift when another finger lands or leaves; follow a finger by its fingerId.
Touch Input::GetTouch(int index)
{
    const auto& touches = State().touches;
    if (index < 0 || index >= static_cast<int>(touches.size()))
    {
        throw std::out_of_range("Index out of bounds.");
    }
    return touches[static_cast<size_t>(index)];
}

// Refers to the shared list itself, whose contents the next BeginFrame or Reset replaces. Copy it
// to keep touches across frames.
const std::vector<Touch>& Input::touches()
{
    return State().touches;
}

Vector3 Input::acceleration()
{
    return State().acceleration;
}

void Input::InjectKeyDown(KeyCode key)
{
    Queue(QueuedEvent(QueuedEvent::Kind::KeyDown, key));
}

void Input::InjectKeyUp(KeyCode key)
{
    Queue(QueuedEvent(QueuedEvent::Kind::KeyUp, key));
}

void Input::InjectMousePosition(Vector2 position)
{
    QueuedEvent e(QueuedEvent::Kind::MousePosition);
    e.value = Vector3(position.x, position.y, 0.0f);
    Queue(e);
}

// Rejecting a bad button here, in the caller, is what lets BeginFrame index its arrays without a
// check.
void Input::InjectMouseButton(int button, bool down)
{
    if (!ValidButton(button))
    {
        throw std::invalid_argument("Mouse button must be 0, 1 or 2");
    }
    QueuedEvent e(QueuedEvent::Kind::MouseButton);
    e.button = button;
    e.down = down;
    Queue(e);
}

void Input::InjectScroll(Vector2 delta)
{
    QueuedEvent e(QueuedEvent::Kind::Scroll);
    e.value = Vector3(delta.x, delta.y, 0.0f);
    Queue(e);
}

void Input::InjectTouch(int fingerId, TouchPhase phase, Vector2 position)
{
    QueuedEvent e(QueuedEvent::Kind::Touch);
    e.finger = fingerId;
    e.phase = phase;
    e.value = Vector3(position.x, position.y, 0.0f);
    Queue(e);
}

void Input::InjectAcceleration(Vector3 value)
{
    QueuedEvent e(QueuedEvent::Kind::Acceleration);
    e.value = value;
    Queue(e);
}

// Runs in a fixed order: take the queue, clear the per-frame values, age the fingers, replay the
// events, then derive the pointer delta and the touch list. Calling it twice in a frame would drop
// the first call's presses, releases and scroll.
void Input::BeginFrame()
{
    auto& s = State();
    std::vector<QueuedEvent> events;
    {
        // Swapping keeps the lock short, so injectors don't wait for the replay. Events that
        // arrive after it stay queued for the next frame.
        std::lock_guard<std::mutex> lock(s.mutex);
        events.swap(s.queue);
    }
    s.down.clear();
    s.up.clear();
    for (int b = 0; b < 3; ++b)
    {
        s.buttonsDown[b] = false;
        s.buttonsUp[b] = false;
    }
    // Must be read before the replay moves the pointer, because the frame's delta is measured from
    // here.
    const Vector2 previousMouse = s.mouse;
    s.scroll = Vector2::zero;
    // Fingers lifted last frame are gone; the others start the frame stationary.
    for (auto it = s.fingers.begin(); it != s.fingers.end();)
    {
        if (it->second.phase == TouchPhase::Ended || it->second.phase == TouchPhase::Canceled)
        {
            it = s.fingers.erase(it);
        }
        else
        {
            it->second.phase = TouchPhase::Stationary;
            it->second.deltaPosition = Vector2::zero;
            ++it;
        }
    }
    // A finger id lifted and put down again since the last frame: the lift is this frame's, the
    // new touch and everything after it for that id wait for the next frame.
    std::set<int> deferredFingers;
    std::vector<QueuedEvent> deferred;
    for (const auto& e : events)
    {
        if (e.kind == QueuedEvent::Kind::Touch)
        {
            auto it = s.fingers.find(e.finger);
            // The sweep above erased fingers lifted in earlier frames, so a lifted phase found
            // here comes from an event already replayed in this call.
            const bool lifted = it != s.fingers.end() && (it->second.phase == TouchPhase::Ended ||
                                                          it->second.phase == TouchPhase::Canceled);
            if (deferredFingers.count(e.finger) != 0 || (lifted && e.phase == TouchPhase::Began))
            {
                // Once one event of a finger waits, its later ones must too, or they would apply
                // to the old touch. With Ended, Began, Moved for finger 3, this frame reports
                // Ended, and Began and Moved replay next frame.
                deferredFingers.insert(e.finger);
                deferred.push_back(e);
                continue;
            }
        }
        switch (e.kind)
        {
            case QueuedEvent::Kind::KeyDown:
                // A repeated KeyDown for a held key inserts nothing, so auto-repeat doesn't report
                // a new press.
                if (s.held.insert(e.key).second)
                {
                    s.down.insert(e.key);
                }
                break;
            case QueuedEvent::Kind::KeyUp:
                // A release counts only if the key was held. KeyDown then KeyUp in one frame
                // leaves the key in both down and up but not in held.
                if (s.held.erase(e.key) != 0)
                {
                    s.up.insert(e.key);
                }
                break;
            case QueuedEvent::Kind::MousePosition:
                s.mouse = Vector2(e.value.x, e.value.y);
                break;
            case QueuedEvent::Kind::MouseButton:
                // Compares with the state left by earlier events of this replay, so a press and
                // release in one frame set both flags and leave the button up.
                if (e.down && !s.buttons[e.button])
                {
                    s.buttonsDown[e.button] = true;
                }
                if (!e.down && s.buttons[e.button])
                {
                    s.buttonsUp[e.button] = true;
                }
                s.buttons[e.button] = e.down;
                break;
            case QueuedEvent::Kind::Scroll:
                // Several scroll events in a frame add up, whereas position and acceleration keep
                // the last sample.
                s.scroll = s.scroll + Vector2(e.value.x, e.value.y);
                break;
            case QueuedEvent::Kind::Touch:
            {
                const Vector2 position(e.value.x, e.value.y);
                auto it = s.fingers.find(e.finger);
                // Began always starts a new record, even over a live finger. Any other phase for
                // an unknown id is dropped, since there is no touch to update.
                if (e.phase == TouchPhase::Began || it == s.fingers.end())
                {
                    if (e.phase == TouchPhase::Began)
                    {
                        Touch t;
                        t.fingerId = e.finger;
                        t.position = position;
                        t.phase = TouchPhase::Began;
                        s.fingers[e.finger] = t;
                    }
                    break;
                }
                Touch& t = it->second;
                if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled)
                {
                    // Lifted earlier this frame: a late sample neither moves nor holds it again.
                    break;
                }
                // Sums the movement of all samples and must precede the position update. From x
                // 10, samples at 15 and 20 give 5 + 5 = 10.
                t.deltaPosition = t.deltaPosition + (position - t.position);
                t.position = position;
                // A lift overrides Began, so a finger that lands and lifts within one frame is
                // reported once, as Ended or Canceled.
                if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Canceled)
                {
                    t.phase = e.phase;
                }
                else if (t.phase != TouchPhase::Began && e.phase == TouchPhase::Moved)
                {
                    t.phase = TouchPhase::Moved;
                }
                break;
            }
            case QueuedEvent::Kind::Acceleration:
                s.acceleration = e.value;
                break;
        }
    }
    if (!deferred.empty())
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Goes in front because these events are older than those injected since the swap, which
        // keeps each finger's samples in order.
        s.queue.insert(s.queue.begin(), deferred.begin(), deferred.end());
    }
    // Net movement over the frame, not the path: from (10, 0) through (30, 5) to (25, 5) gives
    // (15, 5).
    s.mouseDelta = s.mouse - previousMouse;
    s.touches.clear();
    for (const auto& [id, touch] : s.fingers)
    {
        (void)id;
        s.touches.push_back(touch);
    }
}

// Drops queued events as well as state, and releases held keys and buttons without reporting them
// as up.
void Input::Reset()
{
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.queue.clear();
    s.held.clear();
    s.down.clear();
    s.up.clear();
    for (int b = 0; b < 3; ++b)
    {
        s.buttons[b] = s.buttonsDown[b] = s.buttonsUp[b] = false;
    }
    s.mouse = s.mouseDelta = s.scroll = Vector2::zero;
    s.acceleration = Vector3(0.0f, 0.0f, -1.0f);
    s.fingers.clear();
    s.touches.clear();
}

// Letters and the digits 1 to 9 are contiguous in both numberings, so an offset maps them: C is 99
// - 97 = 2, giving 0x06, and Alpha9 is 57 - 49 = 8, giving 0x26.
int Input::KeyCodeToHid(KeyCode key)
{
    const int k = static_cast<int>(key);
    if (k >= static_cast<int>(KeyCode::A) && k <= static_cast<int>(KeyCode::Z))
    {
        return 0x04 + (k - static_cast<int>(KeyCode::A));
    }
    if (k >= static_cast<int>(KeyCode::Alpha1) && k <= static_cast<int>(KeyCode::Alpha9))
    {
        return 0x1E + (k - static_cast<int>(KeyCode::Alpha1));
    }
    switch (key)
    {
        // HID places 0 after 9, while the key codes place it before 1, so it can't share the range
        // above.
        case KeyCode::Alpha0:
            return 0x27;
        case KeyCode::Return:
            return 0x28;
        case KeyCode::Escape:
            return 0x29;
        case KeyCode::Backspace:
            return 0x2A;
        case KeyCode::Tab:
            return 0x2B;
        case KeyCode::Space:
            return 0x2C;
        case KeyCode::Delete:
            return 0x4C;
        case KeyCode::RightArrow:
            return 0x4F;
        case KeyCode::LeftArrow:
            return 0x50;
        case KeyCode::DownArrow:
            return 0x51;
        case KeyCode::UpArrow:
            return 0x52;
        case KeyCode::LeftControl:
            return 0xE0;
        case KeyCode::LeftShift:
            return 0xE1;
        case KeyCode::LeftAlt:
            return 0xE2;
        case KeyCode::RightControl:
            return 0xE4;
        case KeyCode::RightShift:
            return 0xE5;
        case KeyCode::RightAlt:
            return 0xE6;
        default:
            return 0;
    }
}

}  // namespace Engine
