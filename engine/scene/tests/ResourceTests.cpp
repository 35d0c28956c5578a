#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <tuple>

#include "engine/scene/Layers.h"
#include "engine/scene/animation/AnimationCurve.h"
#include "testing/EngineLogCapture.h"
#include "testing/SceneFixture.h"

using namespace Engine;

namespace
{

struct SafeZoneSettings : DataAsset
{
    float top = 0;
    std::string label;
    int enables = 0;
    void FromJson(const Json& json) override
    {
        top = json.value("Top", 0.0f);
        label = json.value("Label", std::string());
    }
    void OnEnable() override { ++enables; }
};

// A file-loaded object that may hold another one of its kind (as a material holds its textures):
// a file's text names the resource it holds.
struct Holder : Object
{
    std::shared_ptr<Holder> held;
    std::string GetTypeName() const override { return "Holder"; }
};

class ResourceTest : public ZorvTesting::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        root = std::filesystem::temp_directory_path() /
               ("zorv-resources-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root / "Configs");
        std::ofstream(root / "Configs" / "NaturalScaleSafeZoneSettings.json") << R"({"Top": 12.5, "Label": "natural"})";
        std::ofstream(root / "Configs" / "Broken.json") << "{not json";
        std::ofstream(root / "secret.txt") << "outside";
        Resources::ClearSearchPaths();
        Resources::AddSearchPath(root);
    }
    void TearDown() override
    {
        Resources::ClearSearchPaths();
        std::filesystem::remove_all(root);
        SceneFixture::TearDown();
    }
    std::filesystem::path root;
};

TEST_F(ResourceTest, DataAssetsLoadFromJsonOnceAndRunTheirEnableHook)
{
    auto settings = Resources::Load<SafeZoneSettings>("Configs/NaturalScaleSafeZoneSettings");
    ASSERT_NE(settings, nullptr);
    EXPECT_FLOAT_EQ(settings->top, 12.5f);
    EXPECT_EQ(settings->label, "natural");
    EXPECT_EQ(settings->name, "NaturalScaleSafeZoneSettings");
    EXPECT_EQ(settings->enables, 1);
    EXPECT_EQ(Resources::Load<SafeZoneSettings>("Configs/NaturalScaleSafeZoneSettings"), settings);  // cached
    Resources::UnloadAsset(settings.get());
    auto again = Resources::Load<SafeZoneSettings>("Configs/NaturalScaleSafeZoneSettings");
    EXPECT_NE(again, settings);

    EXPECT_EQ(Resources::Load<SafeZoneSettings>("Configs/Missing"), nullptr);
    EXPECT_EQ(Resources::Load<SafeZoneSettings>("Configs/Broken"), nullptr);
    EXPECT_EQ(Resources::Load<TextAsset>("Configs/../secret"), nullptr);  // names never leave the folders
    auto text = Resources::Load<TextAsset>("secret");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "outside");
}

TEST_F(ResourceTest, UnloadUnusedAssetsIsAnOperationDoneAtTheNextFrame)
{
    {
        auto held = Resources::Load<TextAsset>("secret");
        auto op = Resources::UnloadUnusedAssets();
        EXPECT_FALSE(op->isDone());
        Frame();
        EXPECT_TRUE(op->isDone());
        EXPECT_EQ(Resources::Load<TextAsset>("secret"), held);  // still held, so kept
    }
    auto request = Resources::LoadTemplateAsync("Experience/EventSystem");
    Resources::RegisterTemplate("Experience/EventSystem", [](GameObject&) {}, TemplateRoot::Object);
    Frame();
    EXPECT_TRUE(request->isDone());
    ASSERT_NE(request->asset, nullptr);
    EXPECT_EQ(request->asset->name, "EventSystem");
}

// Counts the frame's updates (the frame goes on after a request's throw).
struct Counter : Component
{
    int* updates = nullptr;
    void Update() override { ++*updates; }
};

