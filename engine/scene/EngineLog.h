#pragma once

#include <exception>
#include <string>

namespace Engine::detail
{
/// Scene-layer messages go to the engine log (hooks that throw are logged as exceptions and the
/// frame goes on).
void LogHookException(const char* hook, const std::string& typeName, const std::string& objectName,
                      const std::string& what);
/// Runs one hook of `component` (any component type): a throw is logged as above and the caller
/// goes on.
template <class C, class Fn>
void RunHook(const C& component, const char* hook, Fn&& fn)
{
    try
    {
        fn();
    }
    catch (const std::exception& e)
    {
        LogHookException(hook, component.GetTypeName(), component.name(), e.what());
    }
    catch (...)
    {
        LogHookException(hook, component.GetTypeName(), component.name(), "unknown exception");
    }
}
void LogError(const std::string& message);
void LogWarning(const std::string& message);
/// Runs `fn`; a throw (a listener's, a callback's) is logged as an error, with `unknown` for one
/// that is no `std::exception`, so that what comes after it is still done.
template <class Fn>
void RunLoggingThrows(const char* unknown, Fn&& fn)
{
    try
    {
        fn();
    }
    catch (const std::exception& e)
    {
        LogError(e.what());
    }
    catch (...)
    {
        LogError(unknown);
    }
}
/// Finishes scene loads and unloads that were asked for asynchronously (SceneManager).
void RunSceneOperations();
}  // namespace Engine::detail
