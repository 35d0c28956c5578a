#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <utility>

#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/Layout.h"
#include "engine/scene/ui/RectTransformUtility.h"
#include "testing/EngineLogCapture.h"

using namespace Engine;

namespace
{

class RectLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SceneRuntime::Instance().Reset();
        LayoutRebuilder::Reset();
        Screen::Reset();
    }
    void TearDown() override
    {
        SceneRuntime::Instance().Reset();
        LayoutRebuilder::Reset();
        Screen::Reset();
    }

    static void SetScreen(int w, int h, float dpi)
    {
        DisplayInfo info;
        info.width = w;
        info.height = h;
        info.xdpi = dpi;
        info.ydpi = dpi;
        Screen::SetDisplay(info);
    }

    static RectTransform* MakeCanvas(CanvasScaler::ScaleMode mode, float match = 0.0f)
    {
        GameObject* go = GameObject::CreateUI("Canvas");
        go->AddComponent<Canvas>();
        auto* scaler = go->AddComponent<CanvasScaler>();
        scaler->uiScaleMode = mode;
        scaler->referenceResolution = {800.0f, 600.0f};
        scaler->matchWidthOrHeight = match;
        scaler->Handle();
        return go->transform()->rectTransform();
    }

    static RectTransform* MakeRect(Transform* parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                                   Vector2 position, Vector2 size, const std::string& name = "Rect")
    {
        GameObject* go = GameObject::CreateUI(name, parent);
        auto* rt = go->transform()->rectTransform();
        rt->SetAnchorMin(anchorMin);
        rt->SetAnchorMax(anchorMax);
        rt->SetPivot(pivot);
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(position);
        return rt;
    }
    // A grid of the given size at the top left of a 1000 x 1000 canvas, holding three cells.
    struct Grid
    {
        RectTransform* rect = nullptr;
        GridLayoutGroup* layout = nullptr;
        std::vector<RectTransform*> cells;
    };
    static Grid ThreeCellGrid(Vector2 size, Vector2 cellSize, Vector2 spacing)
    {
        SetScreen(1000, 1000, 96);
        RectTransform* canvas = MakeCanvas(CanvasScaler::ScaleMode::ConstantPixelSize);
        Grid grid;
        grid.rect = MakeRect(canvas, {0, 1}, {0, 1}, {0, 1}, {0, 0}, size);
        grid.layout = grid.rect->gameObject()->AddComponent<GridLayoutGroup>();
        grid.layout->cellSize = cellSize;
        grid.layout->spacing = spacing;
        for (int i = 0; i < 3; ++i)
        {
            grid.cells.push_back(MakeRect(grid.rect, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {1, 1}));
        }
        return grid;
    }
};

void ExpectCorners(const std::array<Vector3, 4>& corners, Vector2 ll, Vector2 ur, const std::string& label)
{
    const Vector2 expected[4] = {ll, {ll.x, ur.y}, ur, {ur.x, ll.y}};
    const char* names[4] = {"lower-left", "upper-left", "upper-right", "lower-right"};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(corners[i].x, expected[i].x, 0.01f) << label << " " << names[i];
        EXPECT_NEAR(corners[i].y, expected[i].y, 0.01f) << label << " " << names[i];
    }
}

struct CornerCase
{
    const char* label;
    int screenW, screenH;
    float dpi;
    CanvasScaler::ScaleMode mode;
    float match;
    Vector2 anchorMin, anchorMax, pivot, position, size;
    Vector2 lowerLeft, upperRight;
};

TEST_F(RectLayoutTest, WorldCornersOverAnchorsPivotsAndScalerModes)
{
    using M = CanvasScaler::ScaleMode;
    const CornerCase cases[] = {
        {"centred, pixel size", 1600, 1200, 96, M::ConstantPixelSize, 0, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0},
         {100, 50}, {750, 575}, {850, 625}},
        {"stretched with insets", 1600, 1200, 96, M::ConstantPixelSize, 0, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0},
         {-20, -40}, {10, 20}, {1590, 1180}},
        {"top-left pivot", 1600, 1200, 96, M::ConstantPixelSize, 0, {0, 1}, {0, 1}, {0, 1}, {10, -20}, {100, 50},
         {10, 1130}, {110, 1180}},
        {"scale with width", 1600, 1200, 96, M::ScaleWithScreenSize, 0, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0},
         {100, 50}, {700, 550}, {900, 650}},
        {"scale with height, bottom-right", 1600, 900, 96, M::ScaleWithScreenSize, 1, {1, 0}, {1, 0}, {1, 0},
         {0, 0}, {100, 100}, {1450, 0}, {1600, 150}},
        {"physical points at 144 dpi", 1600, 1200, 144, M::ConstantPhysicalSize, 0, {.5f, .5f}, {.5f, .5f},
         {.5f, .5f}, {0, 0}, {100, 50}, {700, 550}, {900, 650}},
        {"offset pivot, moved", 1000, 1000, 96, M::ConstantPixelSize, 0, {.5f, .5f}, {.5f, .5f}, {0, 0}, {20, 30},
         {40, 60}, {520, 530}, {560, 590}},
    };
    for (const auto& c : cases)
    {
        SceneRuntime::Instance().Reset();
        SetScreen(c.screenW, c.screenH, c.dpi);
        RectTransform* canvas = MakeCanvas(c.mode, c.match);
        RectTransform* rect = MakeRect(canvas, c.anchorMin, c.anchorMax, c.pivot, c.position, c.size);
        ExpectCorners(rect->GetWorldCorners(), c.lowerLeft, c.upperRight, c.label);
    }
}

