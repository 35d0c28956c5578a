#pragma once
// The start shared by the commands that load a product from a content folder: the folder (the
// checked-in sample content by default), quiet logs, and the module composed as the embedded
// default, with a transport the command pumps itself, the request operator stepped on a steady
// clock, no disk cache and no launcher.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/web/WebRequestTransport.h"
#include "host/CompositionRoot.h"
#include "modelsdk/Assets/RequestOperator.h"
#include "modelsdk/Logging/LogManager.h"
#include "platform/loading/Config/ContentRoot.h"

namespace ZorvTool
{

/// The content folder named by --content (the sample content when empty); none, with a message
/// naming the command, when it is not a folder.
inline std::optional<std::filesystem::path> ContentFolder(const char* command, const std::string& content)
{
    const std::filesystem::path dir =
        content.empty() ? std::filesystem::path(ZORV_SOURCE_DIR) / "samples/content" : std::filesystem::path(content);
    if (!std::filesystem::is_directory(dir))
    {
        std::fprintf(stderr, "zorv-tool %s: %s: no such content folder\n", command, dir.string().c_str());
        return std::nullopt;
    }
    return dir;
}

/// Quiets the logs and composes the module over the content root (a folder or a URL).
inline void ComposeOverContent(const std::string& contentRoot, Engine::WebRequestTransport& transport)
{
    VEXO::ModelSDK::Logging::LoggingConfiguration quiet;
    VEXO::ModelSDK::Logging::LogManager::SetConfiguration(quiet);
    Tavro::CompositionOptions composition;
    composition.content = contentRoot;
    composition.transport = &transport;
    composition.requestOperatorOnFrameLoop = false;
    composition.dataDiskCache = false;
    composition.launcher = false;
    Tavro::CompositionRoot::Compose(composition);
    auto op = VEXO::ModelSDK::RequestOperator::InstancePtr();
    const auto start = std::chrono::steady_clock::now();
    op->SetClock([start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); });
}

}  // namespace ZorvTool
