#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <utility>

#include "testing/EngineLogCapture.h"
#include "testing/SceneFixture.h"

using namespace Engine;
using ZorvTesting::HookRecorder;
using ZorvTesting::Log;

namespace
{
class LifecycleTest : public ZorvTesting::SceneFixture
{
};

using Strings = std::vector<std::string>;

TEST_F(LifecycleTest, HooksRunInEngineOrderAcrossFrames)
{
    GameObject* go = GameObject::Create("A");
    go->AddComponent<HookRecorder>();
    EXPECT_EQ(Log(), (Strings{"A.Awake", "A.OnEnable"}));
    Log().clear();
    Frame();
    EXPECT_EQ(Log(), (Strings{"A.Start", "A.Update", "A.LateUpdate"}));
    Log().clear();
    go->SetActive(false);
    go->SetActive(true);
    Frame();
    EXPECT_EQ(Log(), (Strings{"A.OnDisable", "A.OnEnable", "A.Update", "A.LateUpdate"}));
}

TEST_F(LifecycleTest, InactiveObjectGetsNoAwakeAndNoDestroyHook)
{
    GameObject* go = GameObject::Create("A");
    go->SetActive(false);
    go->AddComponent<HookRecorder>();
    Frame();
    EXPECT_TRUE(Log().empty());
    DestroyImmediate(go);
    EXPECT_TRUE(Log().empty());  // OnDestroy runs only if Awake ran
}

TEST_F(LifecycleTest, DisabledComponentAwakesButStartsOnlyWhenEnabled)
{
    GameObject* go = GameObject::Create("A");
    auto* c = go->AddComponent<HookRecorder>();
    c->SetEnabled(false);
    Log().clear();
    Frame();
    EXPECT_TRUE(Log().empty());
    c->SetEnabled(true);
    Frame();
    EXPECT_EQ(Log(), (Strings{"A.OnEnable", "A.Start", "A.Update", "A.LateUpdate"}));
}

// A hook that enables a disabled component of its object: before that component's Awake, the
// component still gets Awake before OnEnable; while the object is destroyed, it gets no OnEnable
// (the destroy has begun with OnDisable hooks, and OnDestroy follows).
TEST_F(LifecycleTest, AComponentEnabledByAHookGetsItsHooksInOrder)
{
    struct Enabler : HookRecorder
    {
        Component* target = nullptr;
        bool inAwake = false;
        void Awake() override
        {
            HookRecorder::Awake();
            if (inAwake)
            {
                target->SetEnabled(true);
            }
        }
        void OnDisable() override
        {
            HookRecorder::OnDisable();
            if (!inAwake)
            {
                target->SetEnabled(true);
            }
        }
    };
    const struct
    {
        bool inAwake;
        Strings expected;
    } cases[] = {
        {true, {"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}},
        {false, {"a.OnDisable", "a.OnDestroy", "b.OnDestroy"}},
    };
    for (const auto& test : cases)
    {
        ResetAll();
        auto detached = GameObject::CreateDetached("G");
        auto* a = detached->AddComponent<Enabler>();
        auto* b = detached->AddComponent<HookRecorder>();
        a->label = "a";
        a->inAwake = test.inAwake;
        a->target = b;
        b->label = "b";
        b->SetEnabled(false);
        if (test.inAwake)
        {
            GameObject::Attach(std::move(detached), nullptr);
        }
        else
        {
            a->target = nullptr;
            GameObject* go = GameObject::Attach(std::move(detached), nullptr);
            a->target = b;
            Log().clear();
            DestroyImmediate(go);
        }
        EXPECT_EQ(Log(), test.expected) << (test.inAwake ? "in Awake" : "in OnDisable of a destroy");
    }
}

TEST_F(LifecycleTest, ObjectDestroyedBeforeItsFirstUpdateNeverStarts)
{
    GameObject* gone = GameObject::Create("Gone");
    gone->AddComponent<HookRecorder>();
    GameObject* kept = GameObject::Create("Kept");
    kept->AddComponent<HookRecorder>();
    GameObject* also = GameObject::Create("Also");
    also->AddComponent<HookRecorder>();
    DestroyImmediate(gone);
    Log().clear();
    Frame();
    EXPECT_EQ(Log(), (Strings{"Kept.Start", "Also.Start", "Kept.Update", "Also.Update", "Kept.LateUpdate",
                              "Also.LateUpdate"}));
}

TEST_F(LifecycleTest, ComponentsRunInCreationOrderWithinAPhase)
{
    GameObject* b = GameObject::Create("B");
    GameObject* a = GameObject::Create("A");
    b->AddComponent<HookRecorder>()->label = "first";
    a->AddComponent<HookRecorder>()->label = "second";
    b->AddComponent<HookRecorder>()->label = "third";
    Log().clear();
    Frame();
    EXPECT_EQ(Log(), (Strings{"first.Start", "second.Start", "third.Start", "first.Update", "second.Update",
                              "third.Update", "first.LateUpdate", "second.LateUpdate", "third.LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrame)
{
    GameObject* parent = GameObject::Create("P");
    GameObject* child = GameObject::Create("C", parent->transform());
    parent->AddComponent<HookRecorder>();
    child->AddComponent<HookRecorder>();
    Ref<GameObject> parentRef(parent);
    Ref<GameObject> childRef(child);
    Frame();
    Log().clear();

    Destroy(parent);
    EXPECT_TRUE(parentRef);
    EXPECT_EQ(GameObject::Find("C"), child);  // still found and answering
    EXPECT_NE(parent->GetComponent<HookRecorder>(), nullptr);
    EXPECT_TRUE(parent->IsDestroyRequested());

    auto& runtime = SceneRuntime::Instance();
    runtime.RunUpdate();
    runtime.RunLateUpdate();
    EXPECT_TRUE(parentRef);
    runtime.RunDeferredDestroys();
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_TRUE(parentRef == nullptr);
    EXPECT_THROW((void)parentRef->name, MissingReferenceException);
    EXPECT_EQ(Log(), (Strings{"P.Update", "C.Update", "P.LateUpdate", "C.LateUpdate", "C.OnDisable", "P.OnDisable",
                              "C.OnDestroy", "P.OnDestroy"}));
    EXPECT_EQ(GameObject::Find("C"), nullptr);
}

TEST_F(LifecycleTest, DestroyImmediateFromInsideAHookIsSafe)
{
    struct SelfDestroyer : Component
    {
        void Update() override { DestroyImmediate(gameObject()); }
    };
    GameObject* a = GameObject::Create("A");
    a->AddComponent<SelfDestroyer>();
    GameObject* b = GameObject::Create("B");
    b->AddComponent<HookRecorder>();
    Ref<GameObject> aRef(a);
    Frame();
    EXPECT_FALSE(aRef);
    EXPECT_NE(std::find(Log().begin(), Log().end(), "B.Update"), Log().end());
}

// Awake, OnEnable and OnDisable run by SetActive may destroy the object being switched, or its
// parent, at once.
TEST_F(LifecycleTest, ActivationHooksMayDestroyTheObjectBeingSwitched)
{
    struct Destroyer : Component
    {
        std::string hook;
        GameObject* victim = nullptr;
        void Awake() override { Meddle("Awake"); }
        void OnEnable() override { Meddle("OnEnable"); }
        void OnDisable() override { Meddle("OnDisable"); }
        void Meddle(const std::string& now)
        {
            if (now == hook && victim != nullptr)
            {
                GameObject* go = victim;
                victim = nullptr;
                DestroyImmediate(go);
            }
        }
    };
    struct Case
    {
        const char* hook;
        bool switchParent;   // else the child with the component
        bool destroyParent;  // else that child
    };
    const Case cases[] = {
        {"Awake", false, false},    {"OnEnable", false, false}, {"OnDisable", false, false},
        {"Awake", true, true},      {"OnEnable", true, true},   {"OnDisable", true, true},
        {"OnDisable", false, true}, {"OnEnable", true, false},
    };
    for (const Case& c : cases)
    {
        const std::string name = std::string(c.hook) +
                                 (c.switchParent ? " switching the parent" : " switching the child") +
                                 (c.destroyParent ? ", destroying the parent" : ", destroying the child");
        const bool activate = std::string(c.hook) != "OnDisable";
        GameObject* parent = GameObject::Create("Parent");
        GameObject* child = GameObject::Create("Child", parent->transform());
        GameObject* sibling = GameObject::Create("Sibling", parent->transform());
        GameObject* switched = c.switchParent ? parent : child;
        if (activate)
        {
            switched->SetActive(false);
        }
        auto* destroyer = child->AddComponent<Destroyer>();
        destroyer->hook = c.hook;
        destroyer->victim = c.destroyParent ? parent : child;
        Ref<GameObject> parentRef(parent);
        Ref<GameObject> childRef(child);
        Ref<GameObject> siblingRef(sibling);
        switched->SetActive(activate);
        EXPECT_FALSE(childRef) << name;
        EXPECT_EQ(static_cast<bool>(parentRef), !c.destroyParent) << name;
        EXPECT_EQ(static_cast<bool>(siblingRef), !c.destroyParent) << name;
        if (parentRef)
        {
            EXPECT_EQ(parent->childCount(), 1) << name;
            EXPECT_EQ(sibling->activeInHierarchy(), activate || !c.switchParent) << name;
            DestroyImmediate(parent);
        }
    }
}

// The destroy hooks of an object may destroy a sibling component at once or add components: the
// other components still get their hooks, the destroyed one gets its own once, the added ones none.
TEST_F(LifecycleTest, DestroyHooksMayDestroyOrAddComponentsOfTheirObject)
{
    struct Victim : HookRecorder
    {
    };
    struct Meddler : Component
    {
        std::string hook;
        void OnDisable() override { Meddle("OnDisable"); }
        void OnDestroy() override { Meddle("OnDestroy"); }
        void Meddle(const std::string& now)
        {
            if (now != hook)
            {
                return;
            }
            if (auto* victim = GetComponent<Victim>())
            {
                DestroyImmediate(victim);
            }
            for (int i = 0; i < 8; ++i)
            {
                gameObject()->AddComponent<HookRecorder>()->label = "added";
            }
        }
    };
    for (const char* hook : {"OnDisable", "OnDestroy"})
    {
        GameObject* go = GameObject::Create("A");
        go->AddComponent<Meddler>()->hook = hook;
        go->AddComponent<Victim>()->label = "victim";
        go->AddComponent<HookRecorder>()->label = "kept";
        Ref<GameObject> ref(go);
        Log().clear();
        DestroyImmediate(go);
        EXPECT_FALSE(ref) << hook;
        const Strings expected =
            std::string(hook) == "OnDisable"
                ? Strings{"victim.OnDisable", "victim.OnDestroy", "kept.OnDisable", "kept.OnDestroy"}
                : Strings{"victim.OnDisable", "kept.OnDisable", "victim.OnDestroy", "kept.OnDestroy"};
        EXPECT_EQ(Log(), expected) << hook;
    }
}

// The destroy hooks of an object may create objects below it or move objects into or out of its
// subtree. An object created there gets no hooks and goes with the subtree; a move into or out of
// the subtree is refused with an error, so every object keeps hooks that pair up.
TEST_F(LifecycleTest, DestroyHooksCannotCarryObjectsIntoOrOutOfTheDestroyedSubtree)
{
    struct Meddler : Component
    {
        std::string hook;
        std::function<void(GameObject&)> act;
        void OnDisable() override { Meddle("OnDisable"); }
        void OnDestroy() override { Meddle("OnDestroy"); }
        void Meddle(const std::string& now)
        {
            if (now == hook && act)
            {
                act(*gameObject());
            }
        }
    };
    for (const char* hook : {"OnDisable", "OnDestroy"})
    {
        GameObject* outside = GameObject::Create("Outside");
        outside->AddComponent<HookRecorder>();
        GameObject* doomed = GameObject::Create("Doomed");
        GameObject* child = GameObject::Create("Child", doomed->transform());
        child->AddComponent<HookRecorder>();
        auto* meddler = doomed->AddComponent<Meddler>();
        meddler->hook = hook;
        std::vector<Ref<GameObject>> created;
        meddler->act = [&](GameObject& self)
        {
            GameObject* made = GameObject::Create("Made", self.transform());
            made->AddComponent<HookRecorder>();
            GameObject::Create("MadeChild", made->transform())->AddComponent<HookRecorder>();
            created.emplace_back(made);
            created.emplace_back(made->GetChild(0));
            child->SetParent(outside);
            outside->SetParent(&self);
        };
        Ref<GameObject> childRef(child);
        Ref<GameObject> outsideRef(outside);
        Log().clear();
        ZorvTesting::EngineLogCapture capture;
        DestroyImmediate(doomed);

        EXPECT_EQ(Log(), (Strings{"Child.OnDisable", "Child.OnDestroy"})) << hook;
        EXPECT_FALSE(childRef) << hook;
        ASSERT_EQ(created.size(), 2u) << hook;
        EXPECT_FALSE(created[0]) << hook;
        EXPECT_FALSE(created[1]) << hook;
        ASSERT_TRUE(outsideRef) << hook;
        EXPECT_EQ(outside->parent(), nullptr) << hook;
        EXPECT_EQ(outside->childCount(), 0) << hook;
        EXPECT_TRUE(outside->activeInHierarchy()) << hook;
        EXPECT_EQ(
            capture.Messages(LogType::Error),
            (Strings{"Cannot set the parent of 'Child' while it is being destroyed",
                     "Cannot set the parent of 'Outside' while its new parent 'Doomed' is being destroyed"}))
            << hook;
        Log().clear();
        DestroyImmediate(outside);
        EXPECT_EQ(Log(), (Strings{"Outside.OnDisable", "Outside.OnDestroy"})) << hook;
    }
}

// An object a destroy hook creates below the object being destroyed goes with it: moving an object
// from outside under it is refused too, as under the destroyed object itself, so the moved object
// keeps its OnDestroy (it went with the subtree after its OnDisable, without one).
TEST_F(LifecycleTest, ADestroyHookCannotMoveAnObjectUnderAnObjectItCreatedInTheSubtree)
{
    struct Mover : Component
    {
        std::string hook;
        GameObject* outside = nullptr;
        void OnDisable() override { Move("OnDisable"); }
        void OnDestroy() override { Move("OnDestroy"); }
        void Move(const std::string& now)
        {
            if (now != hook || outside == nullptr)
            {
                return;
            }
            GameObject* made = GameObject::Create("Made", transform());
            GameObject* below = GameObject::Create("Below", made->transform());
            GameObject* moved = std::exchange(outside, nullptr);
            moved->SetParent(moved->name == "Deep" ? below : made);
        }
    };
    for (const char* hook : {"OnDisable", "OnDestroy"})
    {
        for (const char* name : {"Outside", "Deep"})
        {
            GameObject* outside = GameObject::Create(name);
            outside->AddComponent<HookRecorder>();
            GameObject* doomed = GameObject::Create("Doomed");
            auto* mover = doomed->AddComponent<Mover>();
            mover->hook = hook;
            mover->outside = outside;
            Ref<GameObject> outsideRef(outside);
            Log().clear();
            ZorvTesting::EngineLogCapture capture;
            DestroyImmediate(doomed);

            ASSERT_TRUE(outsideRef) << hook << " " << name;
            EXPECT_EQ(outside->parent(), nullptr) << hook << " " << name;
            EXPECT_TRUE(outside->activeInHierarchy()) << hook << " " << name;
            EXPECT_TRUE(Log().empty()) << hook << " " << name;
            const std::string parent = std::string(name) == "Deep" ? "Below" : "Made";
            EXPECT_EQ(capture.Messages(LogType::Error),
                      (Strings{"Cannot set the parent of '" + std::string(name) + "' while its new parent '" +
                               parent + "' is being destroyed"}))
                << hook << " " << name;
            Log().clear();
            DestroyImmediate(outside);
            EXPECT_EQ(Log(), (Strings{std::string(name) + ".OnDisable", std::string(name) + ".OnDestroy"}))
                << hook << " " << name;
        }
    }
}

// A component that moves its object under an active parent in its OnDisable, while an ancestor is
// switched off, keeps the object active: the components after it get no OnDisable, and all of
// them get one when the object is switched off later.
TEST_F(LifecycleTest, AnObjectMovedOutOfADeactivationInOnDisableStaysEnabled)
{
    struct Escaper : Component
    {
        GameObject* refuge = nullptr;
        void OnDisable() override
        {
            Log().push_back("Escaper.OnDisable");
            if (refuge != nullptr)
            {
                GameObject* to = refuge;
                refuge = nullptr;
                gameObject()->SetParent(to);
            }
        }
        void OnEnable() override { Log().push_back("Escaper.OnEnable"); }
    };
    GameObject* parent = GameObject::Create("Parent");
    GameObject* refuge = GameObject::Create("Refuge");
    GameObject* child = GameObject::Create("Child", parent->transform());
    child->AddComponent<Escaper>()->refuge = refuge;
    child->AddComponent<HookRecorder>();
    Log().clear();
    parent->SetActive(false);
    EXPECT_EQ(child->parent(), refuge);
    EXPECT_TRUE(child->activeInHierarchy());
    EXPECT_TRUE(child->GetComponent<HookRecorder>()->isActiveAndEnabled());
    EXPECT_EQ(Log(), (Strings{"Escaper.OnDisable", "Escaper.OnEnable"}));
    Log().clear();
    refuge->SetActive(false);
    EXPECT_EQ(Log(), (Strings{"Escaper.OnDisable", "Child.OnDisable"}));
}

// DetachChildren moves each child it finds once: a child that a hook puts back stays, and the
// children of an object being destroyed stay with it.
TEST_F(LifecycleTest, DetachChildrenMovesEachChildOnce)
{
    struct Returner : Component
    {
        GameObject* home = nullptr;
        void OnTransformParentChanged() override
        {
            if (home != nullptr && gameObject()->parent() != home)
            {
                gameObject()->SetParent(home);
            }
        }
    };
    struct DetachesOnDestroy : Component
    {
        void OnDestroy() override { transform()->DetachChildren(); }
    };
    GameObject* parent = GameObject::Create("Parent");
    GameObject* homing = GameObject::Create("Homing", parent->transform());
    GameObject* leaving = GameObject::Create("Leaving", parent->transform());
    homing->AddComponent<Returner>()->home = parent;
    parent->transform()->DetachChildren();
    EXPECT_EQ(homing->parent(), parent);
    EXPECT_EQ(leaving->parent(), nullptr);

    parent->AddComponent<DetachesOnDestroy>();
    leaving->SetParent(parent);
    Ref<GameObject> leavingRef(leaving);
    ZorvTesting::EngineLogCapture capture;
    DestroyImmediate(parent);
    EXPECT_FALSE(leavingRef);
    EXPECT_EQ(capture.Messages(LogType::Error),
              (Strings{"Cannot set the parent of 'Homing' while it is being destroyed",
                       "Cannot set the parent of 'Leaving' while it is being destroyed"}));
}

// Hierarchy hooks that destroy a component or an object at once, while a child is created,
// re-parented, moved among its siblings or destroyed. A component destroyed so hears no more.
TEST_F(LifecycleTest, HierarchyHooksMayDestroyAtOnce)
{
    struct Victim : Component
    {
        void OnTransformChildrenChanged() override
        {
            if (!IsAlive(this))
            {
                Log().push_back("notice after destroy");
            }
        }
    };
    struct DestroysOnChildrenChanged : Component
    {
        void OnTransformChildrenChanged() override
        {
            if (auto* victim = GetComponent<Victim>())
            {
                DestroyImmediate(victim);
            }
        }
    };
    struct DestroysItsObjectOnParentChanged : Component
    {
        void OnTransformParentChanged() override { DestroyImmediate(gameObject()); }
    };
    const std::vector<std::function<void(GameObject&, GameObject&)>> changes = {
        [](GameObject& parent, GameObject&) { GameObject::Create("New", parent.transform()); },
        [](GameObject& parent, GameObject& other) { other.SetParent(&parent); },
        [](GameObject& parent, GameObject&) { parent.GetChild(0)->SetAsLastSibling(); },
        [](GameObject& parent, GameObject&) { DestroyImmediate(parent.GetChild(0)); },
    };
    for (size_t i = 0; i < changes.size(); ++i)
    {
        GameObject* parent = GameObject::Create("Parent");
        GameObject::Create("First", parent->transform());
        GameObject::Create("Second", parent->transform());
        parent->AddComponent<DestroysOnChildrenChanged>();
        parent->AddComponent<Victim>();
        parent->AddComponent<HookRecorder>();
        GameObject* other = GameObject::Create("Other");
        changes[i](*parent, *other);
        EXPECT_EQ(parent->GetComponent<Victim>(), nullptr) << i;
        EXPECT_NE(parent->GetComponent<HookRecorder>(), nullptr) << i;
        EXPECT_EQ(std::count(Log().begin(), Log().end(), "notice after destroy"), 0) << i;
    }

    GameObject* parent = GameObject::Create("Parent");
    parent->SetActive(false);
    GameObject* mover = GameObject::Create("Mover");
    mover->AddComponent<DestroysItsObjectOnParentChanged>();
    Ref<GameObject> moverRef(mover);
    mover->SetParent(parent);
    EXPECT_FALSE(moverRef);
    EXPECT_EQ(parent->childCount(), 0);
}

// A hierarchy hook that throws is logged, and the move still ends as it should: the object moved
// under a hidden parent is inactive and its components were told.
TEST_F(LifecycleTest, AMoveWhoseHierarchyHookThrowsStillDeactivates)
{
    struct ThrowsOnParentChanged : Component
    {
        void OnTransformParentChanged() override { throw std::runtime_error("parent"); }
    };
    struct ThrowsOnChildrenChanged : Component
    {
        void OnTransformChildrenChanged() override { throw std::runtime_error("children"); }
    };
    const struct
    {
        const char* thrower;
        std::string message;
    } cases[] = {
        {"Mover", "parent (in Component.OnTransformParentChanged of 'Mover')"},
        {"Hidden", "children (in Component.OnTransformChildrenChanged of 'Hidden')"},
        {"Shown", "children (in Component.OnTransformChildrenChanged of 'Shown')"},
    };
    for (const auto& test : cases)
    {
        ResetAll();
        ZorvTesting::EngineLogCapture capture;
        GameObject* shown = GameObject::Create("Shown");
        GameObject* hidden = GameObject::Create("Hidden");
        hidden->SetActive(false);
        GameObject* mover = GameObject::Create("Mover", shown->transform());
        mover->AddComponent<HookRecorder>();
        const std::string thrower = test.thrower;
        if (thrower == "Mover")
        {
            mover->AddComponent<ThrowsOnParentChanged>();
        }
        else
        {
            (thrower == "Hidden" ? hidden : shown)->AddComponent<ThrowsOnChildrenChanged>();
        }
        Log().clear();
        mover->SetParent(hidden);
        EXPECT_EQ(mover->parent(), hidden) << thrower;
        EXPECT_FALSE(mover->activeInHierarchy()) << thrower;
        EXPECT_EQ(Log(), (Strings{"Mover.OnDisable"})) << thrower;
        EXPECT_EQ(capture.Messages(LogType::Exception), (Strings{test.message})) << thrower;
    }
}

TEST_F(LifecycleTest, GetComponentsFindDerivedTypesAndWalkInPreOrder)
{
    struct Base : Component
    {
    };
    struct Derived : Base
    {
    };
    GameObject* root = GameObject::Create("Root");
    GameObject* a = GameObject::Create("A", root->transform());
    GameObject* a1 = GameObject::Create("A1", a->transform());
    GameObject* b = GameObject::Create("B", root->transform());
    a->AddComponent<Derived>();
    a1->AddComponent<Base>();
    b->AddComponent<Base>();
    b->SetActive(false);
    EXPECT_NE(a->GetComponent<Base>(), nullptr);
    auto active = root->GetComponentsInChildren<Base>();
    auto all = root->GetComponentsInChildren<Base>(true);
    ASSERT_EQ(active.size(), 2u);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->gameObject(), a);
    EXPECT_EQ(all[1]->gameObject(), a1);
    EXPECT_EQ(all[2]->gameObject(), b);
    EXPECT_EQ(a1->GetComponentInParent<Derived>(), a->GetComponent<Derived>());
    EXPECT_EQ(root->transform()->Find("A/A1"), a1->transform());
    EXPECT_EQ(root->FindDeep("A1"), a1);
    EXPECT_EQ(GameObject::Find("B"), nullptr);  // inactive objects are not found scene-wide
}

TEST_F(LifecycleTest, SiblingOrderAndReparenting)
{
    GameObject* root = GameObject::Create("Root");
    GameObject* a = GameObject::Create("A", root->transform());
    GameObject* b = GameObject::Create("B", root->transform());
    GameObject* c = GameObject::Create("C", root->transform());
    c->SetAsFirstSibling();
    EXPECT_EQ(root->GetChild(0), c);
    EXPECT_EQ(a->GetSiblingIndex(), 1);
    a->SetAsLastSibling();
    EXPECT_EQ(root->GetChild(2), a);
    EXPECT_EQ(b->GetSiblingIndex(), 1);

    root->transform()->SetPosition({10, 0, 0});
    b->transform()->SetLocalPosition({1, 0, 0});
    b->transform()->SetParent(nullptr, true);
    EXPECT_EQ(b->transform()->position(), Vector3(11, 0, 0));
    b->transform()->SetParent(root->transform(), false);
    EXPECT_EQ(b->transform()->position(), Vector3(21, 0, 0));
    EXPECT_THROW(root->SetParent(b), std::invalid_argument);
}

// A template registered as a builder: the copy is named "Name(Clone)", carries copies of the
// components with the built values, and runs Awake and OnEnable before Instantiate returns.
TEST_F(LifecycleTest, InstantiatedTemplateIsANamedCloneWithItsHooksInOrder)
{
    Resources::RegisterTemplate("Templets/Badge",
                                [](GameObject& root)
                                {
                                    root.AddComponent<HookRecorder>()->value = 7;
                                    GameObject* icon = GameObject::Create("Icon", root.transform());
                                    icon->AddComponent<HookRecorder>()->value = 3;
                                });
    GameObject* templ = Resources::LoadTemplate("Templets/Badge");
    ASSERT_NE(templ, nullptr);
    EXPECT_EQ(templ->scene(), nullptr);
    EXPECT_TRUE(Log().empty());  // templates run no hooks

    GameObject* parent = GameObject::CreateUI("Parent");
    GameObject* copy = Instantiate(templ, parent->transform());
    EXPECT_EQ(copy->name, "Badge(Clone)");
    EXPECT_EQ(SanitizeName(copy->name), "Badge");
    EXPECT_EQ(copy->parent(), parent);
    EXPECT_EQ(copy->GetComponent<HookRecorder>()->value, 7);
    ASSERT_NE(copy->transform()->Find("Icon"), nullptr);
    EXPECT_EQ(copy->transform()->Find("Icon")->GetComponent<HookRecorder>()->value, 3);
    EXPECT_EQ(Log(), (Strings{"Badge(Clone).Awake", "Badge(Clone).OnEnable", "Icon.Awake", "Icon.OnEnable"}));
    Log().clear();
    Frame();
    EXPECT_EQ(Log(), (Strings{"Badge(Clone).Start", "Icon.Start", "Badge(Clone).Update", "Icon.Update",
                              "Badge(Clone).LateUpdate", "Icon.LateUpdate"}));

    // A component template gives the component of the copy.
    auto* recorder = Resources::Load<HookRecorder>("Templets/Badge");
    ASSERT_NE(recorder, nullptr);
    HookRecorder* copied = Instantiate(recorder, parent->transform());
    EXPECT_EQ(copied->gameObject()->name, "Badge(Clone)");
    EXPECT_NE(copied, copy->GetComponent<HookRecorder>());
}

TEST_F(LifecycleTest, InstantiatingASceneObjectDeepCopiesFieldsAndRemapsReferences)
{
    struct Pointer : Component
    {
        Transform* target = nullptr;
        int count = 0;
        void OnCloned(const CloneMap& map) override { map.Remap(target); }
    };
    GameObject* original = GameObject::Create("Thing");
    GameObject* child = GameObject::Create("Child", original->transform());
    auto* p = original->AddComponent<Pointer>();
    p->target = child->transform();
    p->count = 5;
    original->transform()->SetLocalPosition({1, 2, 3});
    GameObject* copy = Instantiate(original);
    auto* cp = copy->GetComponent<Pointer>();
    EXPECT_EQ(copy->name, "Thing(Clone)");
    EXPECT_EQ(cp->count, 5);
    EXPECT_EQ(cp->target, copy->transform()->Find("Child"));
    EXPECT_EQ(copy->transform()->localPosition(), Vector3(1, 2, 3));
}

// A copied component's `OnCloned` may destroy parts of the copy at once (a component or a child
// it does not want in copies), or the original: the parts destroyed hear no `OnCloned`, and the
// rest of the copy is remapped and comes out whole.
TEST_F(LifecycleTest, OnClonedMayDestroyPartsOfTheCopyOrTheOriginal)
{
    static int markersCloned = 0;
    struct Marker : Component
    {
        void OnCloned(const CloneMap&) override { ++markersCloned; }
    };
    enum class Drops
    {
        Component,
        Child,
        Original,
        OriginalOfTheComponent,  // the component form of Instantiate
    };
    struct Trims : Component
    {
        Drops drops = Drops::Component;
        Transform* target = nullptr;
        Ref<GameObject> source;  // not remapped: the original
        void OnCloned(const CloneMap& map) override
        {
            map.Remap(target);
            switch (drops)
            {
                case Drops::Component:
                    DestroyImmediate(gameObject()->GetComponent<Marker>());
                    break;
                case Drops::Child:
                    DestroyImmediate(gameObject()->transform()->Find("Extra")->gameObject());
                    break;
                default:
                    DestroyImmediate(source.Get());
                    break;
            }
        }
    };
    for (Drops drops : {Drops::Component, Drops::Child, Drops::Original, Drops::OriginalOfTheComponent})
    {
        ResetAll();
        markersCloned = 0;
        const int test = static_cast<int>(drops);
        GameObject* original = GameObject::Create("Thing");
        GameObject* extra = GameObject::Create("Extra", original->transform());
        GameObject* kept = GameObject::Create("Kept", original->transform());
        auto* trims = original->AddComponent<Trims>();
        trims->drops = drops;
        trims->target = kept->transform();
        trims->source = original;
        (drops == Drops::Child ? extra : original)->AddComponent<Marker>();
        kept->AddComponent<Marker>();
        GameObject* copy = nullptr;
        if (drops == Drops::OriginalOfTheComponent)
        {
            Trims* copied = Instantiate(trims);
            ASSERT_NE(copied, nullptr) << test;
            copy = copied->gameObject();
        }
        else
        {
            copy = Instantiate(original);
        }
        ASSERT_NE(copy, nullptr) << test;
        EXPECT_EQ(copy->name, "Thing(Clone)") << test;
        const bool partDropped = drops == Drops::Component || drops == Drops::Child;
        EXPECT_EQ(markersCloned, partDropped ? 1 : 2) << test;
        EXPECT_EQ(copy->GetComponent<Marker>() == nullptr, partDropped) << test;
        EXPECT_EQ(copy->childCount(), drops == Drops::Child ? 1 : 2) << test;
        EXPECT_EQ(copy->GetComponent<Trims>()->target, copy->transform()->Find("Kept")) << test;
        EXPECT_EQ(SceneRuntime::Instance().ActiveScene()->rootCount(), partDropped ? 2 : 1) << test;
    }
}

// A reference remapped to a part of the copy that an earlier `OnCloned` has already destroyed
// reads as none, instead of pointing at the destroyed part (freed once Instantiate returns).
TEST_F(LifecycleTest, AReferenceIntoAPartOfTheCopyAlreadyDestroyedIsRemappedToNone)
{
    struct DropsExtra : Component
    {
        void OnCloned(const CloneMap&) override
        {
            DestroyImmediate(gameObject()->transform()->Find("Extra")->gameObject());
        }
    };
    struct Points : Component
    {
        Transform* target = nullptr;
        GameObject* object = nullptr;
        Transform* kept = nullptr;
        void OnCloned(const CloneMap& map) override
        {
            map.Remap(target);
            map.Remap(object);
            map.Remap(kept);
        }
    };
    GameObject* original = GameObject::Create("Thing");
    GameObject* extra = GameObject::Create("Extra", original->transform());
    GameObject* kept = GameObject::Create("Kept", original->transform());
    original->AddComponent<DropsExtra>();
    auto* points = original->AddComponent<Points>();
    points->target = extra->transform();
    points->object = extra;
    points->kept = kept->transform();
    GameObject* copy = Instantiate(original);
    ASSERT_NE(copy, nullptr);
    auto* copied = copy->GetComponent<Points>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->target, nullptr);
    EXPECT_EQ(copied->object, nullptr);
    EXPECT_EQ(copied->kept, copy->transform()->Find("Kept"));
    EXPECT_EQ(copy->childCount(), 1);
    // The original's own references are untouched.
    EXPECT_EQ(points->target, extra->transform());
}

// A plain transform that a UI rectangle replaces is gone at once, also inside a walk that keeps it
// in memory until the walk ends: a handle to it reads as none, and a copy's reference to it is
// remapped to none instead of to the freed transform.
TEST_F(LifecycleTest, ATransformReplacedByARectangleIsGoneAtOnce)
{
    {
        GameObject* go = GameObject::Create("Plain");
        Ref<Transform> old(go->transform());
        SceneRuntime::WalkGuard walk;
        auto* rect = go->AddComponent<RectTransform>();
        EXPECT_EQ(go->transform(), rect);
        EXPECT_TRUE(old == nullptr);
    }

    struct BecomesUI : Component
    {
        void OnCloned(const CloneMap&) override { gameObject()->AddComponent<RectTransform>(); }
    };
    struct Points : Component
    {
        Transform* target = nullptr;
        Ref<Transform> handle;
        void OnCloned(const CloneMap& map) override
        {
            map.Remap(target);
            map.Remap(handle);
        }
    };
    GameObject* original = GameObject::Create("Thing");
    original->AddComponent<BecomesUI>();
    auto* points = original->AddComponent<Points>();
    points->target = original->transform();
    points->handle = Ref<Transform>(original->transform());
    GameObject* copy = Instantiate(original);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(dynamic_cast<RectTransform*>(copy->transform()), nullptr);
    auto* copied = copy->GetComponent<Points>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->target, nullptr);
    EXPECT_TRUE(copied->handle == nullptr);
    EXPECT_EQ(points->target, original->transform());
}

// An object attached under a parent that is already destroyed (still in memory inside a walk, or
// destroyed by the copy's `OnCloned` on the way) would be freed with it at once: the attach is
// refused as an access to a destroyed object, and nothing is left in the scene.
TEST_F(LifecycleTest, AttachingUnderADestroyedParentIsRefused)
{
    struct DestroysTheParent : Component
    {
        GameObject* parent = nullptr;
        void OnCloned(const CloneMap&) override { DestroyImmediate(parent); }
    };
    GameObject* holder = GameObject::Create("Holder");
    GameObject* parent = GameObject::Create("Parent", holder->transform());
    GameObject* original = GameObject::Create("Original");
    auto* destroys = original->AddComponent<DestroysTheParent>();
    destroys->parent = parent;
    EXPECT_THROW(Instantiate(original, parent->transform()), MissingReferenceException);
    EXPECT_EQ(holder->childCount(), 0);
    {
        SceneRuntime::WalkGuard guard;
        GameObject* gone = GameObject::Create("Gone", holder->transform());
        DestroyImmediate(gone);
        EXPECT_THROW(GameObject::Create("Orphan", gone->transform()), MissingReferenceException);
        EXPECT_THROW(Instantiate(holder, gone->transform()), MissingReferenceException);
    }
    EXPECT_EQ(SceneRuntime::Instance().ActiveScene()->GetRootGameObjects(),
              (std::vector<GameObject*>{holder, original}));
    EXPECT_EQ(holder->childCount(), 0);
}

// A copy destroyed before it is attached (its `OnCloned` destroys its object) is not attached: it
// leaves no dead root in the scene (which a scene reset would wait on), and Instantiate gives none.
TEST_F(LifecycleTest, ACopyDestroyedByItsOnClonedIsNotAttached)
{
    struct Uncopyable : HookRecorder
    {
        void OnCloned(const CloneMap&) override { DestroyImmediate(gameObject()); }
    };
    GameObject* original = GameObject::Create("Original");
    GameObject::Create("Child", original->transform());
    auto* uncopyable = original->AddComponent<Uncopyable>();
    Frame();
    Log().clear();
    EXPECT_EQ(Instantiate(original), nullptr);
    EXPECT_EQ(Instantiate(original, Vector3(1, 2, 3), Quaternion::identity), nullptr);
    EXPECT_EQ(Instantiate(uncopyable), nullptr);
    Scene* scene = SceneRuntime::Instance().ActiveScene();
    EXPECT_EQ(scene->GetRootGameObjects(), (std::vector<GameObject*>{original}));
    Frame();
    EXPECT_EQ(Log(), (Strings{"Original.Update", "Original.LateUpdate"}));
}

// A copy whose Awake destroys it at once (a second instance of a one-of-a-kind object) is gone
// when Instantiate returns: Instantiate gives none instead of an object already freed, for the
// object and for the component asked for.
struct OneOfAKind : Component
{
    static inline int instances = 0;
    OneOfAKind() = default;
    OneOfAKind(const OneOfAKind& other) : Component(other) {}
    void Awake() override
    {
        if (++instances > 1)
        {
            DestroyImmediate(gameObject());
        }
    }
    void OnDestroy() override { --instances; }
};

TEST_F(LifecycleTest, InstantiateOfACopyThatDestroysItselfInAwakeGivesNone)
{
    OneOfAKind::instances = 0;
    GameObject* original = GameObject::Create("Single");
    GameObject::Create("Child", original->transform());
    auto* single = original->AddComponent<OneOfAKind>();
    EXPECT_EQ(Instantiate(original), nullptr);
    EXPECT_EQ(Instantiate(original, Vector3(1, 2, 3), Quaternion::identity), nullptr);
    EXPECT_EQ(Instantiate(single), nullptr);
    EXPECT_EQ(OneOfAKind::instances, 1);
    EXPECT_EQ(SceneRuntime::Instance().ActiveScene()->rootCount(), 1);
}

// The same one-of-a-kind component added to a second object: its Awake destroys that object at
// once (or only itself), so AddComponent gives none instead of a component already freed.
struct OneOfAKindComponent : Component
{
    static inline int instances = 0;
    static inline bool wholeObject = false;
    void Awake() override
    {
        if (++instances > 1)
        {
            if (wholeObject)
            {
                DestroyImmediate(gameObject());
            }
            else
            {
                DestroyImmediate(this);
            }
        }
    }
    void OnDestroy() override { --instances; }
};

TEST_F(LifecycleTest, AddingAComponentThatDestroysItselfInAwakeGivesNone)
{
    for (const bool wholeObject : {false, true})
    {
        SCOPED_TRACE(wholeObject ? "destroys its object" : "destroys itself");
        OneOfAKindComponent::instances = 0;
        OneOfAKindComponent::wholeObject = wholeObject;
        GameObject* first = GameObject::Create("First");
        auto* kept = first->AddComponent<OneOfAKindComponent>();
        ASSERT_NE(kept, nullptr);
        GameObject* second = GameObject::Create("Second");
        const Ref<GameObject> secondRef(second);
        EXPECT_EQ(second->AddComponent<OneOfAKindComponent>(), nullptr);
        EXPECT_EQ(OneOfAKindComponent::instances, 1);
        EXPECT_EQ(static_cast<bool>(secondRef), !wholeObject);
        if (secondRef)
        {
            EXPECT_EQ(second->GetComponent<OneOfAKindComponent>(), nullptr);
        }
        EXPECT_EQ(first->GetComponent<OneOfAKindComponent>(), kept);
        DestroyImmediate(first);
        if (GameObject* alive = secondRef.Get())
        {
            DestroyImmediate(alive);
        }
    }
}

// A copy's `Awake` that destroys one of its own components at once shifts the components after
// it: the component form still gives the copy of the one asked for, or none once that is gone.
struct Labelled : Component
{
    Labelled() = default;
    Labelled(const Labelled& other) : Component(other), label(other.label) {}
    std::string label;
};

struct DropsTheFirstLabel : Component
{
    DropsTheFirstLabel() = default;
    DropsTheFirstLabel(const DropsTheFirstLabel& other) : Component(other), dropFirst(other.dropFirst) {}
    bool dropFirst = false;
    void Awake() override
    {
        if (dropFirst)
        {
            DestroyImmediate(gameObject()->GetComponent<Labelled>());
        }
    }
};

TEST_F(LifecycleTest, InstantiateOfAComponentGivesItsOwnCopyWhenAwakeDropsAnother)
{
    GameObject* original = GameObject::Create("Marked");
    auto* first = original->AddComponent<Labelled>();
    auto* second = original->AddComponent<Labelled>();
    first->label = "first";
    second->label = "second";
    original->AddComponent<DropsTheFirstLabel>()->dropFirst = true;
    Labelled* copy = Instantiate(second);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->label, "second");
    EXPECT_NE(copy->gameObject(), original);
    // The one asked for is the one dropped: none.
    EXPECT_EQ(Instantiate(first), nullptr);
}

// The same when the copy's `OnCloned` (which runs before the copy is in the scene) destroys an
// earlier component of the copy at once: the component form gives the copy of the one asked for,
// never the component that slid into its place, and none for the one dropped.
struct DropsTheFirstLabelWhenCloned : Component
{
    DropsTheFirstLabelWhenCloned() = default;
    DropsTheFirstLabelWhenCloned(const DropsTheFirstLabelWhenCloned& other) : Component(other) {}
    void OnCloned(const CloneMap&) override { DestroyImmediate(gameObject()->GetComponent<Labelled>()); }
};

TEST_F(LifecycleTest, InstantiateOfAComponentGivesItsOwnCopyWhenOnClonedDropsAnother)
{
    GameObject* original = GameObject::Create("Marked");
    GameObject* child = GameObject::Create("Child", original->transform());
    auto* first = original->AddComponent<Labelled>();
    auto* second = original->AddComponent<Labelled>();
    first->label = "first";
    second->label = "second";
    auto* third = child->AddComponent<Labelled>();
    third->label = "third";
    original->AddComponent<DropsTheFirstLabelWhenCloned>();
    Labelled* copy = Instantiate(second);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->label, "second");
    EXPECT_NE(copy->gameObject(), original);
    // Asked as any component: still the copy of the one asked for.
    Component* any = Instantiate(static_cast<const Component*>(second));
    ASSERT_NE(any, nullptr);
    EXPECT_EQ(dynamic_cast<Labelled*>(any), any);
    EXPECT_EQ(static_cast<Labelled*>(any)->label, "second");
    // The one asked for is the one dropped: none, not the component after it.
    EXPECT_EQ(Instantiate(first), nullptr);
    // A component of a child of the copy is found as well.
    Labelled* copiedThird = Instantiate(third);
    ASSERT_NE(copiedThird, nullptr);
    EXPECT_EQ(copiedThird->label, "third");
    EXPECT_NE(copiedThird->gameObject(), child);
}

// The component form refuses a component that is none or already destroyed, as the object form
// refuses such an object, and copies nothing.
TEST_F(LifecycleTest, InstantiateOfANullOrDestroyedComponentIsRefused)
{
    GameObject* original = GameObject::Create("Holder");
    auto* kept = original->AddComponent<Labelled>();
    auto* dropped = original->AddComponent<Labelled>();
    kept->label = "kept";
    EXPECT_THROW(Instantiate(static_cast<Labelled*>(nullptr)), std::invalid_argument);
    EXPECT_THROW(Instantiate(static_cast<const Component*>(nullptr)), std::invalid_argument);
    // Destroyed inside a walk, so still in memory while the caller holds it.
    SceneRuntime::WalkGuard guard;
    DestroyImmediate(dropped);
    EXPECT_THROW(Instantiate(dropped), std::invalid_argument);
    EXPECT_THROW(Instantiate(static_cast<const Component*>(dropped)), std::invalid_argument);
    EXPECT_EQ(SceneRuntime::Instance().ActiveScene()->rootCount(), 1);
    Labelled* copy = Instantiate(kept);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->label, "kept");
}

// In world space a copy of a child keeps the original's world pose under any parent; otherwise
// its local pose.
TEST_F(LifecycleTest, InstantiatingInWorldSpaceKeepsTheWorldPoseOfTheOriginal)
{
    GameObject* holder = GameObject::Create("Holder");
    holder->transform()->SetPositionAndRotation({10, 0, 0}, Quaternion::Euler(0, 90, 0));
    holder->transform()->SetLocalScale({2, 2, 2});
    GameObject* original = GameObject::Create("Original", holder->transform());
    original->transform()->SetLocalPosition({1, 0, 0});
    original->transform()->SetLocalRotation(Quaternion::Euler(30, 0, 0));
    GameObject* other = GameObject::Create("Other");
    other->transform()->SetPositionAndRotation({0, 5, 0}, Quaternion::Euler(0, 0, 45));
    other->transform()->SetLocalScale({0.5f, 0.5f, 0.5f});
    const Transform* world = original->transform();
    for (Transform* parent : {static_cast<Transform*>(nullptr), other->transform(), holder->transform()})
    {
        const std::string name = parent != nullptr ? parent->gameObject()->name : "no parent";
        const Transform* copy = Instantiate(original, parent, true)->transform();
        EXPECT_EQ(copy->parent(), parent) << name;
        EXPECT_EQ(copy->position(), world->position()) << name << ": " << copy->position().ToString();
        EXPECT_EQ(copy->rotation(), world->rotation()) << name;
        EXPECT_EQ(copy->lossyScale(), world->lossyScale()) << name << ": " << copy->lossyScale().ToString();
        const Transform* local = Instantiate(original, parent, false)->transform();
        EXPECT_EQ(local->localPosition(), world->localPosition()) << name;
        EXPECT_EQ(local->localRotation(), world->localRotation()) << name;
        EXPECT_EQ(local->localScale(), world->localScale()) << name;
    }
}

// A copy made at a world pose is there before its hooks run, under any parent and for a UI
// rectangle too, and keeps its own local scale.
TEST_F(LifecycleTest, InstantiatingAtAPoseRunsTheCopysHooksAtThatPose)
{
    struct PoseProbe : Component
    {
        std::vector<Vector3> positions;
        std::vector<Quaternion> rotations;
        void Awake() override { Note(); }
        void OnEnable() override { Note(); }
        void Note()
        {
            positions.push_back(transform()->position());
            rotations.push_back(transform()->rotation());
        }
    };
    GameObject* holder = GameObject::Create("Holder");
    holder->transform()->SetPositionAndRotation({10, 0, 0}, Quaternion::Euler(0, 90, 0));
    holder->transform()->SetLocalScale({2, 2, 2});
    GameObject* panel = GameObject::CreateUI("Panel");
    panel->transform()->rectTransform()->SetSizeDelta({200, 100});
    GameObject* plain = GameObject::Create("Plain");
    GameObject* rect = GameObject::CreateUI("Rect");
    rect->transform()->rectTransform()->SetAnchorMin({1, 1});
    rect->transform()->rectTransform()->SetAnchorMax({1, 1});
    for (GameObject* original : {plain, rect})
    {
        original->AddComponent<PoseProbe>();
        original->transform()->SetLocalScale({3, 3, 3});
    }
    const Vector3 at{4, 5, 6};
    const Quaternion turned = Quaternion::Euler(0, 0, 30);
    const struct
    {
        GameObject* original;
        GameObject* parent;
    } cases[] = {{plain, nullptr}, {plain, holder}, {rect, nullptr}, {rect, panel}};
    for (const auto& test : cases)
    {
        GameObject* original = test.original;
        Transform* parent = test.parent != nullptr ? test.parent->transform() : nullptr;
        const std::string name =
            original->name + " under " + (parent != nullptr ? test.parent->name : "nothing");
        auto* seen = original->GetComponent<PoseProbe>();
        seen->positions.clear();
        seen->rotations.clear();
        GameObject* copy = Instantiate(original, at, turned, parent);
        auto* probe = copy->GetComponent<PoseProbe>();
        ASSERT_EQ(probe->positions.size(), 2u) << name;
        for (size_t i = 0; i < 2; ++i)
        {
            EXPECT_LT(Vector3::Distance(probe->positions[i], at), 1e-4f)
                << name << ": " << probe->positions[i].ToString();
            EXPECT_EQ(probe->rotations[i], turned) << name;
        }
        EXPECT_LT(Vector3::Distance(copy->transform()->position(), at), 1e-4f) << name;
        EXPECT_EQ(copy->transform()->localScale(), Vector3(3, 3, 3)) << name;
        EXPECT_EQ(copy->parent(), test.parent) << name;
    }
}

TEST_F(LifecycleTest, TemplatesOfAFolderLoadInOrdinalOrderWithoutSubfolders)
{
    auto builder = [](GameObject& root) { root.AddComponent<HookRecorder>(); };
    Resources::RegisterTemplate("Presentations/B", builder);
    Resources::RegisterTemplate("Presentations/A", builder);
    Resources::RegisterTemplate("Presentations/NaturalScale/C", builder);
    auto all = Resources::LoadAll<HookRecorder>("Presentations");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->gameObject()->name, "A");
    EXPECT_EQ(all[1]->gameObject()->name, "B");
    EXPECT_EQ(Resources::LoadAll<HookRecorder>("Presentations/NaturalScale").size(), 1u);
    EXPECT_EQ(Resources::LoadTemplate("Missing/Thing"), nullptr);
    EXPECT_FALSE(Resources::IsSafeName("../etc/passwd"));
    EXPECT_FALSE(Resources::IsSafeName("/abs"));
    EXPECT_TRUE(Resources::IsSafeName("Configs/NaturalScaleSafeZoneSettings"));
}

