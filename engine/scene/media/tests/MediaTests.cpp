#include <gtest/gtest.h>

#include <memory>

#include "engine/core/PlayerLoop.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/media/AudioSource.h"
#include "engine/scene/media/ParticleSystem.h"
#include "testing/SceneFixture.h"

using namespace Engine;

namespace
{

// Frames of the loop on a virtual clock; the components' Update hooks run in each frame's Update.
class MediaTest : public ZorvTesting::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        PlayerLoop::Reset(true);
        PlayerLoop::Instance().RegisterSystem(PlayerLoopTiming::Update, 0,
                                              [] { SceneRuntime::Instance().RunUpdate(); });
    }
    void TearDown() override
    {
        SceneFixture::TearDown();
        PlayerLoop::Reset(true);
    }
};

TEST_F(MediaTest, ParticleSystemStopsAfterItsLastLifetimeAndCallsBack)
{
    GameObject* go = GameObject::Create("Confetti");
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->main.loop = false;
    ps->main.duration = 1.0f;
    ps->main.startDelay = 0.5f;
    ps->main.startLifetime = 1.0f;
    ps->main.stopAction = ParticleSystem::StopAction::Callback;
    int stopped = 0;
    ps->stopped = [&] { ++stopped; };
    ps->Play();
    PlayerLoop::Instance().RunFrames(10, 0.1f);  // 1.0 s: emitting
    EXPECT_TRUE(ps->isEmitting());
    PlayerLoop::Instance().RunFrames(10, 0.1f);  // 2.0 s: emission over, particles alive
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_FALSE(ps->isEmitting());
    PlayerLoop::Instance().RunFrames(6, 0.1f);  // 2.6 s: last lifetime ended at 2.5 s
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_EQ(stopped, 1);
}

// A stop callback may replace or clear itself (a handler that is meant to run once): what it
// captured stays alive until it returns, and the system can be played and stopped again after.
TEST_F(MediaTest, AParticleSystemStopCallbackMayReplaceItself)
{
    static ParticleSystem* ps = nullptr;
    static std::weak_ptr<int> watch;
    static bool heldWhileRunning = false;
    static int calls = 0;
    ps = GameObject::Create("Confetti")->AddComponent<ParticleSystem>();
    ps->main.loop = true;
    ps->main.startLifetime = 0.2f;
    ps->main.stopAction = ParticleSystem::StopAction::Callback;
    for (auto behavior :
         {ParticleSystem::StopBehavior::StopEmitting, ParticleSystem::StopBehavior::StopEmittingAndClear})
    {
        auto kept = std::make_shared<int>(7);
        watch = kept;
        heldWhileRunning = false;
        calls = 0;
        ps->stopped = [kept]
        {
            ps->stopped = [] { ++calls; };
            heldWhileRunning = !watch.expired();
            ++calls;
        };
        kept.reset();
        ps->Play();
        PlayerLoop::Instance().RunFrames(2, 0.1f);
        ps->Stop(true, behavior);
        PlayerLoop::Instance().RunFrames(4, 0.1f);
        EXPECT_TRUE(ps->isStopped());
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(heldWhileRunning);
        EXPECT_TRUE(watch.expired());
        ps->Play();
        ps->Stop(true, ParticleSystem::StopBehavior::StopEmittingAndClear);
        EXPECT_EQ(calls, 2) << "the replacement runs on the next stop";
    }
    ps = nullptr;
}

// A system told to stop emitting and then to play again while its last particles still live
// emits again (from a paused state too), and stops only after the new run's particles are gone.
TEST_F(MediaTest, AParticleSystemPlayedAgainWhileItsParticlesDieEmitsAgain)
{
    for (const bool paused : {false, true})
    {
        for (const bool looping : {true, false})
        {
            SCOPED_TRACE(::testing::Message() << "paused " << paused << ", looping " << looping);
            auto* ps = GameObject::Create("Confetti")->AddComponent<ParticleSystem>();
            ps->main.loop = looping;
            ps->main.duration = 1.0f;
            ps->main.startLifetime = 1.0f;
            ps->main.stopAction = ParticleSystem::StopAction::Callback;
            int stopped = 0;
            ps->stopped = [&] { ++stopped; };
            ps->Play();
            PlayerLoop::Instance().RunFrames(5, 0.1f);  // 0.5 s: emitting
            if (paused)
                ps->Pause();
            ps->Stop(true, ParticleSystem::StopBehavior::StopEmitting);
            PlayerLoop::Instance().RunFrames(2, 0.1f);
            ps->Play();
            PlayerLoop::Instance().RunFrames(1, 0.1f);
            EXPECT_TRUE(ps->isEmitting());
            PlayerLoop::Instance().RunFrames(13, 0.1f);  // 1.4 s after the new start
            EXPECT_TRUE(ps->isPlaying());
            EXPECT_EQ(stopped, 0);
            ps->Stop(true, ParticleSystem::StopBehavior::StopEmitting);
            PlayerLoop::Instance().RunFrames(11, 0.1f);  // the last lifetimes end within 1 s
            EXPECT_TRUE(ps->isStopped());
            EXPECT_EQ(stopped, 1);
        }
    }
}

