#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "platform/loading/DataStorage/IPersistence.h"

namespace ZORVPlatform::DataStorage
{

/// The controller of one settings record held in memory and stored under one identifier. Getters
/// and setters of derived controllers change the record in memory only; `Save` stores it.
template <class T>
class SettingsController
{
public:
    using DefaultFactory = std::function<std::shared_ptr<T>()>;

    SettingsController(std::shared_ptr<IPersistence> persistence, DefaultFactory defaultSettings)
        : _persistence(std::move(persistence)), _defaultSettings(std::move(defaultSettings))
    {
        _settings = _defaultSettings ? _defaultSettings() : nullptr;
    }
    virtual ~SettingsController() = default;

    /// The record identifier.
    virtual std::string PersistenceKey() const = 0;

    /// Record = the stored one, or a new default record when none is stored or it cannot be read.
    /// Returns whether a record is set now.
    virtual bool Load()
    {
        std::shared_ptr<T> loaded = _persistence ? _persistence->template Load<T>(PersistenceKey()) : nullptr;
        _settings = loaded ? std::move(loaded) : (_defaultSettings ? _defaultSettings() : nullptr);
        return _settings != nullptr;
    }

    /// Stores the record, then raises `SettingsSaved` with it.
    virtual void Save()
    {
        if (!_settings)
        {
            return;
        }
        if (_persistence)
        {
            _persistence->Save(PersistenceKey(), *_settings);
        }
        // Held for the whole event: a handler may load or replace the record, and the later
        // handlers still get the one that was saved.
        const std::shared_ptr<T> saved = _settings;
        SettingsSaved.Invoke(*saved);
    }

    /// Deletes the stored record; the record in memory stays.
    void Delete()
    {
        if (_persistence)
        {
            _persistence->Delete(PersistenceKey());
        }
    }

    void Replace(std::shared_ptr<T> newVal)
    {
        _settings = std::move(newVal);
        Save();
    }

    const std::shared_ptr<T>& DataModel() const { return _settings; }
    const std::shared_ptr<T>& GetCurrentSettings() const { return _settings; }

    Engine::Event<const T&> SettingsSaved;

protected:
    std::shared_ptr<IPersistence> _persistence;
    DefaultFactory _defaultSettings;
    std::shared_ptr<T> _settings;
};

}  // namespace ZORVPlatform::DataStorage