// A pause or focus hook may destroy components and send the other event (the host's pause that
// takes the focus too): every component still alive hears each event once.
TEST_F(LifecycleTest, PauseHookThatDestroysAComponentAndSendsFocusReachesEveryComponentOnce)
{
    struct Listener : Component
    {
        std::vector<std::string>* heard = nullptr;
        std::function<void()> onPause;
        void OnApplicationPause(bool) override
        {
            heard->push_back(gameObject()->name + ".pause");
            if (auto run = std::exchange(onPause, nullptr))
            {
                run();
            }
        }
        void OnApplicationFocus(bool) override { heard->push_back(gameObject()->name + ".focus"); }
    };
    std::vector<std::string> heard;
    std::vector<Listener*> listeners;
    for (const char* name : {"A", "B", "C", "D"})
    {
        listeners.push_back(GameObject::Create(name)->AddComponent<Listener>());
        listeners.back()->heard = &heard;
    }
    Frame();
    listeners[0]->onPause = [&]
    {
        DestroyImmediate(listeners[1]);
        SceneRuntime::Instance().SendApplicationFocus(false);
    };
    SceneRuntime::Instance().SendApplicationPause(true);
    EXPECT_EQ(heard, (Strings{"A.pause", "A.focus", "C.focus", "D.focus", "C.pause", "D.pause"}));
}

