#include "AgentTestSupport.h"

#include <algorithm>
#include <functional>
#include <map>

#include "platform/agents-framework/Experience/UIItemSortOrder.h"

using namespace AgentTests;
using VEXO::ModelSDK::Logging::LogLevel;

namespace
{
/// A sortable item that remembers the last number it was told.
class FakeView : public IUIPresentationSortOrder
{
public:
    explicit FakeView(std::string n) : name(std::move(n)) {}
    std::string name;
    int told = -99;
    void SetSortOrder(int sortOrder) override { told = sortOrder; }
    int GetSortOrder() override { return told; }
    std::shared_ptr<IUISortingManager> GetSortingManager() override { return nullptr; }
};
class OtherFakeView : public FakeView
{
public:
    using FakeView::FakeView;
};

struct Views
{
    std::map<std::string, std::unique_ptr<FakeView>> byName;
    FakeView* operator[](const std::string& n)
    {
        auto& v = byName[n];
        if (!v)
        {
            v = std::make_unique<FakeView>(n);
        }
        return v.get();
    }
};

/// "A1 B2 C3": names in list order with their numbers, each checked against what the view was told.
std::string Order(const UISortingManager& m)
{
    std::string out;
    for (const SortUIObject& e : m.Entries())
    {
        auto* v = dynamic_cast<FakeView*>(e.UIObject);
        if (v == nullptr)
        {
            out += (out.empty() ? "" : " ") + std::string("null") + std::to_string(e.SortOrder);
            continue;
        }
        out += (out.empty() ? "" : " ") + v->name + std::to_string(e.SortOrder);
        if (v->told != e.SortOrder)
        {
            out += "(told " + std::to_string(v->told) + ")";
        }
    }
    return out;
}

struct SortCase
{
    const char* title;
    std::vector<std::string> initial;
    std::function<void(UISortingManager&, Views&)> operation;
    const char* expected;
};
}  // namespace

ENGINE_REGISTER_TYPE(FakeView, void, "AgentTests.FakeView")
ENGINE_REGISTER_TYPE(OtherFakeView, FakeView, "AgentTests.OtherFakeView")

class SortingTest : public AgentFixture
{
};

