/*
 * Reads the host's launch text into typed argument records and makes a version of it fit for a
 * log. Both readers share one template: it parses the text, insists on an object, fills a default
 * record from its field list, then clamps the exit delay. A failure to parse or fill comes out as
 * LaunchArgsException. The backend stays plain text while reading and is resolved by a separate
 * call, so the readers accept a name that the resolver rejects.
 */
#include "host/HostRecords.h"

#include <algorithm>
#include <cctype>

#include "engine/io/JsonSerializer.h"

namespace Tavro::LaunchArgs
{

namespace
{

template <class T>
T Read(std::string_view json)
{
    const std::optional<Engine::Json> document = Engine::TryParseJson(json);
    if (!document)
    {
        throw LaunchArgsException("The launch arguments are not valid JSON.");
    }
    if (!document->is_object())
    {
        throw LaunchArgsException(document->is_null() ? "The launch arguments are null."
                                                      : "The launch arguments are not a JSON object.");
    }
    T args{};
    try
    {
        Engine::JsonConvert::Populate(*document, args);
    }
    catch (const Engine::JsonException& e)
    {
        // A conversion failure's message quotes the member's value, which may be the user's id or
        // progress, and this text is logged as an error and shown to the host: only the member is named.
        throw LaunchArgsException(
            "The launch arguments can't be read: " +
            (e.Path().empty() ? std::string("a member") : "the member '" + e.Path() + "'") +
            " has a value of the wrong type.");
    }
    catch (const std::exception& e)
    {
        throw LaunchArgsException(std::string("The launch arguments can't be read: ") + e.what());
    }
    // Done after filling, so the limit holds for whatever the host sent: -5 becomes 0 and 25000
    // becomes 10000.
    args.ExitDelay = ClampExitDelay(args.ExitDelay);
    return args;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal is given no end for b and would read past it
    // if a were longer.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values, which a plain char can hold for
               // non-ASCII bytes, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

int ClampExitDelay(int milliseconds)
{
    return std::clamp(milliseconds, 0, MaxExitDelayMs);
}

LaunchArgsVanilla ReadVanilla(std::string_view json)
{
    return Read<LaunchArgsVanilla>(json);
}

LaunchArgsKonvo ReadKonvo(std::string_view json)
{
    return Read<LaunchArgsKonvo>(json);
}

ServiceBackend ParseServiceBackend(std::string_view name)
{
    static constexpr std::pair<std::string_view, ServiceBackend> names[] = {
        {"NONE", ServiceBackend::NONE}, {"PRODUCTION", ServiceBackend::PRODUCTION},
        {"PROTECTED", ServiceBackend::PROTECTED}, {"QA", ServiceBackend::QA}, {"DEV", ServiceBackend::DEV}};
    for (const auto& [text, value] : names)
    {
        if (EqualsIgnoreCase(text, name))
        {
            return value;
        }
    }
    // An empty name ends here too, since its length matches no entry.
    throw LaunchArgsException("Unknown service backend '" + std::string(name) + "'.");
}

std::string RedactForLog(std::string_view json)
{
    std::optional<Engine::Json> document = Engine::TryParseJson(json);
    if (!document || !document->is_object())
    {
        return "<unreadable launch arguments, " + std::to_string(json.size()) + " characters>";
    }
    // Only the members known to say nothing about the user or the session are kept; anything
    // else (userId, sessionId, zorvProgress, members a newer host adds) is hidden.
    static constexpr std::string_view kept[] = {"productNumber", "locale",         "exitDelay",    "continue",
                                                "useLocalServer", "serviceBackend", "resetSession"};
    for (auto it = document->begin(); it != document->end(); ++it)
    {
        const bool keep = std::any_of(std::begin(kept), std::end(kept),
                                      [&](std::string_view name) { return EqualsIgnoreCase(it.key(), name); });
        // A kept name is hidden as well when it holds an object or array, whose contents could be
        // anything: {"locale":{"userId":"x"}} is logged as {"locale":"<redacted>"}.
        if (!keep || it.value().is_structured())
        {
            it.value() = "<redacted>";
        }
    }
    return Engine::WriteJson(*document);
}

}  // namespace Tavro::LaunchArgs