// ---- routines ----

Routine Counter(std::vector<std::string>& log, float wait)
{
    log.push_back("start");
    co_yield nullptr;
    log.push_back("next frame");
    co_yield WaitForSeconds{wait};
    log.push_back("waited");
    co_yield WaitForEndOfFrame{};
    log.push_back("end of frame");
}

TEST_F(LifecycleTest, RoutineStepsWithFramesAndWaits)
{
    GameObject* go = GameObject::Create("R");
    auto* c = go->AddComponent<HookRecorder>();
    std::vector<std::string> log;
    auto handle = c->StartCoroutine(Counter(log, 0.25f));
    EXPECT_EQ(log, (Strings{"start"}));  // first step inside the start call
    Frame(0.1f);
    EXPECT_EQ(log, (Strings{"start", "next frame"}));
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(log.size(), 2u);  // 0.2 s of 0.25 s
    Frame(0.1f);
    EXPECT_EQ(log, (Strings{"start", "next frame", "waited", "end of frame"}));
    EXPECT_TRUE(handle->IsFinished());
}

TEST_F(LifecycleTest, RoutineEndsForGoodWhenItsObjectIsDeactivatedAndReleasesItsFrame)
{
    struct Guard
    {
        bool* released;
        ~Guard() { *released = true; }
    };
    bool released = false;
    bool after = false;
    auto routine = [](bool* releasedFlag, bool* afterFlag) -> Routine
    {
        Guard guard{releasedFlag};
        co_yield WaitUntil{[] { return false; }};
        *afterFlag = true;
    };
    GameObject* go = GameObject::Create("R");
    auto* c = go->AddComponent<HookRecorder>();
    auto handle = c->StartCoroutine(routine(&released, &after));
    Frame();
    go->SetActive(false);
    EXPECT_TRUE(released);
    EXPECT_TRUE(handle->IsFinished());
    go->SetActive(true);
    Frame();
    EXPECT_FALSE(after);
    EXPECT_THROW(c->StartCoroutine(Routine()), std::logic_error);
    go->SetActive(false);
    EXPECT_THROW(c->StartCoroutine(routine(&released, &after)), std::logic_error);
}

