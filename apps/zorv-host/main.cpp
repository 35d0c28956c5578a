// zorv-host: the desktop stand-in for the host app. It registers the host's Java-side bridge class
// in the engine's interop registry, boots the module, prints every call the module makes to the
// host as one JSON line on stdout ({"call": name, "args": [...]}), starts an experience from a
// launch-arguments file or flags, answers host services from a script, and runs the frame loop.

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/ExperienceManagers.h"

#include "engine/core/Debug.h"
#include "engine/core/MainThread.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"
#include "engine/io/Application.h"
#include "engine/io/Json.h"
#include "engine/render/GlDevice.h"
#include "engine/render/ReadBack.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/ui/UIRenderer.h"
#include "engine/scene/graphics/Texture2D.h"
#include "engine/render/Light.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/systems/SceneSystems.h"
#include "engine/scene/device/Screen.h"
#include "platform/agents/StepView/StepViewDebugRequests.h"
#include "engine/scene/java/DisplayJavaClasses.h"
#include "engine/scene/java/JavaInterop.h"
#include "engine/scene/media/AudioSystem.h"
#include "host/AreaRegistration.h"
#include "platform/agents-framework/Experience/Root/ExperienceDebugRequests.h"
#include "platform/agents-framework/Services/Localization/LocalizationTables.h"
#include "host/CompositionRoot.h"
#include "host/EntryPoint.h"
#include "host/NativeBridge.h"
#include "host/WebSocketApi.h"

namespace
{

const char* const Usage = R"(usage: zorv-host [options]
  --experience vanilla|konvo   start this experience once the module has loaded
  --launch FILE                launch arguments (JSON) for the start
  --product N                  product number of the launch (with --launch or --product alone the
                               experience is vanilla)
  --user ID                    user id of the launch
  --locale L                   locale of the launch
  --exit-delay S               exit delay of the launch in seconds (0 ... 10)
  --content DIR|URL            root of the content services (default: samples/content/)
  --device FILE                device profile (JSON) to play
  --script FILE                timed host calls and host answers (JSON)
  --exit-after S               the host requests the exit after S seconds of frame time
  --fixed-step MS              run as fast as possible with a fixed frame step (at most 60000)
  --websocket-api PORT         also offer the host API over a websocket on 127.0.0.1:PORT
  --websocket-token-file FILE  the token a websocket client must send, read from FILE (its
                               first line, without blanks around it); generated and printed on
                               stderr when missing
  --capture S:FILE.png         write the screen after S seconds of frame time to FILE.png, as
                               drawn with the UI (repeatable; draws on the GL device even with
                               --fixed-step); with neither --exit-after, --script nor
                               --websocket-api the run ends after the last capture
  --audio default|none|FILE.wav  sound output: ALSA's default device (real-time runs; the null
                               output when no device opens or with --fixed-step), none, or a WAV file
  --help                       this text
Script: {"events": [{"at": S, "call": "OnRequestExperienceExit", "args": [...]}, ...],
         "answers": {"OnLogin": {"call": "OnLoginComplete", "args": ["{...}"]}, ...}}
  The calls "PopupPrimaryAction", "PopupSecondaryAction" and "ClosePopup" answer the popup on
  screen (an event or an answer, e.g. "answers": {"OnLoadingError": {"call": "ClosePopup"}}).
  "StepNext", "StepBack" and "StepSlider" (args [index]) press the step view's next and previous
  buttons and drag its slider to a step.
  A load-failure popup ("OnLoadingError") that the script does not answer gets its primary button.
  A script call that fails when played, or that the run ends before, makes the run's status 1.
)";

struct Options
{
    std::string experience;
    std::string launchFile;
    std::optional<std::string> product, user, locale;
    std::optional<double> exitDelay;
    std::string content = std::string(ZORV_SOURCE_DIR) + "/samples/content/";
    std::string device;
    std::string script;
    std::optional<double> exitAfter;
    std::optional<double> fixedStepMs;
    std::optional<int> websocketPort;
    std::string websocketTokenFile;
    struct Capture
    {
        double at = 0.0;
        std::string file;
    };
    std::vector<Capture> captures;
    std::string audio = "default";
};

constexpr double MaxFixedStepMs = 60000.0;

[[noreturn]] void Fail(const std::string& message)
{
    std::cerr << "zorv-host: " << message << "\n" << Usage;
    std::exit(2);
}

/// The calls a script may make besides the module's own: they answer the popup or work the step view.
constexpr auto DeveloperCallNames = std::to_array<const char*>(
    {"PopupPrimaryAction", "PopupSecondaryAction", "ClosePopup", "StepNext", "StepBack", "StepSlider"});

