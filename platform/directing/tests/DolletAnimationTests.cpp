#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/PlayerLoop.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/Transform.h"
#include "engine/scene/animation/Animator.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "engine/scene/media/AudioSource.h"
#include "engine/scene/media/ParticleSystem.h"
#include "engine/scene/systems/SceneSystems.h"
#include "instructions/Model/Model.h"
#include "modelsdk/Model/SceneBrick.h"
#include "modelsdk/Rendering/RenderingLayer.h"
#include "platform/agents-framework/Experience/Root/ExperienceServices.h"
#include "platform/directing/DolletAnimation/DolletAnimationDriver.h"
#include "platform/directing/DolletAnimation/DolletAnimationUtility.h"
#include "platform/directing/DolletAnimation/DolletResources.h"
#include "platform/directing/Transitions/DolletAnimationTransitionSequence.h"
#include "platform/directing/tests/TransitionFakes.h"
#include "testing/ModelSdkLogCapture.h"

namespace
{
using namespace ZORVPlatform::DolletAnimation;
using Engine::Vector3;
using VEXO::ModelSDK::Model::SceneBrick;
using VEXO::ModelSDK::Model::ScenePart;

/// A figure: hip with legs, torso with arms and two hands, head, and two accessories: a sword in
/// the right hand and a gem on the sword (listed first, so the chain is resolved in any order).
class FigureFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Engine::PlayerLoop::Reset(true);
        Engine::InstallSceneSystems();
        Engine::SceneRuntime::Instance().Reset();
        Engine::Resources::Reset();
        StaticResourceProvider::ResetCollections();
        RegisterDolletResources();
        plastic = std::make_shared<Engine::Material>(nullptr);
        plastic->EnableKeyword("_NORMALMAP");
        plastic->SetFloat("_NormalMapToggle", 1.0f);
        matte = std::make_shared<Engine::Material>(nullptr);  // no normal map at all

        hip = Brick(73200, {5, 0, 0}, {{3815, {0, 0, 0}}, {3817, {0.3f, -1, 0}}, {3816, {-0.3f, -1, 0}}});
        torso = Brick(76382, {5, 0.4f, 0},
                      {{3814, {0, 0.5f, 0}}, {3819, {0.7f, 0.8f, 0}}, {3818, {-0.7f, 0.8f, 0}},
                       {3820, {0.9f, 0.1f, -0.2f}}, {3820, {-0.9f, 0.1f, -0.2f}}});
        head = Brick(3626, {5, 1.6f, 0}, {{3626, {0, 0, 0}}});
        sword = Brick(4499, {4, 0.5f, -0.5f}, {{4499, {0, 0, 0}}});
        gem = Brick(98138, {4, 1.5f, -0.5f}, {{98138, {0, 0, 0}}});
        sword->Parts[0]->PartRef->PersistentId = "sword";
        gem->Parts[0]->PartRef->PersistentId = "gem";
        data.AttachmentData = ZORVPlatform::DolletAttachmentData{
            std::vector<ZORVPlatform::DolletAttachment>{{"gem", "sword"}, {"sword", "RightHand"}}};
    }
    void TearDown() override
    {
        Engine::SceneRuntime::Instance().Reset();
        Engine::PlayerLoop::Reset(true);
        Engine::Resources::Reset();
    }

    SceneBrick* Brick(int design, Vector3 position, std::vector<std::pair<int, Vector3>> parts)
    {
        auto model = std::make_unique<VEXO::QUIBLib::Brick>();
        model->Design.Id = design;
        auto* object = Engine::GameObject::Create("brick" + std::to_string(design));
        object->transform()->SetPosition(position);
        auto* brick = object->AddComponent<SceneBrick>();
        brick->Brick = model.get();
        int index = 0;
        for (const auto& [partDesign, offset] : parts)
        {
            auto modelPart = std::make_unique<VEXO::QUIBLib::Part>();
            modelPart->Design.Id = partDesign;
            auto* partObject = Engine::GameObject::Create("part" + std::to_string(partDesign) + "_" + std::to_string(index++));
            partObject->SetParent(object, false);
            partObject->transform()->SetLocalPosition(offset);
            auto* part = partObject->AddComponent<ScenePart>();
            part->PartRef = modelPart.get();
            auto* shell = Engine::GameObject::Create("Shell");
            shell->SetParent(partObject, false);
            auto* renderer = shell->AddComponent<Engine::MeshRenderer>();
            renderer->SetSharedMaterial(partDesign == 3626 ? matte : plastic);
            shell->layer = 3;
            if (partDesign == 3814)
            {
                auto* decorations = Engine::GameObject::Create("DecorationSurfaces");
                decorations->SetParent(partObject, false);
                auto* decoration = Engine::GameObject::Create("Decoration");
                decoration->SetParent(decorations, false);
                decoration->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(matte);
                decoration->layer = 4;
            }
            brick->Parts.push_back(part);
            _parts.push_back(std::move(modelPart));
        }
        _models.push_back(std::move(model));
        bricks.push_back(brick);
        return brick;
    }

    struct Snapshot
    {
        std::map<const Engine::Renderer*, int> layers;
        std::map<const Engine::Transform*, std::tuple<const Engine::Transform*, Vector3, Engine::Quaternion>> poses;
        bool plasticKeyword, matteKeyword, matteHasToggle;
        float plasticToggle;
        bool operator==(const Snapshot& o) const
        {
            return layers == o.layers && poses == o.poses && plasticKeyword == o.plasticKeyword &&
                   matteKeyword == o.matteKeyword && matteHasToggle == o.matteHasToggle && plasticToggle == o.plasticToggle;
        }
    };
    Snapshot Take() const
    {
        Snapshot s;
        for (SceneBrick* b : bricks)
        {
            for (auto* r : b->gameObject()->GetComponentsInChildren<Engine::Renderer>(true))
            {
                s.layers[r] = r->gameObject()->layer;
            }
            for (ScenePart* p : b->Parts)
            {
                s.poses[p->transform()] = {p->transform()->parent(), p->transform()->localPosition(),
                                           p->transform()->localRotation()};
            }
        }
        s.plasticKeyword = plastic->IsKeywordEnabled("_NORMALMAP");
        s.plasticToggle = plastic->GetFloat("_NormalMapToggle");
        s.matteKeyword = matte->IsKeywordEnabled("_NORMALMAP");
        s.matteHasToggle = matte->HasProperty("_NormalMapToggle");
        return s;
    }
    /// The snapshot's entries of the renderers and parts that `to` still has.
    static Snapshot Restricted(Snapshot snapshot, const Snapshot& to)
    {
        std::erase_if(snapshot.layers, [&](const auto& entry) { return !to.layers.count(entry.first); });
        std::erase_if(snapshot.poses, [&](const auto& entry) { return !to.poses.count(entry.first); });
        return snapshot;
    }
    DolletAnimationArgs Args(std::vector<SceneBrick*> which)
    {
        DolletAnimationArgs args;
        args.ResourceProvider = std::make_shared<StaticResourceProvider>(nullptr);
        args.Bricks = std::move(which);
        args.DolletAnimationData = data;
        return args;
    }
    void Frame(float dt = 1.0f / 30.0f) { Engine::PlayerLoop::Instance().Tick(dt); }
    // A change from a step showing the figure's bricks to the next one, with callbacks that do
    // nothing.
    std::shared_ptr<ZORVPlatform::Directing::Transitions::Sequenced::InstructionsTransitionContext>
    StepChange(std::shared_ptr<TransitionTests::FakeStepVisualizer> visualizer,
               std::shared_ptr<TransitionTests::FakeNavigation> navigation)
    {
        auto from = std::make_shared<TransitionTests::TestStep>();
        from->CurrentView = TransitionTests::MakeView(bricks);
        from->MainView = from->CurrentView;
        auto to = std::make_shared<TransitionTests::TestStep>();
        to->IndexInCurrentTimeline = 1;
        to->CurrentView = TransitionTests::MakeView(bricks);
        return std::make_shared<
            ZORVPlatform::Directing::Transitions::Sequenced::InstructionsTransitionContext>(
            from, to, nullptr, navigation, visualizer, nullptr, [](bool) {}, [](bool) {},
            ZORVPlatform::Directing::Timeline::TimelinePlaying::Transitions::IsRotatedResult{},
            [](ZORVPlatform::HighRefreshRateType) {});
    }

    // What a celebration plays over: a fake step visualizer and navigation writing to one journal,
    // a step camera (at `cameraAt` when given), the change from the figure's step to the next, and
    // the celebration's arguments over the figure's bricks with that camera.
    struct Stage
    {
        Stage(FigureFixture& fixture, std::optional<Vector3> cameraAt = std::nullopt)
            : visualizer(std::make_shared<TransitionTests::FakeStepVisualizer>(journal)),
              navigation(std::make_shared<TransitionTests::FakeNavigation>(journal)),
              cameraObject(Engine::GameObject::Create("step camera"))
        {
            if (cameraAt)
                cameraObject->transform()->SetPosition(*cameraAt);
            visualizer->stepCamera = cameraObject->AddComponent<Engine::Camera>();
            context = fixture.StepChange(visualizer, navigation);
            args = fixture.Args(fixture.bricks);
            args.Camera = visualizer->stepCamera;
        }
        Stage(const Stage&) = delete;
        Stage& operator=(const Stage&) = delete;
        std::shared_ptr<ZORVPlatform::Directing::TransitionSelecting::DolletAnimationTransitionSequence>
        Celebration() const
        {
            return std::make_shared<
                ZORVPlatform::Directing::TransitionSelecting::DolletAnimationTransitionSequence>(args,
                                                                                                 context);
        }

        TransitionTests::Journal journal;
        std::shared_ptr<TransitionTests::FakeStepVisualizer> visualizer;
        std::shared_ptr<TransitionTests::FakeNavigation> navigation;
        Engine::GameObject* cameraObject;
        std::shared_ptr<ZORVPlatform::Directing::Transitions::Sequenced::InstructionsTransitionContext>
            context;
        DolletAnimationArgs args;
    };

    std::shared_ptr<Engine::Material> plastic, matte;
    SceneBrick *hip = nullptr, *torso = nullptr, *head = nullptr, *sword = nullptr, *gem = nullptr;
    std::vector<SceneBrick*> bricks;
    ZORVPlatform::DolletAnimationData data;

