// zorv-tool product load: loads a product as a launch does (configuration, global data, recipe,
// every sub-model's documents through the request pipeline, the instruction readers, the device
// compatibility check) and prints what it holds.
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "Command.h"
#include "ContentSession.h"
#include "engine/core/PlayerLoop.h"
#include "engine/scene/GameObject.h"  // before the instruction headers (see SkuLoader.h)
#include "engine/io/Json.h"
#include "engine/web/WebRequest.h"
#include "engine/web/WebRequestTransport.h"
#include "host/CompositionRoot.h"
#include "instructions/Exceptions.h"
#include "instructions/Queries/StepQueries.h"
#include "modelsdk/Assets/RequestOperator.h"
#include "modelsdk/Logging/LogManager.h"
#include "platform/loading/DataModels/ElementsData.h"
#include "platform/loading/Product/BiLoadManager.h"
#include "platform/loading/Config/ContentRoot.h"
#include "platform/loading/Product/SkuLoader.h"
#include "platform/loading/Product/ZorvCompatibility.h"

namespace
{
using namespace ZORVPlatform;

// Exit statuses (also in --help).
enum Exit : int
{
    Loaded = 0,
    LoadFailed = 1,
    UsageError = 2,
    // Returned only after the whole result has been printed, so a caller that gets 3 still has
    // complete output to read.
    UnsupportedDevice = 3,
    // Set apart from LoadFailed by the popup id that Load derives from the exception.
    ProductNotFound = 4,
};

constexpr const char* kUsage =
    "usage: zorv-tool product load --product N [--content DIR|--url URL] [--ca-file FILE] [--locale L] [--json]\n";

// The short form for mistakes on the command line; the full text is left to Help, which writes to
// the stream it is given.
int Usage()
{
    std::fprintf(stderr, "%s(zorv-tool product load --help for more)\n", kUsage);
    return UsageError;
}

void Help(std::FILE* to)
{
    std::fprintf(
        to,
        "%s\n"
        "Loads a product as a launch does: the configuration and global data, the recipe, and every\n"
        "sub-model's documents through the request pipeline, then prints what it holds.\n\n"
        "  --product N     the product number (letters, digits, '-' and '_')\n"
        "  --content DIR   a content folder (default: the bundled samples/content)\n"
        "  --url URL       a content service or a server of a content tree instead of a folder\n"
        "  --ca-file FILE  trust the certificate authority in this PEM file for https (a private\n"
        "                  deployment or a test server); the system's store is used without it\n"
        "  --locale L      the locale of the configuration and enrichment (default en-US)\n"
        "  --json          print the result as one JSON document on standard output\n\n"
        "Progress and errors go to standard error; standard output holds only the result.\n\n"
        "exit status:\n"
        "  0  loaded\n"
        "  1  the load failed (the error names the file or address and why)\n"
        "  2  usage error\n"
        "  3  loaded, but the product is not supported on this device\n"
        "  4  the product does not exist (\"SkuDoesNotExistPopup\")\n",
        kUsage);
}

// An empty string means the option was not given. Run keeps that true by refusing empty values, so
// locale is never empty either.
struct Options
{
    std::string product;
    std::string content;
    std::string url;
    std::string caFile;
    std::string locale = "en-US";
    bool json = false;
};

// Shows load progress on standard error in one of two forms: a bar redrawn in place on a terminal,
// or one plain line per report when the stream is redirected, where carriage returns would only
// clutter a log.
class Progress
{
public:
    Progress() : _terminal(::isatty(STDERR_FILENO) == 1) {}
    void Report(float value)
    {
        if (_terminal)
        {
            // Rounds to the nearest of 30 cells: 0.25 gives 7.5 + 0.5 = 8, so 8 marks, 22 blanks
            // and 25%. The value has to stay within 0 to 1, because 30 - filled is converted to an
            // unsigned length.
            const int filled = static_cast<int>(value * 30.0f + 0.5f);
            std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(static_cast<size_t>(filled), '#').c_str(),
                         std::string(static_cast<size_t>(30 - filled), ' ').c_str(), static_cast<int>(value * 100.0f));
            // Until the bar is full the cursor stays on its line, ready for the next carriage
            // return; the newline releases it.
            if (value >= 1.0f)
                std::fprintf(stderr, "\n");
        }
        else
        {
            std::fprintf(stderr, "progress %.2f\n", static_cast<double>(value));
        }
        std::fflush(stderr);
    }
    // Ends a half-drawn bar, so that the error message starts on a line of its own. Redirected
    // output needs nothing, since each report already ended its line.
    void Abort()
    {
        if (_terminal)
            std::fprintf(stderr, "\n");
    }

private:
    bool _terminal;
};