// A stop callback may destroy the system's object at once, on the system itself or on a child
// stopped with it: the stop does not touch the destroyed systems afterwards.
TEST_F(MediaTest, AStopCallbackMayDestroyTheSystemsItStopsAtOnce)
{
    for (const bool onChild : {false, true})
    {
        SCOPED_TRACE(onChild);
        GameObject* root = GameObject::Create("Confetti");
        auto* ps = root->AddComponent<ParticleSystem>();
        GameObject* childObject = GameObject::Create("Burst");
        childObject->transform()->SetParent(root->transform());
        auto* child = childObject->AddComponent<ParticleSystem>();
        GameObject* siblingObject = GameObject::Create("Burst 2");
        siblingObject->transform()->SetParent(root->transform());
        auto* sibling = siblingObject->AddComponent<ParticleSystem>();
        int stopped = 0;
        for (ParticleSystem* system : {ps, child, sibling})
        {
            system->main.stopAction = ParticleSystem::StopAction::Callback;
            system->stopped = [&stopped] { ++stopped; };
        }
        (onChild ? child : ps)->stopped = [root, &stopped]
        {
            ++stopped;
            DestroyImmediate(root);
        };
        ps->Play();
        ps->Stop(true, ParticleSystem::StopBehavior::StopEmittingAndClear);
        EXPECT_EQ(stopped, onChild ? 2 : 1) << "a system destroyed by an earlier callback is not stopped";
        EXPECT_TRUE(GameObject::FindObjectsOfType<ParticleSystem>().empty());
    }
}

// The systems stopped with a system are the ones under it when the stop is asked for: a stop action
// that deactivates the object (or a callback that does) leaves none of them playing.
TEST_F(MediaTest, AStopThatDeactivatesTheObjectStillStopsTheSystemsUnderIt)
{
    for (const auto action : {ParticleSystem::StopAction::Disable, ParticleSystem::StopAction::Callback})
    {
        SCOPED_TRACE(static_cast<int>(action));
        GameObject* root = GameObject::Create("Confetti");
        auto* ps = root->AddComponent<ParticleSystem>();
        GameObject* childObject = GameObject::Create("Burst");
        childObject->transform()->SetParent(root->transform());
        auto* child = childObject->AddComponent<ParticleSystem>();
        ps->main.stopAction = action;
        ps->stopped = [root] { root->SetActive(false); };
        ps->Play();
        ASSERT_TRUE(child->isPlaying());
        ps->Stop(true, ParticleSystem::StopBehavior::StopEmittingAndClear);
        EXPECT_FALSE(root->activeSelf());
        EXPECT_TRUE(ps->isStopped());
        EXPECT_TRUE(child->isStopped()) << "the child kept playing and goes on emitting once shown again";
        DestroyImmediate(root);
    }
}

// Clearing a system with its children (the default) clears the systems under it too: those that
// were told to stop end at once with it and call back, also when a callback deactivates or
// destroys the object; cleared without its children, a system leaves theirs alive.
TEST_F(MediaTest, ClearingASystemClearsTheSystemsUnderIt)
{
    enum class Callback
    {
        Count,
        Deactivate,
        Destroy,
    };
    const std::pair<const char*, Callback> cases[] = {
        {"counting", Callback::Count},
        {"deactivating the object", Callback::Deactivate},
        {"destroying the object", Callback::Destroy},
    };
    for (const auto& [what, callback] : cases)
    {
        SCOPED_TRACE(what);
        GameObject* root = GameObject::Create("Confetti");
        auto* ps = root->AddComponent<ParticleSystem>();
        GameObject* childObject = GameObject::Create("Burst");
        childObject->transform()->SetParent(root->transform());
        auto* child = childObject->AddComponent<ParticleSystem>();
        int stopped = 0;
        for (ParticleSystem* system : {ps, child})
        {
            system->main.startLifetime = 5.0f;
            system->main.stopAction = ParticleSystem::StopAction::Callback;
            system->stopped = [&stopped] { ++stopped; };
        }
        if (callback == Callback::Deactivate)
            ps->stopped = [root, &stopped]
            {
                ++stopped;
                root->SetActive(false);
            };
        if (callback == Callback::Destroy)
            ps->stopped = [root, &stopped]
            {
                ++stopped;
                DestroyImmediate(root);
            };
        ps->Play();
        PlayerLoop::Instance().RunFrames(5, 0.1f);
        ps->Stop();  // the particles out live on for their lifetime
        PlayerLoop::Instance().RunFrames(1, 0.1f);
        ASSERT_TRUE(child->isPlaying());
        const Ref<ParticleSystem> childRef(child);
        ps->Clear();
        if (callback == Callback::Destroy)
        {
            EXPECT_EQ(stopped, 1) << "a system destroyed by an earlier callback is not cleared";
            EXPECT_TRUE(GameObject::FindObjectsOfType<ParticleSystem>().empty());
            continue;
        }
        EXPECT_TRUE(ps->isStopped());
        ASSERT_NE(childRef.Get(), nullptr);
        EXPECT_TRUE(child->isStopped()) << "the child's particles were left alive";
        EXPECT_EQ(stopped, 2);
        DestroyImmediate(root);
    }

    GameObject* root = GameObject::Create("Confetti");
    auto* ps = root->AddComponent<ParticleSystem>();
    GameObject* childObject = GameObject::Create("Burst");
    childObject->transform()->SetParent(root->transform());
    auto* child = childObject->AddComponent<ParticleSystem>();
    ps->Play();
    PlayerLoop::Instance().RunFrames(5, 0.1f);
    ps->Stop();
    ps->Clear(false);
    EXPECT_TRUE(ps->isStopped());
    EXPECT_TRUE(child->isPlaying()) << "cleared without its children, the system cleared theirs";
    DestroyImmediate(root);
}