private:
    std::vector<std::unique_ptr<VEXO::QUIBLib::Brick>> _models;
    std::vector<std::unique_ptr<VEXO::QUIBLib::Part>> _parts;
};
}  // namespace

// A celebration runs on the figure: the rig stands on the hip brick, the brick parts go invisible
// while the rig wears their materials, the accessories follow the hand (the gem through the
// sword), and the animator plays. After Dispose every layer, parent, pose and material value is
// what it was before, including on the shared materials, and the rig is gone.
TEST_F(FigureFixture, CelebrationRunsAndDisposeRestoresTheScene)
{
    const Snapshot before = Take();
    auto driver = DolletAnimationDriverFactory::Create(Args(bricks));
    ASSERT_NE(driver, nullptr);
    auto* component = driver->DolletAnimationComponent;
    EXPECT_NEAR(Vector3::Distance(component->HipOffset->position(), hip->transform()->position()), 0.0f, 1e-4f);
    const int invisible = VEXO::ModelSDK::RenderConstants::INVISIBLE_LAYER().GetMask();
    for (auto* r : head->gameObject()->GetComponentsInChildren<Engine::Renderer>(true))
    {
        EXPECT_EQ(r->gameObject()->layer, invisible);
    }
    auto rigShell = DolletAnimationDriverFactory::GetRendererSet(component->HeadMesh).Shell;
    EXPECT_EQ(rigShell->sharedMaterial(), matte);
    EXPECT_FALSE(plastic->IsKeywordEnabled("_NORMALMAP"));
    EXPECT_EQ(sword->Parts[0]->transform()->parent(), component->RightHand);
    EXPECT_EQ(gem->Parts[0]->transform()->parent(), sword->Parts[0]->transform());
    // Rig surfaces the figure does not have stay hidden.
    auto headSet = DolletAnimationDriverFactory::GetRendererSet(component->HeadMesh);
    ASSERT_FALSE(headSet.DecorationSurfaces.empty());
    EXPECT_FALSE(headSet.DecorationSurfaces[0]->gameObject()->activeSelf());

    const Vector3 neckBefore = component->Neck->localPosition();
    for (int i = 0; i < 90; ++i)
    {
        Frame();
    }
    EXPECT_FALSE(driver->Animator->currentStateName().empty());
    EXPECT_NE(component->Neck->localPosition(), neckBefore) << "the neck correction runs every frame";

    Engine::GameObject* rig = driver->Root;
    Engine::Ref<Engine::GameObject> rigRef(rig);
    driver->Dispose();
    EXPECT_FALSE(rigRef);
    EXPECT_TRUE(Take() == before);
    EXPECT_TRUE(plastic->IsKeywordEnabled("_NORMALMAP"));
    EXPECT_FALSE(matte->IsKeywordEnabled("_NORMALMAP")) << "a material without a normal map is not given one";
    EXPECT_FALSE(matte->HasProperty("_NormalMapToggle"));
    Frame();
}

// A figure without its torso or head is refused before anything changes (the check names the
// first missing brick), instead of failing half way through dressing the rig.
TEST_F(FigureFixture, IncompleteFigureIsRefusedUntouched)
{
    ZorvTesting::ModelSdkLogCapture log;
    const Snapshot before = Take();
    EXPECT_EQ(DolletAnimationDriverFactory::Create(Args({hip, sword})), nullptr);
    EXPECT_TRUE(Take() == before);
    EXPECT_TRUE((log.Count("No torso brick found in the active bricks.") > 0));
    EXPECT_FALSE((log.Count("No head brick found in the active bricks.") > 0));
    EXPECT_EQ(DolletAnimationDriverFactory::Create(Args({hip, torso})), nullptr);
    EXPECT_TRUE((log.Count("No head brick found in the active bricks.") > 0));
}