// A completion callback that throws is logged: the loads and unloads asked for with it are still
// done, and the frame goes on to its updates.
TEST_F(ResourceTest, AThrowingCompletionCallbackLeavesTheOtherRequestsDone)
{
    int updates = 0;
    GameObject::Create("Counter")->AddComponent<Counter>()->updates = &updates;
    Resources::RegisterTemplate(
        "Experience/EventSystem", [](GameObject&) {}, TemplateRoot::Object);
    auto first = Resources::LoadTemplateAsync("Experience/EventSystem");
    first->OnCompleted([] { throw std::runtime_error("the first load's callback failed"); });
    auto second = Resources::LoadTemplateAsync("Experience/EventSystem");
    auto unload = Resources::UnloadUnusedAssets();
    unload->OnCompleted([] { throw std::runtime_error("the unload's callback failed"); });
    auto laterUnload = Resources::UnloadUnusedAssets();
    ZorvTesting::EngineLogCapture capture;
    EXPECT_NO_THROW(Frame());
    EXPECT_TRUE(first->isDone());
    EXPECT_TRUE(second->isDone());
    EXPECT_NE(second->asset, nullptr);
    EXPECT_TRUE(unload->isDone());
    EXPECT_TRUE(laterUnload->isDone());
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(capture.Messages(LogType::Error).size(), 2u);
}

// A template builder that throws fails its own asynchronous load only: the load is done with no
// asset, the throw is logged, and the other requests and the frame's updates go on.
TEST_F(ResourceTest, AThrowingTemplateBuilderFailsOnlyItsOwnAsynchronousLoad)
{
    int updates = 0;
    GameObject::Create("Counter")->AddComponent<Counter>()->updates = &updates;
    Resources::RegisterTemplate(
        "Experience/Broken", [](GameObject&) { throw std::runtime_error("the builder failed"); },
        TemplateRoot::Object);
    Resources::RegisterTemplate(
        "Experience/EventSystem", [](GameObject&) {}, TemplateRoot::Object);
    auto broken = Resources::LoadTemplateAsync("Experience/Broken");
    bool brokenHeard = false;
    broken->OnCompleted([&] { brokenHeard = true; });
    auto later = Resources::LoadTemplateAsync("Experience/EventSystem");
    auto unload = Resources::UnloadUnusedAssets();
    ZorvTesting::EngineLogCapture capture;
    EXPECT_NO_THROW(Frame());
    EXPECT_TRUE(broken->isDone());
    EXPECT_TRUE(brokenHeard);
    EXPECT_EQ(broken->asset, nullptr);
    EXPECT_TRUE(later->isDone());
    EXPECT_NE(later->asset, nullptr);
    EXPECT_TRUE(unload->isDone());
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(capture.Messages(LogType::Error).size(), 1u);
}

// Unloading unused assets also drops those that only other dropped assets held, whatever order
// their names sort in.
TEST_F(ResourceTest, UnloadUnusedAssetsDropsWhatOnlyDroppedAssetsHeld)
{
    Resources::RegisterFileLoader<Holder>(
        {".hold"},
        [](const std::string&, const std::vector<uint8_t>& bytes)
        {
            auto holder = std::make_shared<Holder>();
            if (!bytes.empty())
                holder->held = Resources::LoadObject<Holder>(std::string(bytes.begin(), bytes.end()));
            return holder;
        });
    std::ofstream(root / "a.hold") << "";
    std::ofstream(root / "b.hold") << "a";
    std::ofstream(root / "c.hold") << "";
    std::weak_ptr<Holder> b, a, c;
    {
        auto loadedB = Resources::LoadObject<Holder>("b");
        ASSERT_NE(loadedB, nullptr);
        ASSERT_NE(loadedB->held, nullptr);
        b = loadedB;
        a = loadedB->held;
    }
    auto keptC = Resources::LoadObject<Holder>("c");
    c = keptC;
    Resources::UnloadUnusedAssets();
    Frame();
    EXPECT_TRUE(b.expired());
    EXPECT_TRUE(a.expired());  // held by b alone, which went first
    EXPECT_FALSE(c.expired());
    EXPECT_EQ(Resources::LoadObject<Holder>("c"), keptC);
}

TEST_F(ResourceTest, InstantiateAtAPoseAndInactiveTemplatesStayAsleep)
{
    Resources::RegisterTemplate("Templets/Arrow",
                                [](GameObject& root) { root.AddComponent<ZorvTesting::HookRecorder>(); },
                                TemplateRoot::Object);
    GameObject* templ = Resources::LoadTemplate("Templets/Arrow");
    GameObject* placed = Instantiate(templ, Vector3(1, 2, 3), Quaternion::Euler(0, 90, 0));
    EXPECT_EQ(placed->transform()->position(), Vector3(1, 2, 3));
    ZorvTesting::Log().clear();
    templ->SetActive(false);
    GameObject* asleep = Instantiate(templ);
    EXPECT_FALSE(asleep->activeSelf());
    EXPECT_TRUE(ZorvTesting::Log().empty());
    asleep->SetActive(true);
    EXPECT_EQ(ZorvTesting::Log(), (std::vector<std::string>{"Arrow(Clone).Awake", "Arrow(Clone).OnEnable"}));
}

