/*
 * Turns A/B test results into key/value maps and passes them on for tracking. The two Track
 * methods build a fresh map per call and hand it, with an event identifier, to the callback given
 * at construction. AbGroupTrackingContext builds its map from its own optional fields instead, and
 * calls no callback.
 */
#include "platform/agents-framework/Services/AbTests/AbTests.h"

namespace ZORVPlatform::AbTests
{

void AbTestTrackingHandler::TrackCustomAbTest(const std::string& title, const std::string& testType,
                                              int testAChance, const std::string& pickedOption,
                                              const std::string& details)
{
    // Calling an empty std::function throws std::bad_function_call, so a handler built without a
    // callback drops the event here.
    if (!_trackingCallback)
    {
        return;
    }
    Tracking::TrackingDataMap map = Tracking::TrackingDataMap::object();
    map["test_type"] = testType;
    map["title"] = title;
    // The chance travels as text like the other values: 50 becomes "50".
    map["a_test_chance"] = std::to_string(testAChance);
    map["picked_option"] = pickedOption;
    map["details"] = details;
    _trackingCallback(AbTrackingConstants::CustomAbTest, map);
}

void AbTestTrackingHandler::TrackCustomAbTestExposure(const std::string& title, const std::string& testType,
                                                      const std::string& details)
{
    if (!_trackingCallback)
    {
        return;
    }
    Tracking::TrackingDataMap map = Tracking::TrackingDataMap::object();
    map["test_type"] = testType;
    map["title"] = title;
    map["details"] = details;
    _trackingCallback(AbTrackingConstants::CustomAbTestExposure, map);
}

Tracking::TrackingDataMap AbGroupTrackingContext::TrackingData()
{
    Tracking::TrackingDataMap map = Tracking::TrackingDataMap::object();
    // An unset value and an empty one are both left out, so with Segment "kids", Name "" and the
    // rest unset the map holds only "segment".
    auto add = [&map](const char* key, const std::optional<std::string>& value)
    {
        if (value && !value->empty())
        {
            map[key] = *value;
        }
    };
    add("segment", Segment);
    add("type", Type);
    add("name", Name);
    add("variant", Variant);
    return map;
}

}  // namespace ZORVPlatform::AbTests