// The neck and head corrections go on top of the pose the animation gives each frame. The clips
// pose the bones' rotations only, and only some bones, so a correction that went on top of last
// frame's corrected pose would carry the neck (and what hangs on it) further away every frame.
TEST_F(FigureFixture, NeckAndHeadCorrectionsDoNotAddUpOverFrames)
{
    // A head turned on its brick gives a rotation correction as well.
    const Engine::Quaternion turn = Engine::Quaternion::AngleAxis(20.0f, Vector3::up);
    head->Parts[0]->transform()->SetLocalRotation(turn);
    auto driver = DolletAnimationDriverFactory::Create(Args(bricks));
    ASSERT_NE(driver, nullptr);
    auto* component = driver->DolletAnimationComponent;
    const Vector3 offset = head->transform()->position() - component->Neck->position();
    ASSERT_GT(offset.magnitude(), 0.01f);
    const Vector3 neckRest = component->Neck->localPosition();
    const Vector3 headLocatorRest = component->HeadAttachments->localPosition();
    const Engine::Quaternion neckRotationRest = component->Neck->localRotation();
    for (int frame = 1; frame <= 20; ++frame)
    {
        Frame();
        // "Start On A High" poses the arms alone: the neck's pose is its rest pose corrected once.
        ASSERT_EQ(driver->Animator->currentStateName(), "Start On A High") << frame;
        EXPECT_NEAR(Vector3::Distance(component->Neck->localPosition(), neckRest + offset), 0.0f, 1e-4f)
            << frame;
        EXPECT_NEAR(Vector3::Distance(component->HeadAttachments->localPosition(), headLocatorRest - offset),
                    0.0f, 1e-4f)
            << frame;
        EXPECT_TRUE(component->Neck->localRotation() == neckRotationRest * turn) << frame;
    }
    driver->Dispose();
}

// The running figure reacts once per visit of "Idle", in the order break-up, break-up, break-up,
// wave, and each reaction plays a clip of its own collection.
TEST_F(FigureFixture, TheRunningFigureReactsInOrderWithClipsOfItsCollections)
{
    auto driver = DolletAnimationDriverFactory::Create(Args(bricks));
    ASSERT_NE(driver, nullptr);
    StaticResourceProvider provider(nullptr);
    const auto inCollection = [](const std::shared_ptr<ZORVPlatform::AnimationCollection>& collection,
                                 const std::shared_ptr<Engine::AnimationClip>& clip)
    {
        const auto& clips = collection->AnimationClips();
        return std::find(clips.begin(), clips.end(), clip) != clips.end();
    };
    std::vector<std::string> visited{driver->Animator->currentStateName()};
    for (int frame = 0; frame < 30 * 16 && visited.size() < 10; ++frame)
    {
        Frame();
        const std::string& state = driver->Animator->currentStateName();
        if (state == visited.back())
        {
            continue;
        }
        visited.push_back(state);
        const auto& controller = driver->Animator->runtimeAnimatorController;
        const Engine::AnimatorState* playing = controller->FindState(state);
        ASSERT_NE(playing, nullptr);
        if (state == "Idle break up")
        {
            EXPECT_TRUE(inCollection(provider.GetIdleBreakUpCollection(), playing->clip)) << frame;
        }
        else if (state == "Wave")
        {
            EXPECT_TRUE(inCollection(provider.GetWaveCollection(), playing->clip)) << frame;
        }
    }
    EXPECT_EQ(visited,
              (std::vector<std::string>{"Start On A High", "Idle", "Idle break up", "Idle", "Idle break up",
                                        "Idle", "Idle break up", "Idle", "Wave", "Idle"}));
    driver->Dispose();
}