// The result carries its own quotes and escapes, so the format strings below place it with a bare
// %s.
std::string JsonText(const std::string& s)
{
    return Engine::Json(s).dump();
}

// Runs the frame loop (transport, request operator, engine frames) until the task ends.
template <class T>
T Drive(Engine::Task<T> task, Engine::WebRequestTransport& transport, VEXO::ModelSDK::RequestOperator& op)
{
    using clock = std::chrono::steady_clock;
    // A steady clock, so that a change of the system time can neither trigger the limit nor
    // produce a negative frame time.
    const auto start = clock::now();
    auto last = start;
    while (!task.IsCompleted())
    {
        // The limit holds for one task, not for the whole load: Load calls Drive four times, and
        // each call starts its own ten minutes. The exception reaches Load's handler like any
        // other load failure.
        if (clock::now() - start > std::chrono::minutes(10))
            throw SkuLoadFailedException();
        // Keeps the wait from occupying a core. The pause is part of the measured dt, so the
        // engine's time still follows real time.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto now = clock::now();
        const float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        // Transport first, then the operator, then the engine frame: a response that arrives in
        // this turn can be picked up by the later two without waiting for the next one.
        transport.Pump(dt);
        op.Update();
        Engine::PlayerLoop::Instance().Tick(dt);
    }
    return task.Result();
}

// Adapts Progress to the interface the loader reports through. It holds only a reference, so the
// Progress must outlive it; Load declares them in that order.
class ProgressSink : public Engine::IProgress<float>
{
public:
    explicit ProgressSink(Progress& progress) : _progress(progress) {}
    void Report(float value) override { _progress.Report(value); }

private:
    Progress& _progress;
};