// A routine stepped by its owner (as the request operator steps its routines) is a used routine
// wherever it is moved to: starting it, or yielding it as a nested routine, is refused instead of
// running it on from where it stood.
TEST_F(LifecycleTest, ARoutineSteppedByHandIsRefusedOnceMoved)
{
    auto counting = [](int* steps) -> Routine
    {
        while (true)
        {
            ++*steps;
            co_yield nullptr;
        }
    };
    auto* c = GameObject::Create("R")->AddComponent<HookRecorder>();
    int steps = 0;
    Routine stepped = counting(&steps);
    ASSERT_TRUE(stepped.Step());
    EXPECT_THROW(c->StartCoroutine(std::move(stepped)), std::logic_error);
    Routine moved = counting(&steps);
    ASSERT_TRUE(moved.Step());
    Routine assigned;
    assigned = std::move(moved);
    EXPECT_TRUE(assigned.Started());
    EXPECT_THROW(c->StartCoroutine(std::move(assigned)), std::logic_error);
    EXPECT_EQ(steps, 2);

    ZorvTesting::EngineLogCapture capture;
    auto nesting = [](Routine* inner) -> Routine { co_yield std::move(*inner); };
    Routine inner = counting(&steps);
    ASSERT_TRUE(inner.Step());
    auto outer = c->StartCoroutine(nesting(&inner));
    Frame();
    EXPECT_TRUE(outer->IsFinished());
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(capture.Messages(LogType::Exception).size(), 1u);
}

