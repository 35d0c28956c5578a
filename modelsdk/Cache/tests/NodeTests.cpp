#include <functional>
#include <string>
#include <vector>

#include <pthread.h>

#include <gtest/gtest.h>

#include "modelsdk/Cache/Node.h"

using VEXO::ModelSDK::Node;
using N = Node<std::string>;

namespace
{
std::vector<std::string> Values(const std::vector<N*>& nodes)
{
    std::vector<std::string> out;
    for (auto* n : nodes)
        out.push_back(n->Value);
    return out;
}

// Runs `body` on a thread with a small stack, so that a walk that takes a frame a level
// overflows it at a depth a test builds quickly.
void OnSmallStack(const std::function<void()>& body)
{
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
    pthread_t thread;
    auto run = [](void* arg) -> void*
    {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&body)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}
}  // namespace

TEST(Node, AddAcceptsEveryPositionUpToTheChildCount)
{
    auto root = N::Create("root");
    root->Add("first", 0);  // a leaf takes its first child at index 0
    root->Add("last", 1);   // index == count appends
    root->Add("middle", 1);
    root->AddFirstChild("zero");
    root->Add("end");  // -1
    EXPECT_EQ(root->Values(), (std::vector<std::string>{"zero", "first", "middle", "last", "end"}));
    EXPECT_EQ((*root)[2].Value, "middle");
    EXPECT_THROW((*root)[9], std::out_of_range);
}

