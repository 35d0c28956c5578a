#pragma once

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

    std::string BuildingInstructions() const { return OnService("/buildinginstructions"); }
    std::string BuildingInstructionsBatch() const { return OnService("/buildinginstructions/batchspecific"); }
    std::string BuildingInstructionsSpecific() const { return OnService("/buildinginstructions/specific"); }
    std::string Enrichment() const { return OnService("/buildinginstructions/enrichment"); }
    std::string MiscData() const { return OnService("/Misc"); }
    std::string MiscDataSave() const { return OnService("/Misc/save-misc"); }
    std::string MiscDataDelete() const { return OnService("/Misc/delete-misc"); }
    std::string ConflictingElements() const { return OnService("/conflictingelements"); }
    std::string SpecialMaterials() const { return OnService("/SpecialMaterials"); }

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
