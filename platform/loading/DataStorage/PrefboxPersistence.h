#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/io/JsonFields.h"
#include "platform/loading/DataStorage/IPersistence.h"

namespace ZORVPlatform::DataStorage
{

/// `IPersistence` over the engine's preferences store. Records live under "<environment>_<id>";
/// the key index lives under "Keys" as a JSON array of {"Environment","Identifier"} objects.
///
/// All instances over the same preferences file share one in-memory index, so a key added by one
/// instance is never dropped from the stored index by another one writing its own older copy.
/// Constructing an instance re-reads the stored index into the shared one and prunes entries whose
/// record no longer exists.
class PrefboxPersistence final : public IPersistence
{
public:
    struct Key
    {
        std::string Environment;
        std::string Identifier;

        std::string ToString() const { return Environment + "_" + Identifier; }
        bool operator==(const Key& other) const = default;
        /// The environment's hash times 397, exclusive-or the identifier's.
        std::size_t GetHashCode() const;

        static auto JsonFields()
        {
            return std::tuple{Engine::Field("Environment", &Key::Environment),
                              Engine::Field("Identifier", &Key::Identifier)};
        }
    };

    static constexpr const char* KeysKey = "Keys";

    PrefboxPersistence();

    /// The environment of instances created afterwards (initially "Default").
    static void SetDefaultEnvironment(const std::string& defaultEnvironmentIdentifier);
    static std::string DefaultEnvironment();

    std::vector<std::string> GetKeys() override;
    std::string GetEnvironment() override { return _environment; }
    void SetEnvironment(const std::optional<std::string>& environmentIdentifier) override;
    void Delete(const std::string& key) override;
    void DeleteAll() override;
    void DeleteEnvironment(const std::string& environmentIdentifier) override;
    void DeleteAllEnvironments() override;
    void DeleteAllEnvironmentsExcept(const std::string& except) override;
    void DeleteAllWith(const std::string& identifier) override;

    struct SharedIndex;

protected:
    void LoadWith(const std::string& key, const std::function<void(const std::string&)>& read) override;
    void SaveWith(const std::string& key, const std::function<void(const std::string&)>& write) override;

private:
    Key ResolveKey(const std::string& identifier);
    void StoreIndex();

    std::string _environment;
    std::shared_ptr<SharedIndex> _index;
};

}  // namespace ZORVPlatform::DataStorage
