#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Resources.h"

// Channels that are data assets: whoever holds one raises it, listener
// components turn every raise into their response.
namespace VEXO::ModelSDK::AssetrekEventSystem
{

template <class T>
class AssetrekEvent : public Engine::DataAsset
{
public:
    using Callback = std::shared_ptr<const std::function<void(const T&)>>;
    using List = std::vector<Callback>;

    // Subscribes a callback; callbacks compare by identity.
    void AddListener(const Callback& callback)
    {
        Update([&](List list) { list.push_back(callback); return list; });
    }
    // Unsubscribes the last subscription of a callback; an unknown one changes nothing.
    void RemoveListener(const Callback& callback)
    {
        Update(
            [&](List list)
            {
                auto it = std::find(list.rbegin(), list.rend(), callback);
                if (it != list.rend())
                    list.erase(std::next(it).base());
                return list;
            });
    }
    // Calls every callback in subscription order (the shared do-nothing one first).
    void Raise(const T& item) const
    {
        auto list = std::atomic_load(&_listeners);
        for (const auto& callback : *list)
            (*callback)(item);
    }
    std::size_t ListenerCount() const { return std::atomic_load(&_listeners)->size(); }

protected:
    AssetrekEvent() : _listeners(std::make_shared<const List>(List{NoOp()})) {}

private:
    static const Callback& NoOp()
    {
        static const Callback noOp = std::make_shared<const std::function<void(const T&)>>([](const T&) {});
        return noOp;
    }

    template <class F>
    void Update(F change)
    {
        auto current = std::atomic_load(&_listeners);
        for (;;)
        {
            auto next = std::make_shared<const List>(change(*current));
            if (std::atomic_compare_exchange_weak(&_listeners, &current, next))
                return;
        }
    }

    std::shared_ptr<const List> _listeners;
};

// Listens to a channel while its component is enabled.
template <class T, class SE, class UER>
class AssetrekEventListener : public Engine::Component
{
public:
    std::shared_ptr<SE> _AssetrekEvent;
    UER _PluvoEventResponse;

    void TriggerResponses(const T& value) { _PluvoEventResponse.Invoke(value); }

protected:
    AssetrekEventListener() = default;
    // A copy listens with a callback of its own.
    AssetrekEventListener(const AssetrekEventListener& other)
        : Engine::Component(other), _AssetrekEvent(other._AssetrekEvent), _PluvoEventResponse(other._PluvoEventResponse)
    {
    }
    void OnEnable() override
    {
        if (!_AssetrekEvent)
            return;
        // A raise calls the list it read at its start, so the callback may still be called after
        // an earlier response of that raise destroyed this listener: it checks first.
        if (!_callback)
            _callback = std::make_shared<const std::function<void(const T&)>>(
                [self = Engine::Ref<AssetrekEventListener>(this)](const T& v)
                {
                    if (auto* listener = self.Get())
                        listener->TriggerResponses(v);
                });
        _AssetrekEvent->AddListener(_callback);
    }
    void OnDisable() override
    {
        if (_AssetrekEvent && _callback)
            _AssetrekEvent->RemoveListener(_callback);
    }

private:
    typename AssetrekEvent<T>::Callback _callback;
};

struct Void
{
};

class AssetrekEventVoid : public AssetrekEvent<Void>
{
public:
    AssetrekEventVoid() = default;
    void Raise() const { AssetrekEvent<Void>::Raise(Void{}); }
};

// The response of a channel without payload. Invoke walks a snapshot of the list that shares the
// responses themselves, so a response added during an invoke waits for the next one and a response
// keeps what it holds (a count, a "once" flag) from one invoke to the next. A copy (a copied
// listener) gets copies of its own, each as it is then.
class PluvoVoidEvent
{
public:
    using Response = std::function<void(const Void&)>;

    PluvoVoidEvent() = default;
    PluvoVoidEvent(const PluvoVoidEvent& other)
    {
        _responses.reserve(other._responses.size());
        for (const auto& response : other._responses)
            _responses.push_back(std::make_shared<Response>(*response));
    }
    PluvoVoidEvent& operator=(const PluvoVoidEvent& other)
    {
        if (this != &other)
            *this = PluvoVoidEvent(other);
        return *this;
    }
    PluvoVoidEvent(PluvoVoidEvent&&) noexcept = default;
    PluvoVoidEvent& operator=(PluvoVoidEvent&&) noexcept = default;
    ~PluvoVoidEvent() = default;

    void AddListener(Response response)
    {
        if (response)
            _responses.push_back(std::make_shared<Response>(std::move(response)));
    }
    void Invoke(const Void& value)
    {
        const auto snapshot = _responses;
        for (const auto& response : snapshot)
            (*response)(value);
    }

private:
    std::vector<std::shared_ptr<Response>> _responses;
};

class AssetrekEventListenerVoid : public AssetrekEventListener<Void, AssetrekEventVoid, PluvoVoidEvent>
{
public:
    AssetrekEventListenerVoid() = default;
    std::string GetTypeName() const override { return "AssetrekEventListenerVoid"; }
};

}  // namespace VEXO::ModelSDK::AssetrekEventSystem
