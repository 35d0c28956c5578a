/*
 * Provides a do-nothing implementation of `IPersistence`: queries return empty results, and
 * deletes and environment changes are ignored, so the environment still reads as empty after it
 * was set.
 */
#pragma once

#include "platform/loading/DataStorage/IPersistence.h"

namespace ZORVPlatform::DataStorage
{

/// Stores nothing and never fails: every record reads as absent.
class NoPersistence final : public IPersistence
{
public:
    std::vector<std::string> GetKeys() override { return {}; }
    std::string GetEnvironment() override { return {}; }
    void SetEnvironment(const std::optional<std::string>&) override {}
    void Delete(const std::string&) override {}
    void DeleteAll() override {}
    void DeleteEnvironment(const std::string&) override {}
    void DeleteAllEnvironments() override {}
    void DeleteAllEnvironmentsExcept(const std::string&) override {}
    void DeleteAllWith(const std::string&) override {}

protected:
    // The callback is never called, so the caller's read or write step does not run at all.
    void LoadWith(const std::string&, const std::function<void(const std::string&)>&) override {}
    void SaveWith(const std::string&, const std::function<void(const std::string&)>&) override {}
};

}  // namespace ZORVPlatform::DataStorage