// Screen points over a rectangle of an overlay canvas: a point lands where the rectangle is drawn;
// a rectangle scaled to nothing on an axis of the screen holds no point (the inverse maps every
// point of that axis onto its pivot), and one placed at a pose that is not a number gives no point.
TEST_F(RectLayoutTest, ScreenPointsInARectangleScaledToNothingOrPlacedAtNoNumber)
{
    SetScreen(1000, 1000, 96);
    RectTransform* canvas = MakeCanvas(CanvasScaler::ScaleMode::ConstantPixelSize);
    RectTransform* rect = MakeRect(canvas, {0, 0}, {0, 0}, {.5f, .5f}, {500, 500}, {200, 100});
    Vector2 local;
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, {550, 520}, nullptr, local));
    EXPECT_NEAR(local.x, 50, 1e-3f);
    EXPECT_NEAR(local.y, 20, 1e-3f);
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rect, {550, 520}));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rect, {650, 520}));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* label;
        Vector3 scale;
        Vector2 position;
    };
    const Case cases[] = {
        {"no width", {0, 1, 1}, {500, 500}},
        {"no height", {1, 0, 1}, {500, 500}},
        {"no size at all", {0, 0, 0}, {500, 500}},
        {"position not a number", {1, 1, 1}, {nan, 500}},
        {"scale not a number", {nan, 1, 1}, {500, 500}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        rect->SetLocalScale(c.scale);
        rect->SetAnchoredPosition(c.position);
        EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rect, {900, 100}));
        EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rect, {500, 500}));
        EXPECT_FALSE(
            RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, {900, 100}, nullptr, local));
    }
}

TEST_F(RectLayoutTest, AScaleFactorWithoutAUsableValueKeepsTheCanvasAsItWas)
{
    SetScreen(1600, 1200, 96);
    RectTransform* canvas = MakeCanvas(CanvasScaler::ScaleMode::ConstantPixelSize);
    auto* scaler = canvas->gameObject()->GetComponent<CanvasScaler>();
    scaler->scaleFactor = 2.0f;
    scaler->Handle();
    RectTransform* rect = MakeRect(canvas, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50});
    for (float factor :
         {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        scaler->scaleFactor = factor;
        scaler->Handle();
        EXPECT_EQ(canvas->gameObject()->GetComponent<Canvas>()->scaleFactor(), 2.0f) << factor;
        ExpectCorners(rect->GetWorldCorners(), {700, 550}, {900, 650}, std::to_string(factor));
    }
}

TEST_F(RectLayoutTest, OffsetsAndSizeFollowTheAnchorRules)
{
    SetScreen(1000, 1000, 96);
    RectTransform* canvas = MakeCanvas(CanvasScaler::ScaleMode::ConstantPixelSize);
    RectTransform* rect = MakeRect(canvas, {0.25f, 0}, {0.75f, 1}, {0.5f, 0.5f}, {10, 0}, {-20, -100});
    EXPECT_EQ(rect->rect().size(), Vector2(480, 900));
    EXPECT_EQ(rect->offsetMin(), Vector2(20, 50));
    EXPECT_EQ(rect->offsetMax(), Vector2(0, -50));
    rect->SetOffsetMin({0, 0});
    EXPECT_EQ(rect->offsetMin(), Vector2(0, 0));
    EXPECT_EQ(rect->offsetMax(), Vector2(0, -50));
    rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 300);
    EXPECT_FLOAT_EQ(rect->rect().width, 300);
}

// A plain transform replaced by a UI rectangle keeps its place under a rectangle parent, whatever
// the parent's pivot.
TEST_F(RectLayoutTest, ARectangleReplacingAPlainTransformKeepsItsLocalPosition)
{
    for (const Vector2 pivot : {Vector2(0.5f, 0.5f), Vector2(0, 0), Vector2(1, 0.25f)})
    {
        GameObject* parent = GameObject::CreateUI("Parent");
        auto* parentRect = dynamic_cast<RectTransform*>(parent->transform());
        parentRect->SetSizeDelta({200, 100});
        parentRect->SetPivot(pivot);
        GameObject* child = GameObject::Create("Child", parent->transform());
        child->transform()->SetLocalPosition({10, 5, 2});
        RectTransform* rect = child->AddComponent<RectTransform>();
        EXPECT_EQ(child->transform(), rect);
        EXPECT_EQ(rect->localPosition(), Vector3(10, 5, 2)) << pivot.x << "," << pivot.y;
    }
}

TEST_F(RectLayoutTest, ResizingAParentNotifiesChildrenOfTheirNewDimensions)
{
    struct Counter : Component
    {
        int changes = 0;
        void OnRectTransformDimensionsChange() override { ++changes; }
    };
    SetScreen(1000, 1000, 96);
    RectTransform* canvas = MakeCanvas(CanvasScaler::ScaleMode::ConstantPixelSize);
    RectTransform* panel = MakeRect(canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200});
    RectTransform* child = MakeRect(panel, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto* counter = child->gameObject()->AddComponent<Counter>();
    panel->SetSizeDelta({300, 200});
    EXPECT_EQ(counter->changes, 1);
    panel->SetAnchoredPosition({5, 5});  // moving does not change the child's rectangle
    EXPECT_EQ(counter->changes, 1);
}

