/*
 * Provides the tracking side of A/B tests and a stand-by framework that runs no test.
 * AbTestTrackingHandler forwards picks and exposures to a callback under the identifiers in
 * AbTrackingConstants, while AbGroupTrackingContext describes the user's group as a context with
 * its own schema identifier. NoAbTestFramework fills the framework interface with neutral answers,
 * so calling code needs no special case when tests are off.
 */
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/agents-framework/Services/AbTests/AbTestFramework.h"
#include "platform/agents-framework/Services/Tracking/ITrackingContext.h"

namespace ZORVPlatform::AbTests
{

struct AbTrackingConstants
{
    static constexpr const char* CustomAbTest = "custom-ab_test";
    // Sent without a picked option or chance, unlike CustomAbTest, whose arguments include both.
    static constexpr const char* CustomAbTestExposure = "custom-ab_test_exposure";
    static constexpr const char* CustomAbGrouping = "custom-ab_group";
};

/// Sends the A/B events as custom events through a callback (event identifier, arguments).
class AbTestTrackingHandler final : public VEXO::AbTestFramework::IAbTestTrackingHandler
{
public:
    using TrackingCallback = std::function<void(const std::string&, const Tracking::TrackingDataMap&)>;
    // An empty callback is accepted; both Track methods then return without building a map.
    explicit AbTestTrackingHandler(TrackingCallback trackingCallback)
        : _trackingCallback(std::move(trackingCallback))
    {
    }

    void TrackCustomAbTest(const std::string& title, const std::string& testType, int testAChance,
                           const std::string& pickedOption, const std::string& details) override;
    void TrackCustomAbTestExposure(const std::string& title, const std::string& testType,
                                   const std::string& details) override;

private:
    // Set once in the constructor and never replaced, so an empty callback stays empty for the
    // handler's life.
    TrackingCallback _trackingCallback;
};

/// The user's group in one running test, attached to usage events.
class AbGroupTrackingContext final : public Tracking::ITrackingContext
{
public:
    // Each of the four fields may stay unset; TrackingData reads them at the time of the call, so
    // later changes show up in the next map.
    std::optional<std::string> Segment;
    std::optional<std::string> Type;
    std::optional<std::string> Name;
    std::optional<std::string> Variant;

    bool HasFullIdentifier() const override { return true; }
    // This is a complete schema URI ending in its version, in keeping with the true from
    // HasFullIdentifier.
    std::string Identifier() const override { return "iglu:com.vexo/ab_test/jsonschema/1-0-0"; }
    /// Only the values that are neither null nor empty.
    Tracking::TrackingDataMap TrackingData() override;
};

/// Answers None to everything and sends nothing.
class NoAbTestFramework final : public VEXO::AbTestFramework::IAbTestFramework
{
public:
    TestType GetTestType(const std::string&, const std::string&) override { return TestType::None; }
    std::optional<std::vector<std::string>> GetTestLocales(const std::string&) override
    {
        // The optional is present but its list is empty, so a caller that unwraps it finds zero
        // locales rather than no value.
        return std::vector<std::string>{};
    }
    void TriggerActionTrackingEvent(const std::string&, const std::string&, const std::string&,
                                    const std::string&) override
    {
    }
    void TriggerExposureTrackingEvent(const std::string&, const std::string&, const std::string&) override {}
};

}  // namespace ZORVPlatform::AbTests
