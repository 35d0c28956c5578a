#pragma once
// VEXOLogger: the one logger of the system. Every message carries a category name (such as
// "ModelSDK.RequestOperator") and a level; each category has its own named logger of the
// logging library (LogManager), whose rules decide where a message goes. Safe to call from
// any thread: the disk cache logs from pool threads.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Debug.h"
#include "modelsdk/Logging/IndexedFormat.h"
#include "modelsdk/Logging/LogLevel.h"
#include "modelsdk/Logging/LogManager.h"
#include "modelsdk/Logging/LogTargets.h"

namespace VEXO::ModelSDK
{
using Logging::LogLevel;

class VEXOLogger
{
public:
    enum class LogCategory : std::int32_t
    {
        None = 0,
        Assert = 1,
        Fatal = 2,
        Error = 3,
        Warning = 4,
        Debug = 5,
        Info = 6,
    };

    // Category names fixed inside the logger.
    static constexpr const char* ExceptionsCategory = "VEXOExceptions";
    static constexpr const char* LibraryCategory = "VEXOLogger";
    // Name of the logger used for messages without a category.
    static constexpr const char* DefaultLoggerName = "VEXO.ModelSDK.VEXOLogger";

    ~VEXOLogger() = default;
    VEXOLogger(const VEXOLogger&) = delete;
    VEXOLogger& operator=(const VEXOLogger&) = delete;

    // The process-wide instance, built on first use (creation is guarded by a lock).
    static std::shared_ptr<VEXOLogger> Instance();
    // Forgets the instance; the next use builds a new one.
    static void ReleaseInstance();

    // ---- static logging operations -------------------------------------------------
    template <class... Args>
    static void Log(std::string_view loggerName, bool forcePopup, LogLevel logLevel, std::string_view format,
                    const Args&... args)
    {
        Instance()->LogGeneric(loggerName, forcePopup, logLevel, format, Logging::ToLogArguments(args...));
    }
    template <class... Args>
    static void LogDebug(std::string_view loggerName, std::string_view format, const Args&... args)
    {
        Log(loggerName, false, LogLevel::Debug, format, args...);
    }
    template <class... Args>
    static void LogInfo(std::string_view loggerName, std::string_view format, const Args&... args)
    {
        Log(loggerName, false, LogLevel::Info, format, args...);
    }
    template <class... Args>
    static void LogWarning(std::string_view loggerName, std::string_view format, const Args&... args)
    {
        Log(loggerName, false, LogLevel::Warn, format, args...);
    }
    template <class... Args>
    static void LogError(std::string_view loggerName, std::string_view format, const Args&... args)
    {
        Log(loggerName, false, LogLevel::Error, format, args...);
    }
    // Logs at Error level, then throws T whose message is "PLUVO::ERROR::" + the text.
    template <class T, class... Args>
    [[noreturn]] static void LogError(std::string_view loggerName, std::string_view format, const Args&... args)
    {
        Error<T>(loggerName, format, args...);
    }
    // Logs at Assert level when `condition` is false.
    template <class... Args>
    static void LogAssert(bool condition, std::string_view loggerName, std::string_view format,
                          const Args&... args)
    {
        if (!condition)
            Log(loggerName, false, LogLevel::Assert, format, args...);
    }
    // Logs at Warn level and shows the text in the debug popup when a popup action is set.
    template <class... Args>
    static void LogPopupAndWarningMessage(std::string_view loggerName, std::string_view format,
                                          const Args&... args)
    {
        Log(loggerName, true, LogLevel::Warn, format, args...);
    }
    // Logs at Error level (the log line has no prefix), then throws T built from
    // "PLUVO::ERROR::" followed by the formatted text.
    template <class T, class... Args>
    [[noreturn]] static void Error(std::string_view loggerName, std::string_view format, const Args&... args)
    {
        auto list = Logging::ToLogArguments(args...);
        std::string message = "PLUVO::ERROR::";
        message += list.empty() ? std::string(format) : Logging::FormatIndexed(format, list);
        Instance()->LogGeneric(loggerName, false, LogLevel::Error, format, list);
        throw T(message);
    }
    // Logs at Fatal level; throws nothing.
    template <class... Args>
    static void Fatal(std::string_view loggerName, std::string_view format, const Args&... args)
    {
        Log(loggerName, false, LogLevel::Fatal, format, args...);
    }

    // Sets the minimum level of every rule, then reconfigures the loggers handed out.
    static void SetLoggingLevel(LogLevel logLevel);
    // Connects an on-screen console to every console target (also inside split groups).
    static void SetIGameConsoleController(std::shared_ptr<Logging::IGameConsoleController> controller);

    // ---- instance operations -------------------------------------------------------
    void LogGeneric(std::string_view loggerName, bool forcePopup, LogLevel logLevel, std::string_view format,
                    const std::vector<std::string>& args);
    void LogGeneric(const std::shared_ptr<Logging::Logger>& logger, bool forcePopup, LogLevel logLevel,
                    std::string_view format, const std::vector<std::string>& args);
    // The logger of a category, created on first use and kept.
    std::shared_ptr<Logging::Logger> GetLogger(std::string_view loggerName);
    const std::shared_ptr<Logging::Logger>& DefaultLogger() const { return _defaultLogger; }