TEST_F(SortingTest, TableOfOperationsGivesTheDrawOrders)
{
    using PAC::InsertType;
    const std::vector<SortCase> cases{
        {"insert below", {"A", "B", "C"}, [](auto& m, auto& v) { m.InsertBellow(v["X"], v["B"]); }, "A1 X2 B3 C4"},
        {"insert below then above",
         {"A", "B", "C"},
         [](auto& m, auto& v)
         {
             m.InsertBellow(v["X"], v["B"]);
             m.InsertAbove(v["Y"], v["B"]);
         },
         "A1 X2 B3 Y4 C5"},
        {"move below keeps one entry between", {"A", "B", "C", "D"}, [](auto& m, auto& v) { m.MoveBellow(v["D"], v["C"]); },
         "A1 D2 B3 C4"},
        {"move below the lowest", {"A", "B"}, [](auto& m, auto& v) { m.MoveBellow(v["B"], v["A"]); }, "B1 A2"},
        {"move above", {"A", "B", "C", "D"}, [](auto& m, auto& v) { m.MoveAbove(v["A"], v["C"]); }, "B1 C2 A3 D4"},
        {"move to front of the topmost", {"A", "B", "C"}, [](auto& m, auto& v) { m.MoveToFront(v["C"]); }, "A1 B2 C3"},
        {"move to front", {"A", "B", "C"}, [](auto& m, auto& v) { m.MoveToFront(v["A"]); }, "B1 C2 A3"},
        {"moves of strangers do nothing",
         {"A", "B"},
         [](auto& m, auto& v)
         {
             m.MoveToFront(v["Z"]);
             m.MoveBellow(v["Z"], v["A"]);
             m.MoveAbove(v["A"], v["Z"]);
             m.ForceSortOrder(v["Z"], 9);
         },
         "A1 B2"},
        {"insert at a negative position", {"A", "B"}, [](auto& m, auto& v) { m.InsertAt(v["X"], -3); }, "X1 A2 B3"},
        {"insert beyond the length", {"A", "B"}, [](auto& m, auto& v) { m.InsertAt(v["X"], 10); }, "A1 B2 X3"},
        {"insert top and bottom",
         {"A"},
         [](auto& m, auto& v)
         {
             m.InsertTop(v["T"]);
             m.InsertBottom(v["Bo"]);
         },
         "Bo1 A2 T3"},
        {"insert below a target not in the list", {"A"}, [](auto& m, auto& v) { m.InsertBellow(v["X"], v["Z"]); }, "A1 X2"},
        {"insert above nothing goes on top", {"A", "B"}, [](auto& m, auto& v) { m.InsertAbove(v["X"], nullptr); }, "A1 B2 X3"},
        {"remove renumbers", {"A", "B", "C"}, [](auto& m, auto& v) { m.Remove(v["B"]); }, "A1 C2"},
        {"remove takes every entry of a view",
         {"A", "B"},
         [](auto& m, auto& v)
         {
             m.InsertTop(v["A"]);
             m.Remove(v["A"]);
         },
         "B1"},
        {"remove takes every entry of a view held three times, the others closing up in order",
         {"A", "B", "C"},
         [](auto& m, auto& v)
         {
             m.InsertBottom(v["A"]);
             m.InsertAbove(v["A"], v["B"]);
             m.Remove(v["A"]);
         },
         "B1 C2"},
        {"process by argument",
         {"A", "B"},
         [](auto& m, auto& v)
         {
             SortOrderArgument below(v["B"], InsertType::Bellow);
             m.Process(v["X"], &below);
             SortOrderArgument above(v["A"], InsertType::Above);
             m.Process(v["Y"], &above);
             SortOrderArgument at(nullptr, InsertType::At, 0);
             m.Process(v["Z"], &at);
             SortOrderArgument top(nullptr, InsertType::Top);
             m.Process(v["T"], &top);
             SortOrderArgument bottom(nullptr, InsertType::Bottom);
             m.Process(v["Bo"], &bottom);
         },
         "Bo1 Z2 A3 Y4 X5 B6 T7"},
    };
    for (const SortCase& c : cases)
    {
        SCOPED_TRACE(c.title);
        UISortingManager manager;
        Views views;
        for (const auto& n : c.initial)
        {
            manager.Process(views[n], nullptr);
        }
        c.operation(manager, views);
        EXPECT_EQ(Order(manager), c.expected);
    }
}

TEST_F(SortingTest, ProcessWithoutArgumentLogsEachNumber)
{
    UISortingManager manager;
    Views v;
    for (const char* n : {"A", "B", "C"})
    {
        manager.Process(v[n], nullptr);
    }
    EXPECT_EQ(Order(manager), "A1 B2 C3");
    const auto debug = LogMessages(LogLevel::Debug);
    ASSERT_EQ(debug.size(), 3u);
    EXPECT_EQ(debug[2], "No Sorting Override for AgentTests.FakeView. Inserting at: 3");
    EXPECT_EQ(manager.MaxSortingOrder(), 3);
}

TEST_F(SortingTest, NoOverrideForceAndUnknownTypesStayOutOfTheList)
{
    UISortingManager manager;
    Views v;
    manager.Process(v["A"], nullptr);
    SortOrderArgument none;
    manager.Process(v["N"], &none);
    EXPECT_EQ(v["N"]->told, 0);
    SortOrderArgument force(nullptr, PAC::InsertType::Force, 42);
    manager.Process(v["F"], &force);
    EXPECT_EQ(v["F"]->told, 42);
    SortOrderArgument unknown(nullptr, static_cast<PAC::InsertType>(17));
    manager.Process(v["U"], &unknown);
    EXPECT_EQ(v["U"]->told, -99);
    EXPECT_EQ(Order(manager), "A1");
    EXPECT_EQ(LogMessages(LogLevel::Error), (std::vector<std::string>{"Unknown InsertType: 17"}));

    manager.Remove(v["N"]);  // only renumbers
    EXPECT_EQ(Order(manager), "A1");

    manager.InsertAbove(v["X"], nullptr);
    EXPECT_EQ(LogMessages(LogLevel::Warn),
              (std::vector<std::string>{"UISorting Manager InsertWithOffset: targetItem is null"}));
}

