#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modelsdk/Utils/DeviceFacts.h"

namespace ZORVPlatform::DataStorage
{

/// A store of JSON records under keys made of an environment name and a record identifier. It
/// keeps an index of every key it handed out. Records are read and written through the
/// preferences serializer: a stored text that no longer reads as the record is deleted with a
/// warning and reads as absent.
class IPersistence
{
public:
    virtual ~IPersistence() = default;

    /// Text forms of every indexed key, of every environment, in index order.
    virtual std::vector<std::string> GetKeys() = 0;
    virtual std::string GetEnvironment() = 0;
    /// None or empty selects the default environment; trailing '_' characters are dropped.
    virtual void SetEnvironment(const std::optional<std::string>& environmentIdentifier) = 0;
    virtual void Delete(const std::string& key) = 0;
    virtual void DeleteAll() = 0;
    virtual void DeleteEnvironment(const std::string& environmentIdentifier) = 0;
    virtual void DeleteAllEnvironments() = 0;
    virtual void DeleteAllEnvironmentsExcept(const std::string& except) = 0;
    /// Deletes the records of the current environment whose identifier begins with `identifier`.
    virtual void DeleteAllWith(const std::string& identifier) = 0;

    /// The stored record, or null when none is stored or it cannot be read.
    template <class T>
    std::shared_ptr<T> Load(const std::string& key)
    {
        std::shared_ptr<T> result;
        LoadWith(key,
                 [&result](const std::string& storeKey)
                 {
                     if (auto loaded = VEXO::ModelSDK::PrefboxSerializer::Load<T>(storeKey))
                     {
                         result = std::make_shared<T>(std::move(*loaded));
                     }
                 });
        return result;
    }

    template <class T>
    void Save(const std::string& key, const T& instance)
    {
        SaveWith(key, [&instance](const std::string& storeKey)
                 { VEXO::ModelSDK::PrefboxSerializer::Save(storeKey, instance); });
    }

protected:
    /// Resolves `key` to its store key and calls `read` with it (or does nothing at all).
    virtual void LoadWith(const std::string& key, const std::function<void(const std::string&)>& read) = 0;
    virtual void SaveWith(const std::string& key, const std::function<void(const std::string&)>& write) = 0;
};

}  // namespace ZORVPlatform::DataStorage