// A figure brick destroyed while the celebration plays: Dispose puts back what is left. A part
// whose brick is gone goes with it (it would have gone had it stayed on its brick), a part
// destroyed meanwhile is passed over, and the accessories that hung on a gone part go back to
// their own bricks.
TEST_F(FigureFixture, DisposeAfterAFigureBrickWasDestroyedPutsBackWhatIsLeft)
{
    struct Case
    {
        const char* name;
        bool swordBrick, gemBrick, gemPart;
    };
    const Case cases[] = {
        {"the sword's brick", true, false, false},
        {"the gem's brick", false, true, false},
        {"the gem's part", false, false, true},
        {"both bricks", true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        bricks.clear();
        SetUp();
        const Snapshot before = Take();
        auto driver = DolletAnimationDriverFactory::Create(Args(bricks));
        ASSERT_NE(driver, nullptr);
        Frame();
        Engine::Ref<Engine::GameObject> swordPart(sword->Parts[0]->gameObject());
        Engine::Ref<Engine::GameObject> gemPart(gem->Parts[0]->gameObject());
        Engine::Ref<Engine::GameObject> rig(driver->Root);
        std::vector<SceneBrick*> gone;
        if (c.swordBrick)
        {
            gone.push_back(sword);
        }
        if (c.gemBrick)
        {
            gone.push_back(gem);
        }
        for (SceneBrick* brick : gone)
        {
            Engine::DestroyImmediate(brick->gameObject());
            std::erase(bricks, brick);
        }
        if (c.gemPart)
        {
            Engine::DestroyImmediate(gem->Parts[0]->gameObject());
            gem->Parts.clear();
        }
        Frame();
        driver->Dispose();
        EXPECT_FALSE(rig);
        EXPECT_EQ(static_cast<bool>(swordPart), !c.swordBrick);
        EXPECT_EQ(static_cast<bool>(gemPart), !c.gemBrick && !c.gemPart);
        // What is left is as it was.
        const Snapshot after = Take();
        EXPECT_TRUE(after == Restricted(before, after));
        EXPECT_EQ(after.poses.size() + gone.size() + (c.gemPart ? 1 : 0), before.poses.size());
    }
}

// The scene destroys the rig while the celebration plays (the accessories on it go along): the
// frame step ends and Dispose puts back the rest of the figure, leaving the gone rig alone.
TEST_F(FigureFixture, ARigDestroyedByTheSceneEndsTheStepAndDisposePutsBackTheRest)
{
    const Snapshot before = Take();
    auto driver = DolletAnimationDriverFactory::Create(Args(bricks));
    ASSERT_NE(driver, nullptr);
    Frame();
    Engine::Ref<Engine::GameObject> swordPart(sword->Parts[0]->gameObject());
    Engine::Ref<Engine::GameObject> gemPart(gem->Parts[0]->gameObject());
    Engine::DestroyImmediate(driver->Root);
    EXPECT_FALSE(driver->Step());
    EXPECT_EQ(driver->Root, nullptr);
    EXPECT_EQ(driver->DolletAnimationComponent, nullptr);
    Frame();
    driver->Dispose();
    EXPECT_FALSE(swordPart);
    EXPECT_FALSE(gemPart);
    // The hip, torso and head as they were.
    bricks = {hip, torso, head};
    const Snapshot after = Take();
    EXPECT_TRUE(after == Restricted(before, after));
    EXPECT_EQ(after.poses.size(), hip->Parts.size() + torso->Parts.size() + head->Parts.size());
}

// Figure data that hangs an accessory on itself, or two accessories on each other, leaves those
// accessories where they are (with the warning) and the celebration still runs.
TEST_F(FigureFixture, AttachmentLoopsInTheDataAreSkipped)
{
    const std::vector<std::vector<ZORVPlatform::DolletAttachment>> cases = {
        {{"sword", "sword"}},
        {{"gem", "sword"}, {"sword", "gem"}},
    };
    for (const auto& attachments : cases)
    {
        ZorvTesting::ModelSdkLogCapture log;
        data.AttachmentData = ZORVPlatform::DolletAttachmentData{attachments};
        const Snapshot before = Take();
        std::unique_ptr<DolletAnimationDriver> driver;
        ASSERT_NO_THROW(driver = DolletAnimationDriverFactory::Create(Args(bricks))) << attachments.size();
        ASSERT_NE(driver, nullptr);
        EXPECT_EQ(sword->Parts[0]->transform()->parent(), sword->transform());
        EXPECT_TRUE((log.Count("Unable to find attachment point for target: sword") > 0) ||
                    (log.Count("Unable to find attachment point for target: gem") > 0));
        driver->Dispose();
        EXPECT_TRUE(Take() == before);
    }
}

// Attachment points and hand chains: a hand equidistant from both arms is the right hand; a left
// leg part hangs on "LeftFoot"; a gem on a shield on the left hand is taken after the shield.
TEST_F(FigureFixture, AttachmentPointsAndHandChains)
{
    std::string locator;
    auto* hand = torso->Parts[3];
    hand->transform()->SetLocalPosition({0.0f, 0.8f, 0.0f});
    ASSERT_TRUE(DolletAnimationUtility::TryGetAttachmentPoint(*hand, bricks, locator));
    EXPECT_EQ(locator, "RightHand");
    ASSERT_TRUE(DolletAnimationUtility::TryGetAttachmentPoint(*hip->Parts[1], bricks, locator));
    EXPECT_EQ(locator, "LeftFoot");
    EXPECT_FALSE(DolletAnimationUtility::TryGetAttachmentPoint(*sword->Parts[0], bricks, locator));
    const auto onHands = DolletAnimationUtility::GetAttachmentsToHands(
        {{"gem", "shield"}, {"shield", "LeftHand"}, {"hat", "Head"}});
    ASSERT_EQ(onHands.size(), 2u);
    EXPECT_EQ(onHands[0].PersistentId, "shield");
    EXPECT_EQ(onHands[1].PersistentId, "gem");
}

// Hand chains in the order taken (always the last entry that can go), and a chain as long as a
// content file may make it, listed root first, is taken whole and in chain order.
TEST(DolletHandChains, TakenLastFirstAndLongChainsStayCheap)
{
    struct Case
    {
        std::vector<ZORVPlatform::DolletAttachment> attachments;
        std::vector<std::string> taken;  // "id@location"
    };
    const Case cases[] = {
        {{{"a", "LeftHand"}, {"b", "RightHand"}, {"c", "a"}, {"d", "c"}},
         {"b@RightHand", "a@LeftHand", "c@a", "d@c"}},
        {{{"x", "y"}, {"y", "x"}, {"z", "Head"}}, {}},
        {{{"s", "LeftHand"}, {"g", "s"}, {"s", "RightHand"}}, {"s@RightHand", "g@s", "s@LeftHand"}},
        {{{"q", "q"}, {"q", "LeftHand"}}, {"q@LeftHand", "q@q"}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> taken;
        for (const auto& a : DolletAnimationUtility::GetAttachmentsToHands(c.attachments))
        {
            taken.push_back(a.PersistentId + "@" + a.Location);
        }
        EXPECT_EQ(taken, c.taken) << c.attachments.size();
    }

    const int n = 20000;
    std::vector<ZORVPlatform::DolletAttachment> chain{{"p0", "LeftHand"}};
    for (int i = 1; i < n; ++i)
    {
        chain.push_back({"p" + std::to_string(i), "p" + std::to_string(i - 1)});
    }
    const auto taken = DolletAnimationUtility::GetAttachmentsToHands(chain);
    ASSERT_EQ(taken.size(), static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        ASSERT_EQ(taken[static_cast<size_t>(i)].PersistentId, "p" + std::to_string(i));
    }
}

// Reactions while idle: break-up, break-up, break-up, wave, then a break-up again.
TEST_F(FigureFixture, IdleReactionsRepeatInOrder)
{
    DolletAnimationBehaviour behaviour;
    auto* object = Engine::GameObject::Create("rig");
    auto* animator = object->AddComponent<Engine::Animator>();
    const int idle = Engine::Animator::StringToHash("Idle");
    std::vector<int> order;
    for (int visit = 0; visit < 5; ++visit)
    {
        behaviour.OnStateEnter(*animator, idle);
        behaviour.OnStateUpdate(*animator, idle, 1.5f);
        behaviour.OnStateUpdate(*animator, idle, 1.5f);
        order.push_back(behaviour.UpcomingTriggers().empty() ? -1 : static_cast<int>(behaviour.UpcomingTriggers().size()));
    }
    // After each visit the queue is one shorter; a fresh queue of four is made when it runs out.
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1, -1, 3}));
}

// On the running figure the behaviour keeps driving the animator after the first state has taken
// a random clip: it starts on a high, idles, then reacts with a break-up (within its first second
// of idling) and comes back to idle.
TEST_F(FigureFixture, TheRunningFigureReactsWhileIdle)
{
    auto driver = DolletAnimationDriverFactory::Create(Args(bricks));
    ASSERT_NE(driver, nullptr);
    std::vector<std::string> visited{driver->Animator->currentStateName()};
    for (int i = 0; i < 150; ++i)
    {
        Frame();
        if (driver->Animator->currentStateName() != visited.back())
            visited.push_back(driver->Animator->currentStateName());
    }
    ASSERT_GE(visited.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(visited.begin(), visited.begin() + 4),
              (std::vector<std::string>{"Start On A High", "Idle", "Idle break up", "Idle"}));
    driver->Dispose();
    Frame();
}

