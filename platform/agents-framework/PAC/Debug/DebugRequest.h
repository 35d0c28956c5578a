#pragma once
// Debug requests: sent to the experience root and passed down the agent tree; the first answer
// that is not null wins and goes back to the sender.

#include <functional>
#include <memory>

#include "platform/agents-framework/PAC/TypeNames.h"

namespace ZORVPlatform::PAC
{

template <class... T>
class DebugRequestResponse;

/// Base of every answer; a plain instance means "handled, nothing to return".
template <>
class DebugRequestResponse<>
{
public:
    DebugRequestResponse();
    virtual ~DebugRequestResponse() = default;
};

using DebugResponsePtr = std::shared_ptr<DebugRequestResponse<>>;

/// An answer with a value.
template <class T>
class DebugRequestResponse<T> : public DebugRequestResponse<>
{
public:
    T Result{};

    DebugRequestResponse() { RegisterType(); }
    explicit DebugRequestResponse(T result) : Result(std::move(result)) { RegisterType(); }

    /// The one empty answer of this T (its `Result` is T's default value).
    static const std::shared_ptr<DebugRequestResponse<T>>& Empty()
    {
        static const auto empty = std::make_shared<DebugRequestResponse<T>>();
        return empty;
    }
    static void RegisterType()
    {
        static const Engine::TypeInfo& info =
            RegisterGenericType<DebugRequestResponse<T>, DebugRequestResponse<>, T>("ZORVPlatform.PAC.DebugRequestResponse`1");
        (void)info;
    }
};

/// Base of every request.
class DebugRequest
{
public:
    virtual ~DebugRequest() = default;
    /// `DebugRequestResponse<bool>::Empty()` in the base.
    virtual DebugResponsePtr GetDefaultResponse();

protected:
    DebugRequest() = default;
};

/// A request that carries a callback for its answer.
template <class T>
class DebugRequestGeneric : public DebugRequest
{
public:
    std::function<void(T)> OnRequest;

    DebugRequestGeneric() { RegisterType(); }
    explicit DebugRequestGeneric(std::function<void(T)> onRequest) : OnRequest(std::move(onRequest)) { RegisterType(); }

    DebugResponsePtr GetDefaultResponse() override { return DebugRequestResponse<T>::Empty(); }

    static void RegisterType()
    {
        static const Engine::TypeInfo& info =
            RegisterGenericType<DebugRequestGeneric<T>, DebugRequest, T>("ZORVPlatform.PAC.DebugRequestGeneric`1");
        (void)info;
    }
};

/// Answers debug requests; null means "not handled here".
class IDebugRequestHandler
{
public:
    virtual ~IDebugRequestHandler() = default;
    virtual DebugResponsePtr HandleDebugRequest(DebugRequest& request) = 0;
};

}  // namespace ZORVPlatform::PAC