TEST_F(LifecycleTest, RoutineWaitsForANestedRoutine)
{
    GameObject* go = GameObject::Create("R");
    auto* c = go->AddComponent<HookRecorder>();
    std::vector<std::string> log;
    auto outer = [](std::vector<std::string>& l) -> Routine
    {
        l.push_back("outer begins");
        co_yield Counter(l, 0.0f);
        l.push_back("outer ends");
    };
    c->StartCoroutine(outer(log));
    for (int i = 0; i < 5; ++i)
    {
        Frame();
    }
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.front(), "outer begins");
    EXPECT_EQ(log.back(), "outer ends");
    EXPECT_EQ(std::count(log.begin(), log.end(), "end of frame"), 1);
}

// A nested routine that stops the routine yielding it during its first step (before it is its
// nested routine on record) ends with it, as it does when stopped later.
TEST_F(LifecycleTest, NestedRoutineThatStopsItsParentOnItsFirstStepEndsWithIt)
{
    auto* c = GameObject::Create("R")->AddComponent<HookRecorder>();
    std::shared_ptr<Coroutine> outer;
    int steps = 0;
    auto inner = [](HookRecorder* owner, std::shared_ptr<Coroutine>* parent, int& count) -> Routine
    {
        owner->StopCoroutine(*parent);
        while (true)
        {
            ++count;
            co_yield nullptr;
        }
    };
    auto nesting = [&]() -> Routine
    {
        co_yield nullptr;
        co_yield inner(c, &outer, steps);
    };
    outer = c->StartCoroutine(nesting());
    Frame();
    EXPECT_TRUE(outer->IsFinished());
    EXPECT_EQ(steps, 1);
    Frame();
    Frame();
    EXPECT_EQ(steps, 1);
}

// Stopping a routine ends the nested routine it waits for (a part of it), but not a routine that
// was started on its own and only awaited.
TEST_F(LifecycleTest, StoppingARoutineEndsItsNestedRoutine)
{
    auto counting = [](int& steps) -> Routine
    {
        while (true)
        {
            ++steps;
            co_yield nullptr;
        }
    };
    auto nesting = [&](int& steps) -> Routine { co_yield counting(steps); };
    auto awaiting = [](std::shared_ptr<Coroutine> other) -> Routine { co_yield other; };
    for (const bool nested : {true, false})
    {
        ResetAll();
        auto* c = GameObject::Create("R")->AddComponent<HookRecorder>();
        int steps = 0;
        std::shared_ptr<Coroutine> other;
        std::shared_ptr<Coroutine> outer;
        if (nested)
        {
            outer = c->StartCoroutine(nesting(steps));
        }
        else
        {
            other = c->StartCoroutine(counting(steps));
            outer = c->StartCoroutine(awaiting(other));
        }
        Frame();
        EXPECT_EQ(steps, 2) << nested;
        c->StopCoroutine(outer);
        Frame();
        Frame();
        EXPECT_TRUE(outer->IsFinished()) << nested;
        EXPECT_EQ(steps, nested ? 2 : 4) << nested;
    }
}

// A routine waiting for a nested one goes on in the frame the nested one ends, however deep,
// also when that one ends at the end of the frame.
TEST_F(LifecycleTest, RoutineGoesOnInTheFrameItsNestedRoutineEnds)
{
    auto* c = GameObject::Create("R")->AddComponent<HookRecorder>();
    std::vector<std::string> log;
    // Frames are counted from the one the routine starts in.
    static int started = 0;
    struct Nest
    {
        static std::string At(const char* what)
        {
            return std::string(what) + "@" + std::to_string(SceneRuntime::Instance().frame() - started);
        }
        static Routine Inner(std::vector<std::string>& l, bool endOfFrame)
        {
            l.push_back(At("inner begins"));
            if (endOfFrame)
            {
                co_yield WaitForEndOfFrame{};
            }
            else
            {
                co_yield nullptr;
            }
            l.push_back(At("inner ends"));
        }
        static Routine Middle(std::vector<std::string>& l, bool endOfFrame)
        {
            co_yield Inner(l, endOfFrame);
            l.push_back(At("middle ends"));
        }
        static Routine Outer(std::vector<std::string>& l, bool endOfFrame)
        {
            co_yield Middle(l, endOfFrame);
            l.push_back(At("outer ends"));
        }
    };
    const struct
    {
        bool endOfFrame;
        Strings expected;
    } cases[] = {
        {false, {"inner begins@0", "inner ends@1", "middle ends@1", "outer ends@1"}},
        {true, {"inner begins@0", "inner ends@0", "middle ends@0", "outer ends@0"}},
    };
    for (const auto& test : cases)
    {
        log.clear();
        auto& runtime = SceneRuntime::Instance();
        runtime.SetFrameTimes(0.1f, 0.1f);
        runtime.RunUpdate();
        started = runtime.frame();
        auto outer = c->StartCoroutine(Nest::Outer(log, test.endOfFrame));
        runtime.RunRoutines();
        runtime.RunLateUpdate();
        runtime.RunEndOfFrame();
        for (int i = 0; i < 3; ++i)
        {
            Frame();
        }
        EXPECT_EQ(log, test.expected) << (test.endOfFrame ? "end of frame" : "next frame");
        EXPECT_TRUE(outer->IsFinished());
    }
}

// A routine that goes on when a routine it awaits ends at the end of a frame, and then waits for
// the end of the frame, goes on at the end of the next frame: once per frame, also when it was
// started after the routine it awaits.
TEST_F(LifecycleTest, RoutineResumedAtTheEndOfAFrameWaitsForTheEndOfTheNextOne)
{
    auto* c = GameObject::Create("R")->AddComponent<HookRecorder>();
    auto awaited = []() -> Routine { co_yield WaitForEndOfFrame{}; };
    auto everyEnd = [](std::shared_ptr<Coroutine>* first, std::vector<int>* frames) -> Routine
    {
        co_yield *first;
        while (true)
        {
            frames->push_back(SceneRuntime::Instance().frame());
            co_yield WaitForEndOfFrame{};
        }
    };
    std::vector<int> frames;
    auto first = c->StartCoroutine(awaited());
    c->StartCoroutine(everyEnd(&first, &frames));
    const int start = SceneRuntime::Instance().frame();
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(frames, (std::vector<int>{start + 1, start + 2, start + 3}));
}

// A wait whose test throws ends its routine with the exception logged; the other routines go on,
// frame after frame.
TEST_F(LifecycleTest, RoutineWhoseWaitThrowsEndsAndTheOthersGoOn)
{
    struct Throwing : CustomYieldInstruction
    {
        bool keepWaiting() const override { throw std::runtime_error("no answer"); }
    };
    auto throwing = []() -> bool { throw std::runtime_error("no answer"); };
    auto waits = [&](int which) -> RoutineInstruction
    {
        switch (which)
        {
            case 0:
                return WaitUntil{throwing};
            case 1:
                return WaitWhile{throwing};
            default:
                return std::make_shared<Throwing>();
        }
    };
    auto waiting = [](RoutineInstruction wait, bool& after) -> Routine
    {
        co_yield std::move(wait);
        after = true;
    };
    auto counting = [](int& steps) -> Routine
    {
        while (true)
        {
            ++steps;
            co_yield nullptr;
        }
    };
    for (int which = 0; which < 3; ++which)
    {
        ResetAll();
        ZorvTesting::EngineLogCapture capture;
        auto* c = GameObject::Create("R")->AddComponent<HookRecorder>();
        bool after = false;
        int steps = 0;
        auto failing = c->StartCoroutine(waiting(waits(which), after));
        c->StartCoroutine(counting(steps));
        for (int i = 0; i < 3; ++i)
        {
            Frame();
        }
        EXPECT_TRUE(failing->IsFinished()) << which;
        EXPECT_FALSE(after) << which;
        EXPECT_EQ(steps, 4) << which;
        EXPECT_EQ(capture.Messages(LogType::Exception),
                  (Strings{"no answer (in HookRecorder.routine of 'R')"}))
            << which;
    }
}

// A destroy hook cannot start a routine on an object of the subtree being destroyed: the object is
// on its way out as a deactivated one is, so the start is refused (logged as the hook's exception)
// and no routine outlives its component (its wait would be tested against a freed component).
TEST_F(LifecycleTest, DestroyHooksCannotStartRoutinesOnTheObjectsBeingDestroyed)
{
    struct Probe
    {
        int frames = 0;  // routine frames in memory
        int tests = 0;   // wait tests after the destroy
        bool destroyed = false;
    };
    struct Held
    {
        Probe* probe;
        explicit Held(Probe* p) : probe(p) { ++probe->frames; }
        ~Held() { --probe->frames; }
    };
    struct Starter : HookRecorder
    {
        Probe* probe = nullptr;
        Component* on = nullptr;  // where the routine is started
        bool fromDisable = true;
        static Routine Waiting(Probe* p)
        {
            Held held(p);
            co_yield WaitUntil{[p]
                               {
                                   if (p->destroyed)
                                   {
                                       ++p->tests;
                                   }
                                   return false;
                               }};
        }
        void OnDisable() override
        {
            HookRecorder::OnDisable();
            if (fromDisable)
            {
                on->StartCoroutine(Waiting(probe));
            }
        }
        void OnDestroy() override
        {
            HookRecorder::OnDestroy();
            if (!fromDisable)
            {
                on->StartCoroutine(Waiting(probe));
            }
        }
    };
    const struct
    {
        const char* name;
        bool fromDisable;
        bool onChild;    // started on a component of the child (whose routines already ended)
        bool immediate;  // DestroyImmediate, else Destroy at the end of the frame
    } cases[] = {
        {"own, OnDisable, immediate", true, false, true},
        {"own, OnDisable, deferred", true, false, false},
        {"child, OnDisable", true, true, true},
        {"later sibling, OnDestroy", false, false, true},
        {"child, OnDestroy, deferred", false, true, false},
    };
    for (const auto& test : cases)
    {
        ResetAll();
        ZorvTesting::EngineLogCapture capture;
        Probe probe;
        GameObject* go = GameObject::Create("D");
        GameObject* child = GameObject::Create("C", go->transform());
        auto* starter = go->AddComponent<Starter>();
        auto* sibling = go->AddComponent<HookRecorder>();
        auto* childComponent = child->AddComponent<HookRecorder>();
        starter->probe = &probe;
        starter->fromDisable = test.fromDisable;
        starter->on = test.onChild       ? static_cast<Component*>(childComponent)
                      : test.fromDisable ? static_cast<Component*>(starter)
                                         : sibling;
        Frame();
        if (test.immediate)
        {
            DestroyImmediate(go);
        }
        else
        {
            Destroy(go);
            Frame();
        }
        EXPECT_EQ(probe.frames, 0) << test.name;
        probe.destroyed = true;
        Frame();
        Frame();
        EXPECT_EQ(probe.tests, 0) << test.name;
        EXPECT_EQ(probe.frames, 0) << test.name;
        EXPECT_EQ(capture.Messages(LogType::Exception).size(), 1u) << test.name;
    }
}

// A routine's RAII locals are released when its object is deactivated or destroyed; one that
// removes a component of that object on release (a helper the routine added for its run) leaves
// the other routines of the object to end as well, and nothing of the removed component runs.
TEST_F(LifecycleTest, RoutineLocalsThatRemoveAComponentOnReleaseLeaveTheOtherRoutinesToEnd)
{
    struct RemovesOnRelease
    {
        Component* helper;
        ~RemovesOnRelease() { DestroyImmediate(helper); }
    };
    auto holding = [](Component* helper) -> Routine
    {
        RemovesOnRelease remove{helper};
        co_yield WaitUntil{[] { return false; }};
    };
    auto counting = [](int* steps) -> Routine
    {
        while (true)
        {
            ++*steps;
            co_yield nullptr;
        }
    };
    const struct
    {
        const char* name;
        int end;  // 0 deactivate, 1 DestroyImmediate, 2 Destroy at the end of the frame
    } cases[] = {{"deactivated", 0}, {"destroyed at once", 1}, {"destroyed at the end of the frame", 2}};
    for (const auto& test : cases)
    {
        ResetAll();
        GameObject* go = GameObject::Create("R");
        auto* holder = go->AddComponent<HookRecorder>();
        auto* helper = go->AddComponent<HookRecorder>();
        auto* later = go->AddComponent<HookRecorder>();
        helper->label = "helper";
        Ref<Component> helperRef(helper);
        int steps = 0;
        auto held = holder->StartCoroutine(holding(helper));
        auto counted = later->StartCoroutine(counting(&steps));
        Frame();
        Log().clear();
        if (test.end == 0)
        {
            go->SetActive(false);
        }
        else if (test.end == 1)
        {
            DestroyImmediate(go);
        }
        else
        {
            Destroy(go);
            Frame();
        }
        EXPECT_TRUE(held->IsFinished()) << test.name;
        EXPECT_TRUE(counted->IsFinished()) << test.name;
        EXPECT_FALSE(helperRef) << test.name;
        const int stepsAtEnd = steps;
        Frame();
        EXPECT_EQ(steps, stepsAtEnd) << test.name;
        EXPECT_EQ(std::count(Log().begin(), Log().end(), "helper.OnDestroy"), 1) << test.name;
    }
}