TEST_F(SortingTest, ForcedOrderLastsUntilTheNextChange)
{
    UISortingManager manager;
    Views v;
    manager.Process(v["A"], nullptr);
    manager.Process(v["B"], nullptr);
    manager.ForceSortOrder(v["A"], 50);
    EXPECT_EQ(v["A"]->told, 50);
    EXPECT_EQ(manager.Entries()[0].OverrideSortOrder, 50);
    manager.InsertTop(v["C"]);
    EXPECT_EQ(v["A"]->told, 1);
    EXPECT_EQ(Order(manager), "A1 B2 C3");
}

// The largest number held, also when every one is below zero; 0 for an empty list.
TEST_F(SortingTest, MaxSortingOrderIsTheLargestNumberHeld)
{
    UISortingManager manager;
    Views v;
    EXPECT_EQ(manager.MaxSortingOrder(), 0);
    for (const char* n : {"A", "B", "C"})
    {
        manager.Process(v[n], nullptr);
    }
    EXPECT_EQ(manager.MaxSortingOrder(), 3);
    manager.Remove(v["B"]);
    manager.Remove(v["C"]);
    manager.ForceSortOrder(v["A"], -5);
    EXPECT_EQ(manager.MaxSortingOrder(), -5);
}

TEST_F(SortingTest, FindsByShortClassNameAndPrints)
{
    UISortingManager manager;
    FakeView a("A");
    OtherFakeView b("B");
    manager.Process(&a, nullptr);
    manager.Process(&b, nullptr);
    EXPECT_EQ(manager.GetFirstPresentationSortOrderByTypeName("OtherFakeView"), &b);
    EXPECT_EQ(manager.GetFirstPresentationSortOrderByTypeName("FakeView"), &a);
    EXPECT_EQ(manager.GetFirstPresentationSortOrderByTypeName("Nothing"), nullptr);
    manager.PrintAllSortOrders();
    EXPECT_EQ(LogMessages(LogLevel::Info),
              (std::vector<std::string>{"PrintAllSortOrders", "SortOrder: 1 UIObject: AgentTests.FakeView",
                                        "SortOrder: 2 UIObject: AgentTests.OtherFakeView"}));
}

TEST_F(SortingTest, DestroyedViewsLeaveTheListAtTheNextRenumbering)
{
    auto* first = presentations->Create<TestPresentation>(rootRect, nullptr, false);
    auto* second = presentations->Create<TestPresentation>(rootRect, nullptr, false);
    ASSERT_EQ(sorting->Entries().size(), 2u);
    EXPECT_EQ(second->GetSortOrder(), 2);
    EXPECT_EQ(UISortingManager::Describe(first), "TestPresentation(Clone) (TestPresentation)");
    // Destroyed without going through Destroy(): the entry is dropped when the list changes.
    Engine::DestroyImmediate(first->gameObject());
    Views v;
    sorting->InsertTop(v["X"]);
    ASSERT_EQ(sorting->Entries().size(), 2u);
    EXPECT_EQ(second->GetSortOrder(), 1);
    sorting->Remove(v["X"]);  // the fake view goes with this test
}

namespace
{
/// A view that reacts once to the next number it is told, and leaves its manager when destroyed.
class ReactingView : public FakeView
{
public:
    ReactingView(std::string n, UISortingManager& m) : FakeView(std::move(n)), manager(m) {}
    ~ReactingView() override { manager.Remove(this); }
    void SetSortOrder(int sortOrder) override
    {
        FakeView::SetSortOrder(sortOrder);
        if (auto react = std::move(onTold))
        {
            onTold = nullptr;
            react();
        }
    }
    UISortingManager& manager;
    std::function<void()> onTold;
};
}  // namespace