// A dimensions hook that throws is logged; the other rectangles below the resized one are told.
TEST_F(RectLayoutTest, ADimensionsHookThatThrowsLeavesTheOthersTold)
{
    struct Counter : Component
    {
        int changes = 0;
        void OnRectTransformDimensionsChange() override { ++changes; }
    };
    struct Thrower : Component
    {
        void OnRectTransformDimensionsChange() override { throw std::runtime_error("no size"); }
    };
    ZorvTesting::EngineLogCapture capture;
    SetScreen(1000, 1000, 96);
    RectTransform* canvas = MakeCanvas(CanvasScaler::ScaleMode::ConstantPixelSize);
    RectTransform* panel = MakeRect(canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200});
    RectTransform* first = MakeRect(panel, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    RectTransform* second = MakeRect(panel, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    first->gameObject()->AddComponent<Thrower>();
    auto* beside = first->gameObject()->AddComponent<Counter>();
    auto* after = second->gameObject()->AddComponent<Counter>();
    EXPECT_NO_THROW(panel->SetSizeDelta({300, 200}));
    EXPECT_EQ(beside->changes, 1);
    EXPECT_EQ(after->changes, 1);
    EXPECT_EQ(capture.Messages(LogType::Exception).size(), 1u);
}

// A dimensions hook may destroy other components of its object, or the object itself, at once:
// a component destroyed so hears no dimensions change after its OnDestroy.
TEST_F(RectLayoutTest, ComponentsADimensionsHookDestroysHearNoMoreChanges)
{
    struct Listener : Component
    {
        int changes = 0;
        int* changesAfterDestroy = nullptr;
        bool destroyed = false;
        void OnRectTransformDimensionsChange() override
        {
            ++changes;
            if (destroyed)
            {
                ++*changesAfterDestroy;
            }
        }
        void OnDestroy() override { destroyed = true; }
    };
    struct Destroyer : Component
    {
        std::function<void()> onChange;
        void OnRectTransformDimensionsChange() override { onChange(); }
    };
    SetScreen(1000, 1000, 96);
    RectTransform* canvas = MakeCanvas(CanvasScaler::ScaleMode::ConstantPixelSize);
    for (const bool wholeObject : {false, true})
    {
        SCOPED_TRACE(wholeObject ? "the object" : "the component beside it");
        int changesAfterDestroy = 0;
        RectTransform* panel = MakeRect(canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200});
        RectTransform* child = MakeRect(panel, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        auto* destroyer = child->gameObject()->AddComponent<Destroyer>();
        auto* beside = child->gameObject()->AddComponent<Listener>();
        beside->changesAfterDestroy = &changesAfterDestroy;
        GameObject* object = child->gameObject();
        destroyer->onChange = [&, object, beside]
        {
            if (wholeObject)
            {
                DestroyImmediate(object);
            }
            else
            {
                DestroyImmediate(beside);
            }
        };
        panel->SetSizeDelta({300, 200});
        EXPECT_EQ(changesAfterDestroy, 0);
        EXPECT_EQ(panel->gameObject()->transform()->childCount(), wholeObject ? 0 : 1);
    }
}

// A dimensions hook below a resized rectangle may destroy that rectangle's object at once (a view
// closing itself when its room collapses): the resize ends there, without marking the freed
// rectangle's layout.
TEST_F(RectLayoutTest, AResizeWhoseHookDestroysTheResizedObjectEndsThere)
{
    struct Closer : Component
    {
        GameObject* target = nullptr;
        void OnRectTransformDimensionsChange() override
        {
            if (GameObject* go = target)
            {
                target = nullptr;
                DestroyImmediate(go);
            }
        }
    };
    SetScreen(1000, 1000, 96);
    RectTransform* canvas = MakeCanvas(CanvasScaler::ScaleMode::ConstantPixelSize);
    RectTransform* panel = MakeRect(canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200});
    RectTransform* child = MakeRect(panel, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    const Ref<GameObject> panelObject(panel->gameObject());
    child->gameObject()->AddComponent<Closer>()->target = panel->gameObject();
    panel->SetSizeDelta({0, 0});
    EXPECT_FALSE(panelObject);
    EXPECT_EQ(canvas->gameObject()->childCount(), 0);
    LayoutRebuilder::RebuildMarked();
}

// Refitting the canvases to a new screen tells their rectangles, whose hooks may destroy another
// canvas at once (a view rebuilt for the new size): that canvas is not refitted after it is gone.
TEST_F(RectLayoutTest, ACanvasDestroyedWhileTheCanvasesRefitIsLeftAlone)
{
    struct Destroyer : Component
    {
        std::function<void()> onChange;
        void OnRectTransformDimensionsChange() override
        {
            if (onChange)
            {
                onChange();
            }
        }
    };
    SetScreen(1000, 1000, 96);
    RectTransform* first = MakeCanvas(CanvasScaler::ScaleMode::ConstantPixelSize);
    RectTransform* panel = MakeRect(first, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto* destroyer = panel->gameObject()->AddComponent<Destroyer>();
    RectTransform* second = MakeCanvas(CanvasScaler::ScaleMode::ConstantPixelSize);
    MakeRect(second, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    const Ref<GameObject> secondObject(second->gameObject());
    destroyer->onChange = [&]
    {
        if (GameObject* alive = secondObject.Get())
        {
            DestroyImmediate(alive);
        }
    };
    SetScreen(800, 600, 96);
    Canvas::ForceUpdateCanvases();
    EXPECT_FALSE(secondObject);
    EXPECT_EQ(first->rect().size(), Vector2(800, 600));
    EXPECT_EQ(Canvas::AllCanvases().size(), 1u);
}

class HorizontalLayoutTest : public RectLayoutTest
{
protected:
    HorizontalLayoutGroup* MakeRow(RectTransform*& row)
    {
        SetScreen(1600, 1200, 96);
        RectTransform* canvas = MakeCanvas(CanvasScaler::ScaleMode::ConstantPixelSize);
        row = MakeRect(canvas, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {400, 100}, "Row");
        auto* group = row->gameObject()->AddComponent<HorizontalLayoutGroup>();
        group->padding = RectOffset{10, 10, 5, 5};
        group->spacing = 20;
        return group;
    }
    std::vector<RectTransform*> AddChildren(RectTransform* row, std::initializer_list<float> widths)
    {
        std::vector<RectTransform*> children;
        for (float w : widths)
        {
            children.push_back(MakeRect(row, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {w, 30}, "Item"));
        }
        return children;
    }
};

TEST_F(HorizontalLayoutTest, PlacesChildrenBySpacingAndPadding)
{
    RectTransform* row = nullptr;
    auto* group = MakeRow(row);
    group->childControlWidth = false;
    group->childControlHeight = false;
    group->childForceExpandWidth = false;
    group->childForceExpandHeight = false;
    auto children = AddChildren(row, {50, 60, 70});
    LayoutRebuilder::ForceRebuildLayoutImmediate(row);
    // The row spans x 600..1000 and y 550..650 in pixels.
    const float lefts[] = {610, 680, 760};
    const float widths[] = {50, 60, 70};
    for (size_t i = 0; i < children.size(); ++i)
    {
        auto corners = children[i]->GetWorldCorners();
        EXPECT_NEAR(corners[0].x, lefts[i], 0.01f) << i;
        EXPECT_NEAR(corners[2].x, lefts[i] + widths[i], 0.01f) << i;
        EXPECT_NEAR(corners[1].y, 645, 0.01f) << i;  // top padding 5
        EXPECT_NEAR(corners[0].y, 615, 0.01f) << i;
    }
    EXPECT_FLOAT_EQ(group->preferredWidth(), 10 + 50 + 20 + 60 + 20 + 70 + 10);

    group->childAlignment = TextAnchor::MiddleCenter;
    LayoutRebuilder::ForceRebuildLayoutImmediate(row);
    EXPECT_NEAR(children[0]->GetWorldCorners()[0].x, 600 + 10 + 80, 0.01f);  // surplus 160 split evenly
    EXPECT_NEAR(children[0]->GetWorldCorners()[0].y, 585, 0.01f);          // centred vertically
}

TEST_F(HorizontalLayoutTest, ControlledWidthsExpandIntoTheSurplus)
{
    RectTransform* row = nullptr;
    MakeRow(row);
    auto children = AddChildren(row, {0, 0, 0});
    const float preferred[] = {50, 60, 70};
    for (size_t i = 0; i < children.size(); ++i)
    {
        children[i]->gameObject()->AddComponent<LayoutElement>()->SetPreferredWidth(preferred[i]);
    }
    // An ignored child takes no room.
    MakeRect(row, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {500, 30}, "Ignored")
        ->gameObject()
        ->AddComponent<LayoutElement>()
        ->SetIgnoreLayout(true);
    LayoutRebuilder::ForceRebuildLayoutImmediate(row);
    const float extra = 160.0f / 3.0f;
    float left = 610;
    for (size_t i = 0; i < children.size(); ++i)
    {
        auto corners = children[i]->GetWorldCorners();
        EXPECT_NEAR(corners[0].x, left, 0.01f) << i;
        EXPECT_NEAR(corners[2].x - corners[0].x, preferred[i] + extra, 0.01f) << i;
        EXPECT_NEAR(corners[1].y - corners[0].y, 90, 0.01f) << i;  // height controlled and expanded
        left += preferred[i] + extra + 20;
    }
}

// A layout size that is no finite number reads as not set, as a negative one does: taken as the
// child's size it made every child of the row (and the row's own sizes) not a number, and an
// infinite one did so too (infinity times a lerp of 0).
TEST_F(HorizontalLayoutTest, NonFiniteLayoutSizesReadAsNotSet)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    using Setter = void (LayoutElement::*)(float);
    for (Setter set :
         {&LayoutElement::SetMinWidth, &LayoutElement::SetPreferredWidth, &LayoutElement::SetFlexibleWidth})
    {
        for (float bad : {nan, inf})
        {
            SCOPED_TRACE(bad);
            SetUp();
            RectTransform* row = nullptr;
            MakeRow(row);
            auto children = AddChildren(row, {0, 0, 0});
            const float preferred[] = {50, 60, 70};
            for (size_t i = 0; i < children.size(); ++i)
            {
                children[i]->gameObject()->AddComponent<LayoutElement>()->SetPreferredWidth(preferred[i]);
            }
            // A second element of the middle child, of the same priority, holds the bad number.
            (children[1]->gameObject()->AddComponent<LayoutElement>()->*set)(bad);
            LayoutRebuilder::ForceRebuildLayoutImmediate(row);
            const float extra = 160.0f / 3.0f;
            float left = 610;
            for (size_t i = 0; i < children.size(); ++i)
            {
                auto corners = children[i]->GetWorldCorners();
                EXPECT_NEAR(corners[0].x, left, 0.01f) << i;
                EXPECT_NEAR(corners[2].x - corners[0].x, preferred[i] + extra, 0.01f) << i;
                left += preferred[i] + extra + 20;
            }
            auto* group = row->gameObject()->GetComponent<HorizontalLayoutGroup>();
            EXPECT_FLOAT_EQ(group->preferredWidth(), 10 + 50 + 20 + 60 + 20 + 70 + 10);
            TearDown();
        }
    }
}

// Across the row a child never gets less than its minimum, even when the row is lower than that and
// the child is flexible: it overflows the row instead of being squeezed to the row's height.
TEST_F(HorizontalLayoutTest, AChildTallerThanTheRowKeepsItsMinimumHeight)
{
    RectTransform* row = nullptr;
    MakeRow(row);  // 100 high, padding 5 above and below; heights controlled and expanded
    auto children = AddChildren(row, {50});
    children[0]->gameObject()->AddComponent<LayoutElement>()->SetMinHeight(120);
    LayoutRebuilder::ForceRebuildLayoutImmediate(row);
    auto corners = children[0]->GetWorldCorners();
    EXPECT_NEAR(corners[1].y - corners[0].y, 120, 0.01f);
    EXPECT_NEAR(corners[1].y, 645, 0.01f);  // from the top padding down
}

// With the children's scale counted, a scaled child fills the room it takes at its scale: it starts
// where its slot starts, whatever its pivot, and the next one starts after its scaled width.
TEST_F(HorizontalLayoutTest, ScaledChildrenStartWhereTheirSlotsStart)
{
    for (Vector2 pivot : {Vector2(0.5f, 0.5f), Vector2(0.0f, 1.0f), Vector2(1.0f, 0.0f)})
    {
        SCOPED_TRACE(testing::Message() << "pivot " << pivot.x << ", " << pivot.y);
        SetUp();
        RectTransform* row = nullptr;
        auto* group = MakeRow(row);
        group->childControlWidth = false;
        group->childControlHeight = false;
        group->childForceExpandWidth = false;
        group->childForceExpandHeight = false;
        group->childScaleWidth = true;
        group->childScaleHeight = true;
        auto children = AddChildren(row, {50, 60});
        for (RectTransform* child : children)
        {
            child->SetPivot(pivot);
            child->SetLocalScale({0.5f, 0.5f, 1.0f});
        }
        LayoutRebuilder::ForceRebuildLayoutImmediate(row);
        // The row spans x 600..1000 and y 550..650; padding 10 left, 5 above, spacing 20.
        const float lefts[] = {610, 610 + 25 + 20};
        const float widths[] = {25, 30};
        for (size_t i = 0; i < children.size(); ++i)
        {
            auto corners = children[i]->GetWorldCorners();
            EXPECT_NEAR(corners[0].x, lefts[i], 0.01f) << i;
            EXPECT_NEAR(corners[2].x, lefts[i] + widths[i], 0.01f) << i;
            EXPECT_NEAR(corners[1].y, 645, 0.01f) << i;
            EXPECT_NEAR(corners[0].y, 645 - 15, 0.01f) << i;
        }
        TearDown();
    }
}

TEST_F(HorizontalLayoutTest, MarkedLayoutsRebuildInTheLayoutStep)
{
    RectTransform* row = nullptr;
    auto* group = MakeRow(row);
    group->childControlWidth = false;
    group->childForceExpandWidth = false;
    auto children = AddChildren(row, {50});
    LayoutRebuilder::ForceRebuildLayoutImmediate(row);
    RectTransform* added = MakeRect(row, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {40, 30}, "Late");
    EXPECT_FALSE(LayoutRebuilder::IsRebuildInProgress());
    LayoutRebuilder::RebuildMarked();
    EXPECT_NEAR(added->GetWorldCorners()[0].x, 610 + 50 + 20, 0.01f);
}

// A new scale factor refits the canvas, whose rectangles' hooks may destroy the canvas at once (a
// view closing on the new size): the refit ends there (it went on moving the freed rectangle).
TEST_F(RectLayoutTest, ACanvasDestroyedByItsRefitIsLeftAlone)
{
    struct Closer : Component
    {
        GameObject* target = nullptr;
        void OnRectTransformDimensionsChange() override
        {
            if (GameObject* go = std::exchange(target, nullptr))
            {
                DestroyImmediate(go);
            }
        }
    };
    SetScreen(1000, 1000, 96);
    RectTransform* canvas = MakeCanvas(CanvasScaler::ScaleMode::ConstantPixelSize);
    RectTransform* panel = MakeRect(canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    panel->gameObject()->AddComponent<Closer>()->target = canvas->gameObject();
    const Ref<GameObject> canvasAlive(canvas->gameObject());
    canvas->gameObject()->GetComponent<Canvas>()->SetScaleFactor(2.0f);
    EXPECT_FALSE(canvasAlive);
    EXPECT_TRUE(Canvas::AllCanvases().empty());
}

TEST_F(RectLayoutTest, AspectRatioFitterFitsOrEnvelopesItsParent)
{
    SetScreen(1000, 1000, 96);
    RectTransform* canvas = MakeCanvas(CanvasScaler::ScaleMode::ConstantPixelSize);
    RectTransform* frame = MakeRect(canvas, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {400, 200});
    RectTransform* picture = MakeRect(frame, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {10, 10});
    auto* fitter = picture->gameObject()->AddComponent<AspectRatioFitter>();
    fitter->aspectRatio = 1.0f;
    fitter->aspectMode = AspectRatioFitter::AspectMode::FitInParent;
    fitter->UpdateRect();
    EXPECT_EQ(picture->rect().size(), Vector2(200, 200));
    fitter->aspectMode = AspectRatioFitter::AspectMode::EnvelopeParent;
    fitter->UpdateRect();
    EXPECT_EQ(picture->rect().size(), Vector2(400, 400));
    frame->SetSizeDelta({100, 300});
    EXPECT_EQ(picture->rect().size(), Vector2(300, 300));
}

// A fit tells the rectangle's hooks of its new size, and one may destroy the fitted object at once
// (a picture closing when it gets no room): the fit ends there (it went on in the freed fitter).
TEST_F(RectLayoutTest, AFitWhoseHookDestroysTheFittedObjectEndsThere)
{
    struct Closer : Component
    {
        void OnRectTransformDimensionsChange() override { DestroyImmediate(gameObject()); }
    };
    using Mode = AspectRatioFitter::AspectMode;
    for (const Mode mode : {Mode::WidthControlsHeight, Mode::HeightControlsWidth, Mode::FitInParent})
    {
        SCOPED_TRACE(static_cast<int>(mode));
        SceneRuntime::Instance().Reset();
        SetScreen(1000, 1000, 96);
        RectTransform* canvas = MakeCanvas(CanvasScaler::ScaleMode::ConstantPixelSize);
        RectTransform* frame = MakeRect(canvas, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {400, 200});
        RectTransform* picture = MakeRect(frame, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 10});
        auto* fitter = picture->gameObject()->AddComponent<AspectRatioFitter>();
        fitter->aspectRatio = 2.0f;
        picture->gameObject()->AddComponent<Closer>();
        const Ref<GameObject> pictureAlive(picture->gameObject());
        fitter->aspectMode = mode;
        fitter->UpdateRect();
        EXPECT_FALSE(pictureAlive);
        EXPECT_EQ(frame->gameObject()->childCount(), 0);
    }
}

// A ratio that is no positive finite number (a picture of no pixels: 0 / 0) fits nothing: in every
// mode the rectangle keeps the size it had instead of taking a size that is not a number.
TEST_F(RectLayoutTest, AnAspectRatioThatIsNoPositiveNumberLeavesTheRectangleAsItWas)
{
    using Mode = AspectRatioFitter::AspectMode;
    SetScreen(1000, 1000, 96);
    RectTransform* canvas = MakeCanvas(CanvasScaler::ScaleMode::ConstantPixelSize);
    RectTransform* frame = MakeRect(canvas, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {400, 200});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (Mode mode :
         {Mode::WidthControlsHeight, Mode::HeightControlsWidth, Mode::FitInParent, Mode::EnvelopeParent})
    {
        for (float ratio : {nan, inf, -inf, 0.0f})
        {
            SCOPED_TRACE(std::to_string(static_cast<int>(mode)) + " " + std::to_string(ratio));
            RectTransform* picture = MakeRect(frame, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {10, 20});
            auto* fitter = picture->gameObject()->AddComponent<AspectRatioFitter>();
            fitter->aspectRatio = ratio;
            fitter->aspectMode = mode;
            fitter->UpdateRect();
            EXPECT_EQ(picture->rect().size(), Vector2(10, 20));
            DestroyImmediate(picture->gameObject());
        }
    }
}

TEST_F(RectLayoutTest, GridWithFixedColumnsPlacesCellsRowByRow)
{
    auto [gridRect, grid, cells] = ThreeCellGrid({300, 300}, {50, 40}, {10, 5});
    grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid->constraintCount = 2;
    LayoutRebuilder::ForceRebuildLayoutImmediate(gridRect);
    EXPECT_NEAR(cells[1]->GetWorldCorners()[1].x, 60, 0.01f);
    EXPECT_NEAR(cells[1]->GetWorldCorners()[1].y, 1000, 0.01f);
    EXPECT_NEAR(cells[2]->GetWorldCorners()[1].x, 0, 0.01f);
    EXPECT_NEAR(cells[2]->GetWorldCorners()[1].y, 1000 - 45, 0.01f);
}

TEST_F(RectLayoutTest, AGridFixedToNoColumnsOrRowsAsksForTheOneItLaysOut)
{
    using C = GridLayoutGroup::Constraint;
    struct Case
    {
        C constraint;
        int count;
        Vector2 preferred;  // three 50 × 40 cells, spacing 10 × 5: one column or one row
    };
    for (const Case& c : {Case{C::FixedColumnCount, 0, {50, 130}}, Case{C::FixedColumnCount, -2, {50, 130}},
                          Case{C::FixedRowCount, 0, {170, 40}}, Case{C::FixedRowCount, -2, {170, 40}}})
    {
        SceneRuntime::Instance().Reset();
        auto [gridRect, grid, cells] = ThreeCellGrid({300, 300}, {50, 40}, {10, 5});
        grid->constraint = c.constraint;
        grid->constraintCount = c.count;
        LayoutRebuilder::ForceRebuildLayoutImmediate(gridRect);
        EXPECT_NEAR(LayoutUtility::GetPreferredWidth(gridRect), c.preferred.x, 0.01f) << c.count;
        EXPECT_NEAR(LayoutUtility::GetPreferredHeight(gridRect), c.preferred.y, 0.01f) << c.count;
    }
}

// A grid fixed to more columns (or rows) than it has cells lays them all in one row (or column)
// and asks for that row's height (that column's width): the count of rows it needs wrapped round
// past the largest int and came out negative.
TEST_F(RectLayoutTest, AGridFixedToTheMostColumnsOrRowsAsksForTheOneRowOrColumnItLaysOut)
{
    using C = GridLayoutGroup::Constraint;
    struct Case
    {
        C constraint;
        int count;
    };
    for (const Case& c : {Case{C::FixedColumnCount, std::numeric_limits<int>::max()},
                          Case{C::FixedColumnCount, std::numeric_limits<int>::max() - 1},
                          Case{C::FixedRowCount, std::numeric_limits<int>::max()},
                          Case{C::FixedRowCount, std::numeric_limits<int>::max() - 1}})
    {
        SCOPED_TRACE(c.count);
        SceneRuntime::Instance().Reset();
        auto [gridRect, grid, cells] = ThreeCellGrid({300, 300}, {50, 40}, {10, 5});
        grid->constraint = c.constraint;
        grid->constraintCount = c.count;
        LayoutRebuilder::ForceRebuildLayoutImmediate(gridRect);
        if (c.constraint == C::FixedColumnCount)
        {
            EXPECT_NEAR(LayoutUtility::GetPreferredHeight(gridRect), 40, 0.01f);
            EXPECT_NEAR(LayoutUtility::GetMinHeight(gridRect), 40, 0.01f);
        }
        else
        {
            EXPECT_NEAR(LayoutUtility::GetPreferredWidth(gridRect), 50, 0.01f);
            EXPECT_NEAR(LayoutUtility::GetMinWidth(gridRect), 50, 0.01f);
        }
        for (size_t i = 0; i < cells.size(); ++i)
        {
            const float step = static_cast<float>(i);
            const Vector3 topLeft = cells[i]->GetWorldCorners()[1];
            EXPECT_NEAR(topLeft.x, c.constraint == C::FixedColumnCount ? 60 * step : 0, 0.01f) << i;
            EXPECT_NEAR(topLeft.y, c.constraint == C::FixedColumnCount ? 1000 : 1000 - 45 * step, 0.01f) << i;
        }
    }
}

TEST_F(RectLayoutTest, AFlexibleGridWhoseCellsTakeNoRoomAsksForTheRowsItLaysOut)
{
    // Spacing as negative as the cell is wide: every cell fits in one row, and the grid's height
    // is that row's.
    auto [gridRect, grid, cells] = ThreeCellGrid({100, 300}, {20, 20}, {-20, 0});
    LayoutRebuilder::ForceRebuildLayoutImmediate(gridRect);
    for (RectTransform* cell : cells)
    {
        EXPECT_NEAR(cell->GetWorldCorners()[1].y, 1000, 0.01f);
    }
    EXPECT_NEAR(LayoutUtility::GetPreferredHeight(gridRect), 20, 0.01f);
}

// Cells so narrow (a cell size tweened down to nothing) that more of them fit in a row than a
// count holds: every cell still fits in the one row, and the grid asks for that row's height (the
// count of cells that fit overflowed, and the cells were stacked in one column).
TEST_F(RectLayoutTest, AFlexibleGridOfCellsTooNarrowToCountLaysThemInOneRow)
{
    for (const float width : {1e-7f, 1e-30f, std::numeric_limits<float>::denorm_min()})
    {
        SCOPED_TRACE(width);
        SceneRuntime::Instance().Reset();
        auto [gridRect, grid, cells] = ThreeCellGrid({100, 300}, {width, 20}, {0, 5});
        LayoutRebuilder::ForceRebuildLayoutImmediate(gridRect);
        for (RectTransform* cell : cells)
        {
            EXPECT_NEAR(cell->GetWorldCorners()[1].y, 1000, 0.01f);
        }
        EXPECT_NEAR(LayoutUtility::GetPreferredHeight(gridRect), 20, 0.01f);
    }
}

TEST_F(RectLayoutTest, CanvasGroupsCombineDownTheHierarchy)
{
    GameObject* outer = GameObject::CreateUI("Outer");
    GameObject* inner = GameObject::CreateUI("Inner", outer->transform());
    GameObject* leaf = GameObject::CreateUI("Leaf", inner->transform());
    auto* g1 = outer->AddComponent<CanvasGroup>();
    auto* g2 = inner->AddComponent<CanvasGroup>();
    g1->alpha = 0.5f;
    g2->alpha = 0.5f;
    g1->blocksRaycasts = false;
    EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(leaf), 0.25f);
    EXPECT_FALSE(CanvasGroup::BlocksRaycasts(leaf));
    g2->ignoreParentGroups = true;
    EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(leaf), 0.5f);
    EXPECT_TRUE(CanvasGroup::BlocksRaycasts(leaf));
}

}  // namespace

