/*
 * Assigns the user to group A or B of a configured test and reports that group to a tracking
 * handler. A request first passes the enabled and locale checks, then looks for a stored group,
 * and only when none is usable draws a number, stores the result and returns it. Both tracking
 * calls go through the same path, so reporting an event can itself assign and store a group. The
 * test list is shared with copies of the configuration, while the storage, tracking and random
 * collaborators may each be null.
 */
#include "platform/agents-framework/Services/AbTests/AbTestFramework.h"

#include <algorithm>

#include "engine/io/PlayerPrefs.h"
#include "engine/io/Random.h"
#include "modelsdk/Logging/VEXOLogger.h"

namespace VEXO::AbTestFramework
{

using TestType = IAbTestFramework::TestType;

// ---- store ------------------------------------------------------------------------------------

bool AbTestPrefboxSerializationHandler::HasAbTestSaved(const std::string& title)
{
    return Engine::PlayerPrefs::HasKey(KeyPrefix + title);
}

TestType AbTestPrefboxSerializationHandler::GetSavedTestType(const std::string& title)
{
    // The default -1 is the value of None, so a missing key reads as no group. Any other integer
    // is cast unchecked; GetTestType accepts only A and B.
    return static_cast<TestType>(Engine::PlayerPrefs::GetInt(KeyPrefix + title, -1));
}

void AbTestPrefboxSerializationHandler::SaveTestType(const std::string& title, TestType testType)
{
    Engine::PlayerPrefs::SetInt(KeyPrefix + title, static_cast<int>(testType));
    // A failed write keeps the group in the store for the next save: the caller still gets its
    // group, and the same one on every later call.
    try
    {
        Engine::PlayerPrefs::Save();
    }
    catch (const std::exception& error)
    {
        VEXO::ModelSDK::VEXOLogger::LogWarning("VEXO.AbTestFramework",
                                               "The group of A/B test '{0}' could not be written yet: {1}",
                                               title, std::string(error.what()));
    }
}

void AbTestPrefboxSerializationHandler::ClearSavedTestType(const std::string& title)
{
    // Does not call Save itself; when GetTestType clears a damaged group, the SaveTestType that
    // follows does.
    Engine::PlayerPrefs::DeleteKey(KeyPrefix + title);
}

int RandomWrapper::GetRandomInt(int minIncluded, int maxExcluded)
{
    return Engine::Random::Range(minIncluded, maxExcluded);
}

float RandomWrapper::GetRandomFloat(float minIncluded, float maxIncluded)
{
    return Engine::Random::Range(minIncluded, maxIncluded);
}

// ---- framework --------------------------------------------------------------------------------

AbTestFramework::AbTestFramework(AbTestFrameworkConfig config,
                                 std::shared_ptr<IAbTestTrackingHandler> trackingHandler,
                                 std::shared_ptr<IAbTestSerializationHandler> serializationHandler,
                                 std::shared_ptr<IRandom> random)
    : _config(std::move(config)),
      _trackingHandler(std::move(trackingHandler)),
      _serializationHandler(std::move(serializationHandler)),
      _random(std::move(random))
{
    // The list pointer is a public field and may arrive null. The other methods dereference it
    // without a check, so an empty list takes its place here.
    if (!_config.AbTests)
    {
        _config.AbTests = std::make_shared<std::vector<AbTestConfig>>();
    }
}

bool AbTestFramework::IsAbTestEnabled(const std::string& title) const
{
    const auto& tests = *_config.AbTests;
    return std::any_of(tests.begin(), tests.end(),
                       [&](const AbTestConfig& t) { return t.title == title && t.isEnabled; });
}

bool AbTestFramework::IsAbTestAvailableOnLocale(const std::string& title, const std::string& locale) const
{
    const auto& tests = *_config.AbTests;
    return std::any_of(tests.begin(), tests.end(),
                       [&](const AbTestConfig& t)
                       {
                           if (t.title != title)
                           {
                               return false;
                           }
                           // An empty locale means no restriction is asked for, so the title alone
                           // is enough, even for a test without locales.
                           if (locale.empty())
                           {
                               return true;
                           }
                           // The match is exact: a test listing only "en" is not available for
                           // "en-US". A test without a locale list fails for every non-empty
                           // locale.
                           return t.locales &&
                                  std::find(t.locales->begin(), t.locales->end(), locale) != t.locales->end();
                       });
}

const AbTestConfig* AbTestFramework::GetTestConfig(const std::string& title) const
{
    for (const auto& test : *_config.AbTests)
    {
        if (test.title == title)
        {
            // Points into the shared list, so it must not be kept across changes to that list.
            return &test;
        }
    }
    return nullptr;
}

TestType AbTestFramework::GetTestType(const std::string& title, const std::string& locale)
{
    // These checks come before the stored group is read, so a disabled test answers None even for
    // a user who already has a group. The stored group stays untouched and counts again once the
    // test is enabled.
    if (!IsAbTestEnabled(title) || !IsAbTestAvailableOnLocale(title, locale))
    {
        return TestType::None;
    }
    if (_serializationHandler && _serializationHandler->HasAbTestSaved(title))
    {
        const TestType saved = _serializationHandler->GetSavedTestType(title);
        if (saved == TestType::A || saved == TestType::B)
        {
            return saved;
        }
        // Only A or B is ever stored; anything else is damage: forget it and draw again.
        VEXO::ModelSDK::VEXOLogger::LogWarning(
            "VEXO.AbTestFramework", "Stored group {0} of A/B test '{1}' is not a group; drawing again",
            static_cast<int>(saved), title);
        _serializationHandler->ClearSavedTestType(title);
    }
    const AbTestConfig* config = GetTestConfig(title);
    if (config == nullptr)
    {
        return TestType::None;
    }
    // Without a generator the draw is 0, which gives A for any chance above 0.
    const int r = _random ? _random->GetRandomInt(0, 100) : 0;
    // The draw is 0 to 99. With a chance of 30, 0 to 29 give A and 30 to 99 give B; a chance of 0
    // always gives B, and 100 always gives A.
    const TestType group = r >= config->testAChance ? TestType::B : TestType::A;
    if (_serializationHandler)
    {
        _serializationHandler->SaveTestType(title, group);
    }
    return group;
}

std::optional<std::vector<std::string>> AbTestFramework::GetTestLocales(const std::string& title)
{
    const AbTestConfig* config = GetTestConfig(title);
    if (config == nullptr)
    {
        return std::nullopt;
    }
    return config->locales;
}

void AbTestFramework::TriggerActionTrackingEvent(const std::string& title, const std::string& pickedOption,
                                                 const std::string& details, const std::string& locale)
{
    // Runs even without a tracking handler, so the group is still drawn and stored.
    const std::string type = Engine::EnumToString(GetTestType(title, locale));
    const AbTestConfig* config = GetTestConfig(title);
    if (_trackingHandler)
    {
        _trackingHandler->TrackCustomAbTest(title, type, config ? config->testAChance : 0, pickedOption,
                                            details);
    }
}

void AbTestFramework::TriggerExposureTrackingEvent(const std::string& title, const std::string& details,
                                                   const std::string& locale)
{
    const std::string type = Engine::EnumToString(GetTestType(title, locale));
    if (_trackingHandler)
    {
        _trackingHandler->TrackCustomAbTestExposure(title, type, details);
    }
}

}  // namespace VEXO::AbTestFramework
