#pragma once
// Developer commands of zorv-tool. Each command group lives in its own source file in
// this folder and registers itself with ZORV_TOOL_COMMAND; main.cpp dispatches and answers
// "--help" for every group alike.
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace ZorvTool
{
struct Command
{
    std::string group;    // first word: "model", "cache", "product", ...
    std::string summary;  // one line for --help
    // Receives the words after the group; returns the process exit status.
    std::function<int(const std::vector<std::string>& args)> run;
    // Prints the group's usage (main prints it to standard output, status 0, when the words
    // hold "--help" or "-h"; the commands print it to standard error on a usage error).
    std::function<void(std::FILE* to)> usage;
};

std::vector<Command>& Commands();

/// A product number or sub-model id as a command takes it: letters, digits, '-' and '_' only (it
/// becomes part of content addresses and file names).
inline bool IsPlainName(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            return false;
    return true;
}

/// A whole number written in decimal digits only (no sign, no suffix, no spaces) that fits.
inline bool ParseWholeNumber(const std::string& text, std::uint64_t& value)
{
    if (text.empty())
        return false;
    // from_chars takes no sign for an unsigned type, no leading space and no "0x".
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

/// A whole number from `min` to `max`, as ParseWholeNumber reads it.
inline bool ParseCount(const std::string& text, int& value, int min, int max)
{
    std::uint64_t number = 0;
    if (!ParseWholeNumber(text, number) || number < static_cast<std::uint64_t>(min) ||
        number > static_cast<std::uint64_t>(max))
        return false;
    value = static_cast<int>(number);
    return true;
}

/// "WxH" with both sides from 1 to `maxSide` pixels, each read as ParseCount reads it.
inline bool ParseSize(const std::string& text, int& width, int& height, int maxSide = 8192)
{
    const auto x = text.find('x');
    return x != std::string::npos && ParseCount(text.substr(0, x), width, 1, maxSide) &&
           ParseCount(text.substr(x + 1), height, 1, maxSide);
}

/// Says on standard error which value an option does not take, before the command's usage: the
/// usage alone left the user to find the wrong one among the words.
inline void TellBadValue(const char* command, const char* option, const std::string& value, const char* takes)
{
    std::fprintf(stderr, "zorv-tool %s: %s takes %s, not '%s'\n", command, option, takes, value.c_str());
}

/// False, having said which, when a product number or sub-model id was given but is no plain name.
inline bool NamesArePlain(const char* command, const std::string& product, const std::string& subModel)
{
    const char* takes = "letters, digits, '-' and '_'";
    if (!product.empty() && !IsPlainName(product))
        TellBadValue(command, "--product", product, takes);
    else if (!subModel.empty() && !IsPlainName(subModel))
        TellBadValue(command, "--sub-model", subModel, takes);
    else
        return true;
    return false;
}

inline constexpr const char* SizeValues = "WxH from 1x1 to 8192x8192";
inline constexpr const char* LargeSizeValues = "WxH from 1x1 to 16384x16384";
inline constexpr const char* StepValues = "a step number from 1";

/// The usage lines of `model`'s sub-commands, shared by their own errors and `model --help`.
inline constexpr const char* ModelFlowUsage = "zorv-tool model flow FILE";
inline constexpr const char* ModelGenerateUsage =
    "zorv-tool model generate FILE --out DIR [--content DIR] [--resources DIR] [--size WxH] [--no-picture]";

struct CommandRegistration
{
    explicit CommandRegistration(Command command) { Commands().push_back(std::move(command)); }
};
}  // namespace ZorvTool

#define ZORV_TOOL_CONCAT2(a, b) a##b
#define ZORV_TOOL_CONCAT(a, b) ZORV_TOOL_CONCAT2(a, b)
#define ZORV_TOOL_COMMAND(...) \
    static ::ZorvTool::CommandRegistration ZORV_TOOL_CONCAT(zorvToolCommand, __LINE__){::ZorvTool::Command{__VA_ARGS__}}