// Filters over a collection: identifiers pick clips by name; none matching keeps the whole
// collection (with a warning).
TEST_F(FigureFixture, CollectionsAreFilteredByClipName)
{
    ZorvTesting::ModelSdkLogCapture log;
    auto waves = StaticResourceProvider(nullptr).GetWaveCollection();
    ASSERT_NE(waves, nullptr);
    ASSERT_EQ(waves->AnimationClips().size(), 2u);
    auto one = DolletAnimationDriverFactory::GetFilteredCollection(std::vector<std::string>{"Wave Left"}, waves);
    ASSERT_EQ(one->AnimationClips().size(), 1u);
    EXPECT_EQ(one->AnimationClips()[0]->name, "Wave Left");
    EXPECT_EQ(DolletAnimationDriverFactory::GetFilteredCollection(std::vector<std::string>{"Nope"}, waves), waves);
    EXPECT_TRUE((log.Count("No matching animation clips found for the provided identifiers.") > 0));
    EXPECT_EQ(DolletAnimationDriverFactory::GetFilteredCollection(std::nullopt, waves), waves);
}

namespace
{
/// The standard figure resources without a particle template.
class NoParticlesProvider final : public StaticResourceProvider
{
public:
    NoParticlesProvider() : StaticResourceProvider(nullptr) {}
    Engine::GameObject* GetDolletAnimationParticles() override { return nullptr; }
};

// The celebration transition over a figure: it waits for the user, a missing particle template
// only leaves the burst out, and Next puts the scene, the shadows, the navigation and the input
// back.
TEST_F(FigureFixture, TheCelebrationWaitsForNextAndRunsWithoutAParticleTemplate)
{
    using namespace TransitionTests;
    Journal journal;
    auto visualizer = std::make_shared<FakeStepVisualizer>(journal);
    auto navigation = std::make_shared<FakeNavigation>(journal);
    auto* cameraObject = Engine::GameObject::Create("step camera");
    visualizer->stepCamera = cameraObject->AddComponent<Engine::Camera>();
    int refreshRequests = 0;

    auto from = std::make_shared<TestStep>();
    from->CurrentView = MakeView(bricks);
    from->MainView = from->CurrentView;
    auto to = std::make_shared<TestStep>();
    to->IndexInCurrentTimeline = 1;
    to->CurrentView = MakeView(bricks);
    auto context = std::make_shared<ZORVPlatform::Directing::Transitions::Sequenced::InstructionsTransitionContext>(
        from, to, nullptr, navigation, visualizer, nullptr, [&](bool) {},
        [&](bool on) { journal.Add(std::string("RequestLockInput(") + (on ? "true" : "false") + ")"); },
        ZORVPlatform::Directing::Timeline::TimelinePlaying::Transitions::IsRotatedResult{},
        [&](ZORVPlatform::HighRefreshRateType) { ++refreshRequests; });

    auto args = Args(bricks);
    args.ResourceProvider = std::make_shared<NoParticlesProvider>();
    args.Camera = visualizer->stepCamera;
    const Snapshot before = Take();
    auto transition = std::make_shared<ZORVPlatform::Directing::TransitionSelecting::DolletAnimationTransitionSequence>(args, context);
    auto execute = transition->Execute();
    for (int i = 0; i < 120; ++i)
    {
        Frame();
    }
    EXPECT_FALSE(execute.IsCompleted());
    EXPECT_TRUE(journal.Has("ResetOutline"));
    EXPECT_TRUE(journal.Has("EnableShadows(true)"));
    EXPECT_GT(refreshRequests, 0);
    EXPECT_FALSE(Take() == before);  // the rig wears the figure

    transition->Proceed();
    Frame();
    EXPECT_TRUE(execute.IsCompletedSuccessfully());
    EXPECT_TRUE(journal.Has("EnableShadows(false)"));
    EXPECT_TRUE(journal.Has("nav.Show"));
    EXPECT_TRUE(journal.Has("nav.EnableInput"));
    EXPECT_TRUE(journal.Has("visualizer.EnableInput"));
    EXPECT_TRUE(Take() == before);
    const int requestsAtEnd = refreshRequests;
    for (int i = 0; i < 10; ++i)
    {
        Frame();
    }
    EXPECT_EQ(refreshRequests, requestsAtEnd);
}

// With the particle template the celebration shows one burst, in front of the figure's torso, and
// leaves none behind once the user goes on.
TEST_F(FigureFixture, TheParticleBurstIsOneObjectThatEndsWithTheCelebration)
{
    using namespace TransitionTests;
    Stage stage(*this, Vector3(5.0f, 1.0f, -10.0f));
    auto transition = stage.Celebration();
    auto execute = transition->Execute();
    for (int i = 0; i < 120; ++i)
    {
        Frame();
    }
    const auto bursts = Engine::GameObject::FindObjectsOfType<Engine::ParticleSystem>(true);
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_TRUE(bursts[0]->isPlaying());
    EXPECT_NE(bursts[0]->transform()->position(), Vector3::zero) << "placed in front of the torso";

    transition->Proceed();
    Frame();
    Frame();
    EXPECT_TRUE(execute.IsCompletedSuccessfully());
    EXPECT_TRUE(Engine::GameObject::FindObjectsOfType<Engine::ParticleSystem>(true).empty());
}

// A celebration dropped while it waits for the user (its sequence went away without ending it)
// leaves no wait behind in the frame loop that would still read it.
TEST_F(FigureFixture, ADroppedCelebrationLeavesNoWaitBehind)
{
    using namespace TransitionTests;
    Stage stage(*this);
    stage.args.ResourceProvider = std::make_shared<NoParticlesProvider>();
    const std::size_t waitsBefore = Engine::PlayerLoop::Instance().PendingWaitCount();
    auto transition = stage.Celebration();
    auto execute = transition->Execute();
    for (int i = 0; i < 120; ++i)
    {
        Frame();
    }
    ASSERT_FALSE(execute.IsCompleted());
    transition.reset();
    for (int i = 0; i < 3; ++i)
    {
        Frame();
    }
    EXPECT_EQ(Engine::PlayerLoop::Instance().PendingWaitCount(), waitsBefore);
}

// However the celebration is cut short during its camera flight, completed or killed by its
// sequence, the camera ends where the flight ends.
TEST_F(FigureFixture, ACelebrationCutShortDuringTheFlightLandsTheCameraAtTheFlightsEnd)
{
    using namespace TransitionTests;
    enum class End
    {
        None,
        Complete,
        Kill
    };
    std::map<End, Vector3> landed;
    for (const End end : {End::None, End::Complete, End::Kill})
    {
        SCOPED_TRACE(static_cast<int>(end));
        Stage stage(*this, Vector3(5.0f, 1.0f, -10.0f));
        stage.args.ResourceProvider = std::make_shared<NoParticlesProvider>();
        auto transition = stage.Celebration();
        auto execute = transition->Execute();
        // The bricks fade for 0.25 s, then the camera flies for 1 s: halfway through it.
        for (int i = 0; i < 20; ++i)
        {
            Frame();
        }
        if (end == End::Complete)
        {
            transition->Complete();
        }
        else if (end == End::Kill)
        {
            transition->Kill();
        }
        else
        {
            for (int i = 0; i < 60; ++i)
            {
                Frame();
            }
            transition->Proceed();
        }
        Frame();
        ASSERT_TRUE(execute.IsCompleted());
        landed[end] = stage.cameraObject->transform()->position();
        transition.reset();
        Engine::DestroyImmediate(stage.cameraObject);
    }
    EXPECT_NE(landed[End::None], Vector3(5.0f, 1.0f, -10.0f));
    EXPECT_TRUE((landed[End::Complete] - landed[End::None]).magnitude() < 1e-4f);
    EXPECT_TRUE((landed[End::Kill] - landed[End::None]).magnitude() < 1e-4f);
}

// A celebration killed during the camera punch still completes the punch, whose end switches the
// step view's input on.
TEST_F(FigureFixture, ACelebrationKilledDuringThePunchStillSwitchesTheInputOn)
{
    using namespace TransitionTests;
    Stage stage(*this);
    stage.context->RequestLockInput = [&stage](bool on)
    { stage.journal.Add(std::string("RequestLockInput(") + (on ? "true" : "false") + ")"); };
    /// A half-second punch.
    class PunchingProvider final : public StaticResourceProvider
    {
    public:
        PunchingProvider() : StaticResourceProvider(nullptr) {}
        Engine::GameObject* GetDolletAnimationParticles() override { return nullptr; }
        std::optional<Settings> GetDolletSettings() override
        {
            Settings settings;
            settings.PunchDuration = 0.5f;
            settings.PunchPower = 0.2f;
            settings.Vibrato = 10;
            settings.CameraDistance = 5.0f;
            return settings;
        }
    };
    stage.args.ResourceProvider = std::make_shared<PunchingProvider>();
    auto transition = stage.Celebration();
    auto execute = transition->Execute();
    // Fade 0.25 s, one frame, flight 1 s: the punch has just begun.
    for (int i = 0; i < 41; ++i)
    {
        Frame();
    }
    ASSERT_FALSE(stage.journal.Has("RequestLockInput(true)"));
    transition->Kill();
    Frame();
    EXPECT_TRUE(execute.IsCompleted());
    EXPECT_TRUE(stage.journal.Has("RequestLockInput(true)"));
}
}  // namespace

