#pragma once
// Downloads the theme catalogue (a JSON array of themes) and finds themes by identifier. The
// catalogue is read over https only, or from a file inside the streaming-assets folder; the body
// is bounded.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "designsystem/Themes/ThemeData.h"
#include "engine/core/Cancellation.h"
#include "engine/core/Task.h"
#include "engine/core/TaskScope.h"

namespace Mosskit
{

class ThemeDataManager
{
public:
    /// Scheme and host of the default catalogue address (a build setting).
    static inline std::string DefaultHost = "https://instructions.zorv.example";
    static constexpr const char* ThemesPathAndQuery = "/Themes?culture=en-us&includeOldThemes=true";
    /// The default address: `DefaultHost` + the path and query.
    static std::string API_URL() { return DefaultHost + ThemesPathAndQuery; }
    /// The largest catalogue body read.
    static constexpr std::uint64_t MaxBodyBytes = 4u * 1024u * 1024u;
    /// The largest image body read.
    static constexpr std::uint64_t MaxImageBytes = 16u * 1024u * 1024u;

    explicit ThemeDataManager(std::optional<std::string> url = std::nullopt);
    /// Ends a load still running (it never resumes on a manager that is gone).
    ~ThemeDataManager()
    {
        _scope.Dispose();
        Dispose();
    }
    ThemeDataManager(const ThemeDataManager&) = delete;
    ThemeDataManager& operator=(const ThemeDataManager&) = delete;

    /// The loaded themes; none when the load failed, was refused or was cancelled (the themes of
    /// an earlier load stay).
    Engine::Task<std::optional<std::vector<std::shared_ptr<ThemeData>>>> LoadAllAsync(
        Engine::CancellationToken token = {})
    {
        return Load(_scope, std::move(token));
    }
    /// Exact, case-sensitive; none before a load.
    std::shared_ptr<ThemeData> GetThemeById(const std::string& id) const;
    void ClearAll() { _themes.reset(); }
    void Dispose() { ClearAll(); }

    /// Reads a catalogue body; an empty array keeps the themes loaded before. Throws on text that
    /// is not a catalogue.
    void ProcessJsonData(const std::string& text);
    const std::optional<std::vector<std::shared_ptr<ThemeData>>>& themes() const { return _themes; }
    const std::string& url() const { return _url; }

    /// https, or a file URL inside the streaming-assets folder.
    static bool IsAllowedAddress(const std::string& url);

private:
    Engine::Task<std::optional<std::vector<std::shared_ptr<ThemeData>>>> Load(Engine::InScope scope,
                                                                             Engine::CancellationToken token);

    Engine::TaskScope _scope;
    std::string _url;
    std::optional<std::vector<std::shared_ptr<ThemeData>>> _themes;
};

}  // namespace Mosskit
