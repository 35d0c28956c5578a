#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <variant>

namespace Engine
{

class Coroutine;
class Routine;

/// Wait instructions a routine yields (`co_yield Engine::WaitForSeconds{0.1f};`).
struct NextFrame
{
};
struct WaitForSeconds
{
    float seconds = 0.0f;
};
struct WaitForSecondsRealtime
{
    float seconds = 0.0f;
};
struct WaitForEndOfFrame
{
};
struct WaitForFixedUpdate
{
};
struct WaitUntil
{
    std::function<bool()> predicate;
};
struct WaitWhile
{
    std::function<bool()> predicate;
};

/// An engine wait instruction of its own kind (for instance a web request): the routine waits
/// while `keepWaiting()` is true, tested once per frame.
class CustomYieldInstruction
{
public:
    virtual ~CustomYieldInstruction() = default;
    virtual bool keepWaiting() const = 0;
};

using RoutineInstruction =
    std::variant<NextFrame, WaitForSeconds, WaitForSecondsRealtime, WaitForEndOfFrame, WaitForFixedUpdate,
                 WaitUntil, WaitWhile, std::shared_ptr<CustomYieldInstruction>, std::shared_ptr<Coroutine>,
                 std::shared_ptr<Routine>>;

/// The return type of a frame routine: a coroutine stepped once per frame by the component that
/// started it. `co_yield` a wait instruction (or `nullptr` for the next frame); `co_return` ends it.
/// A routine is started with `Component::StartCoroutine`; the first step runs inside that call.
class Routine
{
public:
    struct promise_type
    {
        RoutineInstruction current;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        std::suspend_always yield_value(std::nullptr_t)
        {
            current = NextFrame{};
            return {};
        }
        template <class I>
        std::suspend_always yield_value(I instruction)
        {
            if constexpr (std::is_same_v<I, Routine>)
            {
                current = std::make_shared<Routine>(std::move(instruction));
            }
            else if constexpr (std::is_convertible_v<I, std::shared_ptr<CustomYieldInstruction>> &&
                               !std::is_same_v<I, std::shared_ptr<Coroutine>>)
            {
                current = std::shared_ptr<CustomYieldInstruction>(std::move(instruction));
            }
            else
            {
                current = std::move(instruction);
            }
            return {};
        }
    };

    Routine() = default;
    explicit Routine(std::coroutine_handle<promise_type> handle) : _handle(handle) {}
    // A moved routine stays a used one when it was stepped (it would otherwise run on from where
    // it stood when started).
    Routine(Routine&& other) noexcept
        : _handle(std::exchange(other._handle, {})), _started(std::exchange(other._started, false))
    {
    }
    Routine& operator=(Routine&& other) noexcept
    {
        if (this != &other)
        {
            Release();
            _handle = std::exchange(other._handle, {});
            _started = std::exchange(other._started, false);
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Release(); }

    bool Valid() const { return static_cast<bool>(_handle); }
    bool Done() const { return !_handle || _handle.done(); }
    /// True once the routine has been stepped at least once (a started routine cannot be restarted).
    bool Started() const { return _started; }

    /// Runs the routine to its next wait. Returns false when it has finished. Rethrows its failure.
    bool Step()
    {
        _started = true;
        if (Done())
        {
            return false;
        }
        _handle.resume();
        if (_handle.promise().error)
        {
            auto error = std::exchange(_handle.promise().error, nullptr);
            std::rethrow_exception(error);
        }
        return !_handle.done();
    }

    RoutineInstruction TakeInstruction() { return std::exchange(_handle.promise().current, NextFrame{}); }

    /// Destroys the coroutine frame at once; RAII locals of the routine are released.
    void Release()
    {
        if (_handle)
        {
            _handle.destroy();
            _handle = {};
        }
    }

private:
    std::coroutine_handle<promise_type> _handle;
    bool _started = false;
};

}  // namespace Engine
