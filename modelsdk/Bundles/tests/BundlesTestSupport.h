/*
 * Supplies recording implementations of the content checker and tracking interfaces: a test hands
 * one to the code it exercises and then reads the public vectors. Records are appended in call
 * order and nothing here clears them, so a fresh object per test keeps counts separate.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"
#include "modelsdk/Assets/Asset.h"
#include "modelsdk/Logging/LogManager.h"
#include "modelsdk/Logging/LogTargets.h"
#include "testing/ModelSdkLogCapture.h"

namespace BundlesTest
{

using namespace VEXO::ModelSDK;

using LogCapture = ZorvTesting::ModelSdkLogCapture;

// Counts content errors.
class RecordingChecker : public IContentChecker
{
public:
    void RecordError(ContentErrorType type, const std::string& message) override
    {
        errors.emplace_back(type, message);
    }
    std::vector<std::pair<ContentErrorType, std::string>> errors;
};

class RecordingTracking : public ITracking
{
public:
    // The asset arguments are dropped, so two failures of one type leave two equal strings.
    void RecordMissingAssetError(const std::string& typeName, const AssetArgs&) override { missing.push_back(typeName); }
    void RecordWrongAssetError(const std::string& typeName, const AssetArgs&) override { wrong.push_back(typeName); }
    std::vector<std::string> missing, wrong;
};

}  // namespace BundlesTest