#include "engine/scene/ui/Graphic.h"

namespace
{
// A popup's column grows with its wrapped texts: vertical group + content size fitter.
TEST_F(RectLayoutTest, ContentSizeFitterGrowsAColumnToItsWrappedTexts)
{
    SetScreen(1000, 1000, 96);
    RectTransform* canvas = MakeCanvas(CanvasScaler::ScaleMode::ConstantPixelSize);
    RectTransform* column = MakeRect(canvas, {.5f, .5f}, {.5f, .5f}, {.5f, 1}, {0, 0}, {100, 10}, "Column");
    auto* group = column->gameObject()->AddComponent<VerticalLayoutGroup>();
    group->padding = RectOffset{0, 0, 10, 10};
    group->spacing = 5;
    group->childForceExpandHeight = false;
    column->gameObject()->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    auto addText = [&](const std::string& value)
    {
        auto* text = GameObject::CreateUI("Text", column)->AddComponent<Text>();
        text->font = "Deterministic";  // the width model these numbers follow
        text->fontSize = 10;
        text->SetText(value);
        return text;
    };
    addText("Hello");                    // one line: 12
    auto* wrapped = addText("Hello Hello Hello Hello Hello");  // 122.5 px: wraps in the 100 px column
    LayoutRebuilder::ForceRebuildLayoutImmediate(column);
    const float wrappedHeight = wrapped->GetPreferredValues(wrapped->text(), 100).y;
    EXPECT_FLOAT_EQ(wrappedHeight, 24.0f);
    EXPECT_FLOAT_EQ(column->rect().height, 10 + 12 + 5 + 24 + 10);
    EXPECT_FLOAT_EQ(wrapped->rectTransform()->rect().width, 100);
    auto corners = wrapped->rectTransform()->GetWorldCorners();
    EXPECT_NEAR(corners[1].y, 500 - 10 - 12 - 5, 0.01f);  // the column hangs from its top pivot
}
}  // namespace