// Expects options that Run has checked: a plain product number and at most one of content and url.
// It settles the content root, drives the load task by task, and prints only once everything has
// loaded, so a failed load leaves standard output empty.
int Load(const Options& o)
{
    namespace fs = std::filesystem;
    std::string base;
    if (!o.url.empty())
    {
        base = ContentRootUrl(o.url);
    }
    else
    {
        const auto dir = ZorvTool::ContentFolder("product", o.content);
        if (!dir)
            return UsageError;
        base = ContentRootUrl(dir->string());
    }
    // Done before the transport is created and the first request is sent, so that no connection is
    // made without the certificate. The error_code overload turns an unreadable path into "not a
    // file" instead of an exception, and the absolute path no longer depends on the working
    // directory.
    if (!o.caFile.empty())
    {
        std::error_code ec;
        if (!fs::is_regular_file(o.caFile, ec))
        {
            std::fprintf(stderr, "zorv-tool product: %s: no such certificate file\n", o.caFile.c_str());
            return UsageError;
        }
        Engine::WebRequest::SetCertificateAuthorityFile(fs::absolute(o.caFile).string());
    }

    // Quiet logs (the command's output is the product) and the content as the embedded default:
    // every address under the documents' placeholder base is served from the chosen root.
    Engine::WebRequestTransport transport;
    ZorvTool::ComposeOverContent(base, transport);
    auto op = VEXO::ModelSDK::RequestOperator::InstancePtr();

    LoadArgs args;
    args.SkuId = o.product;
    // Cultures name the configuration document; the content tree names them in lower case.
    std::string locale = o.locale;
    // "en-US" becomes "en-us". The cast matters because tolower is undefined for negative values,
    // which a plain char can hold for bytes above 127.
    for (char& c : locale)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    args.Locale = locale;
    ZorvAppSettings settings;
    BiLoadManager manager(BiLoadManagerOptions(args, settings), nullptr);

    Progress progress;
    ProgressSink sink(progress);
    std::shared_ptr<SkuAssetAccessor> accessor;
    std::shared_ptr<GlobalDataAccessor> globalData;
    // Declared outside the try block because the handler reads it: a null loader means the failure
    // came before the product itself was being loaded.
    std::shared_ptr<SkuLoader> loader;
    std::string loadedLocale;
    try
    {
        auto configuration = Drive(manager.GetConfigurationAccessor(), transport, *op);
        // Taken from the configuration that was loaded, not from the option, so the printed locale
        // can differ from the requested one; without a configuration it is empty.
        loadedLocale = configuration ? configuration->ContentLanguage : std::string();
        globalData = Drive(manager.GetGlobalDataAccessor(), transport, *op);
        loader = Drive(manager.GetSkuLoader({}, o.product, "", ""), transport, *op);
        // The only step that receives the sink, so the configuration and global data stages show
        // no progress.
        accessor = Drive(loader->Load(&sink), transport, *op);
    }
    catch (...)
    {
        progress.Abort();
        // Kept as an exception_ptr because two helpers examine it: one picks the popup id, the
        // other writes the description, helped by the partly loaded product when there is a
        // loader.
        const auto error = std::current_exception();
        const std::string popup = PopUpIdForLoadFailure(error);
        // Before the product: the configuration or the global data (the configuration service).
        const std::string stage = loader ? "product " + o.product : std::string("configuration and global data");
        std::fprintf(stderr, "zorv-tool product: %s: %s: %s\n", popup.c_str(), stage.c_str(),
                     DescribeLoadFailure(error, loader ? loader->CurrentSkuDraft().get() : nullptr).c_str());
        return popup == "SkuDoesNotExistPopup" ? ProductNotFound : LoadFailed;
    }
    const auto sku = accessor->SkuInfo();

    // The device check over the loaded performance configurations (none: no requirements).
    const bool compatible = ZorvCompatibility(globalData->SkuPerformanceConfig).IsSkuCompatible(sku->Id);

    if (o.json)
    {
        // The document is written in pieces: this opens the subModels array, the loop adds one
        // object per sub-model, and the "]}" after the loop closes it. A change to one piece has
        // to keep the others balanced.
        std::printf("{\"product\":%s,\"locale\":%s,\"suitability\":%d,\"compatible\":%s,\"subModels\":[",
                    JsonText(sku->Id).c_str(), JsonText(loadedLocale).c_str(), sku->Suitability,
                    compatible ? "true" : "false");
    }
    else
    {
        std::printf("product %s (suitability %d+, %s on this device, locale %s)\n", sku->Id.c_str(),
                    sku->Suitability, compatible ? "compatible" : "UNSUPPORTED", loadedLocale.c_str());
    }
    bool first = true;
    for (const auto& subModel : sku->SubModels)
    {
        // May be null; the sub-model is then still listed, with 0 bags and 0 bricks.
        auto* experience = subModel->BuildingExperience();
        const auto version = subModel->KordlVersion();
        size_t bricks = 0;
        size_t bags = 0;
        if (experience)
        {
            // The bricks of the sub-model, each once: a brick placed in several steps, or built by
            // several instructions (alternative builds of one set), is still one brick, and an
            // instruction's configured copy stands for the brick it copies.
            std::unordered_set<const VEXO::QUIBLib::Brick*> distinct;
            // Example: brick A appears in two instructions, and a third holds a copy whose
            // OriginalBrick is A. All three insert A, so the count is 1. Only one step back is
            // taken, so a copy of a copy counts as the copy it was made from. Null instructions
            // and bricks, and instructions without a root sub-build, are skipped.
            for (auto* instruction : experience->BuildingInstructions)
                if (instruction && instruction->RootSubBuild)
                    for (const auto* brick :
                         VEXO::ModelSDK::SubBuildExtensions::GetBricks(instruction->RootSubBuild))
                        if (brick)
                            distinct.insert(brick->OriginalBrick ? brick->OriginalBrick : brick);
            bricks = distinct.size();
            if (experience->Bags)
                bags = experience->Bags->Numbered.size();
        }
        // Collected before the output branches, so both forms list the same names in the same
        // order.
        std::vector<std::string> paths;
        for (const auto& path : subModel->RecipePaths)
            paths.push_back(path.Name);
        if (o.json)
        {
            // The comma goes in front of every object but the first, so two sub-models give
            // {...},{...} with nothing trailing. The path names below follow the same pattern,
            // using their index.
            std::printf("%s{\"vxid\":%s,\"name\":%s,\"version\":\"%d.%d\",\"bags\":%zu,\"bricks\":%zu,\"paths\":[",
                        first ? "" : ",", JsonText(subModel->VxId).c_str(), JsonText(subModel->Name).c_str(),
                        version.Major, version.Minor, bags, bricks);
            for (size_t i = 0; i < paths.size(); ++i)
                std::printf("%s%s", i ? "," : "", JsonText(paths[i]).c_str());
            std::printf("]}");
        }
        else
        {
            std::printf("  %-10s %-24s KORDL %d.%d  bags %zu  bricks %zu\n", subModel->VxId.c_str(),
                        subModel->Name.c_str(), version.Major, version.Minor, bags, bricks);
            for (const auto& path : paths)
                std::printf("      path: %s\n", path.c_str());
        }
        first = false;
    }
    if (o.json)
        std::printf("]}\n");
    // The manager goes first, while the operator and the composition it loaded through still
    // exist; then the operator, then the composition.
    manager.Dispose();
    VEXO::ModelSDK::RequestOperator::DestroyInstance();
    Tavro::CompositionRoot::Reset();
    return compatible ? Loaded : UnsupportedDevice;
}