TEST_F(LifecycleTest, ScenesLoadAdditivelyAndUnloadAsynchronously)
{
    SceneManager::RegisterScene("Assets/Scenes/ZORV Experience.unity",
                                [](Scene&) { GameObject::Create("ZorvSceneBricksRoot"); });
    SceneManager::SetBuildScenes({"Assets/Scenes/Start.unity", "Assets/Scenes/ZORV Experience.unity"});
    Scene* first = SceneManager::GetActiveScene();
    int loaded = 0;
    int unloaded = 0;
    auto h1 = SceneManager::sceneLoaded().Add([&](Scene*, LoadSceneMode) { ++loaded; });
    auto h2 = SceneManager::sceneUnloaded().Add([&](Scene*) { ++unloaded; });
    auto op = SceneManager::LoadSceneAsync("ZORV Experience", LoadSceneMode::Additive);
    ASSERT_NE(op, nullptr);
    EXPECT_FALSE(op->isDone());
    Frame();
    EXPECT_TRUE(op->isDone());
    Scene* scene = SceneManager::GetSceneByName("ZORV Experience");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->buildIndex(), 1);
    EXPECT_EQ(scene->rootCount(), 1);
    EXPECT_EQ(SceneManager::GetActiveScene(), first);
    EXPECT_TRUE(SceneManager::SetActiveScene(scene));
    Ref<GameObject> root(GameObject::Find("ZorvSceneBricksRoot"));
    EXPECT_TRUE(root);
    auto unload = SceneManager::UnloadSceneAsync(scene);
    Frame();
    EXPECT_TRUE(unload->isDone());
    EXPECT_FALSE(root);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(unloaded, 1);
    EXPECT_EQ(SceneManager::GetSceneByName("ZORV Experience"), nullptr);
    SceneManager::sceneLoaded().Remove(h1);
    SceneManager::sceneUnloaded().Remove(h2);
}

// Destroy hooks of a scene being unloaded may load other scenes (enough of them to move the list of
// scenes): the unloaded scene leaves the list and the new ones stay.
// Every change of the active scene is reported, with none as the previous scene when that one
// was unloaded; an additive load leaves the active scene and reports nothing.
TEST_F(LifecycleTest, EveryChangeOfTheActiveSceneIsReported)
{
    for (const char* name : {"First", "Second", "Third"})
    {
        SceneManager::RegisterScene(name, [](Scene&) {});
    }
    SceneManager::LoadScene("First");
    Strings changes;
    auto handle = SceneManager::activeSceneChanged().Add(
        [&](Scene* previous, Scene* now)
        { changes.push_back((previous != nullptr ? previous->name() : "none") + " -> " + now->name()); });
    const struct
    {
        const char* step;
        std::function<void()> run;
        Strings changes;
    } steps[] = {
        {"single load", [] { SceneManager::LoadScene("Second"); }, {"none -> Second"}},
        {"additive load", [] { SceneManager::LoadScene("Third", LoadSceneMode::Additive); }, {}},
        {"activation",
         [] { SceneManager::SetActiveScene(SceneManager::GetSceneByName("Third")); },
         {"Second -> Third"}},
        {"unload of the active scene",
         []
         {
             SceneManager::UnloadSceneAsync("Third");
             Frame();
         },
         {"none -> Second"}},
        {"unload of another scene",
         []
         {
             SceneManager::LoadScene("Third", LoadSceneMode::Additive);
             SceneManager::UnloadSceneAsync("Third");
             Frame();
         },
         {}},
    };
    for (const auto& step : steps)
    {
        changes.clear();
        step.run();
        EXPECT_EQ(changes, step.changes) << step.step;
    }
    SceneManager::activeSceneChanged().Remove(handle);
}

// A listener of a scene operation that throws (a completion callback, or a listener of the
// unload or of the active scene it changed) is logged: the operation is done, the operations queued
// after it still run, and the frame goes on to its updates.
TEST_F(LifecycleTest, AThrowingSceneOperationListenerLeavesTheOtherOperationsAndTheFrame)
{
    struct Counter : Component
    {
        int* updates = nullptr;
        void Update() override { ++*updates; }
    };
    const struct
    {
        const char* name;
        bool unload;  // the first operation unloads the active scene instead of loading one
        bool throwOnCompleted, throwOnUnloaded, throwOnActiveChanged;
    } cases[] = {
        {"a completion callback of a load", false, true, false, false},
        {"a completion callback of an unload", true, true, false, false},
        {"an unloaded listener", true, false, true, false},
        {"an active-scene listener", true, false, false, true},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        ResetAll();
        SceneManager::RegisterScene("First", [](Scene&) {});
        SceneManager::RegisterScene("Next", [](Scene&) {});
        SceneManager::RegisterScene("Last", [](Scene&) {});
        Scene* kept = SceneManager::GetActiveScene();
        int updates = 0;
        GameObject::Create("Counter")->AddComponent<Counter>()->updates = &updates;
        if (test.unload)
        {
            SceneManager::LoadScene("First", LoadSceneMode::Additive);
            ASSERT_TRUE(SceneManager::SetActiveScene(SceneManager::GetSceneByName("First")));
        }
        auto unloaded = SceneManager::sceneUnloaded().Add(
            [&](Scene*)
            {
                if (test.throwOnUnloaded)
                {
                    throw std::runtime_error("unloaded listener failed");
                }
            });
        int activeChanges = 0;
        auto activeChanged = SceneManager::activeSceneChanged().Add(
            [&](Scene*, Scene*)
            {
                ++activeChanges;
                if (test.throwOnActiveChanged)
                {
                    throw std::runtime_error("active-scene listener failed");
                }
            });
        auto first = test.unload ? SceneManager::UnloadSceneAsync("First")
                                 : SceneManager::LoadSceneAsync("First", LoadSceneMode::Additive);
        ASSERT_NE(first, nullptr);
        int laterCallbacks = 0;
        first->OnCompleted(
            [&]
            {
                if (test.throwOnCompleted)
                {
                    throw std::runtime_error("completion callback failed");
                }
            });
        first->OnCompleted([&] { ++laterCallbacks; });
        auto next = SceneManager::LoadSceneAsync("Next", LoadSceneMode::Additive);
        ASSERT_NE(next, nullptr);
        ZorvTesting::EngineLogCapture capture;
        EXPECT_NO_THROW(Frame());
        EXPECT_TRUE(first->isDone());
        EXPECT_EQ(laterCallbacks, 1);
        EXPECT_TRUE(next->isDone());
        EXPECT_NE(SceneManager::GetSceneByName("Next"), nullptr);
        EXPECT_EQ(SceneManager::GetSceneByName("First") != nullptr, !test.unload);
        EXPECT_EQ(updates, 1);
        // The active scene unloaded is reported however its unload's listeners fared.
        EXPECT_EQ(activeChanges, test.unload ? 1 : 0);
        EXPECT_EQ(capture.Messages(LogType::Error).size(), 1u);
        // The next frame runs the operations queued then, as ever.
        auto last = SceneManager::LoadSceneAsync("Last", LoadSceneMode::Additive);
        Frame();
        EXPECT_TRUE(last->isDone());
        EXPECT_EQ(SceneManager::GetSceneByName(kept->name()), kept);
        SceneManager::sceneUnloaded().Remove(unloaded);
        SceneManager::activeSceneChanged().Remove(activeChanged);
    }
}

TEST_F(LifecycleTest, ScenesLoadedByDestroyHooksOfAnUnloadedSceneStay)
{
    struct Loader : Component
    {
        void OnDestroy() override
        {
            for (int i = 0; i < 8; ++i)
            {
                SceneManager::LoadScene("Extra", LoadSceneMode::Additive);
            }
        }
    };
    SceneManager::RegisterScene("Assets/Scenes/Main.unity",
                                [](Scene&) { GameObject::Create("MainRoot")->AddComponent<Loader>(); });
    SceneManager::RegisterScene("Assets/Scenes/Extra.unity", [](Scene&) { GameObject::Create("ExtraRoot"); });
    Scene* main = SceneManager::LoadScene("Main");
    auto unload = SceneManager::UnloadSceneAsync(main);
    Frame();
    EXPECT_TRUE(unload->isDone());
    ASSERT_EQ(SceneManager::sceneCount(), 8);
    for (int i = 0; i < SceneManager::sceneCount(); ++i)
    {
        EXPECT_EQ(SceneManager::GetSceneAt(i)->name(), "Extra") << i;
        EXPECT_EQ(SceneManager::GetSceneAt(i)->rootCount(), 1) << i;
    }
    EXPECT_EQ(GameObject::Find("MainRoot"), nullptr);
}

// An unload asked for a scene that a single load then unloaded at once does nothing to the scenes
// loaded since, even one made at the same address or with the same name.
// A destroy hook that loads a scene in single mode unloads the scene its object is being destroyed
// in: the destroy under way finishes that object, every other object goes with its scene, and
// each scene is reported unloaded once.
TEST_F(LifecycleTest, DestroyHooksMayLoadASceneInSingleMode)
{
    struct Loader : Component
    {
        bool inDisable = false;
        void OnDisable() override
        {
            if (inDisable)
            {
                SceneManager::LoadScene("Next");
            }
        }
        void OnDestroy() override
        {
            if (!inDisable)
            {
                SceneManager::LoadScene("Next");
            }
        }
    };
    static bool inDisable = false;
    SceneManager::RegisterScene("Main",
                                [](Scene&)
                                {
                                    GameObject::Create("Leaving")->AddComponent<Loader>()->inDisable =
                                        inDisable;
                                    GameObject::Create("MainRoot");
                                });
    SceneManager::RegisterScene("Side", [](Scene&) { GameObject::Create("SideRoot"); });
    SceneManager::RegisterScene("Next", [](Scene&) { GameObject::Create("NextRoot"); });
    SceneManager::RegisterScene("Other", [](Scene&) { GameObject::Create("OtherRoot"); });
    std::vector<std::string> unloaded;
    auto handle = SceneManager::sceneUnloaded().Add([&](Scene* scene) { unloaded.push_back(scene->name()); });
    const struct
    {
        bool inDisable;
        bool byLoad;  // the object goes with its scene when "Other" loads, else by Destroy
        Strings scenes;
    } cases[] = {
        {false, false, {"Next"}},
        {true, false, {"Next"}},
        {false, true, {"Next", "Other"}},
        {true, true, {"Next", "Other"}},
    };
    for (const auto& test : cases)
    {
        const std::string name = std::string(test.inDisable ? "OnDisable" : "OnDestroy") +
                                 (test.byLoad ? ", scene load" : ", Destroy");
        inDisable = test.inDisable;
        SceneManager::LoadScene("Main");
        SceneManager::LoadScene("Side", LoadSceneMode::Additive);
        unloaded.clear();
        if (test.byLoad)
        {
            SceneManager::LoadScene("Other");
        }
        else
        {
            Destroy(GameObject::Find("Leaving"));
            Frame();
        }
        Strings scenes;
        for (int i = 0; i < SceneManager::sceneCount(); ++i)
        {
            scenes.push_back(SceneManager::GetSceneAt(i)->name());
            EXPECT_EQ(SceneManager::GetSceneAt(i)->rootCount(), 1) << name << ": " << scenes.back();
        }
        EXPECT_EQ(scenes, test.scenes) << name;
        EXPECT_EQ(SceneManager::GetActiveScene()->name(), test.scenes.back()) << name;
        EXPECT_EQ(unloaded, (Strings{"Main", "Side"})) << name;
        for (const char* gone : {"Leaving", "MainRoot", "SideRoot"})
        {
            EXPECT_EQ(GameObject::Find(gone), nullptr) << name << ": " << gone;
        }
    }
    SceneManager::sceneUnloaded().Remove(handle);
}

