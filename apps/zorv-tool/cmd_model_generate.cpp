// zorv-tool model generate FILE --out DIR [--content DIR] [--resources DIR] [--size WxH] [--no-picture]
// Builds the scene tree of an instruction file with the model generator (brick geometry from the
// content folder), writes the textures of its materials to DIR/ExportedTextures and, on the GL
// backend, a picture of the model to DIR/model.png; prints the tree.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Command.h"
#include "engine/scene/GameObject.h"  // before the instruction headers (see SceneBrick.h)
#include "engine/render/GlDevice.h"
#include "engine/web/WebRequestTransport.h"
#include "host/CompositionRoot.h"
#include "instructions/Log.h"
#include "modelsdk/Logging/LogManager.h"
#include "tools/Model/ModelGenerate.h"

namespace ZorvTool
{
namespace
{
namespace fs = std::filesystem;

int Usage()
{
    std::fprintf(stderr, "usage: %s\n", ModelGenerateUsage);
    return 2;
}

int Generate(const std::vector<std::string>& a)
{
    ZORVPlatform::Tools::ModelGenerateOptions options;
    std::string file, out, content, resources, size;
    bool picture = true;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        auto value = [&](std::string& target)
        {
            // An empty value is none given: an empty --content read the sample content instead.
            if (i + 1 >= a.size() || a[i + 1].empty())
                return false;
            target = a[++i];
            return true;
        };
        if ((a[i] == "--out" && value(out)) || (a[i] == "--content" && value(content)) ||
            (a[i] == "--resources" && value(resources)) || (a[i] == "--size" && value(size)))
            continue;
        if (a[i] == "--no-picture")
        {
            picture = false;
            continue;
        }
        if (a[i].rfind("--", 0) == 0 || !file.empty())
            return Usage();
        file = a[i];
    }
    if (file.empty() || out.empty())
        return Usage();
    if (!size.empty() && !ZorvTool::ParseSize(size, options.width, options.height))
    {
        ZorvTool::TellBadValue("model generate", "--size", size, ZorvTool::SizeValues);
        return Usage();
    }
    options.file = file;
    options.out = out;
    options.content = content.empty() ? fs::path(ZORV_SOURCE_DIR) / "samples/content" : fs::path(content);
    options.resources = resources.empty() ? fs::path(ZORV_SOURCE_DIR) / "resources" : fs::path(resources);
    if (!fs::is_regular_file(options.file))
    {
        std::fprintf(stderr, "zorv-tool model generate: no instruction file %s\n", file.c_str());
        return 2;
    }
    if (!fs::is_directory(options.content))
    {
        std::fprintf(stderr, "zorv-tool model generate: no content folder %s\n", options.content.string().c_str());
        return 2;
    }
    // Without the resources folder the bricks are built without their common parts (knobs, tubes):
    // a different tree, not a failure, so a folder that is not there is refused here.
    if (!fs::is_directory(options.resources))
    {
        std::fprintf(stderr, "zorv-tool model generate: %s: no such resources folder\n",
                     options.resources.string().c_str());
        return 2;
    }

    std::shared_ptr<Engine::IRenderBackend> backend;
    std::string renderer;
    if (picture)
    {
        std::string reason;
        auto device = Engine::GlDevice::Create(&reason);
        if (!device)
        {
            std::fprintf(stderr, "zorv-tool model generate: no GL device for the picture (%s); --no-picture skips it\n",
                         reason.c_str());
            return 1;
        }
        renderer = device->renderer();
        backend = std::make_shared<Engine::GlBackend>(device);
    }
    // The reader's error is reported once, below; the library logs stay quiet here.
    VEXO::QUIBLib::Log::Delegate.push_back([](VEXO::QUIBLib::Log::Severity, const std::string&) {});
    VEXO::ModelSDK::Logging::LoggingConfiguration quiet;
    VEXO::ModelSDK::Logging::LogManager::SetConfiguration(quiet);
    Engine::WebRequestTransport transport;
    Tavro::CompositionOptions composition;
    composition.content = options.content.string();
    composition.transport = &transport;
    composition.requestOperatorOnFrameLoop = false;
    composition.dataDiskCache = false;
    composition.launcher = false;
    Tavro::CompositionRoot::Compose(composition);

    const auto result = ZORVPlatform::Tools::GenerateModel(options, transport, backend);
    if (!result.error.empty())
    {
        std::fprintf(stderr, "zorv-tool model generate: %s\n", result.error.c_str());
        return 1;
    }
    std::printf("%s: %zu bricks\n", result.rootName.c_str(), result.bricks.size());
    for (const auto& brick : result.bricks)
        std::printf("  %-14s (%.3f, %.3f, %.3f)\n", brick.name.c_str(), brick.x, brick.y, brick.z);
    std::printf("%zu textures in %s\n", result.textures.size(), (options.out / "ExportedTextures").string().c_str());
    if (!result.picture.empty())
        std::printf("picture %s (%dx%d, %s)\n", result.picture.string().c_str(), options.width, options.height, renderer.c_str());
    return 0;
}
}  // namespace

int RunModelGenerate(const std::vector<std::string>& args)
{
    try
    {
        return Generate(args);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "zorv-tool model generate: %s\n", e.what());
        return 1;
    }
}
}  // namespace ZorvTool