// A stored template is an asset, not a scene object: destroying it, a child of it or one of its
// components (at once or at the end of the frame) is refused with a logged error, and later loads
// and copies of the template still have all of it.
TEST_F(ResourceTest, DestroyingAPartOfAStoredTemplateIsRefused)
{
    Resources::RegisterTemplate(
        "Templets/Crate",
        [](GameObject& root)
        {
            root.AddComponent<ZorvTesting::HookRecorder>();
            GameObject::Create("Lid", root.transform());
        },
        TemplateRoot::Object);
    enum class Part
    {
        Root,
        Child,
        Component
    };
    for (const bool immediate : {false, true})
    {
        for (const Part part : {Part::Root, Part::Child, Part::Component})
        {
            SCOPED_TRACE(std::to_string(static_cast<int>(part)) + (immediate ? " at once" : " queued"));
            ResetAll();
            GameObject* templ = Resources::LoadTemplate("Templets/Crate");
            ASSERT_NE(templ, nullptr);
            ASSERT_EQ(templ->childCount(), 1);
            Object* target = part == Part::Root    ? static_cast<Object*>(templ)
                             : part == Part::Child ? static_cast<Object*>(templ->GetChild(0))
                                                   : templ->GetComponent<ZorvTesting::HookRecorder>();
            ZorvTesting::EngineLogCapture capture;
            if (immediate)
            {
                DestroyImmediate(target);
            }
            else
            {
                Destroy(target);
            }
            Frame();
            EXPECT_EQ(capture.Messages(LogType::Error).size(), 1u);
            ASSERT_EQ(Resources::LoadTemplate("Templets/Crate"), templ);
            EXPECT_TRUE(IsAlive(templ));
            ASSERT_EQ(templ->childCount(), 1);
            EXPECT_TRUE(IsAlive(templ->GetChild(0)));
            EXPECT_NE(templ->GetComponent<ZorvTesting::HookRecorder>(), nullptr);
            GameObject* copy = nullptr;
            EXPECT_NO_THROW(copy = Instantiate(templ));
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(copy->childCount(), 1);
            EXPECT_NE(copy->GetComponent<ZorvTesting::HookRecorder>(), nullptr);
        }
    }
}

TEST(CurveTest, KeysWithoutTangentsAreFlatAndOvershootBetweenKeys)
{
    AnimationCurve curve({Keyframe(0, 0), Keyframe(0.34f, 1.56f), Keyframe(0.64f, 1), Keyframe(1, 1)});
    EXPECT_FLOAT_EQ(curve.Evaluate(0.34f), 1.56f);
    EXPECT_FLOAT_EQ(curve.Evaluate(2.0f), 1.0f);
    EXPECT_GT(curve.Evaluate(0.4f), 1.0f);
    AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 10);
    EXPECT_FLOAT_EQ(ease.Evaluate(0.5f), 5.0f);
    EXPECT_LT(ease.Evaluate(0.1f), 1.0f);  // slow start
    EXPECT_EQ(curve.AddKey(0.5f, 1.2f), 2);
    EXPECT_EQ(curve.AddKey(0.5f, 3.0f), -1);
    EXPECT_EQ(curve.length(), 5);
}

// A key at a time that is not a number has no place on the curve: it is left out (AddKey refuses
// it), and the curve keeps its segments and its end values.
TEST(CurveTest, KeysAtATimeThatIsNotANumberAreLeftOut)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    AnimationCurve curve({Keyframe(0, 1), Keyframe(nan, 9), Keyframe(1, 3)});
    EXPECT_EQ(curve.length(), 2);
    EXPECT_EQ(curve.AddKey(nan, 5.0f), -1);
    EXPECT_EQ(curve.length(), 2);
    for (const auto& [time, value] : {std::pair{-1.0f, 1.0f}, {0.5f, 2.0f}, {2.0f, 3.0f}})
    {
        EXPECT_FLOAT_EQ(curve.Evaluate(time), value) << time;
    }
}

