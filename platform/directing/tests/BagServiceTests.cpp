// The bag service: bags to show, opening, bag contents and the loose elements of a bag stretch.

#include "engine/scene/GameObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "modelsdk/Model/SceneBrick.h"
#include "platform/directing/PlayLists/BagService.h"
#include "platform/loading/tests/TimelineFixture.h"
#include "testing/EngineLogCapture.h"

namespace
{
using namespace ZORVPlatform::Directing::Timeline;
using namespace ZORVPlatform::Directing::Timeline::TimelinePlaying;
using ZORVPlatform::DataModels::KordlStep;

/// Steps with bags and bricks, each brick made from a design and an item number.
struct BagModel
{
    // Bricks are made by this builder, so it has to live as long as the scene bricks, the timeline
    // and the loose lists that refer to them.
    TimelineTest::ModelBuilder m;
    std::vector<std::shared_ptr<KordlStep>> steps;
    // Raw pointers collected by Step; the destructor destroys their objects. The count also
    // numbers the names that Brick gives.
    std::vector<VEXO::ModelSDK::Model::SceneBrick*> sceneBricks;
    std::shared_ptr<InstructionsTimeline> list = std::make_shared<InstructionsTimeline>(false);
    BagService service;

    // The name counts the scene bricks so far, which grow only in Step, so bricks made between two
    // Step calls share a name. The tests therefore tell bricks apart by design and item number.
    VEXO::QUIBLib::Brick* Brick(int design, const std::string& itemNos)
    {
        auto* brick = m.NewBrick("b" + std::to_string(sceneBricks.size()), design);
        brick->ItemNos = itemNos;
        return brick;
    }
    // The returned reference stays valid while more steps are added, because the vector holds
    // shared pointers and its growth doesn't move the steps. A step without a bag list (nullopt)
    // differs from one with an empty list.
    KordlStep& Step(std::optional<std::vector<int>> bags, const std::vector<VEXO::QUIBLib::Brick*>& bricks)
    {
        auto step = std::make_shared<KordlStep>();
        step->Bags = std::move(bags);
        for (auto* brick : bricks)
        {
            sceneBricks.push_back(TimelineTest::MakeSceneBrick(brick));
            step->Bricks.insert(sceneBricks.back());
        }
        steps.push_back(step);
        return *step;
    }
    // Call it after the last Step: the timeline is built from the steps present now, and a step
    // added later would not be in the list.
    void Init(std::vector<BrickInfo> loose, std::optional<std::vector<int>> opened = std::nullopt)
    {
        // The pointers are copied, not the steps, so a step that a test passes to the service is
        // the same object as the one in the timeline.
        std::vector<TimelineStepPtr> timeline(steps.begin(), steps.end());
        list->SetTimeline(timeline);
        auto map = std::make_shared<BagBrickMap>();
        // Bags 1 to 3 each hold one brick with design 100 + bag, so bag 2 gives "102:bag" and a
        // number such as 7 is unknown.
        for (int bag : {1, 2, 3})
        {
            (*map)[bag] = {BrickInfo{Brick(100 + bag, "bag"), nullptr}};
        }
        service.Init(map, std::make_shared<std::vector<BrickInfo>>(std::move(loose)), list, std::move(opened));
    }
    ~BagModel()
    {
        // These tests run without a scene fixture, so the brick objects are destroyed here, before
        // the members go, and don't stay in the scene for later tests.
        for (auto* brick : sceneBricks)
        {
            Engine::DestroyImmediate(brick->gameObject());
        }
    }
};

// Turns each brick into "design:item" in list order, so a comparison checks the order and the
// repeats too. A brick without an item number ends at the colon.
std::vector<std::string> ItemsOf(const std::vector<BrickInfo>& infos)
{
    std::vector<std::string> items;
    for (const auto& info : infos)
    {
        items.push_back(std::to_string(info.brick->Design.Id) + ":" + info.brick->ItemNos.value_or(""));
    }
    return items;
}

TEST(BagService, BagsToShowLeaveOutOpenedBagsAndNumbersBelowOne)
{
    BagModel model;
    // Bag 0 stands for the numbers below one: it is left out although it was never opened.
    auto& step = model.Step(std::vector<int>{0, 2, 3}, {});
    auto& none = model.Step(std::nullopt, {});
    model.Init({});
    EXPECT_EQ(model.service.GetBagIndexToShow(step), (std::vector<int>{2, 3}));
    model.service.MarkBagAsOpened(2);
    // The second marking is recorded as well, giving {2, 2}, and the bags to show stay the same.
    model.service.MarkBagAsOpened(2);
    EXPECT_EQ(model.service.GetBagIndexToShow(step), (std::vector<int>{3}));
    EXPECT_EQ(model.service.OpenedBags(), (std::vector<int>{2, 2}));
    EXPECT_TRUE(model.service.GetBagIndexToShow(none).empty());

    // Bags opened in an earlier session.
    BagModel resumed;
    auto& again = resumed.Step(std::vector<int>{1, 3}, {});
    resumed.Init({}, std::vector<int>{3});
    EXPECT_EQ(resumed.service.GetBagIndexToShow(again), (std::vector<int>{1}));
}

TEST(BagService, AnUnknownBagHasNoBricksAndDoesNotThrow)
{
    BagModel model;
    model.Init({});
    EXPECT_EQ(ItemsOf(model.service.GetBricksForBag(2)), (std::vector<std::string>{"102:bag"}));
    ZorvTesting::EngineLogCapture log;
    std::vector<BrickInfo> bricks;
    // The result is assigned inside the check to a variable declared outside it, so that it can be
    // examined afterwards.
    EXPECT_NO_THROW(bricks = model.service.GetBricksForBag(7));
    EXPECT_TRUE(bricks.empty());
}

TEST(BagService, LooseElementsOfTheStretchABagOpeningStarts)
{
    struct Case
    {
        const char* name;
        // Index into the five steps built below; the service is asked with that step.
        int askedStep;
        std::vector<std::string> expected;
    };
    // Steps: 0 opens bag 1 (plate), 1 (plate, tile), 2 opens bag 2 (beam), 3 (axle), the last (pin).
    const std::vector<Case> cases = {
        // Up to the next opening of an unopened bag; the stretch's two plates match two of the
        // three loose plates.
        {"bag 1", 0, {"3023:plate", "3023:plate", "3069:tile"}},
        // No later opening: the stretch reaches the end of the list, its last step included.
        {"bag 2, the last opening", 2, {"32523:beam", "3704:axle", "2780:pin"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        BagModel model;
        // Makes a new brick at each call, so a loose plate can match only by what it is, not by
        // being the same object.
        const auto plate = [&] { return model.Brick(3023, "plate"); };
        model.Step(std::vector<int>{1}, {plate()});
        model.Step(std::vector<int>{}, {plate(), model.Brick(3069, "tile")});
        model.Step(std::vector<int>{2}, {model.Brick(32523, "beam")});
        model.Step(std::vector<int>{}, {model.Brick(3704, "axle")});
        model.Step(std::vector<int>{}, {model.Brick(2780, "pin")});
        std::vector<BrickInfo> loose;
        // Design 9999 occurs in no step, so it must be missing from both results.
        for (auto [design, item] : std::vector<std::pair<int, const char*>>{
                 {3023, "plate"}, {3023, "plate"}, {3023, "plate"}, {3069, "tile"}, {32523, "beam"}, {3704, "axle"}, {2780, "pin"}, {9999, "none"}})
        {
            loose.push_back(BrickInfo{model.Brick(design, item), nullptr});
        }
        model.Init(loose);
        if (c.askedStep == 2)
        {
            // Bag 2 stays unopened, so step 2 still counts as an opening. No step opens bag 3;
            // marking it must not change the stretch.
            model.service.MarkBagAsOpened(1);
            model.service.MarkBagAsOpened(3);
        }
        const auto& step = *model.steps[static_cast<std::size_t>(c.askedStep)];
        EXPECT_EQ(ItemsOf(model.service.GetLooseBricks(step)), c.expected);
    }
}

TEST(BagService, SameDesignAndMaterial)
{
    TimelineTest::ModelBuilder m;
    auto* a = m.NewBrick("a", 3001);
    auto* b = m.NewBrick("b", 3001);
    auto* other = m.NewBrick("c", 3002);
    EXPECT_TRUE(BagServiceUtils::IsSameDesignAndMaterial(a, a));
    EXPECT_FALSE(BagServiceUtils::IsSameDesignAndMaterial(a, other));
    a->ItemNos = "1";
    b->ItemNos = "2";
    // The design is equal, but "1" against "2" is enough to tell the bricks apart.
    EXPECT_FALSE(BagServiceUtils::IsSameDesignAndMaterial(a, b));
    b->ItemNos = "1";
    EXPECT_TRUE(BagServiceUtils::IsSameDesignAndMaterial(a, b));
    // Without item numbers on both, the element tags decide (same design, no surfaces).
    b->ItemNos.reset();
    EXPECT_TRUE(BagServiceUtils::IsSameDesignAndMaterial(a, b));
    // A missing second brick compares as different.
    EXPECT_FALSE(BagServiceUtils::IsSameDesignAndMaterial(a, nullptr));
}

}  // namespace