TEST(Node, RejectedInsertionsLeaveTheTreeUnchanged)
{
    auto root = N::Create("r");
    auto a = root->Add("a");
    auto b = a->Add("b");
    struct Case
    {
        std::function<void()> add;
        std::string message;
    };
    const Case cases[] = {
        {[&] { root->Add(N::Create("x"), -2); }, "The index can not be lower then -1"},
        {[&] { root->Add(N::Create("x"), 2); }, "The index (2) can not be higher then the number of children"},
        {[&] { root->Add(b); }, "The child node with value [b] can not be added because it is not a root node."},
        {[&] { b->Add(root); }, "The child node with value [r] is the rootnode of the parent."},
        {[&] { auto lone = N::Create("lone"); lone->Add(lone); }, "The child node with value [lone] is the rootnode of the parent."},
        {[&] { a->AddParent(N::Create("p")); }, "This node [a] already has a parent"},
    };
    for (const auto& c : cases)
    {
        try
        {
            c.add();
            ADD_FAILURE() << c.message;
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
    EXPECT_EQ(Values(root->All()), (std::vector<std::string>{"r", "a", "b"}));
    EXPECT_THROW(root->Disconnect(), std::logic_error);
}

TEST(Node, Traversals)
{
    // r has the children a (with c, d) and b (with e).
    auto r = N::Create("r");
    auto a = r->Add("a");
    auto b = r->Add("b");
    auto c = a->Add("c");
    auto d = a->Add("d");
    auto e = b->Add("e");
    EXPECT_EQ(Values(r->SelfAndDescendants()), (std::vector<std::string>{"r", "a", "c", "d", "b", "e"}));
    EXPECT_EQ(Values(a->Descendants()), (std::vector<std::string>{"c", "d"}));
    EXPECT_EQ(Values(d->Ancestors()), (std::vector<std::string>{"a", "r"}));
    EXPECT_EQ(Values(d->SelfAndAncestors()), (std::vector<std::string>{"d", "a", "r"}));
    EXPECT_EQ(Values(c->Siblings()), (std::vector<std::string>{"d"}));
    EXPECT_EQ(Values(r->SelfAndSiblings()), (std::vector<std::string>{"r"}));
    EXPECT_EQ(Values(d->SameLevel()), (std::vector<std::string>{"c", "e"}));
    EXPECT_EQ(Values(r->GetNodesAtLevel(1)), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(r->GetNodesAtLevel(5).empty());
    EXPECT_TRUE(r->GetNodesAtLevel(-1).empty());
    EXPECT_EQ(e->Root(), r.get());
    EXPECT_EQ(e->Level(), 2);
    EXPECT_EQ(Values(a->SelfAndChildren()), (std::vector<std::string>{"a", "c", "d"}));

    a->Disconnect();
    EXPECT_TRUE(a->IsRoot());
    EXPECT_EQ(Values(r->All()), (std::vector<std::string>{"r", "b", "e"}));
    EXPECT_EQ(Values(a->All()), (std::vector<std::string>{"a", "c", "d"}));
    auto parent = a->AddParent("p");
    EXPECT_EQ(a->Parent(), parent.get());
    e->AddFirstSibling("e0");
    e->AddLastSibling("e9");
    EXPECT_EQ(b->Values(), (std::vector<std::string>{"e0", "e", "e9"}));
}

TEST(Node, ChildrenOfADestroyedParentBecomeRoots)
{
    // The parent link does not own: once nothing holds the parent any more, the children that
    // are still held elsewhere must not point at it.
    auto a = N::Create("a");
    auto c = a->Add("c");
    a->AddParent("p");  // the new parent is dropped at once
    EXPECT_TRUE(a->IsRoot());
    EXPECT_EQ(a->Root(), a.get());
    EXPECT_EQ(a->Level(), 0);
    EXPECT_EQ(c->Level(), 1);
    EXPECT_THROW(a->Disconnect(), std::logic_error);

    auto r = N::Create("r");
    auto b = r->Add("b");
    r.reset();
    EXPECT_TRUE(b->IsRoot());
    EXPECT_EQ(Values(b->SelfAndSiblings()), (std::vector<std::string>{"b"}));
    auto other = N::Create("other");
    other->Add(b);
    EXPECT_EQ(b->Parent(), other.get());
}

TEST(Node, ADeepTreeIsWalkedAndDestroyedWithoutRunningOutOfStack)
{
    // One node a level, deeper than a small stack holds frames: a walk or a destruction that goes
    // down a frame a level overflowed it. A node held elsewhere keeps its subtree as a root.
    constexpr int depth = 30'000;
    std::size_t all = 0, descendants = 0, heldSubtree = 0;
    bool cycleRefused = false, heldIsRoot = false;
    OnSmallStack(
        [&]
        {
            auto root = Node<int>::Create(0);
            Node<int>* tip = root.get();
            std::shared_ptr<Node<int>> held;
            for (int i = 1; i < depth; ++i)
            {
                auto next = tip->Add(i);
                if (i == depth / 2)
                    held = next;
                tip = next.get();
            }
            all = tip->All().size();
            descendants = root->Descendants().size();
            // A subtree inserted is walked for its cycle check.
            auto leaf = Node<int>::Create(-1);
            held->Disconnect();
            try
            {
                tip->Add(held);
            }
            catch (const Engine::ArgumentException&)
            {
                cycleRefused = true;
            }
            leaf->Add(held);
            leaf.reset();
            root.reset();
            heldIsRoot = held->IsRoot();
            heldSubtree = held->SelfAndDescendants().size();
            held.reset();
        });
    EXPECT_EQ(all, static_cast<std::size_t>(depth));
    EXPECT_EQ(descendants, static_cast<std::size_t>(depth - 1));
    EXPECT_TRUE(cycleRefused);
    EXPECT_TRUE(heldIsRoot);
    EXPECT_EQ(heldSubtree, static_cast<std::size_t>(depth - depth / 2));
}

TEST(Node, ALevelOfADeepTreeIsFoundWithoutRunningOutOfStack)
{
    // The nodes of a level are looked for from the root down; going down a frame a level
    // overflowed a small stack before reaching the deep levels. A branch at each of the first
    // levels shows the order, left to right, is kept.
    constexpr int depth = 20'000;
    std::vector<int> tipLevel, tipSameLevel, secondLevel;
    std::size_t tipCousins = 0;
    OnSmallStack(
        [&]
        {
            auto root = Node<int>::Create(0);
            root->Add(-1);
            Node<int>* tip = root->AddFirstChild(1).get();
            tip->Add(-2);
            for (int i = 2; i < depth; ++i)
                tip = tip->Add(i).get();
            for (auto* n : root->GetNodesAtLevel(depth - 1))
                tipLevel.push_back(n->Value);
            for (auto* n : tip->SelfAndSameLevel())
                tipSameLevel.push_back(n->Value);
            tipCousins = tip->SameLevel().size();
            for (auto* n : tip->GetNodesAtLevel(2))
                secondLevel.push_back(n->Value);
            EXPECT_TRUE(root->GetNodesAtLevel(depth).empty());
        });
    EXPECT_EQ(tipLevel, (std::vector<int>{depth - 1}));
    EXPECT_EQ(tipSameLevel, (std::vector<int>{depth - 1}));
    EXPECT_EQ(tipCousins, 0u);
    EXPECT_EQ(secondLevel, (std::vector<int>{-2, 2}));
}