namespace
{
// The scene destroys the rig at the end of a given frame of the celebration, before the frame
// loop's next figure step has seen it go: the celebration must not read the gone rig. Without a
// figure it neither flies the camera nor places the burst, waits for Next as ever, and Next still
// puts the hip, torso and head back.
TEST_F(FigureFixture, ARigTheSceneDestroysBeforeTheFlightOrTheBurstIsNotReadAgain)
{
    using namespace TransitionTests;
    const Snapshot before = Take();
    // Runs a celebration; `destroyAfter(frame, journal)` tells after which frame the rig goes.
    // Returns the frame at which the burst first exists (0 when it never does), where the camera
    // was then and where it was when Next came.
    struct Run
    {
        int burstFrame = 0;
        Vector3 cameraAtBurst;
        Vector3 cameraAtEnd;
        bool destroyed = false;
    };
    const auto run = [&](const std::function<bool(int, const Journal&)>& destroyAfter)
    {
        Run result;
        Stage stage(*this, Vector3(5.0f, 1.0f, -10.0f));
        auto transition = stage.Celebration();
        auto execute = transition->Execute();
        for (int frame = 1; frame <= 90; ++frame)
        {
            Frame();
            if (result.burstFrame == 0 &&
                !Engine::GameObject::FindObjectsOfType<Engine::ParticleSystem>(true).empty())
            {
                result.burstFrame = frame;
                result.cameraAtBurst = stage.cameraObject->transform()->position();
            }
            if (!result.destroyed && destroyAfter(frame, stage.journal))
            {
                const auto rigs = Engine::GameObject::FindObjectsOfType<DolletAnimationComponent>(true);
                if (rigs.size() == 1u)
                {
                    Engine::DestroyImmediate(rigs[0]->gameObject());
                    result.destroyed = true;
                }
            }
        }
        EXPECT_FALSE(execute.IsCompleted()) << "waits for Next";
        result.cameraAtEnd = stage.cameraObject->transform()->position();
        transition->Proceed();
        Frame();
        Frame();
        EXPECT_TRUE(execute.IsCompletedSuccessfully());
        EXPECT_TRUE(Engine::GameObject::FindObjectsOfType<Engine::ParticleSystem>(true).empty());
        transition.reset();
        Engine::DestroyImmediate(stage.cameraObject);
        return result;
    };

    // A celebration left alone: the frame of the burst, which comes the frame after the flight.
    const Run probe = run([](int, const Journal&) { return false; });
    ASSERT_GT(probe.burstFrame, 1);
    ASSERT_NE(probe.cameraAtBurst, Vector3(5.0f, 1.0f, -10.0f));
    ASSERT_TRUE(Take() == before);

    struct Case
    {
        const char* name;
        std::function<bool(int, const Journal&)> destroyAfter;
        bool flightStarted;
    };
    const int beforeBurst = probe.burstFrame - 1;
    const std::vector<Case> cases = {
        {"the light has turned: the flight begins next frame",
         [](int, const Journal& journal) { return journal.Has("EnableShadows(true)"); }, false},
        {"the flight has landed: the burst comes next frame",
         [beforeBurst](int frame, const Journal&) { return frame == beforeBurst; }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Run r = run(c.destroyAfter);
        ASSERT_TRUE(r.destroyed);
        EXPECT_EQ(r.burstFrame, 0) << "no burst without the figure's torso";
        if (!c.flightStarted)
        {
            EXPECT_EQ(r.cameraAtEnd, Vector3(5.0f, 1.0f, -10.0f)) << "no flight to a gone figure";
        }
        // The accessories went with the rig; the hip, torso and head are as they were.
        bricks = {hip, torso, head};
        const Snapshot after = Take();
        EXPECT_TRUE(after == Restricted(before, after));
    }
}
}  // namespace

namespace
{
// The two sounds belong to the running celebration: left alone it plays both after their delays;
// ended just as the burst starts, by Next, by its sequence or by being dropped with its view, it
// plays neither later.
TEST_F(FigureFixture, TheCelebrationsSoundsDoNotOutliveIt)
{
    using namespace TransitionTests;
    /// The standard resources with two sounds, 0.1 s and 0.4 s after the burst.
    class SoundingProvider final : public StaticResourceProvider
    {
    public:
        explicit SoundingProvider(std::shared_ptr<ZORVPlatform::Audio::IAudioManager> audio)
            : StaticResourceProvider(std::move(audio))
        {
        }
        std::optional<Settings> GetDolletSettings() override
        {
            Settings settings;
            settings.CameraDistance = 5.0f;
            settings.Audio.ExplosionDelay = 0.1f;
            settings.Audio.CelebrationDelay = 0.4f;
            settings.Audio.ExplosionAudioClip = Engine::AudioClip::Create("explosion", {}, 1, 44100);
            settings.Audio.CelebrationAudioClip = Engine::AudioClip::Create("celebration", {}, 1, 44100);
            return settings;
        }
    };
    enum class End
    {
        None,
        Next,
        Kill,
        Drop
    };
    for (const End end : {End::None, End::Next, End::Kill, End::Drop})
    {
        SCOPED_TRACE(static_cast<int>(end));
        Stage stage(*this);
        auto audio = std::make_shared<ZORVPlatform::Audio::SilentAudioManager>();
        stage.args.ResourceProvider = std::make_shared<SoundingProvider>(audio);
        auto transition = stage.Celebration();
        auto execute = transition->Execute();
        int frames = 0;
        while (Engine::GameObject::FindObjectsOfType<Engine::ParticleSystem>(true).empty() && frames < 120)
        {
            Frame();
            ++frames;
        }
        ASSERT_LT(frames, 120) << "the burst starts";
        ASSERT_EQ(audio->SfxPlayed, 0);
        if (end == End::Next)
        {
            transition->Proceed();
        }
        else if (end == End::Kill)
        {
            transition->Kill();
        }
        else if (end == End::Drop)
        {
            transition.reset();
        }
        for (int i = 0; i < 30; ++i)
        {
            Frame();
        }
        EXPECT_EQ(audio->SfxPlayed, end == End::None ? 2 : 0);
        if (transition)
        {
            transition->Proceed();
            Frame();
            EXPECT_TRUE(execute.IsCompleted());
        }
        transition.reset();
        Engine::DestroyImmediate(stage.cameraObject);
    }
}
}  // namespace

namespace
{
// The scene destroys the particle burst while the celebration waits for Next (an unloaded scene):
// the celebration ends, by Next or dropped with its view, without touching the gone burst.
TEST_F(FigureFixture, ABurstTheSceneDestroyedIsLeftAloneAtTheEnd)
{
    using namespace TransitionTests;
    for (const bool next : {true, false})
    {
        SCOPED_TRACE(next ? "Next" : "dropped");
        Stage stage(*this);
        auto transition = stage.Celebration();
        auto execute = transition->Execute();
        for (int i = 0; i < 60; ++i)
        {
            Frame();
        }
        const auto bursts = Engine::GameObject::FindObjectsOfType<Engine::ParticleSystem>(true);
        ASSERT_EQ(bursts.size(), 1u);
        Engine::DestroyImmediate(bursts[0]->gameObject());
        // Objects made meanwhile stay (one may take the gone burst's memory).
        std::vector<Engine::Ref<Engine::GameObject>> others;
        for (int i = 0; i < 8; ++i)
        {
            others.emplace_back(Engine::GameObject::Create("other"));
        }
        Frame();
        if (next)
        {
            transition->Proceed();
            Frame();
            EXPECT_TRUE(execute.IsCompletedSuccessfully());
        }
        transition.reset();
        Frame();
        for (const auto& other : others)
        {
            EXPECT_TRUE(other);
        }
        for (const auto& other : others)
        {
            Engine::DestroyImmediate(other.Get());
        }
        Engine::DestroyImmediate(stage.cameraObject);
    }
}
}  // namespace

namespace
{
// The scene destroys the step camera (an unloaded scene) during the camera flight, or in the frame
// between the light turning and the flight: the celebration goes on without the flight's rest, the
// burst and the punch, which would need the camera, and still ends on Next.
TEST_F(FigureFixture, AStepCameraTheSceneDestroysIsNotReadAgain)
{
    using namespace TransitionTests;
    for (const bool duringTheFlight : {true, false})
    {
        SCOPED_TRACE(duringTheFlight ? "during the flight" : "before the flight");
        Stage stage(*this, Vector3(5.0f, 1.0f, -10.0f));
        auto transition = stage.Celebration();
        auto execute = transition->Execute();
        bool destroyed = false;
        for (int i = 0; i < 90; ++i)
        {
            Frame();
            // The bricks fade for 0.25 s, then the camera flies for 1 s: halfway through it.
            const bool now = duringTheFlight ? i == 19 : stage.journal.Has("EnableShadows(true)");
            if (!destroyed && now)
            {
                if (duringTheFlight)
                {
                    ASSERT_NE(stage.cameraObject->transform()->position(), Vector3(5.0f, 1.0f, -10.0f))
                        << "the flight is under way";
                }
                Engine::DestroyImmediate(stage.cameraObject);
                stage.visualizer->stepCamera = nullptr;
                destroyed = true;
            }
        }
        ASSERT_TRUE(destroyed);
        EXPECT_FALSE(execute.IsCompleted()) << "waits for Next";
        EXPECT_TRUE(Engine::GameObject::FindObjectsOfType<Engine::ParticleSystem>(true).empty());
        transition->Proceed();
        Frame();
        EXPECT_TRUE(execute.IsCompletedSuccessfully());
        EXPECT_TRUE(stage.journal.Has("nav.EnableInput"));
        EXPECT_TRUE(stage.journal.Has("visualizer.EnableInput"));
    }
}
}  // namespace

namespace
{
// The settings come from a resource file: a member of the wrong type or null keeps its default
// instead of failing the celebration (and every later one, the asset never being kept), and the
// members that are numbers still count.
TEST_F(FigureFixture, SettingsWithMembersOfTheWrongTypeKeepTheirDefaults)
{
    const auto folder =
        std::filesystem::temp_directory_path() / ("dollet-settings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "DolletAnimation");
    {
        std::ofstream file(folder / "DolletAnimation" / "Settings.json");
        file << R"({"Settings": {"PunchDuration": null, "PunchPower": "strong", "Vibrato": 1e12,
                    "CameraDistance": 4.5, "Audio": {"ExplosionDelay": [1], "CelebrationDelay": 0.75}}})";
    }
    Engine::Resources::AddSearchPath(folder);
    StaticResourceProvider provider(nullptr);
    std::optional<Settings> settings;
    EXPECT_NO_THROW(settings = provider.GetDolletSettings());
    Engine::Resources::ClearSearchPaths();
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->PunchDuration, 0.0f);
    EXPECT_EQ(settings->PunchPower, 0.0f);
    EXPECT_EQ(settings->Vibrato, std::numeric_limits<int>::max());
    EXPECT_EQ(settings->CameraDistance, 4.5f);
    EXPECT_EQ(settings->Audio.ExplosionDelay, 0.0f);
    EXPECT_EQ(settings->Audio.CelebrationDelay, 0.75f);
}
}  // namespace

