#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/EnumNames.h"
#include "engine/io/Json.h"
#include "engine/io/JsonFields.h"

namespace VEXO::AbTestFramework
{

/// One A/B test of the remote configuration ("abTests" entries).
class AbTestConfig
{
public:
    std::string title;
    bool isEnabled = false;
    /// Percentage (0 to 100) of users put into group A.
    int testAChance = 0;
    /// Locales the test runs in; none means it runs only where no locale is asked for.
    std::optional<std::vector<std::string>> locales;
};
ZORV_JSON_FIELDS(AbTestConfig, title, isEnabled, testAChance, locales)

/// The configured tests, in configuration order. Copies share the list.
class AbTestFrameworkConfig
{
public:
    AbTestFrameworkConfig() : AbTests(std::make_shared<std::vector<AbTestConfig>>()) {}
    explicit AbTestFrameworkConfig(std::vector<AbTestConfig> tests)
        : AbTests(std::make_shared<std::vector<AbTestConfig>>(std::move(tests)))
    {
    }
    std::shared_ptr<std::vector<AbTestConfig>> AbTests;
};

class IAbTestFramework
{
public:
    enum class TestType : int
    {
        None = -1,
        A = 0,
        B = 1,
    };

    virtual ~IAbTestFramework() = default;
    virtual TestType GetTestType(const std::string& title, const std::string& locale) = 0;
    /// The locales of the first test with the title; none when no test has it.
    virtual std::optional<std::vector<std::string>> GetTestLocales(const std::string& title) = 0;
    virtual void TriggerActionTrackingEvent(const std::string& title, const std::string& pickedOption,
                                            const std::string& details, const std::string& locale) = 0;
    virtual void TriggerExposureTrackingEvent(const std::string& title, const std::string& details,
                                              const std::string& locale) = 0;
};
ZORV_ENUM_NAMES(IAbTestFramework::TestType, None, A, B)

/// Where the user's groups are kept.
class IAbTestSerializationHandler
{
public:
    virtual ~IAbTestSerializationHandler() = default;
    virtual bool HasAbTestSaved(const std::string& title) = 0;
    virtual IAbTestFramework::TestType GetSavedTestType(const std::string& title) = 0;
    virtual void SaveTestType(const std::string& title, IAbTestFramework::TestType testType) = 0;
    virtual void ClearSavedTestType(const std::string& title) = 0;
};

/// Groups in the engine's key-value store under "ABTestShown_" + title, as integers.
class AbTestPrefboxSerializationHandler final : public IAbTestSerializationHandler
{
public:
    static constexpr const char* KeyPrefix = "ABTestShown_";
    bool HasAbTestSaved(const std::string& title) override;
    IAbTestFramework::TestType GetSavedTestType(const std::string& title) override;
    void SaveTestType(const std::string& title, IAbTestFramework::TestType testType) override;
    void ClearSavedTestType(const std::string& title) override;
};

class IAbTestTrackingHandler
{
public:
    virtual ~IAbTestTrackingHandler() = default;
    virtual void TrackCustomAbTest(const std::string& title, const std::string& testType, int testAChance,
                                   const std::string& pickedOption, const std::string& details) = 0;
    virtual void TrackCustomAbTestExposure(const std::string& title, const std::string& testType,
                                           const std::string& details) = 0;
};

class IRandom
{
public:
    virtual ~IRandom() = default;
    /// From the lower bound up to but not including the upper.
    virtual int GetRandomInt(int minIncluded, int maxExcluded) = 0;
    virtual float GetRandomFloat(float minIncluded, float maxIncluded) = 0;
};

/// The engine's random number generator.
class RandomWrapper final : public IRandom
{
public:
    int GetRandomInt(int minIncluded, int maxExcluded) override;
    float GetRandomFloat(float minIncluded, float maxIncluded) override;
};

/// Puts the user into group A or B of a test the first time it is asked about, keeps the group
/// for good, and answers None for tests that are off, absent or not meant for the locale.
class AbTestFramework final : public IAbTestFramework
{
public:
    AbTestFramework(AbTestFrameworkConfig config, std::shared_ptr<IAbTestTrackingHandler> trackingHandler,
                    std::shared_ptr<IAbTestSerializationHandler> serializationHandler,
                    std::shared_ptr<IRandom> random);

    TestType GetTestType(const std::string& title, const std::string& locale) override;
    std::optional<std::vector<std::string>> GetTestLocales(const std::string& title) override;
    /// For a title without configuration the event carries the type "None" and the chance 0.
    void TriggerActionTrackingEvent(const std::string& title, const std::string& pickedOption,
                                    const std::string& details, const std::string& locale) override;
    void TriggerExposureTrackingEvent(const std::string& title, const std::string& details,
                                      const std::string& locale) override;

private:
    bool IsAbTestEnabled(const std::string& title) const;
    bool IsAbTestAvailableOnLocale(const std::string& title, const std::string& locale) const;
    const AbTestConfig* GetTestConfig(const std::string& title) const;

    AbTestFrameworkConfig _config;
    std::shared_ptr<IAbTestTrackingHandler> _trackingHandler;
    std::shared_ptr<IAbTestSerializationHandler> _serializationHandler;
    std::shared_ptr<IRandom> _random;
};

}  // namespace VEXO::AbTestFramework