namespace
{
// A layout controller or element of the product that throws in one of the passes.
struct ThrowingLayout : Component, ILayoutElement, ILayoutGroup
{
    bool throwInInput = false;
    void CalculateLayoutInputHorizontal() override
    {
        if (throwInInput)
        {
            throw std::runtime_error("no input");
        }
    }
    void SetLayoutHorizontal() override
    {
        if (!throwInInput)
        {
            throw std::runtime_error("no layout");
        }
    }
    void SetLayoutVertical() override {}
};
}  // namespace

// A layout element or controller that throws is logged as its hook's exception, and the layout goes
// on: the other children of its group are placed, and the other layouts marked for the frame are
// rebuilt (the throw left the frame's layout step with them never placed, and their marks lost).
TEST_F(HorizontalLayoutTest, ALayoutPartThatThrowsLeavesTheRestLaidOut)
{
    for (const bool throwInInput : {false, true})
    {
        SCOPED_TRACE(throwInInput ? "input" : "controller");
        SceneRuntime::Instance().Reset();
        LayoutRebuilder::Reset();
        ZorvTesting::EngineLogCapture capture;
        RectTransform* row = nullptr;
        auto* group = MakeRow(row);
        group->childControlWidth = false;
        group->childControlHeight = false;
        group->childForceExpandWidth = false;
        group->childForceExpandHeight = false;
        // The thrower sits on a child of the row laid out first, in its own subtree.
        auto children = AddChildren(row, {50, 60});
        RectTransform* canvas = row->parent()->rectTransform();
        RectTransform* other =
            MakeRect(canvas, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {400, 100}, "Other");
        auto otherChildren = AddChildren(other, {80});
        Canvas::ForceUpdateCanvases();  // the marks of the set-up are done
        // The row is marked first, then the other layout.
        group->spacing = 30;
        group->padding.top = 15;
        auto* thrower = children[0]->gameObject()->AddComponent<ThrowingLayout>();
        thrower->throwInInput = throwInInput;
        LayoutRebuilder::MarkLayoutForRebuild(children[0]);
        other->gameObject()->AddComponent<HorizontalLayoutGroup>()->childControlWidth = false;

        EXPECT_NO_THROW(Canvas::ForceUpdateCanvases());
        EXPECT_EQ(capture.Messages(LogType::Exception).size(), 1u);
        EXPECT_NEAR(children[0]->GetWorldCorners()[0].x, 610, 0.01f);
        EXPECT_NEAR(children[1]->GetWorldCorners()[0].x, 610 + 50 + 30, 0.01f);
        EXPECT_NEAR(children[1]->GetWorldCorners()[1].y, 650 - 15, 0.01f);
        EXPECT_NEAR(otherChildren[0]->GetWorldCorners()[0].x, 600, 0.01f);
        EXPECT_FALSE(LayoutRebuilder::IsRebuildInProgress());
    }
}