// A view that changes the list from inside its SetSortOrder (places a view, removes one, closes
// one whose destruction removes it): every view still listed ends with its own number, told to
// it, and a view that left the list is not told again (a closed one would be called destroyed).
TEST_F(SortingTest, ChangesMadeWhileViewsAreToldTheirNumbersKeepTheOrderWhole)
{
    const struct
    {
        const char* title;
        std::function<void(UISortingManager&, std::map<std::string, std::unique_ptr<ReactingView>>&)> react;
        const char* expected;
    } cases[] = {
        {"A places X at the bottom", [](UISortingManager& m, auto& v) { m.InsertBottom(v["X"].get()); },
         "X1 Y2 A3 B4 C5"},
        {"A places X on top", [](UISortingManager& m, auto& v) { m.InsertTop(v["X"].get()); }, "Y1 A2 B3 C4 X5"},
        {"A removes Y", [](UISortingManager& m, auto& v) { m.Remove(v["Y"].get()); }, "A1 B2 C3"},
        {"A closes B", [](UISortingManager&, auto& v) { v["B"].reset(); }, "Y1 A2 C3"},
        {"A moves C to the front", [](UISortingManager& m, auto& v) { m.MoveBellow(v["C"].get(), v["A"].get()); },
         "C1 Y2 A3 B4"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        UISortingManager m;
        std::map<std::string, std::unique_ptr<ReactingView>> v;
        for (const char* n : {"A", "B", "C", "X", "Y"})
        {
            v[n] = std::make_unique<ReactingView>(n, m);
        }
        for (const char* n : {"A", "B", "C"})
        {
            m.Process(v[n].get(), nullptr);
        }
        v["A"]->onTold = [&] { c.react(m, v); };
        m.InsertBottom(v["Y"].get());  // A is told 2, and reacts
        EXPECT_EQ(Order(m), c.expected);
    }
}

// A view that is a bare engine object: destroying it does not make it leave the list (as for
// views under a parent that never became active, which get no OnDestroy).
class EngineView : public Engine::Object, public IUIPresentationSortOrder
{
public:
    int told = 0;
    void SetSortOrder(int sortOrder) override { told = sortOrder; }
    int GetSortOrder() override { return told; }
    std::shared_ptr<IUISortingManager> GetSortingManager() override { return nullptr; }
};

// Views destroyed without leaving go in one sweep at the next change, the others keep their
// order and are numbered again; the sweep runs only when a listed view was destroyed: other
// engine objects, views destroyed after they left and views of a manager that is gone do not
// count.
TEST_F(SortingTest, OnlyListedViewsDestroyedMakeTheNextChangeSweep)
{
    auto manager = std::make_shared<UISortingManager>();
    std::vector<std::unique_ptr<EngineView>> made;
    for (int i = 0; i < 6; ++i)
    {
        made.push_back(std::make_unique<EngineView>());
        manager->InsertTop(made.back().get());
    }
    const uint64_t before = Engine::Object::WatchedDestroyedCount();
    {
        EngineView left;
        manager->InsertTop(&left);
        manager->Remove(&left);
        EngineView stranger;
    }
    EXPECT_EQ(Engine::Object::WatchedDestroyedCount(), before);

    made[1].reset();  // destroyed while listed
    made[3].reset();
    EXPECT_EQ(Engine::Object::WatchedDestroyedCount(), before + 2);
    Views v;
    manager->InsertTop(v["X"]);
    const std::vector<IUIPresentationSortOrder*> order{made[0].get(), made[2].get(), made[4].get(), made[5].get(), v["X"]};
    ASSERT_EQ(manager->Entries().size(), order.size());
    for (size_t i = 0; i < order.size(); ++i)
    {
        EXPECT_EQ(manager->Entries()[i].UIObject, order[i]) << i;
        EXPECT_EQ(order[i]->GetSortOrder(), static_cast<int>(i) + 1) << i;
    }
    manager->Remove(v["X"]);
    manager.reset();
    made[0].reset();  // listed by a manager that is gone
    EXPECT_EQ(Engine::Object::WatchedDestroyedCount(), before + 2);
}

TEST_F(SortingTest, UIItemSortOrderDrivesItsCanvas)
{
    auto* go = Engine::GameObject::CreateUI("Item", rootRect);
    auto* canvas = go->AddComponent<Engine::Canvas>();
    auto* item = go->AddComponent<ZORVPlatform::Experience::UIItemSortOrder>();
    item->SetSortOrder(-1);
    EXPECT_FALSE(canvas->overrideSorting);
    EXPECT_EQ(canvas->sortingOrder, 0);
    EXPECT_EQ(item->GetSortOrder(), -1);

    item->SetSortOrder(7);
    EXPECT_TRUE(canvas->overrideSorting);
    EXPECT_EQ(canvas->sortingOrder, 7);
    item->DisableSortOrder();
    EXPECT_FALSE(canvas->overrideSorting);
    EXPECT_EQ(item->GetSortOrder(), 7);
    item->SetEnabled(false);
    item->SetEnabled(true);
    EXPECT_TRUE(canvas->overrideSorting);
    EXPECT_EQ(canvas->sortingOrder, 7);

    item->Destroy();  // no manager: nothing happens
    item->SetSortingManager(sorting);
    sorting->Process(item, nullptr);
    EXPECT_EQ(canvas->sortingOrder, 1);
    item->Destroy();
    EXPECT_TRUE(sorting->Entries().empty());

    // Destroyed by the engine, the item leaves the list at once: the view above it is told 1.
    sorting->Process(item, nullptr);
    Views v;
    sorting->InsertTop(v["X"]);
    ASSERT_EQ(sorting->Entries().size(), 2u);
    Engine::DestroyImmediate(go);
    ASSERT_EQ(sorting->Entries().size(), 1u);
    EXPECT_EQ(v["X"]->told, 1);
    sorting->Remove(v["X"]);
}

// An item on an object that never became active (a hidden panel's stand-alone canvas) gets no
// OnDestroy from the engine; destroyed with its object, it still leaves the draw order, and the
// view above it moves down instead of a number kept for a freed item.
TEST_F(SortingTest, UIItemSortOrderOfANeverActiveObjectLeavesTheListWhenDestroyed)
{
    auto* hidden = Engine::GameObject::CreateUI("Hidden", rootRect);
    hidden->SetActive(false);
    auto* go = Engine::GameObject::CreateUI("Item", hidden->transform());
    go->AddComponent<Engine::Canvas>();
    auto* item = go->AddComponent<ZORVPlatform::Experience::UIItemSortOrder>();
    item->SetSortingManager(sorting);
    sorting->Process(item, nullptr);
    Views v;
    sorting->InsertTop(v["X"]);
    ASSERT_EQ(sorting->Entries().size(), 2u);
    Engine::DestroyImmediate(hidden);
    ASSERT_EQ(sorting->Entries().size(), 1u);
    EXPECT_EQ(v["X"]->told, 1);
    sorting->Remove(v["X"]);
}

// The manager renumbers only from the changed position up and finds views from the top; a
// straightforward list that renumbers everything after each change must agree with it after
// every step of a long seeded sequence (repeated views, strangers, forced numbers included).
TEST_F(SortingTest, AgreesWithAFullRenumberingOverASeededSequence)
{
    UISortingManager manager;
    Views views;
    const std::vector<std::string> names{"A", "B", "C", "D", "E", "F"};
    std::vector<std::string> reference;  // the draw order, bottom first
    // What Order() gives for it: each entry with its number, marked where its view holds
    // another (a repeated view holds the number of its topmost entry).
    auto expected = [&] {
        std::string out;
        for (std::size_t i = 0; i < reference.size(); ++i)
        {
            const auto last = std::find(reference.rbegin(), reference.rend(), reference[i]);
            const int told = static_cast<int>(reference.rend() - last);
            out += (out.empty() ? "" : " ") + reference[i] + std::to_string(i + 1);
            if (told != static_cast<int>(i + 1))
            {
                out += "(told " + std::to_string(told) + ")";
            }
        }
        return out;
    };
    auto find = [&](const std::string& n) {
        const auto it = std::find(reference.begin(), reference.end(), n);
        return it == reference.end() ? -1 : static_cast<int>(it - reference.begin());
    };
    uint32_t seed = 12345;
    auto next = [&](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % bound;
    };
    for (int step = 0; step < 2000; ++step)
    {
        const std::string a = names[next(static_cast<uint32_t>(names.size()))];
        const std::string b = names[next(static_cast<uint32_t>(names.size()))];
        const uint32_t op = next(9);
        SCOPED_TRACE("step " + std::to_string(step) + " op " + std::to_string(op) + " " + a + " " + b);
        const int at = find(a);
        const int target = find(b);
        switch (op)
        {
        case 0:
            manager.InsertTop(views[a]);
            reference.push_back(a);
            break;
        case 1:
        {
            const int index = static_cast<int>(next(static_cast<uint32_t>(reference.size() + 3))) - 1;
            manager.InsertAt(views[a], index);
            reference.insert(reference.begin() + std::clamp(index, 0, static_cast<int>(reference.size())), a);
            break;
        }
        case 2:
            manager.InsertBellow(views[a], views[b]);
            reference.insert(target < 0 ? reference.end() : reference.begin() + target, a);
            break;
        case 3:
            manager.Remove(views[a]);
            std::erase(reference, a);
            break;
        case 4:
            manager.MoveToFront(views[a]);
            if (at >= 0)
            {
                reference.erase(reference.begin() + at);
                reference.push_back(a);
            }
            break;
        case 5:
            manager.MoveAbove(views[a], views[b]);
            if (at >= 0 && target >= 0)
            {
                reference.erase(reference.begin() + at);
                reference.insert(reference.begin() + find(b) + 1, a);
            }
            break;
        case 6:
            manager.MoveBellow(views[a], views[b]);
            if (at >= 0 && target >= 0)
            {
                reference.erase(reference.begin() + at);
                reference.insert(reference.begin() + std::max(0, find(b) - 1), a);
            }
            break;
        case 7:
            manager.ForceSortOrder(views[a], 90);
            if (at >= 0)
            {
                EXPECT_EQ(views[a]->told, 90);
            }
            manager.InsertTop(views[b]);
            reference.push_back(b);
            break;
        case 8:
        {
            // A number told from outside the list, to a view that may be in it: the next change
            // tells it its list number again.
            SortOrderArgument outside(
                nullptr, next(2) == 0 ? PAC::InsertType::NoOverride : PAC::InsertType::Force, 70);
            manager.Process(views[a], &outside);
            manager.InsertTop(views[b]);
            reference.push_back(b);
            break;
        }
        }
        ASSERT_EQ(Order(manager), expected());
        if (reference.size() > 12)
        {
            manager.Remove(views[reference.front()]);
            std::erase(reference, std::string(reference.front()));
        }
    }
}

// Every change of the list tells every listed view its number, wherever the change is: a view
// or item whose canvas override was switched off (DisableSortOrder) has it on again with its
// list number after a change above it, as after one below it.
TEST_F(SortingTest, EveryChangeTellsASwitchedOffViewItsNumberAgain)
{
    struct Case
    {
        const char* title;
        std::function<void(UISortingManager&, FakeView&)> change;
    };
    const std::vector<Case> cases{
        {"a view placed on top", [](UISortingManager& m, FakeView& x) { m.InsertTop(&x); }},
        {"a view placed without an argument", [](UISortingManager& m, FakeView& x) { m.Process(&x, nullptr); }},
        {"the top view brought to the front",
         [](UISortingManager& m, FakeView& x)
         {
             m.InsertTop(&x);
             m.MoveToFront(&x);
         }},
        {"a view removed from the top",
         [](UISortingManager& m, FakeView& x)
         {
             m.InsertTop(&x);
             m.Remove(&x);
         }},
        {"a view placed at the bottom", [](UISortingManager& m, FakeView& x) { m.InsertBottom(&x); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        auto* view = presentations->Create<TestPresentation>(rootRect, nullptr, false);
        auto* viewCanvas = view->gameObject()->GetComponent<Engine::Canvas>();
        auto* go = Engine::GameObject::CreateUI("Item", rootRect);
        auto* itemCanvas = go->AddComponent<Engine::Canvas>();
        auto* item = go->AddComponent<ZORVPlatform::Experience::UIItemSortOrder>();
        item->SetSortingManager(sorting);
        sorting->Process(item, nullptr);
        view->DisableSortOrder();
        item->DisableSortOrder();
        ASSERT_FALSE(viewCanvas->overrideSorting);
        ASSERT_FALSE(itemCanvas->overrideSorting);

        FakeView x("X");
        c.change(*sorting, x);
        EXPECT_TRUE(viewCanvas->overrideSorting);
        EXPECT_EQ(viewCanvas->sortingOrder, view->GetSortOrder());
        EXPECT_TRUE(itemCanvas->overrideSorting);
        EXPECT_EQ(itemCanvas->sortingOrder, item->GetSortOrder());
        sorting->Remove(&x);
        item->Destroy();
        Engine::DestroyImmediate(go);
        view->Destroy();
        Frame();
        ASSERT_TRUE(sorting->Entries().empty());
    }
}

// A placement that only tells the view a number (NoOverride, Force) has nothing to tell when
// there is no view.
TEST_F(SortingTest, NumberOnlyPlacementsOfNoViewDoNothing)
{
    UISortingManager manager;
    FakeView a("A");
    manager.Process(&a, nullptr);
    const SortOrderArgument none;
    const SortOrderArgument force(nullptr, PAC::InsertType::Force, 5);
    manager.Process(nullptr, &none);
    manager.Process(nullptr, &force);
    ASSERT_EQ(manager.Entries().size(), 1u);
    EXPECT_EQ(a.told, 1);
}

// A fake view that is an engine object, destroyed (as an asset is) while its memory stays.
class EngineFakeView : public Engine::Object, public FakeView
{
public:
    using FakeView::FakeView;
};

// Null views and destroyed engine-object views take no number: they leave the list at the change
// that placed them (also when the manager looked at its views since the last destruction), and a
// view placed next to a destroyed one goes on top, as next to a view that is not listed.
TEST_F(SortingTest, NullAndDestroyedViewsTakeNoNumber)
{
    struct Case
    {
        const char* title;
        std::function<void(UISortingManager&, Views&, EngineFakeView&)> operation;
        const char* expected;
    };
    const std::vector<Case> cases{
        {"a null view placed", [](auto& m, auto& v, auto&)
         {
             m.Process(nullptr, nullptr);
             m.InsertTop(v["B"]);
         },
         "A1 E2 B3"},
        {"a null view placed at the bottom", [](auto& m, auto&, auto&) { m.InsertBottom(nullptr); }, "A1 E2"},
        {"a view destroyed before it is placed",
         [](auto& m, auto& v, auto& d)
         {
             d.ReleaseAsset();
             m.InsertTop(&d);
             m.InsertTop(v["B"]);
         },
         "A1 E2 B3"},
        {"placed above a destroyed view",
         [](auto& m, auto& v, auto& d)
         {
             m.InsertTop(&d);
             m.InsertTop(v["B"]);
             d.ReleaseAsset();
             m.InsertAbove(v["X"], &d);
         },
         "A1 E2 B3 X4"},
        {"placed below a destroyed view",
         [](auto& m, auto& v, auto& d)
         {
             m.InsertTop(&d);
             m.InsertTop(v["B"]);
             d.ReleaseAsset();
             m.InsertBellow(v["X"], &d);
         },
         "A1 E2 B3 X4"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        Views views;
        EngineFakeView alive("E");
        EngineFakeView destroyed("D");
        UISortingManager manager;
        manager.Process(views["A"], nullptr);
        manager.InsertTop(&alive);  // the manager has looked at its engine-object views since
        c.operation(manager, views, destroyed);
        EXPECT_EQ(Order(manager), c.expected);
    }
}
