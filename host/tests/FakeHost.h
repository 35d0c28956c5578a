#pragma once

// A stand-in for the host app's Java side: records every static call on the bridge class and keeps
// the callback proxy the module hands over.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/PlayerLoop.h"
#include "engine/scene/java/JavaInterop.h"
#include "host/NativeBridge.h"

namespace HostTests
{

struct HostCall
{
    std::string name;
    Engine::JavaArgs args;
    std::string Text(std::size_t i = 0) const { return std::get<std::string>(args.at(i)); }
};

class FakeHost
{
public:
    FakeHost()
    {
        Engine::PlayerLoop::Reset();
        Tavro::AndroidNativeAPI::Reset();
        Engine::JavaClassDefinition definition;
        definition.construct = [this](const Engine::JavaArgs&) {
            auto instance = std::make_shared<Engine::JavaInstance>();
            instance->methods["SetPluvoCallbacks"] = [this](const Engine::JavaArgs& args) -> Engine::JavaValue {
                std::lock_guard lock(_mutex);
                proxy = std::get<std::shared_ptr<Engine::AndroidJavaProxy>>(args.at(0));
                ++proxiesReceived;
                return {};
            };
            return instance;
        };
        for (const char* name : Tavro::HostBridgeCallNames)
        {
            definition.staticMethods[name] = [this, n = std::string(name)](const Engine::JavaArgs& args)
            {
                std::function<void(const std::string&)> react;
                {
                    std::lock_guard lock(_mutex);
                    calls.push_back({n, args});
                    react = onCall;
                }
                // A host that acts on a call before it returns (on the calling thread).
                if (react)
                    react(n);
                return Engine::JavaValue{};
            };
        }
        Engine::JavaRegistry::RegisterClass(Tavro::AndroidBridgeClassName, std::move(definition));
    }
    ~FakeHost()
    {
        Tavro::AndroidNativeAPI::Reset();
        Engine::JavaRegistry::UnregisterClass(Tavro::AndroidBridgeClassName);
    }

    /// The host calls into the module (from the calling thread).
    void Invoke(const std::string& method, Engine::JavaArgs args = {})
    {
        std::shared_ptr<Engine::AndroidJavaProxy> p;
        {
            std::lock_guard lock(_mutex);
            p = proxy;
        }
        p->Invoke(method, args);
    }

    std::vector<HostCall> Calls(const std::string& name = {})
    {
        std::lock_guard lock(_mutex);
        std::vector<HostCall> out;
        for (const auto& c : calls)
        {
            if (name.empty() || c.name == name)
            {
                out.push_back(c);
            }
        }
        return out;
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> out;
        for (const auto& c : Calls())
        {
            out.push_back(c.name);
        }
        return out;
    }

    std::shared_ptr<Engine::AndroidJavaProxy> proxy;
    /// Runs after every recorded call, before the call returns to the module.
    std::function<void(const std::string&)> onCall;
    int proxiesReceived = 0;
    std::vector<HostCall> calls;

private:
    std::mutex _mutex;
};

}  // namespace HostTests