TEST_F(MediaTest, AudioSourceEndsNonLoopingClipsAfterTheirLength)
{
    GameObject* go = GameObject::Create("Audio");
    auto* source = go->AddComponent<AudioSource>();
    auto clip = std::make_shared<AudioClip>();
    clip->length = 0.5f;
    source->clip = clip;
    source->Play();
    PlayerLoop::Instance().RunFrames(3, 0.1f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.3f, 1e-4f);
    PlayerLoop::Instance().RunFrames(3, 0.1f);
    EXPECT_FALSE(source->isPlaying());
    source->loop = true;
    source->Play();
    PlayerLoop::Instance().RunFrames(7, 0.1f);
    EXPECT_TRUE(source->isPlaying());
    source->Stop();
    source->PlayOneShot(clip);
    EXPECT_TRUE(source->isPlaying());
    PlayerLoop::Instance().RunFrames(6, 0.1f);
    EXPECT_FALSE(source->isPlaying());

    AudioMixer mixer;
    mixer.AddGroup("Master");
    mixer.AddGroup("Master/Sfx");
    auto playing = mixer.AddSnapshot("Playing");
    auto muted = mixer.AddSnapshot("Muted");
    EXPECT_EQ(mixer.FindMatchingGroups("Master").size(), 2u);
    EXPECT_EQ(mixer.FindMatchingGroups("Master/Sfx").front()->name, "Sfx");
    EXPECT_EQ(mixer.currentSnapshot(), playing.get());
    mixer.FindSnapshot("Muted")->TransitionTo(0.0f);
    EXPECT_EQ(mixer.currentSnapshot(), muted.get());
    EXPECT_FALSE(mixer.SetFloat("Volume", -80.0f));
}

// Pausing a source that plays nothing leaves nothing paused: what it plays next plays and ends.
TEST_F(MediaTest, PausingAnIdleSourceDoesNotHoldWhatItPlaysLater)
{
    GameObject* go = GameObject::Create("Audio");
    auto* source = go->AddComponent<AudioSource>();
    auto clip = std::make_shared<AudioClip>();
    clip->length = 0.3f;
    source->Pause();
    EXPECT_FALSE(source->isPaused());
    source->PlayOneShot(clip);
    EXPECT_TRUE(source->isPlaying());
    PlayerLoop::Instance().RunFrames(5, 0.1f);
    EXPECT_FALSE(source->isPlaying());

    source->Stop();
    source->Pause();
    source->UnPause();
    source->Pause();
    source->clip = clip;
    source->Play();
    PlayerLoop::Instance().RunFrames(2, 0.1f);
    EXPECT_NEAR(source->time(), 0.2f, 1e-4f);
}

// A source paused while it plays only one-shots, or while its clip plays and one-shots are added,
// is paused: it reports so, does not report playing, and plays the rest once unpaused.
TEST_F(MediaTest, APausedSourceWithOneShotsIsPausedNotPlaying)
{
    auto clip = std::make_shared<AudioClip>();
    clip->length = 0.3f;
    for (bool withClip : {false, true})
    {
        SCOPED_TRACE(withClip ? "clip and one-shot" : "one-shot only");
        auto* source = GameObject::Create("Audio")->AddComponent<AudioSource>();
        source->playOnAwake = false;
        if (withClip)
        {
            source->clip = clip;
            source->Play();
            source->Pause();
        }
        source->PlayOneShot(clip);
        source->Pause();
        EXPECT_TRUE(source->isPaused());
        EXPECT_FALSE(source->isPlaying());
        PlayerLoop::Instance().RunFrames(5, 0.1f);
        EXPECT_TRUE(source->isPaused());
        source->UnPause();
        EXPECT_FALSE(source->isPaused());
        EXPECT_TRUE(source->isPlaying());
        PlayerLoop::Instance().RunFrames(4, 0.1f);
        EXPECT_FALSE(source->isPlaying());
        EXPECT_FALSE(source->isPaused());
    }
}

}  // namespace