// A listener of a scene load (or the scene's builder) that loads another scene in single mode
// unloads the scene it heard of: the listeners after it and the caller of the first load still
// hold that scene, unloaded, not freed memory.
TEST_F(LifecycleTest, ASceneLoadedInSingleModeFromALoadOfAnotherLeavesThatOneReadable)
{
    enum class From
    {
        Builder,
        LoadedListener,
        ActiveChangedListener
    };
    static From from = From::Builder;
    const struct
    {
        const char* name;
        From from;
        bool async;
    } cases[] = {
        {"the builder", From::Builder, false},
        {"a loaded listener", From::LoadedListener, false},
        {"a loaded listener, by an operation", From::LoadedListener, true},
        {"an active-scene listener", From::ActiveChangedListener, false},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        ResetAll();
        from = test.from;
        SceneManager::RegisterScene("Start", [](Scene&) { GameObject::Create("StartRoot"); });
        SceneManager::RegisterScene("First",
                                    [](Scene&)
                                    {
                                        GameObject::Create("FirstRoot");
                                        if (from == From::Builder)
                                        {
                                            SceneManager::LoadScene("Next");
                                        }
                                    });
        SceneManager::RegisterScene("Next", [](Scene&) { GameObject::Create("NextRoot"); });
        SceneManager::LoadScene("Start");
        auto loadNext = [&](Scene* scene)
        {
            if (scene != nullptr && scene->name() == "First")
            {
                SceneManager::LoadScene("Next");
            }
        };
        auto loader = SceneManager::sceneLoaded().Add(
            [&](Scene* scene, LoadSceneMode)
            {
                if (test.from == From::LoadedListener)
                {
                    loadNext(scene);
                }
            });
        auto activeLoader = SceneManager::activeSceneChanged().Add(
            [&](Scene*, Scene* scene)
            {
                if (test.from == From::ActiveChangedListener)
                {
                    loadNext(scene);
                }
            });
        Strings heard;
        auto recorder = SceneManager::sceneLoaded().Add(
            [&](Scene* scene, LoadSceneMode)
            { heard.push_back(scene->name() + (scene->isLoaded() ? " loaded" : " unloaded")); });
        Scene* first = nullptr;
        if (test.async)
        {
            SceneManager::LoadSceneAsync("First");
            Frame();
        }
        else
        {
            first = SceneManager::LoadScene("First");
        }
        EXPECT_EQ(heard, (Strings{"Next loaded", "First unloaded"}));
        if (first != nullptr)
        {
            EXPECT_EQ(first->name(), "First");
            EXPECT_FALSE(first->isLoaded());
            EXPECT_EQ(first->rootCount(), 0);
        }
        ASSERT_EQ(SceneManager::sceneCount(), 1);
        EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Next");
        EXPECT_EQ(GameObject::Find("FirstRoot"), nullptr);
        EXPECT_NE(GameObject::Find("NextRoot"), nullptr);
        SceneManager::sceneLoaded().Remove(loader);
        SceneManager::sceneLoaded().Remove(recorder);
        SceneManager::activeSceneChanged().Remove(activeLoader);
    }
}

// A scene reset whose destroy hooks load a scene (in single mode: it unloads the scene being
// reset) goes on over the scenes as they are then, and leaves none behind.
TEST_F(LifecycleTest, AResetWhoseDestroyHooksLoadScenesLeavesNoScene)
{
    static LoadSceneMode mode = LoadSceneMode::Single;
    struct Loader : HookRecorder
    {
        void OnDestroy() override
        {
            HookRecorder::OnDestroy();
            SceneManager::LoadScene("Next", mode);
        }
    };
    SceneManager::RegisterScene("First",
                                [](Scene&) { GameObject::Create("Leaving")->AddComponent<Loader>(); });
    SceneManager::RegisterScene("Next",
                                [](Scene&) { GameObject::Create("Next")->AddComponent<HookRecorder>(); });
    for (LoadSceneMode test : {LoadSceneMode::Single, LoadSceneMode::Additive})
    {
        ResetAll();
        mode = test;
        SceneManager::LoadScene("First");
        Log().clear();
        SceneRuntime::Instance().Reset();
        EXPECT_TRUE(SceneRuntime::Instance().Scenes().empty());
        EXPECT_EQ(Log(), (Strings{"Leaving.OnDisable", "Leaving.OnDestroy", "Next.Awake", "Next.OnEnable",
                                  "Next.OnDisable", "Next.OnDestroy"}));
    }
}

TEST_F(LifecycleTest, AnUnloadOfAnAlreadyUnloadedSceneLeavesLaterScenesAlone)
{
    SceneManager::RegisterScene("Assets/Scenes/A.unity", [](Scene&) { GameObject::Create("ARoot"); });
    SceneManager::RegisterScene("Assets/Scenes/B.unity", [](Scene&) { GameObject::Create("BRoot"); });
    for (const char* next : {"B", "A"})
    {
        Scene* a = SceneManager::LoadScene("A");
        auto unload = SceneManager::UnloadSceneAsync(a);
        ASSERT_NE(unload, nullptr);
        SceneManager::LoadScene(next);
        Frame();
        EXPECT_TRUE(unload->isDone()) << next;
        EXPECT_NE(SceneManager::GetSceneByName(next), nullptr) << next;
        EXPECT_NE(GameObject::Find(std::string(next) + "Root"), nullptr) << next;
    }
}

}  // namespace

namespace
{
TEST_F(LifecycleTest, ObjectsKeptAliveSurviveASingleSceneLoad)
{
    SceneManager::RegisterScene("Assets/Scenes/Start.unity", [](Scene&) { GameObject::Create("StartRoot"); });
    SceneManager::SetBuildScenes({"Assets/Scenes/Start.unity"});
    GameObject* kept = GameObject::Create("Audio Manager");
    GameObject* lost = GameObject::Create("Temporary");
    DontDestroyOnLoad(kept);
    Ref<GameObject> keptRef(kept);
    Ref<GameObject> lostRef(lost);
    Scene* first = SceneManager::LoadScene(0);
    EXPECT_EQ(first->name(), "Start");
    EXPECT_EQ(SceneManager::GetActiveScene(), first);
    EXPECT_TRUE(keptRef);
    EXPECT_FALSE(lostRef);
    EXPECT_EQ(GameObject::Find("Audio Manager"), kept);
    EXPECT_NE(GameObject::Find("StartRoot"), nullptr);
    EXPECT_THROW(SceneManager::LoadScene("Unknown"), std::invalid_argument);
}

// A recorder that also runs an action in its Start or Update hook.
class ActingRecorder : public HookRecorder
{
public:
    std::function<void()> onStart;
    std::function<void()> onUpdate;

protected:
    void Start() override
    {
        HookRecorder::Start();
        if (onStart)
        {
            onStart();
        }
    }
    void Update() override
    {
        HookRecorder::Update();
        if (onUpdate)
        {
            onUpdate();
        }
    }
};

TEST_F(LifecycleTest, ComponentsShownDuringAnUpdatePassRunInItWhenTheyComeLater)
{
    GameObject* early = GameObject::Create("Early");
    early->AddComponent<HookRecorder>();
    GameObject* a = GameObject::Create("A");
    auto* actor = a->AddComponent<ActingRecorder>();
    GameObject* late = GameObject::Create("Late");
    late->AddComponent<HookRecorder>();
    GameObject* off = GameObject::Create("Off");
    auto* disabled = off->AddComponent<HookRecorder>();
    Frame();
    early->SetActive(false);
    late->SetActive(false);
    disabled->SetEnabled(false);
    Frame();
    Frame();
    actor->onUpdate = [&]
    {
        early->SetActive(true);
        late->SetActive(true);
        disabled->SetEnabled(true);
    };
    Log().clear();
    Frame();
    EXPECT_EQ(Log(), (Strings{"A.Update", "Early.OnEnable", "Late.OnEnable", "Off.OnEnable", "Late.Update",
                              "Off.Update", "Early.LateUpdate", "A.LateUpdate", "Late.LateUpdate",
                              "Off.LateUpdate"}));
    actor->onUpdate = [&] { late->SetActive(false); };
    Log().clear();
    Frame();
    EXPECT_EQ(Log(), (Strings{"Early.Update", "A.Update", "Late.OnDisable", "Off.Update", "Early.LateUpdate",
                              "A.LateUpdate", "Off.LateUpdate"}));
}

TEST_F(LifecycleTest, HiddenComponentsShownByAStartHookStartInThatUpdateWhenTheyComeLater)
{
    GameObject* early = GameObject::Create("Early");
    GameObject* a = GameObject::Create("A");
    GameObject* late = GameObject::Create("Late");
    a->SetActive(false);
    early->AddComponent<HookRecorder>();
    auto* actor = a->AddComponent<ActingRecorder>();
    late->AddComponent<HookRecorder>();
    early->SetActive(false);
    late->SetActive(false);
    Frame();  // both wait for their Start while hidden
    actor->onStart = [&]
    {
        early->SetActive(true);
        late->SetActive(true);
    };
    a->SetActive(true);
    Log().clear();
    Frame();
    EXPECT_EQ(Log(), (Strings{"A.Start", "Early.OnEnable", "Late.OnEnable", "Late.Start", "A.Update",
                              "Late.Update", "A.LateUpdate", "Late.LateUpdate"}));
    Log().clear();
    Frame();
    EXPECT_EQ(Log(), (Strings{"Early.Start", "Early.Update", "A.Update", "Late.Update", "Early.LateUpdate",
                              "A.LateUpdate", "Late.LateUpdate"}));
}

TEST_F(LifecycleTest, HiddenComponentsDestroyedWhileWaitingNeverRunAgain)
{
    GameObject* started = GameObject::Create("Started");
    started->AddComponent<HookRecorder>();
    GameObject* waiting = GameObject::Create("Waiting");
    waiting->AddComponent<HookRecorder>();
    waiting->SetActive(false);
    Frame();
    started->SetActive(false);
    Frame();
    DestroyImmediate(started->GetComponent<HookRecorder>());
    Destroy(waiting);
    Frame();
    GameObject* next = GameObject::Create("Next");
    next->AddComponent<HookRecorder>();
    started->SetActive(true);
    Log().clear();
    Frame();
    EXPECT_EQ(Log(), (Strings{"Next.Start", "Next.Update", "Next.LateUpdate"}));
}

// Per-frame hooks overridden privately or higher up the class chain still run, copies included.
class PrivateLateUpdate : public Engine::Component
{
private:
    void LateUpdate() override { Log().push_back(gameObject()->name + ".LateUpdate"); }
};
class InheritsLateUpdate : public PrivateLateUpdate
{
};
class PublicFixedUpdate : public Engine::Component
{
public:
    void FixedUpdate() override { Log().push_back(gameObject()->name + ".FixedUpdate"); }
};

TEST_F(LifecycleTest, FrameHooksRunWhereverTheClassChainOverridesThem)
{
    GameObject* a = GameObject::Create("A");
    a->AddComponent<PrivateLateUpdate>();
    GameObject* b = GameObject::Create("B");
    b->AddComponent<InheritsLateUpdate>();
    b->AddComponent<PublicFixedUpdate>();
    GameObject* copy = Instantiate(b);
    copy->name = "Copy";
    Frame();
    Log().clear();
    Frame();
    EXPECT_EQ(Log(), (Strings{"B.FixedUpdate", "Copy.FixedUpdate", "A.LateUpdate", "B.LateUpdate",
                              "Copy.LateUpdate"}));
}

// An `OnCloned` that throws is logged as a hook that throws is: the copy still comes out, and the
// components after it are still remapped (the throw escaped Instantiate and the copy was lost).
TEST_F(LifecycleTest, AnOnClonedThatThrowsIsLoggedAndTheCopyGoesOn)
{
    struct Throws : Component
    {
        void OnCloned(const CloneMap&) override { throw std::runtime_error("no copies of this"); }
    };
    struct Points : Component
    {
        Transform* target = nullptr;
        void OnCloned(const CloneMap& map) override { map.Remap(target); }
    };
    GameObject* original = GameObject::Create("Original");
    GameObject* child = GameObject::Create("Child", original->transform());
    original->AddComponent<Throws>();
    child->AddComponent<Points>()->target = child->transform();
    original->AddComponent<HookRecorder>();
    Log().clear();

    ZorvTesting::EngineLogCapture capture;
    GameObject* copy = nullptr;
    EXPECT_NO_THROW(copy = Instantiate(original));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, "Original(Clone)");
    Transform* found = copy->transform()->Find("Child");
    ASSERT_NE(found, nullptr);
    GameObject* copiedChild = found->gameObject();
    ASSERT_NE(copiedChild, nullptr);
    EXPECT_EQ(copiedChild->GetComponent<Points>()->target, copiedChild->transform());
    EXPECT_EQ(Log(), (Strings{"Original(Clone).Awake", "Original(Clone).OnEnable"}));
    ASSERT_EQ(capture.Messages(LogType::Exception).size(), 1u);
    EXPECT_NE(capture.Messages(LogType::Exception)[0].find("no copies of this"), std::string::npos);
    EXPECT_NE(capture.Messages(LogType::Exception)[0].find("OnCloned"), std::string::npos);

    // The component form gives the copy's component as well.
    auto* points = child->GetComponent<Points>();
    Points* copiedPoints = nullptr;
    EXPECT_NO_THROW(copiedPoints = Instantiate(points));
    ASSERT_NE(copiedPoints, nullptr);
    EXPECT_EQ(copiedPoints->target, copiedPoints->transform());
}
}  // namespace

// An object destroyed at once stays in memory until the walk that destroyed it is over, but it
// is no longer among its siblings: ordering it leaves the others where they are.
TEST_F(LifecycleTest, OrderingAnObjectDestroyedAtOnceMovesNoOtherObject)
{
    struct DestroyThenOrder : Component
    {
        GameObject* victim = nullptr;
        std::function<void(GameObject&)> order;
        void Update() override
        {
            if (victim != nullptr)
            {
                DestroyImmediate(victim);
                order(*victim);
                victim = nullptr;
            }
        }
    };
    const std::vector<std::pair<const char*, std::function<void(GameObject&)>>> orders = {
        {"last", [](GameObject& go) { go.SetAsLastSibling(); }},
        {"first", [](GameObject& go) { go.SetAsFirstSibling(); }},
        {"index 1", [](GameObject& go) { go.SetSiblingIndex(1); }},
    };
    for (const auto& [label, order] : orders)
    {
        SCOPED_TRACE(label);
        for (GameObject* root : SceneManager::GetActiveScene()->GetRootGameObjects())
        {
            DestroyImmediate(root);
        }
        GameObject* r0 = GameObject::Create("R0");
        GameObject* r1 = GameObject::Create("R1");
        GameObject* r2 = GameObject::Create("R2");
        GameObject* parent = GameObject::Create("Parent");
        GameObject* c0 = GameObject::Create("C0", parent->transform());
        GameObject* c1 = GameObject::Create("C1", parent->transform());
        GameObject* c2 = GameObject::Create("C2", parent->transform());
        auto* hook = r0->AddComponent<DestroyThenOrder>();
        hook->order = order;
        // A destroyed child, and a destroyed root.
        for (GameObject* victim : {c1, r1})
        {
            hook->victim = victim;
            Frame();
        }
        EXPECT_EQ(SceneManager::GetActiveScene()->GetRootGameObjects(),
                  (std::vector<GameObject*>{r0, r2, parent}));
        ASSERT_EQ(parent->childCount(), 2);
        EXPECT_EQ(parent->GetChild(0), c0);
        EXPECT_EQ(parent->GetChild(1), c2);
    }
}

