/*
 * Checks how orientation requests become words for the host and how the host's words become the
 * current orientation. A request just sends a text through the bridge; the handler's own
 * orientation moves when the host confirms with OnSetCurrentOrientation, or when
 * OnNativeOrientationChanged receives a code from 1 to 4. A handler takes its first orientation
 * from Engine::Screen, which is static state, so the test that changes the screen also resets it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/PlayerLoop.h"
#include "host/RNBridgeOrientationHandler.h"
#include "FakeHost.h"

using namespace Tavro;
using Engine::ScreenOrientation;

namespace
{
// Gives the requests in sending order, and an empty list when there were none, so comparing whole
// lists catches extra calls as well as missing ones.
std::vector<std::string> Requests(HostTests::FakeHost& host)
{
    std::vector<std::string> texts;
    for (const auto& call : host.Calls("OnOrientationChangeRequested"))
        texts.push_back(call.Text());
    return texts;
}
}  // namespace

TEST(RNBridgeOrientationHandler, EachCallSendsTheHostsWords)
{
    // Unknown and the undefined value 6 send nothing, while switching every mode off still sends
    // "auto_modes:" with an empty list. The flags of SetAutoRotationModes follow the order of the
    // words: true, false, true, false gives portrait|landscapeLeft.
    const struct
    {
        const char* call;
        std::function<void(RNBridgeOrientationHandler&)> act;
        std::vector<std::string> sent;
    } cases[] = {
        {"unknown", [](auto& h) { h.SetOrientation(ScreenOrientation::Unknown).Forget(); }, {}},
        {"portrait", [](auto& h) { h.SetOrientation(ScreenOrientation::Portrait).Forget(); }, {"portrait"}},
        {"upside down", [](auto& h) { h.SetOrientation(ScreenOrientation::PortraitUpsideDown).Forget(); },
         {"portraitUpsideDown"}},
        {"landscape left", [](auto& h) { h.SetOrientation(ScreenOrientation::LandscapeLeft).Forget(); }, {"landscapeLeft"}},
        {"landscape right", [](auto& h) { h.SetOrientation(ScreenOrientation::LandscapeRight).Forget(); },
         {"landscapeRight"}},
        {"auto", [](auto& h) { h.SetOrientation(ScreenOrientation::AutoRotation).Forget(); }, {"auto"}},
        {"beyond the codes", [](auto& h) { h.SetOrientation(static_cast<ScreenOrientation>(6)).Forget(); }, {}},
        {"modes: portrait and landscape left",
         [](auto& h) { h.SetAutoRotationModes(true, false, true, false).Forget(); }, {"auto_modes:portrait|landscapeLeft"}},
        {"modes: all", [](auto& h) { h.SetAutoRotationModes(true, true, true, true).Forget(); },
         {"auto_modes:portrait|portraitUpsideDown|landscapeLeft|landscapeRight"}},
        {"modes: none", [](auto& h) { h.SetAutoRotationModes(false, false, false, false).Forget(); }, {"auto_modes:"}},
        {"lock and unlock send nothing",
         [](auto& h) {
             // The lock state is checked inside the action because the loop looks at host calls
             // and the orientation, and neither shows a lock.
             h.LockOrientation();
             EXPECT_TRUE(h.GetIsLocked());
             h.UnlockOrientation();
             EXPECT_FALSE(h.GetIsLocked());
         },
         {}},
    };
    for (const auto& c : cases)
    {
        // A new host and handler for each row, so requests recorded for one row don't count in the
        // next.
        HostTests::FakeHost host;
        NativeBridge::Initialize();
        RNBridgeOrientationHandler handler;
        const ScreenOrientation before = handler.GetCurrentOrientation();
        c.act(handler);
        EXPECT_EQ(Requests(host), c.sent) << c.call;
        EXPECT_EQ(handler.GetCurrentOrientation(), before)
            << c.call << ": only the host's confirmation changes the orientation";
    }
}

TEST(RNBridgeOrientationHandler, TheHostsConfirmationSetsTheOrientation)
{
    HostTests::FakeHost host;
    NativeBridge::Initialize();
    RNBridgeOrientationHandler handler;
    // The rows share one handler and depend on their order: an ignored word must leave the
    // orientation of the row above. "sideways", for example, keeps the LandscapeRight set just
    // before it.
    const struct
    {
        const char* word;
        ScreenOrientation after;
    } cases[] = {
        {"landscapeLeft", ScreenOrientation::LandscapeLeft},
        {"Portrait", ScreenOrientation::LandscapeLeft},  // case-sensitive: ignored
        {"portrait", ScreenOrientation::Portrait},
        {"landscapeRight", ScreenOrientation::LandscapeRight},
        {"sideways", ScreenOrientation::LandscapeRight},
        {"portraitUpsideDown", ScreenOrientation::PortraitUpsideDown},
        {"auto", ScreenOrientation::AutoRotation},
        {"", ScreenOrientation::AutoRotation},
    };
    for (const auto& c : cases)
    {
        host.Invoke("OnSetCurrentOrientation", {std::string(c.word)});
        Engine::PlayerLoop::Instance().RunFrames(1);
        EXPECT_EQ(handler.GetCurrentOrientation(), c.after) << '"' << c.word << '"';
    }
    // The rows above end at AutoRotation, so code 3 makes a visible change to LandscapeLeft; code
    // 5 must then leave that in place.
    handler.OnNativeOrientationChanged(3);
    EXPECT_EQ(handler.GetCurrentOrientation(), ScreenOrientation::LandscapeLeft);
    handler.OnNativeOrientationChanged(5);
    EXPECT_EQ(handler.GetCurrentOrientation(), ScreenOrientation::LandscapeLeft) << "only the codes 1 to 4";
}

TEST(RNBridgeOrientationHandler, StartsFromTheScreensOrientationAndLetsItRotateEveryWay)
{
    HostTests::FakeHost host;
    NativeBridge::Initialize();
    // Switched off first, so finding it on afterwards shows that the handler's constructor did it.
    Engine::Screen::autorotateToPortrait = false;
    Engine::Screen::SetOrientation(ScreenOrientation::LandscapeRight);
    RNBridgeOrientationHandler handler;
    EXPECT_EQ(handler.GetCurrentOrientation(), ScreenOrientation::LandscapeRight);
    EXPECT_TRUE(Engine::Screen::autorotateToPortrait);
    EXPECT_TRUE(Engine::Screen::autorotateToLandscapeRight);
    // Without this reset, handlers built by later tests would start from LandscapeRight.
    Engine::Screen::Reset();
}
