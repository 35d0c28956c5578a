/*
 * Registers in-process Java classes that let callers written against Android's display API read
 * the values of Screen. A caller walks from the player's static field through activity and window
 * manager to a display, which fills a metrics object that the caller supplies; a separate utility
 * class returns the safe-area insets. Nothing is read from Screen at registration: the lambdas
 * query it when called, so the answers follow its current state.
 */
#include "engine/scene/java/DisplayJavaClasses.h"

#include <cmath>

#include "engine/scene/device/Screen.h"
#include "engine/scene/java/JavaInterop.h"

namespace Engine
{

namespace
{
std::shared_ptr<JavaInstance> MakeDisplay()
{
    auto display = std::make_shared<JavaInstance>();
    display->methods["getMetrics"] = [](const JavaArgs& args)
    {
        // No argument, an argument of another type and a null object all end in the same
        // exception.
        const auto* metrics = args.empty() ? nullptr : std::get_if<std::shared_ptr<AndroidJavaObject>>(&args[0]);
        if (metrics == nullptr || *metrics == nullptr)
        {
            throw JavaException("java.lang.NullPointerException: getMetrics needs a DisplayMetrics object");
        }
        (*metrics)->Set("xdpi", Screen::xdpi());
        (*metrics)->Set("ydpi", Screen::ydpi());
        (*metrics)->Set("density", Screen::density());
        (*metrics)->Set("widthPixels", Screen::width());
        (*metrics)->Set("heightPixels", Screen::height());
        // An empty JavaValue is Java null; the result travels through the caller's metrics object
        // instead.
        return JavaValue();
    };
    return display;
}
}  // namespace

void RegisterDisplayJavaClasses()
{
    JavaClassDefinition metrics;
    metrics.construct = [](const JavaArgs&)
    {
        auto instance = std::make_shared<JavaInstance>();
        // JavaInstance::Set rejects names that aren't present, so a field that getMetrics fills
        // must be created here first.
        instance->fields["xdpi"] = 0.0f;
        instance->fields["ydpi"] = 0.0f;
        instance->fields["density"] = 0.0f;
        instance->fields["widthPixels"] = 0;
        instance->fields["heightPixels"] = 0;
        return instance;
    };
    JavaRegistry::RegisterClass("android.util.DisplayMetrics", metrics);

    JavaClassDefinition player;
    // The function runs on each read of the field, so two reads yield separate activity objects.
    player.staticFields["currentActivity"] = []
    {
        auto activity = std::make_shared<JavaInstance>();
        activity->methods["getWindowManager"] = [](const JavaArgs&)
        {
            auto windowManager = std::make_shared<JavaInstance>();
            windowManager->methods["getDefaultDisplay"] = [](const JavaArgs&)
            { return JavaValue(AndroidJavaObject::Wrap("android.view.Display", MakeDisplay())); };
            return JavaValue(AndroidJavaObject::Wrap("android.view.WindowManager", windowManager));
        };
        return JavaValue(AndroidJavaObject::Wrap("android.app.Activity", activity));
    };
    // Wrap looks its class up and throws if it is absent. That happens when the field is read, so
    // the classes it needs may be registered after this line.
    JavaRegistry::RegisterClass(AndroidPlayerClassName, player);
    // Wrapped objects name their class; the classes exist so that lookups of them succeed.
    JavaRegistry::RegisterClass("android.app.Activity", JavaClassDefinition{});
    JavaRegistry::RegisterClass("android.view.WindowManager", JavaClassDefinition{});
    JavaRegistry::RegisterClass("android.view.Display", JavaClassDefinition{});

    JavaClassDefinition utility;
    utility.staticMethods["VexoInterfaceToolsGetDisplaySafeAreas"] = [](const JavaArgs&)
    {
        const Rect area = Screen::safeArea();
        const int width = Screen::width();
        const int height = Screen::height();
        const int left = static_cast<int>(std::lround(area.x));
        const int bottom = static_cast<int>(std::lround(area.y));
        // Rounds the far edge, not the size. The area's y counts up from the bottom: with height
        // 2400, y 60 and area height 2240, bottom is 60 and top is 2400 - 2300 = 100.
        const int right = width - static_cast<int>(std::lround(area.x + area.width));
        const int top = height - static_cast<int>(std::lround(area.y + area.height));
        return JavaValue(std::vector<int>{top, right, bottom, left});
    };
    JavaRegistry::RegisterClass("com.vexo.sdk.zorv.tools.ui.DisplayUtility", utility);
}

}  // namespace Engine