template <std::size_t N>
bool Lists(const std::array<const char*, N>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

/// A misspelt call would only fail once played, in a run that still ended well.
void CheckScriptCall(const std::string& call)
{
    if (!Lists(Tavro::HostCallbackNames, call) && !Lists(DeveloperCallNames, call))
        Fail("the script calls " + call + ", which is neither a call of the module nor a developer call");
}

double Number(const std::string& flag, const std::string& text)
{
    try
    {
        std::size_t used = 0;
        const double value = std::stod(text, &used);
        // "nan" and "inf" are no times, steps or ports: a run given one never ended.
        if (used == text.size() && std::isfinite(value))
        {
            return value;
        }
    }
    catch (const std::exception&)
    {
    }
    Fail(flag + " needs a number, got '" + text + "'");
}

Options Parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i)
    {
        const std::string flag = argv[i];
        if (flag == "--help" || flag == "-h")
        {
            // The usage is what was asked for: one that went nowhere (a full disk) is no answer.
            std::cout << Usage << std::flush;
            if (!std::cout)
            {
                std::cerr << "zorv-host: the usage could not be written to standard output\n";
                std::exit(1);
            }
            std::exit(0);
        }
        if (i + 1 >= argc)
        {
            Fail("unknown option or missing value: " + flag);
        }
        const std::string value = argv[++i];
        if (flag == "--experience")
        {
            if (value != "vanilla" && value != "konvo")
                Fail("--experience is vanilla or konvo");
            o.experience = value;
        }
        else if (flag == "--launch")
            o.launchFile = value;
        else if (flag == "--product")
            o.product = value;
        else if (flag == "--user")
            o.user = value;
        else if (flag == "--locale")
            o.locale = value;
        else if (flag == "--exit-delay")
        {
            o.exitDelay = Number(flag, value);
            if (*o.exitDelay < 0 || *o.exitDelay > 10)
                Fail("--exit-delay needs a time from 0 to 10 seconds");
        }
        else if (flag == "--content")
        {
            // Content the services can't serve failed only at the launch, naming another address.
            if (const std::size_t scheme = value.find("://"); scheme != std::string::npos)
            {
                std::string name = value.substr(0, scheme);
                std::transform(name.begin(), name.end(), name.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                if (name != "http" && name != "https" && name != "file")
                    Fail("--content is a folder or an http, https or file URL, got '" + value + "'");
            }
            else if (std::error_code ec; !std::filesystem::is_directory(value, ec))
                Fail("--content: there is no folder " + value);
            o.content = value;
        }
        else if (flag == "--device")
            o.device = value;
        else if (flag == "--script")
            o.script = value;
        else if (flag == "--exit-after")
        {
            o.exitAfter = Number(flag, value);
            if (*o.exitAfter < 0)
                Fail("--exit-after needs a time of 0 seconds or more");
        }
        else if (flag == "--fixed-step")
        {
            o.fixedStepMs = Number(flag, value);
            // The frame loop steps in float seconds: a step that rounds to nothing never ends, and
            // one of years (1e11 ms) never got the module loaded.
            if (*o.fixedStepMs <= 0 || static_cast<float>(*o.fixedStepMs / 1000.0) <= 0.0f)
                Fail("--fixed-step needs a positive step");
            if (*o.fixedStepMs > MaxFixedStepMs)
                Fail("--fixed-step needs a step of at most " +
                     std::to_string(static_cast<int>(MaxFixedStepMs)) + " ms");
        }
        else if (flag == "--websocket-api")
        {
            const double port = Number(flag, value);
            if (port < 1 || port > 65535 || port != std::floor(port))
                Fail("--websocket-api needs a port from 1 to 65535");
            o.websocketPort = static_cast<int>(port);
        }
        else if (flag == "--websocket-token")
            // Every user of the machine can read a process's command line.
            Fail(
                "--websocket-token is gone: a token on the command line can be read by every user of "
                "the machine; put it in a file and give --websocket-token-file FILE");
        else if (flag == "--websocket-token-file")
            o.websocketTokenFile = value;
        else if (flag == "--capture")
        {
            const std::size_t colon = value.find(':');
            if (colon == std::string::npos || colon == 0 || colon + 1 == value.size())
                Fail("--capture needs S:FILE.png, got '" + value + "'");
            const double at = Number(flag, value.substr(0, colon));
            if (!(at >= 0.0))
                Fail("--capture needs a time of 0 seconds or more");
            o.captures.push_back({at, value.substr(colon + 1)});
        }
        else if (flag == "--audio")
        {
            const bool wav = value.size() > 4 && value.compare(value.size() - 4, 4, ".wav") == 0;
            if (value != "default" && value != "none" && !wav)
                Fail("--audio is default, none or a .wav file");
            o.audio = value;
        }
        else
            Fail("unknown option: " + flag);
    }
    // A launch file or a product number is a single-device launch unless said otherwise.
    if ((!o.launchFile.empty() || o.product) && o.experience.empty())
    {
        o.experience = "vanilla";
    }
    // Without a launch they would go nowhere, in a run that ends well as if they had been taken.
    if (o.experience.empty() && (o.user || o.locale || o.exitDelay))
    {
        Fail(
            "--user, --locale and --exit-delay belong to a launch: give --product, --launch or --experience "
            "too");
    }
    // Without the websocket host API the token guards nothing: the run went on without the API the
    // token was given for, and ended well.
    if (!o.websocketTokenFile.empty() && !o.websocketPort)
    {
        Fail("--websocket-token-file belongs to --websocket-api: give --websocket-api PORT too");
    }
    return o;
}

