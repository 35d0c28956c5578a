// Deep copy of object graphs.
#include "TestSupport.h"
#include "instructions/Internal/DeepClone.h"

namespace QuibTest
{
namespace
{
// Covers the overload that takes no arena and returns a value. Equality shows the content arrived,
// and the differing data pointers show that the copy has a buffer of its own.
TEST(DeepCloneTest, ValuesAreCopiedWholeAndStickersKeepTheirPart)
{
    std::vector<Behavior> behaviors{Behavior{{"a", {{"k", "1"}}}}, Behavior{{"b", {}}}};
    auto copy = ObjectExtensions::DeepClone(behaviors);
    EXPECT_EQ(copy, behaviors);
    EXPECT_NE(copy.data(), behaviors.data());

    // A sticker only points at its part, so a value copy must keep the very same pointer. A copied
    // part here would detach the sticker from the model it belongs to.
    Part part;
    StickerDescription sticker;
    sticker.PartStuckTo = &part;
    sticker.StickerSheet = Identifier(1, "2");
    EXPECT_EQ(ObjectExtensions::DeepClone(sticker).PartStuckTo, &part);
    EXPECT_EQ(ObjectExtensions::DeepClone(std::optional<Identifier>(Identifier(3, "x"))), Identifier(3, "x"));
}

TEST(DeepCloneTest, SubBuildCopyClosesBackReferencesAndSharesBricks)
{
    ModelArena arena;
    Brick* brick = arena.Make<Brick>();
    SubBuild* source = arena.Make<SubBuild>(arena);
    for (int i = 0; i < 2; ++i)
    {
        Step* step = arena.Make<Step>();
        step->Parent = source;
        step->LocalIndex = i;
        auto* in = arena.Make<InBrick>();
        in->Brick = brick;
        step->InBricks.push_back(in);
        // The view names its step twice, as step and as parent. Both pointers lead back to the
        // object being copied, so the clone has to close them on the new step.
        step->View = arena.Make<View>(step, step, arena);
        source->Steps.push_back(step);
    }
    // The same orientation reached twice is copied once.
    source->Steps[1]->View->Orientation = source->Steps[0]->View->Orientation = arena.Make<BIOrientation>();

    SubBuild* copy = ObjectExtensions::DeepClone(source, arena);
    ASSERT_NE(copy, source);
    ASSERT_EQ(copy->Steps.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        Step* step = copy->Steps[i];
        EXPECT_NE(step, source->Steps[i]);
        EXPECT_EQ(step->Parent, copy);
        EXPECT_EQ(step->View->Step, step);
        EXPECT_EQ(step->View->Parent, step);
        EXPECT_NE(step->InBricks[0], source->Steps[i]->InBricks[0]);
        // Bricks are shared between source and copy, unlike the in-brick that refers to them,
        // because code that compares bricks by identity must still recognise them in the copy.
        EXPECT_EQ(step->InBricks[0]->Brick, brick);
    }
    EXPECT_EQ(copy->Steps[0]->View->Orientation, copy->Steps[1]->View->Orientation);
    EXPECT_NE(copy->Steps[0]->View->Orientation, source->Steps[0]->View->Orientation);
    // The template argument is spelled out because nullptr gives nothing to deduce the type from.
    EXPECT_EQ(ObjectExtensions::DeepClone<SubBuild>(nullptr, arena), nullptr);
}

// A description graph of another area: a node with a callback and shared members.
struct Node : IDeepCloneable
{
    std::shared_ptr<ObjectArray> List;
    std::shared_ptr<ObjectArray> SameList;
    std::function<void()> Callback;
    std::string Text;

    // The copy constructor copies the text but leaves both list pointers on the source's array.
    // CloneMembers then has to redirect them, which is why it does not mention Text.
    std::shared_ptr<IDeepCloneable> ShallowCopy() const override { return std::make_shared<Node>(*this); }
    void CloneMembers(CloneContext& context) override
    {
        context.Member(List);
        context.Member(SameList);
        context.Member(Callback);
    }
};

TEST(DeepCloneTest, SharedGraphsKeepSharingCallbacksAreDropped)
{
    auto node = std::make_shared<Node>();
    node->List = node->SameList = std::make_shared<ObjectArray>();
    // The node now lies in its own list, so the clone must register the new node before it follows
    // members, or it would never end.
    node->List->Items.push_back(node);
    node->Callback = [] {};
    node->Text = "same";

    auto copy = ObjectExtensions::DeepClone(node);
    ASSERT_NE(copy, node);
    EXPECT_EQ(copy->List, copy->SameList);
    EXPECT_NE(copy->List, node->List);
    EXPECT_EQ(copy->List->Items[0], copy);
    EXPECT_FALSE(copy->Callback);
    EXPECT_EQ(copy->Text, "same");
    EXPECT_EQ(ObjectExtensions::DeepClone(std::shared_ptr<Node>()), nullptr);
    node->List->Items.clear();  // break the cycles so both graphs are released
    copy->List->Items.clear();
}

TEST(DeepCloneTest, AnArrayThatContainsItselfIsCopiedOnce)
{
    auto array = std::make_shared<ObjectArray>();
    // Two self references check that each slot resolves to the one copy, not just the first slot
    // met.
    array->Items = {array, array};
    auto copy = ObjectExtensions::DeepClone(array);
    ASSERT_NE(copy, array);
    ASSERT_EQ(copy->Items.size(), 2u);
    EXPECT_EQ(copy->Items[0], copy);
    EXPECT_EQ(copy->Items[1], copy);
    // Each array owns itself through shared_ptr, so without clearing neither would ever be
    // released.
    array->Items.clear();
    copy->Items.clear();
}
}  // namespace
}  // namespace QuibTest