// A listener that throws while a single load unloads the scenes before it (their unload, or the
// change of the active scene) is logged: the other scenes are still unloaded, the new scene is
// loaded, made active and reported as loaded, whether asked for at once or by an operation.
TEST_F(LifecycleTest, AThrowingListenerOfASingleLoadLeavesTheNewSceneLoaded)
{
    const struct
    {
        const char* name;
        bool async, throwOnUnloaded, throwOnActiveChanged;
    } cases[] = {
        {"an unloaded listener, at once", false, true, false},
        {"an unloaded listener, by an operation", true, true, false},
        {"an active-scene listener, at once", false, false, true},
        {"an active-scene listener, by an operation", true, false, true},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        ResetAll();
        SceneManager::RegisterScene("First", [](Scene&) {});
        SceneManager::RegisterScene("Second", [](Scene&) {});
        SceneManager::RegisterScene("Next", [](Scene& scene) { EXPECT_TRUE(scene.isLoaded()); });
        SceneManager::LoadScene("First", LoadSceneMode::Single);
        SceneManager::LoadScene("Second", LoadSceneMode::Additive);
        int unloads = 0;
        auto unloaded = SceneManager::sceneUnloaded().Add(
            [&](Scene*)
            {
                ++unloads;
                if (test.throwOnUnloaded)
                {
                    throw std::runtime_error("unloaded listener failed");
                }
            });
        auto activeChanged = SceneManager::activeSceneChanged().Add(
            [&](Scene*, Scene*)
            {
                if (test.throwOnActiveChanged)
                {
                    throw std::runtime_error("active-scene listener failed");
                }
            });
        int loads = 0;
        auto loaded = SceneManager::sceneLoaded().Add([&](Scene*, LoadSceneMode) { ++loads; });
        ZorvTesting::EngineLogCapture capture;
        if (test.async)
        {
            auto op = SceneManager::LoadSceneAsync("Next", LoadSceneMode::Single);
            ASSERT_NE(op, nullptr);
            EXPECT_NO_THROW(Frame());
            EXPECT_TRUE(op->isDone());
        }
        else
        {
            EXPECT_NO_THROW(SceneManager::LoadScene("Next", LoadSceneMode::Single));
        }
        EXPECT_EQ(SceneManager::GetSceneByName("First"), nullptr);
        EXPECT_EQ(SceneManager::GetSceneByName("Second"), nullptr);
        EXPECT_EQ(unloads, 2);
        ASSERT_NE(SceneManager::GetSceneByName("Next"), nullptr);
        EXPECT_EQ(SceneManager::GetActiveScene(), SceneManager::GetSceneByName("Next"));
        EXPECT_EQ(SceneManager::sceneCount(), 1);
        EXPECT_EQ(loads, 1);
        EXPECT_EQ(capture.Messages(LogType::Error).size(), test.throwOnUnloaded ? 2u : 1u);
        SceneManager::sceneUnloaded().Remove(unloaded);
        SceneManager::activeSceneChanged().Remove(activeChanged);
        SceneManager::sceneLoaded().Remove(loaded);
    }
}

// The fixed steps and the scene operations that finish before the Update hooks belong to the
// frame the Update hooks run in: a routine that starts or goes on there and then waits for the
// next frame goes on in the next frame's routine pass, not in this frame's (before this frame's
// layout ran).
class StartsRoutineInFixedUpdate : public Engine::Component
{
public:
    std::function<void(StartsRoutineInFixedUpdate&)> onFixedUpdate;

protected:
    void FixedUpdate() override
    {
        if (onFixedUpdate)
        {
            std::exchange(onFixedUpdate, nullptr)(*this);
        }
    }
};

TEST_F(LifecycleTest, ARoutineWaitingForTheNextFrameFromTheStepsBeforeUpdateGoesOnInTheNextFrame)
{
    auto afterNull = [](std::vector<int>& frames) -> Routine
    {
        co_yield nullptr;
        frames.push_back(SceneRuntime::Instance().frame());
    };
    auto afterFixed = [](std::vector<int>& frames) -> Routine
    {
        co_yield WaitForFixedUpdate{};
        co_yield nullptr;
        frames.push_back(SceneRuntime::Instance().frame());
    };
    enum class From
    {
        FixedUpdateHook,
        FixedStepResume,
        LoadCompletion
    };
    for (const From from : {From::FixedUpdateHook, From::FixedStepResume, From::LoadCompletion})
    {
        ResetAll();
        SceneManager::RegisterScene("Assets/Scenes/Loaded.unity", [](Scene&) {});
        SceneManager::SetBuildScenes({"Assets/Scenes/Start.unity", "Assets/Scenes/Loaded.unity"});
        auto* c = GameObject::Create("R")->AddComponent<StartsRoutineInFixedUpdate>();
        Frame();
        std::vector<int> frames;
        if (from == From::FixedUpdateHook)
        {
            c->onFixedUpdate = [&](StartsRoutineInFixedUpdate& self)
            { self.StartCoroutine(afterNull(frames)); };
        }
        else if (from == From::FixedStepResume)
        {
            c->StartCoroutine(afterFixed(frames));
        }
        else
        {
            SceneManager::LoadSceneAsync("Loaded", LoadSceneMode::Additive)
                ->OnCompleted([&] { c->StartCoroutine(afterNull(frames)); });
        }
        const int before = SceneRuntime::Instance().frame();
        Frame();
        EXPECT_TRUE(frames.empty()) << static_cast<int>(from);
        Frame();
        EXPECT_EQ(frames, std::vector<int>{before + 2}) << static_cast<int>(from);
    }
}

// A wait's test that ends its own routine (its object deactivated or destroyed, or the routine
// stopped) runs on to its end in the routine's frame: the frame is released once the test has
// returned, not under it (the test reads the routine's locals it captured), and the routine does
// not go on.
// Ends the routines of `recorder` on `go` as a case names it: 0 deactivates the object, 1 destroys
// it at once, 2 stops the component's routines.
void EndRoutinesOf(int how, GameObject* go, HookRecorder* recorder)
{
    if (how == 0)
    {
        go->SetActive(false);
    }
    else if (how == 1)
    {
        DestroyImmediate(go);
    }
    else
    {
        recorder->StopAllCoroutines();
    }
}

TEST_F(LifecycleTest, AWaitTestThatEndsItsOwnRoutineRunsOnInTheFrameAndTheRoutineEnds)
{
    struct Local
    {
        bool* released;
        ~Local() { *released = true; }
    };
    const struct
    {
        const char* name;
        int end;   // 0 deactivate, 1 DestroyImmediate of the object, 2 StopAllCoroutines
        int wait;  // 0 WaitUntil, 1 WaitWhile, 2 a custom instruction
    } cases[] = {{"deactivated in WaitUntil", 0, 0},   {"destroyed in WaitUntil", 1, 0},
                 {"stopped in WaitUntil", 2, 0},       {"deactivated in WaitWhile", 0, 1},
                 {"destroyed in a custom wait", 1, 2}, {"stopped in a custom wait", 2, 2}};
    for (const auto& test : cases)
    {
        ResetAll();
        GameObject* go = GameObject::Create("R");
        auto* c = go->AddComponent<HookRecorder>();
        bool released = false;
        bool releasedDuringTest = true;
        bool after = false;
        std::function<bool()> endIt = [&]
        {
            EndRoutinesOf(test.end, go, c);
            releasedDuringTest = released;
            return true;
        };
        struct Custom : CustomYieldInstruction
        {
            std::function<bool()>* over;
            bool keepWaiting() const override { return !(*over)(); }
        };
        auto routine = [](int wait, bool* releasedFlag, bool* afterFlag,
                          std::function<bool()>* over) -> Routine
        {
            Local local{releasedFlag};
            if (wait == 0)
            {
                co_yield WaitUntil{[over] { return (*over)(); }};
            }
            else if (wait == 1)
            {
                co_yield WaitWhile{[over] { return !(*over)(); }};
            }
            else
            {
                auto custom = std::make_shared<Custom>();
                custom->over = over;
                co_yield std::shared_ptr<CustomYieldInstruction>(custom);
            }
            *afterFlag = true;
        };
        auto handle = c->StartCoroutine(routine(test.wait, &released, &after, &endIt));
        Frame();
        EXPECT_FALSE(releasedDuringTest) << test.name;
        EXPECT_TRUE(released) << test.name;
        EXPECT_TRUE(handle->IsFinished()) << test.name;
        EXPECT_FALSE(after) << test.name;
    }
}

// A nested routine that ends the routine yielding it (deactivates or destroys their object, or
// stops every routine of the component) runs on to its next wait with the locals of that routine
// it was given still there: its frame is released once the nested step has returned, on the
// nested routine's first step and on a later one.
TEST_F(LifecycleTest, ANestedRoutineThatEndsItsParentRunsOnWithItsParentsLocals)
{
    struct Local
    {
        bool* released;
        int value = 0;
        ~Local() { *released = true; }
    };
    const struct
    {
        const char* name;
        int end;  // 0 deactivate, 1 DestroyImmediate of the object, 2 StopAllCoroutines
        bool firstStep;
    } cases[] = {{"deactivated on the first step", 0, true}, {"destroyed on the first step", 1, true},
                 {"stopped on the first step", 2, true},     {"deactivated on a later step", 0, false},
                 {"destroyed on a later step", 1, false},    {"stopped on a later step", 2, false}};
    for (const auto& test : cases)
    {
        ResetAll();
        GameObject* go = GameObject::Create("R");
        auto* c = go->AddComponent<HookRecorder>();
        std::function<void()> endIt = [&] { EndRoutinesOf(test.end, go, c); };
        bool releasedUnderChild = true;
        bool parentReleased = false;
        auto child = [](Local* parentLocal, bool firstStep, std::function<void()>* end, bool* seen) -> Routine
        {
            if (!firstStep)
            {
                co_yield nullptr;
            }
            (*end)();
            *seen = *parentLocal->released;
            if (!*seen)
            {
                parentLocal->value = 1;
            }
            co_yield nullptr;
        };
        auto parent = [child](bool firstStep, std::function<void()>* end, bool* seen,
                              bool* released) -> Routine
        {
            Local local{released};
            co_yield child(&local, firstStep, end, seen);
        };
        auto handle = c->StartCoroutine(parent(test.firstStep, &endIt, &releasedUnderChild, &parentReleased));
        Frame();
        Frame();
        EXPECT_FALSE(releasedUnderChild) << test.name;
        EXPECT_TRUE(parentReleased) << test.name;
        EXPECT_TRUE(handle->IsFinished()) << test.name;
    }
}

// A nested routine that ends the routine yielding it, in a later step or in its wait's test, is
// released before that routine, as an inner scope goes before the outer one: a local of the nested
// routine that reaches into the locals it was given still finds them when it is released.
TEST_F(LifecycleTest, ANestedRoutineEndedWithItsParentIsReleasedBeforeItsParent)
{
    struct ParentLocal
    {
        bool* released;
        ~ParentLocal() { *released = true; }
    };
    struct ChildLocal
    {
        ParentLocal* parent;
        bool* parentGoneFirst;
        ~ChildLocal() { *parentGoneFirst = *parent->released; }
    };
    const struct
    {
        const char* name;
        int end;  // 0 deactivate, 1 DestroyImmediate of the object, 2 StopAllCoroutines
        bool inWaitTest;
    } cases[] = {{"deactivated on a later step", 0, false}, {"destroyed on a later step", 1, false},
                 {"stopped on a later step", 2, false},     {"deactivated in its wait's test", 0, true},
                 {"destroyed in its wait's test", 1, true}, {"stopped in its wait's test", 2, true}};
    for (const auto& test : cases)
    {
        ResetAll();
        GameObject* go = GameObject::Create("R");
        auto* c = go->AddComponent<HookRecorder>();
        std::function<void()> endIt = [&] { EndRoutinesOf(test.end, go, c); };
        bool parentReleased = false;
        bool parentGoneFirst = true;
        auto child = [](ParentLocal* parentLocal, bool inWaitTest, std::function<void()>* end,
                        bool* goneFirst) -> Routine
        {
            ChildLocal local{parentLocal, goneFirst};
            if (inWaitTest)
            {
                co_yield WaitUntil{[end]
                                   {
                                       (*end)();
                                       return true;
                                   }};
            }
            else
            {
                co_yield nullptr;
                (*end)();
            }
            co_yield nullptr;
        };
        auto parent = [child](bool inWaitTest, std::function<void()>* end, bool* goneFirst,
                              bool* released) -> Routine
        {
            ParentLocal local{released};
            co_yield child(&local, inWaitTest, end, goneFirst);
        };
        auto handle = c->StartCoroutine(parent(test.inWaitTest, &endIt, &parentGoneFirst, &parentReleased));
        Frame();
        Frame();
        EXPECT_TRUE(parentReleased) << test.name;
        EXPECT_FALSE(parentGoneFirst) << test.name;
        EXPECT_TRUE(handle->IsFinished()) << test.name;
    }
}