std::string ReadFile(const std::string& path)
{
    // A folder opens as a stream and reads as nothing: it would pass for an empty file.
    std::error_code ec;
    std::ifstream in(path, std::ios::binary);
    if (!in || std::filesystem::is_directory(path, ec))
    {
        Fail("can't read " + path);
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
    {
        Fail("can't read " + path);
    }
    return text.str();
}

Engine::Json ToJson(const Engine::JavaValue& value)
{
    if (const auto* s = std::get_if<std::string>(&value))
        return *s;
    if (const auto* i = std::get_if<int>(&value))
        return *i;
    if (const auto* l = std::get_if<long long>(&value))
        return *l;
    if (const auto* b = std::get_if<bool>(&value))
        return *b;
    if (const auto* f = std::get_if<float>(&value))
        return *f;
    if (const auto* v = std::get_if<std::vector<int>>(&value))
        return *v;
    return nullptr;
}

Engine::JavaValue FromJson(const Engine::Json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number_integer())
    {
        // A number past an int's range stays whole and is no int argument (it was cut to 32 bits).
        if (value.is_number_unsigned() &&
            value.get<unsigned long long>() > static_cast<unsigned long long>(LLONG_MAX))
            return value.get<float>();
        const auto whole = value.get<long long>();
        if (whole >= INT_MIN && whole <= INT_MAX)
            return static_cast<int>(whole);
        return whole;
    }
    if (value.is_number())
        return value.get<float>();
    if (value.is_null())
        return std::monostate{};
    return Engine::WriteJson(value);
}

struct HostApp
{
    std::mutex outMutex;
    std::shared_ptr<Engine::AndroidJavaProxy> proxy;
    Engine::Json answers = Engine::Json::object();
    std::unique_ptr<Tavro::WebSocketApi> websocket;
    bool loaded = false;
    bool experienceStarted = false;
    /// Starts handed to the module whose launch has not ended yet (by its exit end or its refusal).
    int openLaunches = 0;
    /// Refused launches reported so far.
    int refusals = 0;
    bool done = false;
    int exitCode = 0;

    void Print(const std::string& call, const Engine::JavaArgs& args)
    {
        Engine::Json line = Engine::Json::object();
        line["call"] = call;
        line["args"] = Engine::Json::array();
        for (const auto& a : args)
        {
            line["args"].push_back(ToJson(a));
        }
        std::lock_guard lock(outMutex);
        std::cout << Engine::WriteJson(line) << std::endl;
    }

    /// The popup on screen answered through the experience's debug requests: whether it was, or
    /// nothing for another call.
    static std::optional<bool> AnswerPopup(const std::string& method)
    {
        std::unique_ptr<ZORVPlatform::PAC::DebugRequest> request;
        if (method == "PopupPrimaryAction")
            request = std::make_unique<ZORVPlatform::Experience::DebugRequestPrimaryPopupAction>();
        else if (method == "PopupSecondaryAction")
            request = std::make_unique<ZORVPlatform::Experience::DebugRequestSecondaryPopupAction>();
        else if (method == "ClosePopup")
            request = std::make_unique<ZORVPlatform::Experience::DebugRequestClosePopup>();
        else
            return std::nullopt;
        // With no popup on screen the popup manager takes the call and does nothing: the call did
        // not do what it was played for.
        ZORVPlatform::Experience::DebugRequestHasActivePopup query;
        const auto shown = std::dynamic_pointer_cast<ZORVPlatform::PAC::DebugRequestResponse<bool>>(
            Tavro::EntryPoint::HandleDebugRequest(query));
        if (shown && !shown->Result)
        {
            std::cerr << "zorv-host: " << method << ": there is no popup on screen\n";
            return false;
        }
        if (!shown || !Tavro::EntryPoint::HandleDebugRequest(*request))
        {
            std::cerr << "zorv-host: " << method << ": no popup manager answered\n";
            return false;
        }
        return true;
    }

    /// The developer calls "StepNext", "StepBack" and "StepSlider" (args: [index]) press the step
    /// view's buttons or drag its slider: whether the step view answered, or nothing for another call.
    static std::optional<bool> AnswerStepView(const std::string& method, const Engine::JavaArgs& args)
    {
        using Request = ZORVPlatform::Agents::AbstractTimelineView::DebugRequestStepViewInput;
        std::unique_ptr<Request> request;
        if (method == "StepNext")
            request = std::make_unique<Request>(Request::Input::Next, 0);
        else if (method == "StepBack")
            request = std::make_unique<Request>(Request::Input::Back, 0);
        else if (method == "StepSlider")
        {
            const int* index = args.empty() ? nullptr : std::get_if<int>(&args.front());
            if (index == nullptr)
            {
                std::cerr << "zorv-host: StepSlider needs a step index, as in \"args\": [3]\n";
                return false;
            }
            request = std::make_unique<Request>(Request::Input::Slider, *index);
        }
        else
            return std::nullopt;
        if (!Tavro::EntryPoint::HandleDebugRequest(*request))
        {
            std::cerr << "zorv-host: " << method << ": no step view answered\n";
            return false;
        }
        return true;
    }