    // Records the category and applies its level (None lets everything through; a value
    // above Info is recorded and changes nothing).
    void SetLogLevel(LogCategory category);
    // Parses a category name ignoring case (unknown: None) and only records it.
    void SetLogLevel(std::string_view categoryName);
    LogCategory CurrentLogCategory() const;

    // Asks the logging library to reload its configuration.
    void Reload();

    using PopupAction = std::function<void(const std::string&)>;
    void SetShowDebugPopupAction(PopupAction action);
    PopupAction ShowDebugPopupAction() const;

    // The level the table of categories gives; None for values outside it.
    static LogLevel LevelOf(LogCategory category);
    static LogCategory ParseLogCategory(std::string_view name);

private:
    VEXOLogger();
    friend struct VEXOLoggerHooks;

    // The engine log hook: assertions at Assert level and exceptions at Error level under
    // "VEXOExceptions"; other engine messages are not captured.
    void HandleException(const std::string& condition, const std::string& stacktrace, int type);
    // The instruction library hook (severities Info 0, Debug 1, Warning 2, Fatal 3).
    void QUIBLogCallback(int severity, const std::string& message);

    mutable std::shared_mutex _loggersMutex;
    std::unordered_map<std::string, std::shared_ptr<Logging::Logger>> _loggers;
    std::shared_ptr<Logging::Logger> _defaultLogger;
    std::atomic<std::int32_t> _logCategory{static_cast<std::int32_t>(LogCategory::Info)};
    mutable std::mutex _popupMutex;
    PopupAction _showDebugPopupAction;
};

// An engine log handler that forwards engine messages into the logging library. It passes
// every message that is not an exception to the handler it replaced; with `onlyException`
// (set from construction) it forwards nothing itself. Nothing in the system installs it.
class PluvoLogHandler final : public Engine::ILogHandler
{
public:
    // Builds the handler and makes it the engine's log handler, remembering the first handler
    // it replaced.
    static std::shared_ptr<PluvoLogHandler> Install();
    // Puts the remembered handler back.
    static void Uninstall();

    void LogFormat(Engine::LogType logType, const Engine::Object* context, const std::string& format,
                   const std::vector<std::string>& args) override;
    void LogException(const std::exception& exception, const Engine::Object* context) override;

    bool enable = true;
    std::shared_ptr<Logging::Logger> logger;
    bool onlyException = true;
    static std::shared_ptr<Engine::ILogHandler> m_DefaultLogHandler;

private:
    PluvoLogHandler();
};

// Category names of the model SDK foundation.
struct ModelSDKLogCategories
{
    static constexpr const char* RequestOperator = "ModelSDK.RequestOperator";
    static constexpr const char* Exporters = "ModelSDK.Exporters";
    static constexpr const char* Asset = "ModelSDK.Asset";
    static constexpr const char* AssetCache = "ModelSDK.AssetCache";
    static constexpr const char* AssetFactory = "ModelSDK.AssetFactory";
    static constexpr const char* BrickGeometryAsset = "ModelSDK.BrickGeometryAsset";
    static constexpr const char* BundleAsset = "ModelSDK.BundleAsset";
    static constexpr const char* CompoundDecorationAsset = "ModelSDK.CompoundDecorationAsset";
    static constexpr const char* DecorationAsset = "ModelSDK.DecorationAsset";
    static constexpr const char* JsonAsset = "ModelSDK.JsonAsset";
    static constexpr const char* MaterialLibraryAsset = "ModelSDK.MaterialLibraryAsset";
    static constexpr const char* StickerSheetAsset = "ModelSDK.StickerSheetAsset";
    static constexpr const char* Model = "ModelSDK.Model";
    static constexpr const char* Rendering = "ModelSDK.Rendering";
    static constexpr const char* ModelGenerator = "ModelSDK.ModelGenerator";
    static constexpr const char* PopupGUIBase = "ModelSDK.PopupGUIBase";
    static constexpr const char* Providers = "ModelSDK.Providers";
    static constexpr const char* Storage = "ModelSDK.Storage";
    static constexpr const char* CompoundEntityTracker = "ModelSDK.CompoundEntityTracker";
    static constexpr const char* MaterialReferenceCounter = "ModelSDK.MaterialReferenceCounter";
    static constexpr const char* DiskCache = "ModelSDK.DiskCache";
    static constexpr const char* AudioUtils = "ModelSDK.AudioUtils";
    static constexpr const char* Entities = "ModelSDK.Entities";
    static constexpr const char* FileSerializer = "ModelSDK.FileSerializer";
    static constexpr const char* Utils = "ModelSDK.Utils";
    static constexpr const char* PrefboxSerializer = "ModelSDK.PrefboxSerializer";
    static constexpr const char* RESTHelper = "ModelSDK.RESTHelper";
    static constexpr const char* ModelExporter = "ModelSDK.ModelExporter";
    static constexpr const char* ModelGeneratorService = "ModelSDK.ModelGeneratorService";
    static constexpr const char* AssetBundleTest = "ModelSDK.AssetBundleTest";
    static constexpr const char* Generic = "ModelSDK.Generic";
    static constexpr const char* Tester = "ModelSDK.Tester";
};
}  // namespace VEXO::ModelSDK