namespace
{
// A list of active bricks with an empty entry (a brick gone from the view) still dresses the rig
// and hangs the accessories, and Dispose puts everything back.
TEST_F(FigureFixture, AnEmptyEntryAmongTheBricksIsPassedOver)
{
    const Snapshot before = Take();
    std::vector<SceneBrick*> withGap = bricks;
    withGap.insert(withGap.begin() + 3, nullptr);
    withGap.push_back(nullptr);
    auto driver = DolletAnimationDriverFactory::Create(Args(withGap));
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(sword->Parts[0]->transform()->parent(), driver->DolletAnimationComponent->RightHand);
    EXPECT_EQ(gem->Parts[0]->transform()->parent(), sword->Parts[0]->transform());
    driver->Dispose();
    EXPECT_TRUE(Take() == before);
}

// A rig whose template lacks a bone: without the point that stands on the hip brick there is no
// placing it, and the figure is refused with the scene untouched and the rig gone; without the
// neck the figure plays without the neck and head corrections.
TEST_F(FigureFixture, ARigMissingABoneIsRefusedOrPlaysWithoutItsCorrection)
{
    class BrokenRigProvider final : public StaticResourceProvider
    {
    public:
        explicit BrokenRigProvider(Engine::Transform* DolletAnimationComponent::*bone)
            : StaticResourceProvider(nullptr), _bone(bone)
        {
        }
        Engine::GameObject* GetDolletAnimationRig() override
        {
            auto* rig = StaticResourceProvider::GetDolletAnimationRig();
            rig->GetComponent<DolletAnimationComponent>()->*_bone = nullptr;
            return rig;
        }

    private:
        Engine::Transform* DolletAnimationComponent::*_bone;
    };
    struct Case
    {
        const char* name;
        Engine::Transform* DolletAnimationComponent::*bone;
        bool plays;
    };
    for (const Case& c : {Case{"HipOffset", &DolletAnimationComponent::HipOffset, false},
                          Case{"Neck", &DolletAnimationComponent::Neck, true}})
    {
        SCOPED_TRACE(c.name);
        const Snapshot before = Take();
        auto args = Args(bricks);
        args.ResourceProvider = std::make_shared<BrokenRigProvider>(c.bone);
        auto driver = DolletAnimationDriverFactory::Create(args);
        EXPECT_EQ(driver != nullptr, c.plays);
        if (driver)
        {
            EXPECT_EQ(sword->Parts[0]->transform()->parent(), driver->DolletAnimationComponent->RightHand);
            for (int i = 0; i < 10; ++i)
            {
                Frame();
            }
            driver->Dispose();
        }
        EXPECT_TRUE(Take() == before);
        EXPECT_TRUE(Engine::GameObject::FindObjectsOfType<DolletAnimationComponent>(true).empty());
    }
}
}  // namespace