// Checks everything that can be judged from the arguments alone, then hands over to Load. A
// repeated option simply overwrites the earlier value.
int Run(const std::vector<std::string>& a)
{
    if (a.empty() || a[0] != "load")
        return Usage();
    Options o;
    for (size_t i = 1; i < a.size(); ++i)
    {
        // An empty value is none: `--url ""` loaded the sample content in its place.
        const auto value = [&](std::string& out)
        {
            // On false i has not moved, and since no later comparison matches the same option, the
            // argument falls through to Usage() like an unknown one.
            if (i + 1 >= a.size() || a[i + 1].empty())
                return false;
            out = a[++i];
            return true;
        };
        if (a[i] == "--product" && value(o.product))
            continue;
        if (a[i] == "--content" && value(o.content))
            continue;
        if (a[i] == "--url" && value(o.url))
            continue;
        if (a[i] == "--locale" && value(o.locale))
            continue;
        if (a[i] == "--ca-file" && value(o.caFile))
            continue;
        if (a[i] == "--json")
        {
            o.json = true;
            continue;
        }
        return Usage();
    }
    // A folder and an address exclude each other, since Load can serve only one root. Giving
    // neither is fine: Load then asks ContentFolder with an empty name.
    if (o.product.empty() || (!o.content.empty() && !o.url.empty()))
        return Usage();
    // The product number becomes part of a path and an address: letters, digits, '-' and '_' only.
    for (char c : o.product)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
        {
            std::fprintf(stderr, "zorv-tool product: not a product number: %s\n", o.product.c_str());
            return UsageError;
        }
    // Load handles failures of the load itself; this catches what is thrown outside that part,
    // such as while resolving the content root or printing the result.
    try
    {
        return Load(o);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "zorv-tool product: %s\n", e.what());
        return LoadFailed;
    }
}

}  // namespace

ZORV_TOOL_COMMAND("product", "load a product as a launch does and print its sub-models", Run, Help);
