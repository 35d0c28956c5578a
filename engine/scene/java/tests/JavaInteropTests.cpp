/*
 * Checks the C++ side of the Java bridge with classes registered in JavaRegistry instead of a real
 * Java host. Each test fills a JavaClassDefinition, or has one registered for it, then reaches it
 * by class name through AndroidJavaObject or AndroidJavaClass. Calls in the other direction go
 * through a proxy, whose handler runs on the calling thread and posts its work, so nothing is
 * received until PlayerLoop ticks. The registry and the loop are shared by all tests here, so the
 * fixture resets them around each one.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/core/MainThread.h"
#include "engine/core/PlayerLoop.h"
#include "engine/scene/java/JavaInterop.h"

using namespace Engine;

namespace
{

/// A callback interface implemented on our side; every call is moved to the main thread.
class Callbacks : public AndroidJavaProxy
{
public:
    std::vector<std::string> received;
    // Written on the calling thread, whereas the other two fields are written by the posted task;
    // the test reads this one only after joining that thread.
    std::thread::id calledOn;
    bool ranOnMainThread = false;

    Callbacks() : AndroidJavaProxy("com.vexopluvointegration.IPluvoCallbacks")
    {
        AddMethod("OnStartVanillaExperience",
                  [this](const JavaArgs& args)
                  {
                      calledOn = std::this_thread::get_id();
                      // Copied out of the arguments so the posted task owns its text and does not
                      // depend on `args` once the handler has returned.
                      const std::string json = std::get<std::string>(args.at(0));
                      // The task captures `this`, so the proxy has to stay alive until the loop
                      // has run it.
                      MainThread::Post(
                          [this, json]
                          {
                              ranOnMainThread = MainThread::IsMainThread();
                              received.push_back(json);
                          });
                      return JavaValue();
                  });
    }
};

class JavaInteropTest : public ::testing::Test
{
protected:
    // Resetting before as well as after keeps a test independent of classes or posted tasks left
    // by code that ran without this fixture.
    void SetUp() override
    {
        PlayerLoop::Reset(true);
        JavaRegistry::Reset();
    }
    void TearDown() override
    {
        JavaRegistry::Reset();
        PlayerLoop::Reset(true);
    }
};

TEST_F(JavaInteropTest, ProxyCalledFromAForeignThreadReachesTheRegisteredObject)
{
    // The host's side: a bridge class that keeps the proxy and calls it from its own thread.
    auto stored = std::make_shared<std::shared_ptr<AndroidJavaProxy>>();
    std::vector<std::string> outgoing;
    JavaClassDefinition bridge;
    // `stored` is captured by value, so the test, the constructor and the instance's method all
    // share one slot for the proxy.
    bridge.construct = [stored](const JavaArgs&)
    {
        auto instance = std::make_shared<JavaInstance>();
        instance->methods["SetPluvoCallbacks"] = [stored](const JavaArgs& args)
        {
            *stored = std::get<std::shared_ptr<AndroidJavaProxy>>(args.at(0));
            return JavaValue();
        };
        return instance;
    };
    bridge.staticMethods["OnPluvoLoaded"] = [&outgoing](const JavaArgs&)
    {
        outgoing.push_back("OnPluvoLoaded");
        return JavaValue();
    };
    bridge.staticMethods["OnLoadingProgress"] = [&outgoing](const JavaArgs& args)
    {
        // For the arguments 42 and true this yields "progress 42 done"; with false the suffix is
        // dropped.
        outgoing.push_back("progress " + std::to_string(std::get<int>(args.at(0))) +
                           (std::get<bool>(args.at(1)) ? " done" : ""));
        return JavaValue(true);
    };
    JavaRegistry::RegisterClass("com.vexopluvointegration.AndroidBridge", bridge);

    AndroidJavaObject object("com.vexopluvointegration.AndroidBridge");
    auto callbacks = std::make_shared<Callbacks>();
    // Converted to the base pointer explicitly because the bridge's std::get asks for exactly that
    // type.
    object.Call("SetPluvoCallbacks", std::shared_ptr<AndroidJavaProxy>(callbacks));
    object.CallStatic("OnPluvoLoaded");
    EXPECT_TRUE(object.CallStatic<bool>("OnLoadingProgress", 42, true));
    EXPECT_EQ(outgoing, (std::vector<std::string>{"OnPluvoLoaded", "progress 42 done"}));
    // Fatal on a mismatch, since the thread below dereferences the stored proxy.
    ASSERT_EQ(*stored, callbacks);

    std::thread host([stored] { (*stored)->Invoke("OnStartVanillaExperience", {std::string("{\"UserId\":\"u\"}")}); });
    // Joining makes the handler's writes visible here and proves that the call has finished, so an
    // empty list afterwards means deferred, not late.
    host.join();
    EXPECT_NE(callbacks->calledOn, std::this_thread::get_id());
    EXPECT_TRUE(callbacks->received.empty());  // not before the main thread's next update
    PlayerLoop::Instance().Tick(1.0f / 60.0f);
    EXPECT_EQ(callbacks->received, (std::vector<std::string>{"{\"UserId\":\"u\"}"}));
    EXPECT_TRUE(callbacks->ranOnMainThread);
    EXPECT_THROW(callbacks->Invoke("OnUnknown", {}), JavaException);
}

TEST_F(JavaInteropTest, UnknownClassesMethodsAndWrongTypesFailClearly)
{
    EXPECT_THROW(AndroidJavaObject("com.missing.Thing"), JavaException);
    JavaClassDefinition display;
    display.staticMethods["VexoInterfaceToolsGetDisplaySafeAreas"] = [](const JavaArgs&)
    { return JavaValue(std::vector<int>{10, 0, 20, 0}); };
    // A static field is given as a function that produces the value, not as the value itself.
    display.staticFields["density"] = [] { return JavaValue(2.0f); };
    JavaRegistry::RegisterClass("com.vexo.sdk.zorv.tools.ui.DisplayUtility", display);
    AndroidJavaClass utility("com.vexo.sdk.zorv.tools.ui.DisplayUtility");
    EXPECT_EQ(utility.CallStatic<std::vector<int>>("VexoInterfaceToolsGetDisplaySafeAreas"),
              (std::vector<int>{10, 0, 20, 0}));
    EXPECT_FLOAT_EQ(utility.GetStatic<float>("density"), 2.0f);
    // The method exists and returns an array, so only the requested type is at fault.
    EXPECT_THROW(utility.CallStatic<int>("VexoInterfaceToolsGetDisplaySafeAreas"), JavaException);
    EXPECT_THROW(utility.CallStatic("Nope"), JavaException);

    // A Java null reads as the empty value of every reference type, an array as well as a text
    // (a null array failed as a wrong type); a primitive still cannot be null.
    JavaClassDefinition nulls;
    nulls.staticMethods["NoArray"] = [](const JavaArgs&) { return JavaValue(); };
    JavaRegistry::RegisterClass("com.vexo.Nulls", nulls);
    AndroidJavaClass nullsClass("com.vexo.Nulls");
    EXPECT_EQ(nullsClass.CallStatic<std::vector<int>>("NoArray"), std::vector<int>());
    EXPECT_EQ(nullsClass.CallStatic<std::string>("NoArray"), "");
    EXPECT_EQ(nullsClass.CallStatic<std::shared_ptr<AndroidJavaObject>>("NoArray"), nullptr);
    EXPECT_THROW(nullsClass.CallStatic<int>("NoArray"), JavaException);

    // An instance's fields are the ones its class gives it: writing one it lacks fails as in Java.
    JavaClassDefinition counter;
    counter.construct = [](const JavaArgs&)
    {
        auto instance = std::make_shared<JavaInstance>();
        // The entry both declares the field and gives it its starting value.
        instance->fields["count"] = 0;
        return instance;
    };
    JavaRegistry::RegisterClass("com.vexo.Counter", counter);
    AndroidJavaObject object("com.vexo.Counter");
    object.Set("count", 3);
    EXPECT_EQ(object.Get<int>("count"), 3);
    EXPECT_THROW(object.Set("cuont", 4), JavaException);
    // Reading the misspelt name still fails, so the rejected write did not create the field.
    EXPECT_THROW(object.Get<int>("cuont"), JavaException);
    EXPECT_THROW(utility.Set("density", 1.0f), JavaException);
    try
    {
        // The first check in this test already requires the throw; this repeat is for the message
        // text.
        AndroidJavaObject("com.missing.Thing");
    }
    catch (const JavaException& e)
    {
        EXPECT_STREQ(e.what(), "java.lang.ClassNotFoundException: com.missing.Thing");
    }
}

}  // namespace

#include "engine/scene/device/Screen.h"
#include "engine/scene/java/DisplayJavaClasses.h"

namespace
{
TEST_F(JavaInteropTest, DisplayClassesAnswerFromTheScreen)
{
    // The fixture does not reset Screen, so this test does it at both ends.
    Screen::Reset();
    DisplayInfo info;
    info.width = 2400;
    info.height = 1080;
    info.xdpi = 400;
    info.ydpi = 410;
    info.density = 2.75f;
    info.safeArea = Rect(80, 0, 2240, 1050);
    Screen::SetDisplay(info);
    // SetUp emptied the registry, so these classes must be registered before any lookup below.
    RegisterDisplayJavaClasses();

    AndroidJavaClass player(AndroidPlayerClassName);
    auto activity = player.GetStatic<std::shared_ptr<AndroidJavaObject>>("currentActivity");
    auto metrics = std::make_shared<AndroidJavaObject>("android.util.DisplayMetrics");
    // `metrics` is an output argument: getMetrics fills the object passed in, and its fields are
    // read afterwards.
    activity->Call<std::shared_ptr<AndroidJavaObject>>("getWindowManager")
        ->Call<std::shared_ptr<AndroidJavaObject>>("getDefaultDisplay")
        ->Call("getMetrics", metrics);
    EXPECT_FLOAT_EQ((metrics->Get<float>("xdpi") + metrics->Get<float>("ydpi")) * 0.5f, 405.0f);
    EXPECT_FLOAT_EQ(metrics->Get<float>("density"), 2.75f);

    AndroidJavaClass utility("com.vexo.sdk.zorv.tools.ui.DisplayUtility");
    // The safe area leaves 1080 - 0 - 1050 = 30 beyond its far vertical edge and 0 before its near
    // one, the first and third values. Horizontally it leaves 80 on one side and 2400 - 80 - 2240
    // = 80 on the other, so this data cannot tell the second value from the fourth.
    EXPECT_EQ(utility.CallStatic<std::vector<int>>("VexoInterfaceToolsGetDisplaySafeAreas"),
              (std::vector<int>{30, 80, 0, 80}));
    Screen::Reset();
}
}  // namespace
