/*
 * Holds what a build session records between its start and its end, with the field table through
 * which the engine's JSON code reads and writes it. `TimelineSession` shares one such record by
 * pointer, and the same type goes to the persistence's `Save` and `TryLoad` and to the `OnSKUExit`
 * handlers. It has no logic of its own, so nothing here checks that the members agree with each
 * other.
 */
#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "engine/io/DateTime.h"
#include "engine/io/EnumNames.h"
#include "engine/io/JsonFields.h"

namespace ZORVPlatform::Experience
{

/// Why a build session ended.
enum class ExitType : int
{
    // The numbers are part of the stored form: a record saved with 2 is read back as
    // `ForegroundIdle`, possibly by a later process, so existing values must keep their meaning.
    NotDetermined = 0,
    BackgroundIdle = 1,
    ForegroundIdle = 2,
    AppClosed = 3,
    ManualExit = 4,
};
ZORV_ENUM_NAMES(ExitType, NotDetermined, BackgroundIdle, ForegroundIdle, AppClosed, ManualExit)

/// The record of one build session. Stored as JSON (members in this order, times as ISO 8601 "o"
/// text, `ExitType` as its integer).
class TimelineTrackingContext
{
public:
    std::string SKUId;
    std::string SubModel;
    std::optional<std::string> SubModelVxid;
    std::string PathName;
    std::string StartStepId;
    // A fresh record has -1 here but 0 in `ExitStepIndex`, so a 0 there does not by itself show
    // that an exit step was recorded.
    int StartStepIndex = -1;
    std::string ExitStepId;
    int ExitStepIndex = 0;
    int TotalStepsInTimeline = 0;
    float StartBatteryLevel = 0;
    float ExitBatteryLevel = 0;
    ::ZORVPlatform::Experience::ExitType ExitType = ::ZORVPlatform::Experience::ExitType::NotDetermined;
    Engine::DateTime StartTime;
    Engine::DateTime EndTime;
    std::optional<std::string> AppSession;
    Engine::DateTime LastTouch;

    static auto JsonFields()
    {
        using T = TimelineTrackingContext;
        // The quoted names are the keys of the stored text. A new member is kept over a save and
        // load only once it is listed here, and a renamed key no longer matches records stored
        // before.
        return std::tuple{Engine::Field("SKUId", &T::SKUId),
                          Engine::Field("SubModel", &T::SubModel),
                          Engine::Field("SubModelVxid", &T::SubModelVxid),
                          Engine::Field("PathName", &T::PathName),
                          Engine::Field("StartStepId", &T::StartStepId),
                          Engine::Field("StartStepIndex", &T::StartStepIndex),
                          Engine::Field("ExitStepId", &T::ExitStepId),
                          Engine::Field("ExitStepIndex", &T::ExitStepIndex),
                          Engine::Field("TotalStepsInTimeline", &T::TotalStepsInTimeline),
                          Engine::Field("StartBatteryLevel", &T::StartBatteryLevel),
                          Engine::Field("ExitBatteryLevel", &T::ExitBatteryLevel),
                          Engine::Field("ExitType", &T::ExitType),
                          Engine::Field("StartTime", &T::StartTime),
                          Engine::Field("EndTime", &T::EndTime),
                          Engine::Field("AppSession", &T::AppSession),
                          Engine::Field("LastTouch", &T::LastTouch)};
    }
};

}  // namespace ZORVPlatform::Experience