    /// The host calls into the module; false when the call failed (said on stderr).
    bool Invoke(const std::string& method, const Engine::JavaArgs& args)
    {
        if (const std::optional<bool> answered = AnswerPopup(method))
            return *answered;
        if (const std::optional<bool> answered = AnswerStepView(method, args))
            return *answered;
        // Once the run has ended the module is on its way out (the last frames, the unload): a call
        // a websocket client makes then would start a launch that the unload cuts off unreported.
        if (done)
        {
            std::cerr << "zorv-host: the run has ended; dropped " << method << "\n";
            return false;
        }
        if (!proxy)
        {
            std::cerr << "zorv-host: the module has not handed over its callbacks yet; dropped " << method << "\n";
            return false;
        }
        // Until "OnPluvoLoaded" the module's callbacks are not connected and it drops every call
        // (a websocket client may call that early): a start dropped so is no launch to wait for.
        if (!loaded)
        {
            std::cerr << "zorv-host: the module has not loaded yet; dropped " << method << "\n";
            return false;
        }
        // Counted before the call: a launch the module refuses is reported while the call runs.
        const bool start = method == "OnStartVanillaExperience" || method == "OnStartKonvoExperience";
        if (start)
            ++openLaunches;
        try
        {
            proxy->Invoke(method, args);
            return true;
        }
        catch (const std::exception& e)
        {
            if (start)
                --openLaunches;
            std::cerr << "zorv-host: " << method << ": " << e.what() << "\n";
            return false;
        }
    }

    /// A call of the run's own (its start, the script's events and answers): one that failed did not
    /// do what the run asked for, which fails the run.
    void Play(const std::string& method, const Engine::JavaArgs& args)
    {
        if (!Invoke(method, args))
            exitCode = 1;
    }

    void Answer(const std::string& call)
    {
        const Engine::Json* answer = Engine::FindMember(answers, call);
        if (!answer || !answer->is_object())
        {
            // Nobody is there to press a button: a load-failure popup gets its primary one, so a
            // failed launch still reaches its exit.
            // A refused launch reports its error and its refusal at once and shows no popup: a
            // press would find none, or the popup of another experience that still runs.
            if (call == "OnLoadingError")
                Engine::MainThread::Post(
                    [this, refused = refusals]
                    {
                        if (!done && refusals == refused)
                            AnswerPopup("PopupPrimaryAction");
                    });
            return;
        }
        const std::string method = answer->value("call", std::string());
        Engine::JavaArgs args;
        if (const Engine::Json* a = Engine::FindMember(*answer, "args"); a && a->is_array())
        {
            for (const auto& v : *a)
                args.push_back(FromJson(v));
        }
        // A press on the load-failure popup is no answer to a refused launch, which shows none: it
        // would find no popup, or press the popup of another experience that still runs.
        const bool pressesPopup =
            call == "OnLoadingError" &&
            (method == "PopupPrimaryAction" || method == "PopupSecondaryAction" || method == "ClosePopup");
        // Answer on the next frame, as a host would after its UI has run. Once the run has ended the
        // module is on its way out: the answer is not played, as a script call the run ended before.
        Engine::MainThread::Post(
            [this, call, method, args, pressesPopup, refused = refusals]
            {
                if (pressesPopup && refusals != refused)
                    return;
                if (done)
                {
                    std::cerr << "zorv-host: script answer " << method << " to " << call
                              << ": the run ended before it\n";
                    exitCode = 1;
                    return;
                }
                Play(method, args);
            });
    }

    void Mirror(const std::string& call, const Engine::JavaArgs& args)
    {
        if (!websocket)
            return;
        const std::string text = args.empty() ? std::string() : std::get<std::string>(args[0]);
        static const std::map<std::string, void (Tavro::WebSocketApi::*)(const std::string&)> withText = {
            {"OnExitZorv", &Tavro::WebSocketApi::OnExitZorv},
            {"OnSkuLoaded", &Tavro::WebSocketApi::OnSkuLoaded},
            {"OnUserSettingsUpdated", &Tavro::WebSocketApi::OnUserSettingsUpdated},
            {"OnOrientationChangeRequested", &Tavro::WebSocketApi::OnOrientationChangeRequested},
            {"OnSkuProgressUpdated", &Tavro::WebSocketApi::OnSkuProgressUpdated},
            {"OnKVSkuProgressUpdated", &Tavro::WebSocketApi::OnKVSkuProgressUpdated},
            {"OnLoadingProgress", &Tavro::WebSocketApi::OnLoadingProgress},
            {"OnShowLoadingScreen", &Tavro::WebSocketApi::OnShowLoadingScreen},
            {"OnHideLoadingScreen", &Tavro::WebSocketApi::OnHideLoadingScreen},
            {"OnSetLoadingScreenProductId", &Tavro::WebSocketApi::OnSetLoadingScreenProductId},
            {"OnLoadingError", &Tavro::WebSocketApi::OnLoadingError},
            {"OnOpenUrl", &Tavro::WebSocketApi::OnOpenUrl},
            {"OnSavePhotoToLibrary", &Tavro::WebSocketApi::OnSavePhotoToLibrary}};
        static const std::map<std::string, void (Tavro::WebSocketApi::*)()> withoutArgs = {
            {"OnExperienceExitEnd", &Tavro::WebSocketApi::OnExperienceExitEnd},
            {"OnExperienceStart", &Tavro::WebSocketApi::OnExperienceStart},
            {"OnUpgradeRequiredEvent", &Tavro::WebSocketApi::OnUpgradeRequiredEvent},
            {"OnPluvoLoaded", &Tavro::WebSocketApi::OnPluvoLoaded},
            {"OnLogin", &Tavro::WebSocketApi::OnLogin},
            {"OnShowDeviceBarelySupportedPopup", &Tavro::WebSocketApi::OnShowDeviceBarelySupportedPopup},
            {"OnShowDeviceNotSupportedPopup", &Tavro::WebSocketApi::OnShowDeviceNotSupportedPopup}};
        if (auto it = withText.find(call); it != withText.end())
            (websocket.get()->*it->second)(text);
        else if (auto it2 = withoutArgs.find(call); it2 != withoutArgs.end())
            (websocket.get()->*it2->second)();
    }