namespace
{
// A sound set far beyond the celebration's length does not play early: only the other one plays
// once the celebration has run a while, whatever the size of the delay.
TEST_F(FigureFixture, ASoundDueLongAfterTheCelebrationDoesNotPlayAtOnce)
{
    using namespace TransitionTests;
    class LateSoundProvider final : public StaticResourceProvider
    {
    public:
        LateSoundProvider(std::shared_ptr<ZORVPlatform::Audio::IAudioManager> audio, float lateDelay)
            : StaticResourceProvider(std::move(audio)), _lateDelay(lateDelay)
        {
        }
        Engine::GameObject* GetDolletAnimationParticles() override { return nullptr; }
        std::optional<Settings> GetDolletSettings() override
        {
            Settings settings;
            settings.CameraDistance = 5.0f;
            settings.Audio.ExplosionDelay = _lateDelay;
            settings.Audio.CelebrationDelay = 0.1f;
            settings.Audio.ExplosionAudioClip = Engine::AudioClip::Create("explosion", {}, 1, 44100);
            settings.Audio.CelebrationAudioClip = Engine::AudioClip::Create("celebration", {}, 1, 44100);
            return settings;
        }

    private:
        float _lateDelay;
    };
    for (const float late : {3600.0f, 3.0e6f, 1.0e30f, std::numeric_limits<float>::infinity()})
    {
        SCOPED_TRACE(late);
        Stage stage(*this);
        auto audio = std::make_shared<ZORVPlatform::Audio::SilentAudioManager>();
        stage.args.ResourceProvider = std::make_shared<LateSoundProvider>(audio, late);
        auto transition = stage.Celebration();
        auto execute = transition->Execute();
        for (int i = 0; i < 120; ++i)
        {
            Frame();
        }
        EXPECT_EQ(audio->SfxPlayed, 1);
        transition->Proceed();
        Frame();
        EXPECT_TRUE(execute.IsCompleted());
        transition.reset();
        Engine::DestroyImmediate(stage.cameraObject);
    }
}
}  // namespace

namespace
{
// A step that completes a second figure still shows the first one, listed before it: the rig
// stands on the figure the data names and wears its bricks, and the other figure is left alone.
TEST_F(FigureFixture, TheRigGoesOnTheFigureTheDataNamesNotAnEarlierOne)
{
    const std::vector<SceneBrick*> figure = bricks;
    auto* otherHip =
        Brick(73200, {-5, 0, 0}, {{3815, {0, 0, 0}}, {3817, {0.3f, -1, 0}}, {3816, {-0.3f, -1, 0}}});
    auto* otherTorso = Brick(76382, {-5, 0.4f, 0},
                             {{3814, {0, 0.5f, 0}},
                              {3819, {0.7f, 0.8f, 0}},
                              {3818, {-0.7f, 0.8f, 0}},
                              {3820, {0.9f, 0.1f, -0.2f}},
                              {3820, {-0.9f, 0.1f, -0.2f}}});
    auto* otherHead = Brick(3626, {-5, 1.6f, 0}, {{3626, {0, 0, 0}}});
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < bricks.size(); ++i)
    {
        const std::string id = "brick" + std::to_string(i);
        bricks[i]->Brick->PersistentId = id;
        if (i < figure.size())
        {
            ids.push_back(id);
        }
    }
    data.BrickIds = ids;
    std::vector<SceneBrick*> shown = {otherHip, otherTorso, otherHead};
    shown.insert(shown.end(), figure.begin(), figure.end());

    const Snapshot before = Take();
    auto driver = DolletAnimationDriverFactory::Create(Args(shown));
    ASSERT_NE(driver, nullptr);
    auto* component = driver->DolletAnimationComponent;
    EXPECT_NEAR(Vector3::Distance(component->HipOffset->position(), hip->transform()->position()), 0.0f,
                1e-4f);
    const int invisible = VEXO::ModelSDK::RenderConstants::INVISIBLE_LAYER().GetMask();
    for (SceneBrick* brick : {hip, torso, head})
    {
        for (auto* r : brick->Parts[0]->gameObject()->GetComponentsInChildren<Engine::Renderer>(true))
        {
            EXPECT_EQ(r->gameObject()->layer, invisible) << brick->gameObject()->name;
        }
    }
    for (SceneBrick* brick : {otherHip, otherTorso, otherHead})
    {
        for (auto* r : brick->gameObject()->GetComponentsInChildren<Engine::Renderer>(true))
        {
            EXPECT_NE(r->gameObject()->layer, invisible) << brick->gameObject()->name;
        }
    }
    EXPECT_EQ(sword->Parts[0]->transform()->parent(), component->RightHand);
    driver->Dispose();
    EXPECT_TRUE(Take() == before);
}
}  // namespace
