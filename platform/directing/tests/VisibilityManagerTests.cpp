#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "instructions/Model/Bricks.h"
#include "platform/directing/Rendering/VisibilityManager.h"
#include "testing/SceneFixture.h"

using ZORVPlatform::Rendering::VisibilityManager;
using VEXO::ModelSDK::Model::SceneBrick;
using V = VEXO::ModelSDK::Model::SceneBrickVisibility;

namespace
{
class VisibilityManagerTest : public ZorvTesting::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        VisibilityManager::ResetForTests();
    }
    void TearDown() override
    {
        VisibilityManager::ResetForTests();
        SceneFixture::TearDown();
    }

    SceneBrick* MakeBrick(int designId, bool transparent, V start = V::Visible)
    {
        auto brick = std::make_unique<VEXO::QUIBLib::Brick>();
        brick->Design.Id = designId;
        auto* object = Engine::GameObject::Create("brick" + std::to_string(designId));
        auto* sceneBrick = object->AddComponent<SceneBrick>();
        sceneBrick->Brick = brick.get();
        sceneBrick->IsTransparent = transparent;
        sceneBrick->Visibility = start;
        _bricks.push_back(std::move(brick));
        return sceneBrick;
    }

    std::vector<std::unique_ptr<VEXO::QUIBLib::Brick>> _bricks;
};

int RefCount(const std::string& id)
{
    const auto& refs = VisibilityManager::TransparentBrickRefCount();
    auto it = refs.find(id);
    return it == refs.end() ? 0 : it->second;
}
}  // namespace

// Each row drives one transparent brick through states from Hidden; the transparent set must end
// as exactly the transparent bricks that are Visible, whatever the path.
TEST_F(VisibilityManagerTest, TransparentReferencesFollowTheVisibleTransparentBricks)
{
    struct Row
    {
        const char* name;
        std::vector<V> path;
        int refs;
        int ghosted;
        int silhouette;
    };
    const std::vector<Row> rows = {
        {"visible twice counts once", {V::Visible, V::Visible}, 1, 0, 0},
        {"visible then hidden", {V::Visible, V::Hidden}, 0, 0, 0},
        {"visible, ghosted, visible is visible", {V::Visible, V::Ghosted, V::Visible}, 1, 0, 0},
        {"hidden to ghosted adds nothing", {V::Hidden, V::Ghosted}, 0, 1, 0},
        {"ghosted to silhouette", {V::Ghosted, V::Silhouette}, 0, 0, 1},
        {"silhouette to visible", {V::Silhouette, V::Visible}, 1, 0, 0},
        {"ghosted twice", {V::Ghosted, V::Ghosted}, 0, 1, 0},
        {"visible to ghosted", {V::Visible, V::Ghosted}, 0, 1, 0},
    };
    for (const Row& row : rows)
    {
        VisibilityManager::ResetForTests();
        SceneBrick* brick = MakeBrick(7, true, V::Hidden);
        for (V v : row.path)
            VisibilityManager::SetVisibility(*brick, v, true);
        EXPECT_EQ(RefCount("7"), row.refs) << row.name;
        EXPECT_EQ(VisibilityManager::GhostedBrickCount(), row.ghosted) << row.name;
        EXPECT_EQ(VisibilityManager::SilhouetteBrickCount(), row.silhouette) << row.name;
        EXPECT_EQ(VisibilityManager::HasGhostedBricks(), row.ghosted > 0) << row.name;
        EXPECT_EQ(brick->Visibility, row.path.back()) << row.name;
    }
}

TEST_F(VisibilityManagerTest, BricksOfOneDesignShareAnIdAndOpaqueBricksAreNotCounted)
{
    SceneBrick* a = MakeBrick(3, true, V::Hidden);
    SceneBrick* b = MakeBrick(3, true, V::Hidden);
    SceneBrick* opaque = MakeBrick(4, false, V::Hidden);
    VisibilityManager::SetVisibility(std::vector<SceneBrick*>{a, b, opaque}, V::Visible);
    EXPECT_EQ(RefCount("3"), 2);
    EXPECT_EQ(RefCount("4"), 0);
    VisibilityManager::SetVisibility(*a, V::Hidden);
    EXPECT_EQ(RefCount("3"), 1);  // the id stays tracked while a brick of it is drawn
    EXPECT_TRUE(VisibilityManager::HasTransparentBricks());
}