    /// An experience's exit report names its experience type; a refused launch's does not.
    static bool IsExperienceExit(const Engine::JavaArgs& args)
    {
        const auto* text = args.empty() ? nullptr : std::get_if<std::string>(&args[0]);
        const std::optional<Engine::Json> report = text ? Engine::TryParseJson(*text) : std::nullopt;
        const Engine::Json* type = report ? Engine::FindMember(*report, "experienceType") : nullptr;
        return type && type->is_string() && !type->get<std::string>().empty();
    }

    void OnHostCall(const std::string& call, const Engine::JavaArgs& args)
    {
        Print(call, args);
        Mirror(call, args);
        if (call == "OnPluvoLoaded")
            loaded = true;
        else if (call == "OnExperienceStart")
            experienceStarted = true;
        else if (call == "OnExperienceExitEnd" || (call == "OnExitZorv" && !IsExperienceExit(args)))
        {
            if (call == "OnExitZorv")
                ++refusals;
            // An experience has ended, or a launch was refused (launch error, unsupported product):
            // nothing follows of that launch. A start refused while another experience runs ends
            // only itself; the run goes on until the running one has exited.
            openLaunches = std::max(0, openLaunches - 1);
            if (openLaunches == 0)
                done = true;
        }
        Answer(call);
    }

    void RegisterBridgeClass()
    {
        Engine::JavaClassDefinition definition;
        definition.construct = [this](const Engine::JavaArgs&) {
            auto instance = std::make_shared<Engine::JavaInstance>();
            instance->methods["SetPluvoCallbacks"] = [this](const Engine::JavaArgs& args) -> Engine::JavaValue {
                proxy = std::get<std::shared_ptr<Engine::AndroidJavaProxy>>(args.at(0));
                return {};
            };
            return instance;
        };
        for (const char* name : Tavro::HostBridgeCallNames)
        {
            definition.staticMethods[name] = [this, call = std::string(name)](const Engine::JavaArgs& args) {
                OnHostCall(call, args);
                return Engine::JavaValue{};
            };
        }
        Engine::JavaRegistry::RegisterClass(Tavro::AndroidBridgeClassName, std::move(definition));
    }
};

std::atomic<bool> interrupted{false};

std::string LaunchJson(const Options& o)
{
    Engine::Json launch = Engine::Json::object();
    if (!o.launchFile.empty())
    {
        const std::optional<Engine::Json> document = Engine::TryParseJson(ReadFile(o.launchFile));
        if (!document)
        {
            // Handed over unchanged: the module reports unreadable launch arguments itself.
            return ReadFile(o.launchFile);
        }
        launch = *document;
    }
    if (launch.is_object())
    {
        if (o.product)
            launch["productNumber"] = *o.product;
        if (o.user)
            launch["userId"] = *o.user;
        if (o.locale)
            launch["locale"] = *o.locale;
        if (o.exitDelay)
            launch["exitDelay"] = static_cast<int>(*o.exitDelay * 1000.0);
        if (o.experience == "konvo" && !Engine::FindMember(launch, "serviceBackend", true))
            launch["serviceBackend"] = "PRODUCTION";
    }
    return Engine::WriteJson(launch);
}

}  // namespace