// Keys given at a time another key already has are left out, the first of them kept (as AddKey
// refuses a second key at a time): the curve has one value there and runs on from it.
TEST(CurveTest, KeysAtATimeAlreadyTakenAreLeftOut)
{
    const AnimationCurve curve(
        {Keyframe(0, 0), Keyframe(1, 4), Keyframe(2, 0), Keyframe(1, 8), Keyframe(1, 9)});
    const AnimationCurve unique({Keyframe(0, 0), Keyframe(1, 4), Keyframe(2, 0)});
    EXPECT_EQ(curve.length(), 3);
    for (float t : {0.5f, 1.0f, 1.5f})
    {
        EXPECT_FLOAT_EQ(curve.Evaluate(t), unique.Evaluate(t)) << t;
    }
}

// Times outside the keys hold the end values (one key: everywhere); a time that is not a number
// finds no segment and gives no number, with any count of keys.
TEST(CurveTest, TimesOutsideTheKeysAndNotANumber)
{
    const AnimationCurve one({Keyframe(2, 5)});
    const AnimationCurve two({Keyframe(0, 1), Keyframe(1, 3)});
    const AnimationCurve three({Keyframe(0, 1), Keyframe(0.5f, 2), Keyframe(1, 3)});
    for (float t : {-1.0f, 2.0f, 3.0f})
    {
        EXPECT_EQ(one.Evaluate(t), 5.0f) << t;
    }
    EXPECT_EQ(two.Evaluate(-1.0f), 1.0f);
    EXPECT_EQ(two.Evaluate(7.0f), 3.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const AnimationCurve* curve : {&one, &two, &three})
    {
        EXPECT_TRUE(std::isnan(curve->Evaluate(nan)));
    }
    EXPECT_EQ(AnimationCurve().Evaluate(nan), 0.0f);
}

// A linear curve runs straight between its two points whichever way its times are given (a curve
// given its later point first is still a line, not an ease between flat ends).
TEST(CurveTest, LinearCurvesAreStraightEitherWay)
{
    for (const auto& [t0, v0, t1, v1] : {std::tuple{0.0f, 0.0f, 1.0f, 1.0f},
                                         {1.0f, 0.0f, 0.0f, 1.0f},
                                         {2.0f, 10.0f, -2.0f, 2.0f},
                                         {0.0f, 4.0f, 1.0f, 4.0f}})
    {
        const AnimationCurve line = AnimationCurve::Linear(t0, v0, t1, v1);
        for (float u : {0.1f, 0.25f, 0.5f, 0.8f})
        {
            const float t = t0 + (t1 - t0) * u;
            EXPECT_NEAR(line.Evaluate(t), v0 + (v1 - v0) * u, 1e-5f) << t0 << " to " << t1 << " at " << t;
        }
    }
}

TEST(LayerTest, NamesAndMasks)
{
    LayerMask::ResetNames();
    LayerMask::SetLayerName(9, "TransparentBrick");
    EXPECT_EQ(LayerMask::NameToLayer("TransparentBrick"), 9);
    EXPECT_EQ(LayerMask::NameToLayer("Nope"), -1);
    EXPECT_EQ(LayerMask::LayerToName(5), "UI");
    EXPECT_EQ(LayerMask::GetMask({"UI", "TransparentBrick", "Nope"}), (1u << 5) | (1u << 9));
    EXPECT_EQ(LayerMask::MaskOf(33), 2u);
    // Only "Default" and "UI" are named by default; every other slot is the application's.
    EXPECT_EQ(LayerMask::LayerToName(1), "");
    LayerMask::SetLayerName(3, "Arrows");
    EXPECT_EQ(LayerMask::NameToLayer("Arrows"), 3);
    EXPECT_THROW(LayerMask::SetLayerName(0, "x"), std::out_of_range);
    EXPECT_THROW(LayerMask::SetLayerName(32, "x"), std::out_of_range);
    std::array<std::string, 32> onlyDefault{};
    EXPECT_THROW(LayerMask::Configure(onlyDefault), std::invalid_argument);
    onlyDefault[0] = "Default";
    LayerMask::Configure(onlyDefault);
    EXPECT_EQ(LayerMask::NameToLayer("UI"), -1);
    LayerMask::ResetNames();
    EXPECT_EQ(LayerMask::NameToLayer("UI"), 5);
}

}  // namespace
