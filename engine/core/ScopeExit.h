#pragma once
// Runs an action when a scope ends, however it ends (returned from, or left by an exception). The
// action must not throw.
#include <utility>

namespace Engine
{

template <class F>
class ScopeExit
{
public:
    explicit ScopeExit(F action) : _action(std::move(action)) {}
    ~ScopeExit() { _action(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F _action;
};

}  // namespace Engine