int main(int argc, char** argv)
{
    const Options options = Parse(argc, argv);
    std::signal(SIGINT, [](int) { interrupted = true; });

    Tavro::RegisterAreas();

    Engine::PlayerLoop::Reset(options.fixedStepMs.has_value());
    Engine::InstallSceneSystems();
    Engine::Application::InstallFrameHooks();
    // The built-in resources: material library, material templates, normal maps, common parts.
    Engine::Resources::AddSearchPath(std::string(ZORV_SOURCE_DIR) + "/resources");
    Engine::Application::SetBatchMode(options.fixedStepMs.has_value());
    // The popups' string tables ship with the resources on this host.
    ZORVPlatform::Localization::LocalizationTables::Instance().SetRoot(std::string(ZORV_SOURCE_DIR) +
                                                                      "/resources/Localization");
    if (options.audio == "default" && !options.fixedStepMs)
    {
        std::string why;
        if (auto alsa = Engine::AlsaAudioOutput::Open(&why))
            Engine::AudioSystem::Instance().SetOutput(std::move(alsa));
        else
            std::cerr << "zorv-host: no sound (" << why << ")\n";
    }
    else if (options.audio != "default" && options.audio != "none")
    {
        try
        {
            Engine::AudioSystem::Instance().SetOutput(std::make_unique<Engine::WavFileAudioOutput>(options.audio));
        }
        catch (const std::exception& e)
        {
            Fail(e.what());
        }
    }
    if (!options.device.empty())
    {
        try
        {
            Engine::SystemInfo::LoadProfile(options.device);
        }
        catch (const std::exception& e)
        {
            Fail("device profile " + options.device + ": " + e.what());
        }
    }

    // The build's first scene: what the engine shows before the module starts and after it unloads.
    Engine::SceneManager::RegisterScene("Host", [](Engine::Scene&) {});
    Engine::SceneManager::SetBuildScenes({"Host"});
    Engine::SceneManager::LoadScene(0);

    HostApp app;
    struct TimedCall
    {
        double at;
        std::string call;
        Engine::JavaArgs args;
        bool fromScript = true;  // false for the exit of --exit-after
    };
    std::vector<TimedCall> timed;
    if (!options.script.empty())
    {
        const std::optional<Engine::Json> script = Engine::TryParseJson(ReadFile(options.script));
        if (!script || !script->is_object())
            Fail("the script " + options.script + " is not a JSON object");
        // A misspelt or wrongly typed part would be played as nothing at all.
        for (const auto& [member, value] : script->items())
            if (member != "events" && member != "answers")
                Fail("the script has \"events\" and \"answers\", not \"" + member + "\"");
        const Engine::Json* answers = Engine::FindMember(*script, "answers");
        const Engine::Json* events = Engine::FindMember(*script, "events");
        if (answers && !answers->is_object())
            Fail("the script's \"answers\" is an object of answers by the module's call");
        if (events && !events->is_array())
            Fail("the script's \"events\" is an array of events");
        const auto argsAreArray = [](const Engine::Json& entry)
        {
            const Engine::Json* a = Engine::FindMember(entry, "args");
            return !a || a->is_array();
        };
        // A misspelt member is read as a missing one: an event's "time" played it at 0 s, an "arg"
        // played the call without its arguments.
        const auto onlyMembers =
            [](const Engine::Json& entry, std::initializer_list<const char*> names, const std::string& what)
        {
            for (const auto& item : entry.items())
            {
                const std::string& member = item.key();
                if (std::none_of(names.begin(), names.end(),
                                 [&](const char* name) { return member == name; }))
                    Fail(what + ", not \"" + member + "\"");
            }
        };
        if (answers)
        {
            // Checked here: an answer that failed while the module loads would stop the load.
            for (const auto& [call, answer] : answers->items())
            {
                const Engine::Json* method =
                    answer.is_object() ? Engine::FindMember(answer, "call") : nullptr;
                if (!answer.is_object() || !method || !method->is_string() || !argsAreArray(answer))
                    Fail("the script's answer to " + call +
                         " needs an object with a \"call\" text (and \"args\", an array)");
                onlyMembers(answer, {"call", "args"},
                            "the script's answer to " + call + " has \"call\" and \"args\"");
                if (!Lists(Tavro::HostBridgeCallNames, call))
                    Fail("the script answers " + call + ", which the module never calls");
                CheckScriptCall(method->get<std::string>());
            }
            app.answers = *answers;
        }
        if (events)
        {
            for (const auto& e : *events)
            {
                const Engine::Json* at = e.is_object() ? Engine::FindMember(e, "at") : nullptr;
                const Engine::Json* call = e.is_object() ? Engine::FindMember(e, "call") : nullptr;
                if (!e.is_object() || (at && (!at->is_number() || !std::isfinite(at->get<double>()))) ||
                    (call && !call->is_string()) || !argsAreArray(e))
                    Fail(
                        "every script event is an object with a \"call\" text and an \"at\" number (and "
                        "\"args\", an array)");
                onlyMembers(e, {"at", "call", "args"}, "a script event has \"at\", \"call\" and \"args\"");
                TimedCall t{
                    at ? at->get<double>() : 0.0, call ? call->get<std::string>() : std::string(), {}};
                if (const Engine::Json* a = Engine::FindMember(e, "args"); a && a->is_array())
                    for (const auto& v : *a)
                        t.args.push_back(FromJson(v));
                if (t.call.empty())
                    Fail("every script event needs a \"call\"");
                CheckScriptCall(t.call);
                timed.push_back(std::move(t));
            }
        }
    }
    // Read now: a launch file that can't be read fails the run before the module boots.
    const std::string launch = options.experience.empty() ? std::string() : LaunchJson(options);
    if (options.exitAfter)
    {
        timed.push_back({*options.exitAfter, "OnRequestExperienceExit", {}, false});
    }

    app.RegisterBridgeClass();
    Engine::RegisterDisplayJavaClasses();

    if (options.websocketPort)
    {
        Tavro::WebSocketApiSettings settings;
        settings.port = static_cast<std::uint16_t>(*options.websocketPort);
        std::string token;
        if (!options.websocketTokenFile.empty())
        {
            token = ReadFile(options.websocketTokenFile);
            token = token.substr(0, token.find_first_of("\r\n"));
            // Blanks around it are no part of it: a header value loses them on the way, so a
            // token kept with them could never be sent as "Authorization: Bearer <token>".
            const std::size_t first = token.find_first_not_of(" \t");
            token = first == std::string::npos
                        ? std::string()
                        : token.substr(first, token.find_last_not_of(" \t") - first + 1);
            if (token.empty())
                Fail(options.websocketTokenFile + " holds no websocket token");
        }
        settings.token = token.empty() ? Tavro::WebSocketApi::GenerateToken() : token;
        app.websocket = std::make_unique<Tavro::WebSocketApi>(settings);
        if (!app.websocket->IsListening())
            Fail("the websocket host API can't listen on 127.0.0.1:" + std::to_string(*options.websocketPort));
        if (token.empty())
            std::cerr << "zorv-host: websocket token " << settings.token << "\n";
        std::cerr << "zorv-host: websocket host API on ws://127.0.0.1:" << app.websocket->Port() << Tavro::WebSocketApiPath
                  << "\n";
        // A websocket client plays the host: its messages reach the module like the host's calls.
        auto& ws = *app.websocket;
        ws.ConnectStartVanillaExperienceCallback([&app](const std::string& j) { app.Invoke("OnStartVanillaExperience", {j}); });
        ws.ConnectStartKonvoExperienceCallback([&app](const std::string& j) { app.Invoke("OnStartKonvoExperience", {j}); });
        ws.ConnectRequestExperienceExitCallback([&app] { app.Invoke("OnRequestExperienceExit", {}); });
        ws.ConnectCancelLoadingCallback([&app] { app.Invoke("OnCancelLoading", {}); });
        ws.ConnectSetCurrentOrientationCallback([&app](const std::string& o) { app.Invoke("OnSetCurrentOrientation", {o}); });
        ws.ConnectSetUrlPassedCallback([&app](bool b) { app.Invoke("OnSetUrlPassed", {b}); });
        ws.ConnectSaveToPhotoLibraryHandlerCallback([&app](bool b) { app.Invoke("OnSaveToPhotoLibraryHandled", {b}); });
        ws.ConnectLoginCompleteCallback([&app](const std::string& j) { app.Invoke("OnLoginComplete", {j}); });
        ws.ConnectDeviceBarelySupportedPopupExitedCallback([&app] { app.Invoke("OnDeviceBarelySupportedPopupExited", {}); });
        ws.ConnectDeviceBarelySupportedPopupContinuedCallback([&app] { app.Invoke("OnDeviceBarelySupportedPopupContinued", {}); });
        ws.ConnectDeviceNotSupportedPopupExitedCallback([&app] { app.Invoke("OnDeviceNotSupportedPopupExited", {}); });
    }

    // The module of this build, serving the content services from the chosen root.
    Tavro::CompositionOptions composition;
    composition.content = options.content;
    // Real-time runs draw on the GL backend when a device exists; batch runs record counts only.
    composition.glRendering = !options.fixedStepMs.has_value() || !options.captures.empty();
    // Warnings reach stderr: a failed load is reported as one ("Start experience failed: ...").
    composition.experienceLogLevel = VEXO::ModelSDK::VEXOLogger::LogCategory::Warning;
    const std::string contentRoot = Tavro::CompositionRoot::Compose(composition);
    std::cerr << "zorv-host: content services at " << contentRoot << "\n";
    if (const auto device = Tavro::CompositionRoot::GlDevice())
        std::cerr << "zorv-host: drawing on " << device->renderer() << "\n";
    // The experience's scene as the app's own has it: a sun over the model (a directional light
    // casting soft shadows; the step camera's lighting is otherwise only ambient).
    Engine::SceneManager::RegisterScene(ZORVPlatform::Experience::BaseZorvManager::ExperienceSceneName,
                                        [](Engine::Scene&)
                                        {
                                            Engine::GameObject* sun = Engine::GameObject::Create("Sun");
                                            auto* light = sun->AddComponent<Engine::Light>();
                                            light->type = Engine::LightType::Directional;
                                            light->shadows = Engine::LightShadows::Soft;
                                            sun->transform()->SetRotation(Engine::Quaternion::Euler(50.0f, -30.0f, 0.0f));
                                        });
    Tavro::EntryPoint::OnInitialized();

    // Captures: after the frame has drawn (cameras, then the overlay UI), once its time is reached.
    std::vector<Options::Capture> captures = options.captures;
    std::stable_sort(captures.begin(), captures.end(),
                     [](const Options::Capture& a, const Options::Capture& b) { return a.at < b.at; });
    std::size_t nextCapture = 0;
    Engine::PlayerLoop::Instance().RegisterSystem(Engine::PlayerLoopTiming::PostLateUpdate, 1000, [&] {
        while (nextCapture < captures.size() && captures[nextCapture].at <= Engine::Time::time())
        {
            const Options::Capture& capture = captures[nextCapture++];
            const auto backend = Engine::RenderPipelineManager::backend();
            const auto picture = Engine::ReadBackbuffer(*backend);
            if (picture != nullptr)
            {
                // A display shows no transparency: where the cameras cleared to a colour of alpha 0,
                // the screen shows that colour, and so does the picture.
                auto pixels = picture->GetPixels32();
                for (auto& pixel : pixels)
                    pixel.a = 255;
                picture->SetPixels32(pixels);
            }
            if (picture == nullptr)
            {
                std::cerr << "zorv-host: capture " << capture.file << ": the " << backend->name()
                          << " backend has no picture of the screen (no GL device, or nothing drawn yet)\n";
                app.exitCode = 1;
            }
            else if (!Engine::WritePng(*picture, capture.file))
            {
                std::cerr << "zorv-host: capture " << capture.file << ": can't write the file\n";
                app.exitCode = 1;
            }
            else
            {
                std::cerr << "zorv-host: captured " << picture->width() << "x" << picture->height() << " at "
                          << Engine::Time::time() << " s to " << capture.file << " ("
                          << Engine::RenderPipelineManager::AllCameras().size() << " cameras, "
                          << Engine::UIRenderer::SortedOverlayCanvases().size() << " overlay canvases)\n";
            }
        }
    });
    const bool endAfterCaptures =
        !captures.empty() && !options.exitAfter && options.script.empty() && !options.websocketPort;

    bool started = false;
    std::size_t nextTimed = 0;
    // Events of one time run in the script's order.
    std::stable_sort(timed.begin(), timed.end(),
                     [](const TimedCall& a, const TimedCall& b) { return a.at < b.at; });
    const bool waitForever = options.experience.empty() && timed.empty() && !options.websocketPort;
    std::optional<float> lastCallAt;

    const auto keepRunning = [&]() -> bool {
        if (interrupted || app.done)
            return false;
        if (endAfterCaptures && nextCapture == captures.size())
            return false;
        const float now = Engine::Time::time();
        if (app.loaded && !started && !options.experience.empty())
        {
            started = true;
            app.Play(options.experience == "konvo" ? "OnStartKonvoExperience" : "OnStartVanillaExperience",
                     {launch});
        }
        // A call that ended the run (a start refused at once) ends the frame's calls too: the next
        // would reach a module on its way out, as a script call the run ended before.
        while (!app.done && app.loaded && nextTimed < timed.size() && timed[nextTimed].at <= now)
        {
            app.Play(timed[nextTimed].call, timed[nextTimed].args);
            ++nextTimed;
            lastCallAt = now;
        }
        // Without an experience to wait for, the run ends once the script has been played. One the
        // script started itself is waited for like the run's own, up to its exit end or refusal.
        if (!waitForever && app.loaded && options.experience.empty() && !options.websocketPort &&
            app.openLaunches == 0 && nextTimed == timed.size() && lastCallAt && now - *lastCallAt > 1.0f)
            return false;
        if (waitForever && app.loaded && captures.empty())
            return false;
        return true;
    };

    if (options.fixedStepMs)
    {
        const float step = static_cast<float>(*options.fixedStepMs / 1000.0);
        while (keepRunning())
        {
            Engine::PlayerLoop::Instance().RunFrames(1, step);
        }
    }
    else
    {
        Engine::PlayerLoop::Instance().RunRealTime(keepRunning);
    }
    // However the run ended (the last report, the last capture, the script played, nothing to do,
    // Ctrl-C), it has: an answer or a popup press that comes due in the frames below is not played
    // into the module on its way out.
    app.done = true;
    // The frames that let the last reports leave and the engine unload are no part of the run: a
    // capture due then would show the unloading screen. It is one the run ended before.
    const std::vector<Options::Capture> missedCaptures(
        captures.begin() + static_cast<std::ptrdiff_t>(nextCapture), captures.end());
    captures.resize(nextCapture);
    // Let the last reports leave before the engine unloads.
    Engine::PlayerLoop::Instance().RunFrames(2, 1.0f / 60.0f);
    Engine::Application::Unload();
    Engine::PlayerLoop::Instance().AdvanceUntil([] { return !Tavro::EntryPoint::IsLoaded(); }, 600);
    if (app.websocket)
        app.websocket->Dispose();
    Tavro::EntryPoint::Reset();
    Tavro::CompositionRoot::Reset();
    Tavro::AndroidNativeAPI::Reset();
    // A sound file that does not hold the whole run's sound (a full disk) fails the run.
    if (auto* wav = dynamic_cast<Engine::WavFileAudioOutput*>(Engine::AudioSystem::Instance().Output()))
    {
        std::string why;
        if (!wav->Close(&why))
        {
            std::cerr << "zorv-host: the sound file " << options.audio << " could not be written: " << why
                      << "\n";
            app.exitCode = 1;
        }
    }
    Engine::AudioSystem::Instance().SetOutput(nullptr);
    // A script that was not played to its end did not do what it was asked to (the run's own exit
    // after --exit-after needs no playing once the run has ended otherwise).
    for (std::size_t i = nextTimed; i < timed.size(); ++i)
    {
        if (!timed[i].fromScript)
            continue;
        std::cerr << "zorv-host: script call " << timed[i].call << ": the run ended before " << timed[i].at
                  << " s\n";
        app.exitCode = 1;
    }
    for (const Options::Capture& capture : missedCaptures)
    {
        std::cerr << "zorv-host: capture " << capture.file << ": the run ended before " << capture.at
                  << " s\n";
        app.exitCode = 1;
    }
    // The reports are the host's output: lost ones (a full disk) fail the run.
    std::cout.flush();
    if (!std::cout)
    {
        std::cerr << "zorv-host: the reports could not be written to standard output\n";
        return 1;
    }
    return app.exitCode;
}
