/*
 * Exercises typed event channels, the components that listen to them, the audio helpers and the
 * Android 11 check. The channel tests let callbacks append to a local list, so one comparison
 * shows both who was called and in what order. Tests that place objects in the scene share the
 * SceneRuntime singleton and reset it on entry and at the end, because whatever stayed in it would
 * be met by the next test. The device test changes global platform values instead and puts the
 * saved ones back.
 */
#include <gtest/gtest.h>

#include <utility>

#include "engine/io/Application.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/device/Screen.h"
#include "modelsdk/Providers/AssetrekEvent.h"
#include "modelsdk/Providers/MediaUtils.h"

namespace
{
using namespace VEXO::ModelSDK;
using namespace VEXO::ModelSDK::AssetrekEventSystem;

// Carries an int, so the recorded text shows which value reached a callback.
class IntChannel : public AssetrekEvent<int>
{
public:
    IntChannel() = default;
};

TEST(AssetrekEventTest, RaiseCallsSubscribersInOrder)
{
    IntChannel channel;
    EXPECT_EQ(channel.ListenerCount(), 1u);  // the shared do-nothing callback
    channel.Raise(1);
    std::vector<std::string> calls;
    // std::function objects cannot be compared with one another, so the test keeps the shared
    // handle of each callback and passes that same handle to add and to remove.
    auto a = std::make_shared<const std::function<void(const int&)>>([&](const int& v)
                                                                     { calls.push_back("a" + std::to_string(v)); });
    auto b = std::make_shared<const std::function<void(const int&)>>([&](const int& v)
                                                                     { calls.push_back("b" + std::to_string(v)); });
    channel.AddListener(a);
    channel.AddListener(b);
    channel.Raise(7);
    EXPECT_EQ(calls, (std::vector<std::string>{"a7", "b7"}));
    // Same signature as a and b but never added: removing it must change nothing, so the count
    // stays at 3, the do-nothing callback plus a and b.
    auto stranger = std::make_shared<const std::function<void(const int&)>>([](const int&) {});
    channel.RemoveListener(stranger);
    EXPECT_EQ(channel.ListenerCount(), 3u);
    channel.RemoveListener(a);
    calls.clear();
    channel.Raise(8);
    EXPECT_EQ(calls, std::vector<std::string>{"b8"});
}

// A listener component is subscribed only while it is enabled, and its response runs on a raise of
// the channel it points to.
TEST(AssetrekEventTest, ListenersFollowTheirComponent)
{
    Engine::SceneRuntime::Instance().Reset();
    auto channel = std::make_shared<AssetrekEventVoid>();
    auto* object = Engine::GameObject::Create("listeners");
    // This listener never gets a channel; switching it off and on must work without one.
    auto* unset = object->AddComponent<AssetrekEventListenerVoid>();
    unset->SetEnabled(false);
    unset->SetEnabled(true);

    auto* first = object->AddComponent<AssetrekEventListenerVoid>();
    auto* second = object->AddComponent<AssetrekEventListenerVoid>();
    std::vector<std::string> calls;
    // std::pair deduces the name as const char*, which gives both pairs one type although the
    // literals differ in length; the braced list needs that.
    for (auto [listener, name] : {std::pair{first, "first"}, std::pair{second, "second"}})
    {
        // Disabled while the channel is filled in, so that the later SetEnabled(true) is a real
        // change of state and subscribes to this channel.
        listener->SetEnabled(false);
        listener->_AssetrekEvent = channel;
        listener->_PluvoEventResponse.AddListener([&calls, n = std::string(name)](const Void&) { calls.push_back(n); });
    }
    first->SetEnabled(true);
    second->SetEnabled(true);
    channel->Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    first->SetEnabled(false);
    calls.clear();
    channel->Raise();
    EXPECT_EQ(calls, std::vector<std::string>{"second"});
    // The do-nothing callback and second; disabling first took its entry out.
    EXPECT_EQ(channel->ListenerCount(), 2u);
    Engine::SceneRuntime::Instance().Reset();
}

TEST(AssetrekEventTest, AListenerDestroyedDuringARaiseIsNotCalled)
{
    // The raise walks the list it read at its start; a listener destroyed by an earlier response
    // of that raise is still on that list and must not be called.
    Engine::SceneRuntime::Instance().Reset();
    auto channel = std::make_shared<AssetrekEventVoid>();
    auto* object = Engine::GameObject::Create("listeners");
    auto* first = object->AddComponent<AssetrekEventListenerVoid>();
    auto* second = object->AddComponent<AssetrekEventListenerVoid>();
    auto* third = object->AddComponent<AssetrekEventListenerVoid>();
    std::vector<std::string> calls;
    for (auto [listener, name] :
         {std::pair{first, "first"}, std::pair{second, "second"}, std::pair{third, "third"}})
    {
        listener->SetEnabled(false);
        listener->_AssetrekEvent = channel;
        listener->_PluvoEventResponse.AddListener([&calls, n = std::string(name)](const Void&)
                                                  { calls.push_back(n); });
    }
    // Added after the response that records the name, so first is on the list before it destroys
    // second, whose turn would come next.
    first->_PluvoEventResponse.AddListener([&](const Void&) { Engine::DestroyImmediate(second); });
    first->SetEnabled(true);
    second->SetEnabled(true);
    third->SetEnabled(true);
    channel->Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
    // Three enabled listeners and the do-nothing callback make 4; destroying second took its entry
    // away.
    EXPECT_EQ(channel->ListenerCount(), 3u);
    Engine::SceneRuntime::Instance().Reset();
}

TEST(AssetrekEventTest, AResponseKeepsWhatItHoldsFromOneRaiseToTheNext)
{
    // A response that counts (or fires once) keeps its own state across raises; a copied listener
    // starts from the response as it is when copied and counts on its own.
    Engine::SceneRuntime::Instance().Reset();
    auto channel = std::make_shared<AssetrekEventVoid>();
    auto* object = Engine::GameObject::Create("listeners");
    auto* listener = object->AddComponent<AssetrekEventListenerVoid>();
    listener->SetEnabled(false);
    listener->_AssetrekEvent = channel;
    std::vector<int> counts;
    int onceCalls = 0;
    // The count lives inside the closure, so it goes on only if each raise runs the stored
    // callback itself. Running a fresh copy each time would give 1, 1, 1.
    listener->_PluvoEventResponse.AddListener([&counts, count = 0](const Void&) mutable
                                              { counts.push_back(++count); });
    listener->_PluvoEventResponse.AddListener(
        [&onceCalls, done = false](const Void&) mutable
        {
            // std::exchange stores true and returns the old value, so only the first call sees
            // false and counts.
            if (!std::exchange(done, true))
                ++onceCalls;
        });
    listener->SetEnabled(true);
    channel->Raise();
    channel->Raise();
    channel->Raise();
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(onceCalls, 1);

    // The clone takes over count 3 and done = true and listens to the same channel. Both closures
    // then step to 4 on the next raise, and both write to the same locals, which they hold by
    // reference.
    auto* copy = Engine::Instantiate(object)->GetComponent<AssetrekEventListenerVoid>();
    ASSERT_NE(copy, nullptr);
    counts.clear();
    channel->Raise();
    EXPECT_EQ(counts, (std::vector<int>{4, 4}));
    counts.clear();
    // With the original off only the copy answers, going from 4 to 5.
    listener->SetEnabled(false);
    channel->Raise();
    EXPECT_EQ(counts, std::vector<int>{5});
    EXPECT_EQ(onceCalls, 1);
    Engine::SceneRuntime::Instance().Reset();
}

TEST(AudioUtilsTest, PlayingSounds)
{
    auto object = Engine::GameObject::CreateDetached("audio");
    auto* source = object->AddComponent<Engine::AudioSource>();
    auto clip = std::make_shared<Engine::AudioClip>();
    clip->length = 1.0f;

    // Starting from a pitch other than 1 shows that playing without variation sets it back to 1.
    source->pitch = 0.5f;
    AudioUtils::PlayASound(source, clip, false);
    EXPECT_EQ(source->pitch, 1.0f);
    EXPECT_TRUE(AudioUtils::IsPlaying(source));
    // The varied pitch may differ from play to play, so its range is checked over 20 plays rather
    // than one.
    for (int i = 0; i < 20; ++i)
    {
        AudioUtils::PlayASound(source, clip, true);
        EXPECT_GE(source->pitch, AudioUtils::minPitch);
        EXPECT_LE(source->pitch, AudioUtils::maxPitch);
    }
    AudioUtils::StopSound(source);
    EXPECT_FALSE(AudioUtils::IsPlaying(source));

    // Missing parts play nothing.
    AudioUtils::PlayASound(nullptr, clip, false);
    AudioUtils::PlayASound(source, std::shared_ptr<Engine::AudioClip>(), false);
    std::vector<std::shared_ptr<Engine::AudioClip>> none;
    AudioUtils::PlayASound(source, &none, false);
    AudioUtils::PlayASound(source, nullptr, false);
    // The source was stopped before these calls, so false here means none of them started it.
    EXPECT_FALSE(AudioUtils::IsPlaying(source));
    EXPECT_FALSE(AudioUtils::IsPlaying(nullptr));
    AudioUtils::ResumeSound(nullptr);

    // Unlike PlayASound, PlaySound keeps the pitch the caller has set.
    source->pitch = 0.8f;
    AudioUtils::PlaySound(source, clip, true);
    EXPECT_EQ(source->clip, clip);
    EXPECT_EQ(source->pitch, 0.8f);
    EXPECT_TRUE(AudioUtils::IsPlaying(source));
}

TEST(AudioUtilsTest, DelayedSoundWhoseSourceIsGone)
{
    // The routine lives on the audio manager; the source may be destroyed while it waits.
    Engine::SceneRuntime::Instance().Reset();
    auto* manager = Engine::GameObject::Create("audio manager");
    auto clip = std::make_shared<Engine::AudioClip>();
    clip->length = 1.0f;
    auto* kept = Engine::GameObject::Create("kept")->AddComponent<Engine::AudioSource>();
    auto* goneObject = Engine::GameObject::Create("gone");
    auto* gone = goneObject->AddComponent<Engine::AudioSource>();
    AudioUtils::PlayASoundDelayed(manager, kept, clip, 0.3f);
    AudioUtils::PlayASoundDelayed(manager, gone, clip, 0.3f);
    Engine::SceneRuntime::Instance().RunFrameSteps(0.1f);
    EXPECT_FALSE(AudioUtils::IsPlaying(kept));
    // Destroyed after 0.1 s of a 0.3 s delay, so its routine is still waiting.
    Engine::DestroyImmediate(goneObject);
    // Five more steps bring the total to 0.6 s: past the delay, but within the 1 s clip, so kept
    // is still playing when checked.
    for (int i = 0; i < 5; ++i)
        Engine::SceneRuntime::Instance().RunFrameSteps(0.1f);
    EXPECT_TRUE(AudioUtils::IsPlaying(kept));
    Engine::SceneRuntime::Instance().Reset();
}

TEST(DeviceInfoTest, Android11)
{
    // Both values are global, so they are saved here and restored at the end. EXPECT_EQ goes on
    // after a mismatch and the restore is reached; an ASSERT would return before it.
    const auto platform = Engine::Application::platform();
    const auto os = Engine::SystemInfo::operatingSystem;
    struct Case
    {
        Engine::RuntimePlatform platform;
        std::string os;
        bool expected;
    };
    // The second row has the right platform with another API level, the third the right API text
    // on another platform, so neither condition may be enough alone.
    for (const auto& c : std::vector<Case>{{Engine::RuntimePlatform::Android, "Android OS 11 / API-30 (RP1A)", true},
                                           {Engine::RuntimePlatform::Android, "Android OS 12 / API-31", false},
                                           {Engine::RuntimePlatform::LinuxPlayer, "API-30", false}})
    {
        Engine::Application::SetPlatform(c.platform);
        Engine::SystemInfo::operatingSystem = c.os;
        EXPECT_EQ(DeviceInfo::IsAndroid11(), c.expected) << c.os;
    }
    Engine::Application::SetPlatform(platform);
    Engine::SystemInfo::operatingSystem = os;
}

}  // namespace
