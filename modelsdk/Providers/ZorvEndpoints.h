#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "engine/web/Uri.h"
#include "modelsdk/Providers/Storage.h"

namespace VEXO::ZORV
{

// Raised when the configuration lacks a named endpoint that is required.
class EndpointNotFoundException : public std::out_of_range
{
public:
    using std::out_of_range::out_of_range;
};

// The content-service paths the content providers request. Every path is on
// the service of the environment in use ({service}, ending in "/api/v1");
// without a service each path starts with its own "/".
class ZorvEndpoints : public ModelSDK::Storage::BaseEndpoints
{
public:
    using BaseEndpoints::BaseEndpoints;

    static constexpr const char* PreferencesXML = "ZORVPrefs";
    // The misc-data save call is not on the configured service: it is this setting, the save call
    // of the internal misc-content service.
    static inline std::string MiscDataSaveUrl = "https://misc-content.zorv.example/api/v1/Misc/save-misc";

    std::string BuildingInstructions() const { return OnService("/buildinginstructions"); }
    std::string BuildingInstructionsBatch() const { return OnService("/buildinginstructions/batchspecific"); }
    std::string BuildingInstructionsSpecific() const { return OnService("/buildinginstructions/specific"); }
    std::string Enrichment() const { return OnService("/buildinginstructions/enrichment"); }
    std::string MiscData() const { return OnService("/Misc"); }
    std::string MiscDataSave() const { return MiscDataSaveUrl; }
    std::string MiscDataDelete() const { return OnService("/Misc/delete-misc"); }
    std::string ConflictingElements() const { return OnService("/conflictingelements"); }
    std::string SpecialMaterials() const { return OnService("/SpecialMaterials"); }
    // Capital I, unlike the other building-instruction paths.
    std::string DependencyGraph() const { return OnService("/buildingInstructions/dependencygraph"); }

    // The named endpoints of the configuration the platform reads. StickerRotations fails with
    // EndpointNotFoundException when the configuration has none; the others are none then.
    std::string StickerRotations() const { return GetEndpoint("stickersrotation"); }
    std::optional<std::string> SkuPerformanceConfigs() const { return FindEndpoint("sku_performance_configs"); }
    std::optional<std::string> KVConfiguration() const { return FindEndpoint("konvo_config"); }
    std::optional<std::string> RavAppProductsEndpoint() const { return FindEndpoint("ravapp_products"); }
    // "npscard_available_<language>" (free) or "npscard_taken_<language>".
    std::optional<std::string> NPSCard(bool free, const std::string& language) const
    {
        return FindEndpoint(std::string("npscard_") + (free ? "available" : "taken") + "_" + language);
    }
    bool TryGetEndpoint(const std::string& identifier, std::string& endpoint) const
    {
        auto value = FindEndpoint(identifier);
        if (!value)
            return false;
        endpoint = *value;
        return true;
    }

    // The named endpoint of the configuration; EndpointNotFoundException when
    // it is not listed.
    std::string GetEndpoint(const std::string& name) const
    {
        auto value = FindEndpoint(name);
        if (!value)
            throw EndpointNotFoundException("The endpoint '" + name + "' is not configured");
        return *value;
    }

private:
    std::string OnService(const char* path) const { return Engine::Uri::Combine(Microservice(), path); }
};

}  // namespace VEXO::ZORV
