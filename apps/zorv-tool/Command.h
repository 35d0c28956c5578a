#pragma once
// Developer commands of zorv-tool. Each command group lives in its own source file in
// this folder and registers itself with ZORV_TOOL_COMMAND; main.cpp dispatches.
#include <functional>
#include <string>
#include <vector>

namespace ZorvTool
{
struct Command
{
    std::string group;    // first word: "model", "cache", "product", ...
    std::string summary;  // one line for --help
    // Receives the words after the group; returns the process exit status.
    std::function<int(const std::vector<std::string>& args)> run;
};

std::vector<Command>& Commands();

struct CommandRegistration
{
    explicit CommandRegistration(Command command) { Commands().push_back(std::move(command)); }
};
}  // namespace ZorvTool

#define ZORV_TOOL_CONCAT2(a, b) a##b
#define ZORV_TOOL_CONCAT(a, b) ZORV_TOOL_CONCAT2(a, b)
#define ZORV_TOOL_COMMAND(...) \
    static ::ZorvTool::CommandRegistration ZORV_TOOL_CONCAT(zorvToolCommand, __LINE__){::ZorvTool::Command{__VA_ARGS__}}
