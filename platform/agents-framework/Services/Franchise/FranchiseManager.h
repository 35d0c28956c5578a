#pragma once

#include <memory>
#include <string>
#include <type_traits>

#include "engine/core/Event.h"
#include "engine/io/Json.h"
#include "engine/io/JsonSerializer.h"
#include "platform/agents-framework/PAC/IDisposable.h"

namespace ZORVPlatform::Franchise
{

/// The theme screens are drawn in: a default theme and the current one.
/// `TFranchiseData` is the theme record of product loading: it declares its JSON members (colours
/// through `Engine::JsonHexColor`), has `Dispose()` and a static `Default()` giving a shared theme.
template <class TFranchiseData>
class IFranchiseManagerT : public IDisposable
{
public:
    using DataPtr = std::shared_ptr<TFranchiseData>;

    virtual DataPtr CurrentFranchiseData() const = 0;
    virtual DataPtr DefaultFranchiseData() const = 0;
    virtual Engine::EventHandle AddFranchiseChanged(std::function<void(const DataPtr&)> handler) = 0;
    virtual void RemoveFranchiseChanged(Engine::EventHandle handle) = 0;
    /// Replaces the default theme; raises nothing.
    virtual void SetDefaultFranchiseData(DataPtr franchiseData) = 0;
    virtual void RevertToDefaultFranchise() = 0;
    /// Makes the theme current and raises `FranchiseChanged`, unless it is the current object already.
    virtual void SetFranchiseData(DataPtr franchiseData) = 0;
    /// Applies the theme's members that are neither null nor their type's default over the default theme.
    virtual void ApplyFranchiseData(const TFranchiseData& franchiseData) = 0;
    /// Merges the members that are neither null nor empty text over the default theme.
    virtual void ApplyFranchiseData(const Engine::Json& franchiseData) = 0;
};

template <class TFranchiseData>
class FranchiseManagerT final : public IFranchiseManagerT<TFranchiseData>
{
public:
    using DataPtr = typename IFranchiseManagerT<TFranchiseData>::DataPtr;

    /// The shared serializer's settings: null and default-valued members are left out.
    static Engine::JsonSettings SerializerSettings()
    {
        Engine::JsonSettings settings;
        settings.omitNulls = true;
        settings.omitDefaults = true;
        return settings;
    }

    FranchiseManagerT() : FranchiseManagerT(MakeDefault()) {}
    explicit FranchiseManagerT(DataPtr franchiseData)
        : _current(franchiseData), _default(std::move(franchiseData))
    {
    }

    DataPtr CurrentFranchiseData() const override { return _current; }
    DataPtr DefaultFranchiseData() const override { return _default; }
    Engine::EventHandle AddFranchiseChanged(std::function<void(const DataPtr&)> handler) override
    {
        return FranchiseChanged.Add(std::move(handler));
    }
    void RemoveFranchiseChanged(Engine::EventHandle handle) override { FranchiseChanged.Remove(handle); }

    void SetDefaultFranchiseData(DataPtr franchiseData) override { _default = std::move(franchiseData); }
    void RevertToDefaultFranchise() override { SetFranchiseData(_default); }

    void SetFranchiseData(DataPtr franchiseData) override
    {
        if (franchiseData == _current)
        {
            return;
        }
        _current = std::move(franchiseData);
        FranchiseChanged.Invoke(_current);
    }

    void ApplyFranchiseData(const TFranchiseData& franchiseData) override
    {
        ApplyFranchiseData(Engine::JsonConvert::ToJson(franchiseData, SerializerSettings()));
    }

    void ApplyFranchiseData(const Engine::Json& franchiseData) override
    {
        Engine::Json merged =
            _default ? Engine::JsonConvert::ToJson(*_default, SerializerSettings()) : Engine::Json::object();
        if (franchiseData.is_object())
        {
            for (auto it = franchiseData.begin(); it != franchiseData.end(); ++it)
            {
                if (!it.value().is_null() && !Engine::ValueText(it.value()).empty())
                {
                    Engine::SetMember(merged, it.key(), it.value());
                }
            }
        }
        auto result = std::make_shared<TFranchiseData>();
        Engine::JsonConvert::Populate(merged, *result, SerializerSettings());
        SetFranchiseData(std::move(result));
    }

    /// Disposes the current and the default theme (when the theme type releases anything).
    void Dispose() override
    {
        if (_current)
        {
            DisposeTheme(*_current);
        }
        if (_default && _default != _current)
        {
            DisposeTheme(*_default);
        }
    }

    /// The theme "Default", whether the theme type gives it as a value or as a shared object.
    static DataPtr MakeDefault()
    {
        auto theme = TFranchiseData::Default();
        if constexpr (std::is_same_v<decltype(theme), DataPtr>)
        {
            return theme;
        }
        else
        {
            return std::make_shared<TFranchiseData>(std::move(theme));
        }
    }

    Engine::Event<const DataPtr&> FranchiseChanged;

private:
    static void DisposeTheme(TFranchiseData& theme)
    {
        if constexpr (requires { theme.Dispose(); })
        {
            theme.Dispose();
        }
    }

    DataPtr _current;
    DataPtr _default;
};

}  // namespace ZORVPlatform::Franchise