TEST_F(VisibilityManagerTest, TheLastTransparentBrickLeavesOneClearPending)
{
    SceneBrick* brick = MakeBrick(9, true, V::Hidden);
    EXPECT_FALSE(VisibilityManager::HasTransparentBricks());
    VisibilityManager::SetVisibility(*brick, V::Visible);
    EXPECT_FALSE(VisibilityManager::NeedsTransparentClear());
    VisibilityManager::SetVisibility(*brick, V::Ghosted);
    EXPECT_TRUE(VisibilityManager::TransparentBrickRefCount().empty());
    EXPECT_TRUE(VisibilityManager::NeedsTransparentClear());
    EXPECT_TRUE(VisibilityManager::HasTransparentBricks());  // until the camera has flushed
    VisibilityManager::MarkAsCleared();
    EXPECT_FALSE(VisibilityManager::HasTransparentBricks());

    // A brick shown again while the clear is pending takes the clear back.
    VisibilityManager::SetVisibility(*brick, V::Visible);
    VisibilityManager::SetVisibility(*brick, V::Hidden);
    EXPECT_TRUE(VisibilityManager::NeedsTransparentClear());
    VisibilityManager::SetVisibility(*brick, V::Visible);
    EXPECT_FALSE(VisibilityManager::NeedsTransparentClear());

    VisibilityManager::Clear();
    EXPECT_TRUE(VisibilityManager::TransparentBrickRefCount().empty());
    EXPECT_TRUE(VisibilityManager::NeedsTransparentClear());
}

// The bookkeeping follows the bricks themselves, not only the changes it was told of: a brick
// destroyed while it is ghosted, a silhouette or a drawn transparent brick stops counting (its
// passes are not kept on for ever, and a transition asking whether ghosts are shown is not told
// so); a brick that was never counted takes no other brick's place away when it changes; and after
// `Clear` a brick leaving a state it entered before cannot take a count below zero.
TEST_F(VisibilityManagerTest, CountsFollowTheBricksThatExist)
{
    SceneBrick* ghost = MakeBrick(1, false, V::Hidden);
    SceneBrick* outline = MakeBrick(2, false, V::Hidden);
    SceneBrick* glass = MakeBrick(3, true, V::Hidden);
    VisibilityManager::SetVisibility(*ghost, V::Ghosted);
    VisibilityManager::SetVisibility(*outline, V::Silhouette);
    VisibilityManager::SetVisibility(*glass, V::Visible);
    ASSERT_TRUE(VisibilityManager::HasGhostedBricks());
    ASSERT_TRUE(VisibilityManager::HasSilhouetteBricks());
    ASSERT_FALSE(VisibilityManager::NeedsTransparentClear());
    for (SceneBrick* brick : {ghost, outline, glass})
        Engine::DestroyImmediate(brick->gameObject());
    EXPECT_FALSE(VisibilityManager::HasGhostedBricks());
    EXPECT_FALSE(VisibilityManager::HasSilhouetteBricks());
    EXPECT_EQ(VisibilityManager::GhostedBrickCount(), 0);
    EXPECT_EQ(VisibilityManager::SilhouetteBrickCount(), 0);
    EXPECT_TRUE(VisibilityManager::TransparentBrickRefCount().empty());
    EXPECT_TRUE(VisibilityManager::NeedsTransparentClear());  // what it drew is flushed once
    VisibilityManager::MarkAsCleared();
    EXPECT_FALSE(VisibilityManager::HasTransparentBricks());

    // A brick shown before the bookkeeping knew of it, hidden, leaves the counted one of its id.
    SceneBrick* counted = MakeBrick(5, true, V::Hidden);
    SceneBrick* unknown = MakeBrick(5, true, V::Visible);
    VisibilityManager::SetVisibility(*counted, V::Visible);
    VisibilityManager::SetVisibility(*unknown, V::Hidden);
    EXPECT_EQ(RefCount("5"), 1);
    EXPECT_TRUE(VisibilityManager::HasTransparentBricks());

    // After a clear, leaving a state entered before it changes no count.
    SceneBrick* before = MakeBrick(6, false, V::Hidden);
    VisibilityManager::SetVisibility(*before, V::Ghosted);
    VisibilityManager::Clear();
    VisibilityManager::SetVisibility(*before, V::Visible);
    EXPECT_EQ(VisibilityManager::GhostedBrickCount(), 0);
    SceneBrick* after = MakeBrick(7, false, V::Hidden);
    VisibilityManager::SetVisibility(*after, V::Ghosted);
    EXPECT_TRUE(VisibilityManager::HasGhostedBricks());
}