namespace
{
// A layout controller of the product that, as it lays out, destroys an object at once: a list
// closing a row, or a panel closing itself, while a rebuild called outside the frame's layout step
// is under way.
struct ClosingLayout : Component, ILayoutGroup
{
    std::function<void()> onLayout;
    void SetLayoutHorizontal() override
    {
        if (auto close = std::exchange(onLayout, nullptr))
        {
            close();
        }
    }
    void SetLayoutVertical() override {}
};
}  // namespace

// A layout part that destroys objects at once while a rebuild walks them (its own object, its
// group, or a component beside it that the rebuild would call next) leaves the rest of the layout
// built, and the rebuild touches nothing destroyed (it walked freed objects and called freed
// components).
TEST_F(HorizontalLayoutTest, ALayoutPartDestroyingObjectsAtOnceLeavesTheRestLaidOut)
{
    enum class Closes
    {
        ItsObject,
        ItsGroup,
        TheNextController,
    };
    for (const Closes closes : {Closes::ItsObject, Closes::ItsGroup, Closes::TheNextController})
    {
        SCOPED_TRACE(static_cast<int>(closes));
        SceneRuntime::Instance().Reset();
        LayoutRebuilder::Reset();
        RectTransform* row = nullptr;
        auto* group = MakeRow(row);
        group->childControlWidth = false;
        group->childControlHeight = false;
        group->childForceExpandWidth = false;
        RectTransform* canvas = row->parent()->rectTransform();
        RectTransform* list =
            MakeRect(canvas, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {400, 100}, "List");
        list->gameObject()->AddComponent<HorizontalLayoutGroup>();
        row->SetParent(list, false);
        auto children = AddChildren(row, {50, 60});
        auto* closer = children[0]->gameObject()->AddComponent<ClosingLayout>();
        auto* next = children[0]->gameObject()->AddComponent<ClosingLayout>();
        int nextCalls = 0;
        next->onLayout = [&nextCalls] { ++nextCalls; };
        GameObject* first = children[0]->gameObject();
        GameObject* rowObject = row->gameObject();
        closer->onLayout = [&, first, rowObject]
        {
            switch (closes)
            {
                case Closes::ItsObject:
                    DestroyImmediate(first);
                    break;
                case Closes::ItsGroup:
                    DestroyImmediate(rowObject);
                    break;
                case Closes::TheNextController:
                    DestroyImmediate(next);
                    break;
            }
        };
        const Ref<GameObject> rowAlive(rowObject);
        LayoutRebuilder::ForceRebuildLayoutImmediate(list);
        EXPECT_FALSE(LayoutRebuilder::IsRebuildInProgress());
        EXPECT_EQ(nextCalls, 0);  // destroyed before its turn in every case
        if (closes == Closes::TheNextController)
        {
            // The second child is still placed by the row after the first one.
            EXPECT_NEAR(children[1]->GetWorldCorners()[0].x, children[0]->GetWorldCorners()[0].x + 50 + 20,
                        0.01f);
        }
        EXPECT_EQ(static_cast<bool>(rowAlive), closes != Closes::ItsGroup);
    }
}
