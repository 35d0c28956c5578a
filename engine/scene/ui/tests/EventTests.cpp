#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/core/Time.h"
#include "engine/scene/Colliders.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Physics.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/Transform.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/input/Input.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/EventSystem.h"
#include "engine/scene/ui/Graphic.h"
#include "engine/scene/ui/PhysicsRaycaster.h"
#include "engine/scene/ui/Selectable.h"
#include "testing/EngineLogCapture.h"

using namespace Engine;

namespace
{

class UIEventTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SceneRuntime::Instance().Reset();
        LayoutRebuilder::Reset();
        Screen::Reset();
        Input::Reset();
        DisplayInfo info;
        info.width = 1000;
        info.height = 1000;
        Screen::SetDisplay(info);
        system = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    }
    void TearDown() override
    {
        SceneRuntime::Instance().Reset();
        Input::Reset();
        Screen::Reset();
    }

    static GameObject* MakeCanvas(const char* name, int sortingOrder)
    {
        GameObject* go = GameObject::CreateUI(name);
        auto* canvas = go->AddComponent<Canvas>();
        canvas->sortingOrder = sortingOrder;
        go->AddComponent<CanvasScaler>();
        go->AddComponent<GraphicRaycaster>();
        return go;
    }

    // A canvas under `parent` that fills it and overrides sorting at `sortingOrder`, with no
    // raycaster of its own.
    static Canvas* MakeNestedSortingCanvas(const char* name, GameObject* parent, int sortingOrder)
    {
        auto* nested = GameObject::CreateUI(name, parent->transform());
        nested->transform()->rectTransform()->SetAnchorMin({0, 0});
        nested->transform()->rectTransform()->SetAnchorMax({1, 1});
        nested->transform()->rectTransform()->SetSizeDelta({0, 0});
        auto* canvas = nested->AddComponent<Canvas>();
        canvas->overrideSorting = true;
        canvas->sortingOrder = sortingOrder;
        return canvas;
    }

    template <class G = Image>
    static G* MakeGraphic(const char* name, GameObject* parent, Vector2 center, Vector2 size)
    {
        GameObject* go = GameObject::CreateUI(name, parent->transform());
        auto* rt = go->transform()->rectTransform();
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(center);
        return go->AddComponent<G>();
    }

    // A vertical scroll view of 400 by 400 around (500, 500) on `canvas`, without inertia, whose
    // content is 2000 high and stands at 500: a finger's drag moves it by as much.
    struct VerticalScrollView
    {
        Image* viewport;
        ScrollRect* scroll;
        RectTransform* content;
    };
    static VerticalScrollView MakeVerticalScrollView(GameObject* canvas)
    {
        auto* viewportImage = MakeGraphic("Viewport", canvas, {500, 500}, {400, 400});
        auto* scroll = viewportImage->gameObject()->AddComponent<ScrollRect>();
        auto* content =
            GameObject::CreateUI("Content", viewportImage->transform())->transform()->rectTransform();
        content->SetAnchorMin({0, 1});
        content->SetAnchorMax({1, 1});
        content->SetPivot({0.5f, 1});
        content->SetSizeDelta({0, 2000});
        content->SetAnchoredPosition({0, 500});
        scroll->content = content;
        scroll->viewport = viewportImage->rectTransform();
        scroll->horizontal = false;
        scroll->inertia = false;
        return {viewportImage, scroll, content};
    }

    std::vector<std::string> NamesAt(Vector2 point)
    {
        PointerEventData data;
        data.position = point;
        std::vector<RaycastResult> results;
        system->RaycastAll(data, results);
        std::vector<std::string> names;
        for (const auto& r : results)
        {
            names.push_back(r.gameObject->name);
        }
        return names;
    }

    void Frame()
    {
        Input::BeginFrame();
        system->Process();
    }

    EventSystem* system = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(UIEventTest, RaycastReturnsTopMostFirstAndCanvasGroupsThatBlockNothingHideTheirChildren)
{
    GameObject* main = MakeCanvas("Main", 0);
    MakeGraphic("Background", main, {500, 500}, {1000, 1000});
    auto* button = MakeGraphic("Button", main, {500, 500}, {200, 100});
    button->gameObject()->AddComponent<Button>();
    auto* label = MakeGraphic<Text>("Label", button->gameObject(), {0, 0}, {10, 10});
    label->raycastTarget = false;

    GameObject* popup = MakeCanvas("Popup", 10);
    auto* group = popup->AddComponent<CanvasGroup>();
    group->blocksRaycasts = false;
    MakeGraphic("Dim", popup, {500, 500}, {1000, 1000});

    EXPECT_EQ(NamesAt({500, 500}), (Names{"Button", "Background"}));
    EXPECT_EQ(NamesAt({100, 100}), (Names{"Background"}));
    group->blocksRaycasts = true;
    EXPECT_EQ(NamesAt({500, 500}), (Names{"Dim", "Button", "Background"}));  // a dim catches everything
    group->blocksRaycasts = false;

    button->raycastPadding = Vector4(0, 0, 150, 0);  // the right 150 px no longer catch rays
    EXPECT_EQ(NamesAt({590, 500}), (Names{"Background"}));
    EXPECT_EQ(NamesAt({410, 500}), (Names{"Button", "Background"}));
    button->raycastPadding = Vector4();

    main->GetComponent<GraphicRaycaster>()->SetEnabled(false);
    EXPECT_TRUE(NamesAt({500, 500}).empty());
}

// Box colliders under a screen point: the physics raycaster of a camera reports them nearest
// first, behind every canvas; a rotated, scaled box is hit where it is drawn, and the nearest-hit
// query gives its distance along the ray.
TEST_F(UIEventTest, PhysicsRaycasterHitsBoxCollidersNearestFirstBehindCanvases)
{
    auto* cameraObject = GameObject::Create("Camera");
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->SetAspect(1.0f);
    cameraObject->transform()->SetPosition({0, 0, -10});
    cameraObject->AddComponent<PhysicsRaycaster>();
    const auto box = [](const char* name, Vector3 at, Vector3 size)
    {
        auto* go = GameObject::Create(name);
        go->transform()->SetPosition(at);
        go->AddComponent<BoxCollider>()->size = size;
        return go;
    };
    box("Far", {0, 0, 5}, {1, 1, 1});
    box("Near", {0, 0, 0}, {1, 1, 1});
    GameObject* turned = box("Turned", {3, 0, 0}, {1, 1, 1});
    turned->transform()->SetLocalScale({2, 2, 2});
    turned->transform()->SetRotation(Quaternion::Euler(0, 45, 0));
    box("Off", {0, 5, 0}, {1, 1, 1})->layer = 2;  // "Ignore Raycast"

    EXPECT_EQ(NamesAt({500, 500}), (Names{"Near", "Far"}));
    const Vector3 turnedCentre = camera->WorldToScreenPoint({3, 0, 0});
    EXPECT_EQ(NamesAt({turnedCentre.x, turnedCentre.y}), (Names{"Turned"}));
    const Vector3 offCentre = camera->WorldToScreenPoint({0, 5, 0});
    EXPECT_TRUE(NamesAt({offCentre.x, offCentre.y}).empty());

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0, -10}, {0, 0, 1}), hit));
    EXPECT_EQ(hit.collider->gameObject()->name, "Near");
    EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
    EXPECT_FALSE(Physics::Raycast(Ray({0, 0, -10}, {0, 0, 1}), hit, 9.0f));
    // √2 half-diagonal of the turned, doubled box: the ray along x enters it 3 − √2 from the origin.
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {1, 0, 0}), hit));
    EXPECT_EQ(hit.collider->gameObject()->name, "Near") << "starts inside Near";
    ASSERT_TRUE(Physics::Raycast(Ray({0.6f, 0, 0}, {1, 0, 0}), hit));
    EXPECT_EQ(hit.collider->gameObject()->name, "Turned");
    EXPECT_NEAR(hit.point.x, 3.0f - 1.41421356f, 1e-3f);

    GameObject* main = MakeCanvas("Main", 0);
    MakeGraphic("Background", main, {500, 500}, {1000, 1000});
    EXPECT_EQ(NamesAt({500, 500}), (Names{"Background", "Near", "Far"}));
}

// The physics raycaster hits what its camera draws: nothing for a point outside the camera's part
// of the screen, and nothing past the far plane.
TEST_F(UIEventTest, PhysicsRaycasterHitsOnlyWhatItsCameraDraws)
{
    auto* cameraObject = GameObject::Create("Camera");
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->SetAspect(1.0f);
    camera->nearClipPlane = 1.0f;
    camera->farClipPlane = 20.0f;
    cameraObject->transform()->SetPosition({0, 0, -10});
    cameraObject->AddComponent<PhysicsRaycaster>();
    const auto box = [](const char* name, Vector3 at)
    {
        auto* go = GameObject::Create(name);
        go->transform()->SetPosition(at);
        go->AddComponent<BoxCollider>()->size = {1, 1, 1};
    };
    box("Drawn", {0, 0, 9});     // its front face 18.5 in front of the camera
    box("PastFar", {0, 0, 11});  // 20.5 to 21.5
    box("Corner", {3, 3, 9});    // seen off the axis, within the far plane
    const Vector3 corner = camera->WorldToScreenPoint({3, 3, 8.5f});
    EXPECT_EQ(NamesAt({500, 500}), (Names{"Drawn"}));
    EXPECT_EQ(NamesAt({corner.x, corner.y}), (Names{"Corner"}));

    // Drawn in the left half of the screen only: the right half sees nothing of it.
    // "Beside" lies where the point (750, 500) leads the camera's rays, outside what it draws.
    camera->SetRect(Rect(0.0f, 0.0f, 0.5f, 1.0f));
    const Vector3 centre = camera->ViewportToScreenPoint({0.5f, 0.5f, 0.0f});
    EXPECT_EQ(NamesAt({centre.x, centre.y}), (Names{"Drawn"}));
    const Vector3 beside = camera->ViewportToWorldPoint({1.5f, 0.5f, 10.0f});
    box("Beside", beside);
    EXPECT_TRUE(NamesAt({750, 500}).empty());
    EXPECT_EQ(NamesAt({centre.x, centre.y}), (Names{"Drawn"}));
}

// Panels that are canvases of their own, each with its raycaster, inside one root canvas draw in
// the root's hierarchy order: a later panel covers an earlier one, and so it takes the pointer,
// however many graphics the earlier panel holds.
TEST_F(UIEventTest, NestedCanvasesWithTheirOwnRaycastersHitInTheRootsDrawingOrder)
{
    GameObject* root = MakeCanvas("Root", 0);
    const auto panel = [&](const char* name)
    {
        GameObject* go = GameObject::CreateUI(name, root->transform());
        auto* rt = go->transform()->rectTransform();
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({1, 1});
        rt->SetSizeDelta({0, 0});
        rt->SetAnchoredPosition({0, 0});
        go->AddComponent<Canvas>();
        go->AddComponent<GraphicRaycaster>();
        return go;
    };
    GameObject* navigation = panel("Navigation");
    MakeGraphic("NavBar", navigation, {500, 100}, {1000, 200});
    MakeGraphic("NavBack", navigation, {100, 100}, {150, 150});
    MakeGraphic("NavNext", navigation, {900, 100}, {150, 150});
    GameObject* popups = panel("Popups");
    MakeGraphic("Dim", popups, {500, 500}, {1000, 1000});
    MakeGraphic("RootOverlay", root, {500, 500}, {100, 100});

    EXPECT_EQ(NamesAt({900, 100}), (Names{"Dim", "NavNext", "NavBar"}));
    EXPECT_EQ(NamesAt({500, 500}), (Names{"RootOverlay", "Dim"}));
    popups->SetActive(false);
    EXPECT_EQ(NamesAt({900, 100}), (Names{"NavNext", "NavBar"}));

    // Switching a panel's raycaster off makes the panel ignore the pointer; the root's raycaster
    // does not take its graphics over.
    navigation->GetComponent<GraphicRaycaster>()->SetEnabled(false);
    EXPECT_TRUE(NamesAt({900, 100}).empty());
    navigation->GetComponent<GraphicRaycaster>()->SetEnabled(true);
    EXPECT_EQ(NamesAt({900, 100}), (Names{"NavNext", "NavBar"}));
}

// A canvas without a raycaster inside a panel that has one (a list that overrides sorting inside a
// view) is hit through the panel's raycaster only: once, and not at all while the panel's
// raycaster is off (the view ignores the pointer; the root must not take its graphics over).
TEST_F(UIEventTest, ACanvasWithoutARaycasterIsHitThroughTheNearestCanvasThatHasOne)
{
    GameObject* root = MakeCanvas("Root", 0);
    MakeGraphic("RootPanel", root, {500, 500}, {1000, 1000});
    GameObject* view = GameObject::CreateUI("View", root->transform());
    auto* viewRect = view->transform()->rectTransform();
    viewRect->SetAnchorMin({0, 0});
    viewRect->SetAnchorMax({1, 1});
    viewRect->SetSizeDelta({0, 0});
    view->AddComponent<Canvas>();
    auto* viewRaycaster = view->AddComponent<GraphicRaycaster>();
    MakeGraphic("ViewBar", view, {500, 100}, {1000, 200});
    Canvas* list = MakeNestedSortingCanvas("List", view, 0);
    list->overrideSorting = false;
    MakeGraphic("Row", list->gameObject(), {500, 500}, {200, 50});

    EXPECT_EQ(NamesAt({500, 500}), (Names{"Row", "RootPanel"}));
    EXPECT_EQ(NamesAt({500, 100}), (Names{"ViewBar", "RootPanel"}));
    viewRaycaster->SetEnabled(false);
    EXPECT_EQ(NamesAt({500, 500}), (Names{"RootPanel"}));
    EXPECT_EQ(NamesAt({500, 100}), (Names{"RootPanel"}));
    viewRaycaster->SetEnabled(true);
    list->overrideSorting = true;  // drawn at its own order, still hit through the view's raycaster
    list->sortingOrder = 3;
    EXPECT_EQ(NamesAt({500, 500}), (Names{"Row", "RootPanel"}));
    viewRaycaster->SetEnabled(false);
    EXPECT_EQ(NamesAt({500, 500}), (Names{"RootPanel"}));
}

// A nested canvas that overrides sorting draws at its own sorting order, among the root canvases;
// without a raycaster of its own it is hit through its root's, and still at its own order: a
// root drawn above it covers it, however high its own root sorts.
TEST_F(UIEventTest, ANestedCanvasThatOverridesSortingIsHitAtItsOwnOrder)
{
    GameObject* high = MakeCanvas("High", 10);
    MakeGraphic("HighPanel", high, {100, 100}, {100, 100});
    Canvas* nestedCanvas = MakeNestedSortingCanvas("Nested", high, 5);
    MakeGraphic("Under", nestedCanvas->gameObject(), {500, 500}, {100, 100});
    GameObject* middle = MakeCanvas("Middle", 7);
    MakeGraphic("Over", middle, {500, 500}, {1000, 1000});

    EXPECT_EQ(NamesAt({500, 500}), (Names{"Over", "Under"}));
    EXPECT_EQ(NamesAt({100, 100}), (Names{"HighPanel", "Over"}));
    nestedCanvas->sortingOrder = 8;
    EXPECT_EQ(NamesAt({500, 500}), (Names{"Under", "Over"}));
}

// Root canvases of the same sorting order draw in the order they were enabled, the later on top:
// a press lands on the one drawn on top, however many graphics the one below it holds.
TEST_F(UIEventTest, RootCanvasesOfTheSameSortingOrderAreHitInTheOrderTheyDraw)
{
    GameObject* back = MakeCanvas("Back", 0);
    MakeGraphic("BackPanel", back, {500, 500}, {1000, 1000});
    MakeGraphic("BackList", back, {500, 500}, {400, 400});
    MakeGraphic("BackRow", back, {500, 500}, {200, 100});
    GameObject* front = MakeCanvas("Front", 0);
    MakeGraphic("FrontSheet", front, {500, 500}, {600, 600});

    EXPECT_EQ(NamesAt({500, 500}), (Names{"FrontSheet", "BackRow", "BackList", "BackPanel"}));
    EXPECT_EQ(NamesAt({50, 50}), (Names{"BackPanel"}));
    back->GetComponent<Canvas>()->SetEnabled(false);
    back->GetComponent<Canvas>()->SetEnabled(true);  // enabled again, it now draws on top
    EXPECT_EQ(NamesAt({500, 500}), (Names{"BackRow", "BackList", "BackPanel", "FrontSheet"}));

    // A nested canvas that overrides sorting takes its place among the roots of its order as
    // they do, though it is hit through its own root's raycaster, which sorts higher.
    front->SetActive(false);
    back->SetActive(false);
    GameObject* high = MakeCanvas("High", 10);
    Canvas* nested = MakeNestedSortingCanvas("Nested", high, 5);
    MakeGraphic("NestedPanel", nested->gameObject(), {500, 500}, {200, 200});
    GameObject* later = MakeCanvas("Later", 5);
    MakeGraphic("LaterPanel", later, {500, 500}, {200, 200});
    EXPECT_EQ(NamesAt({500, 500}), (Names{"LaterPanel", "NestedPanel"}));
}

// Canvases draw by sorting layer before sorting order: a canvas on a higher layer covers one with
// a higher order on a lower layer, and so catches the pointer first. A nested canvas that overrides
// sorting draws on its own layer, one that does not on its root's.
TEST_F(UIEventTest, CanvasesOnAHigherSortingLayerAreHitFirstWhateverTheirOrder)
{
    GameObject* bottom = MakeCanvas("Bottom", 10);
    MakeGraphic("BottomPanel", bottom, {500, 500}, {1000, 1000});
    GameObject* top = MakeCanvas("Top", 0);
    top->GetComponent<Canvas>()->sortingLayerID = 1;
    MakeGraphic("TopPanel", top, {500, 500}, {400, 400});
    EXPECT_EQ(NamesAt({500, 500}), (Names{"TopPanel", "BottomPanel"}));

    Canvas* plain = MakeNestedSortingCanvas("Plain", top, 0);
    plain->overrideSorting = false;
    plain->sortingLayerID = 0;  // not its own: it draws with its root
    MakeGraphic("PlainPanel", plain->gameObject(), {500, 500}, {200, 200});
    Canvas* raised = MakeNestedSortingCanvas("Raised", bottom, -5);
    raised->sortingLayerID = 2;
    MakeGraphic("RaisedPanel", raised->gameObject(), {500, 500}, {100, 100});
    EXPECT_EQ(NamesAt({500, 500}), (Names{"RaisedPanel", "PlainPanel", "TopPanel", "BottomPanel"}));
}

// Overlay canvases draw after every camera, so they cover a canvas drawn by a camera whatever its
// sorting order; one set to a camera without a camera draws as an overlay.
TEST_F(UIEventTest, OverlayCanvasesAreHitBeforeCanvasesACameraDraws)
{
    auto* camera = GameObject::Create("Camera")->AddComponent<Camera>();
    GameObject* blurred = MakeCanvas("Blurred", 10);
    blurred->GetComponent<Canvas>()->renderMode = RenderMode::ScreenSpaceCamera;
    blurred->GetComponent<Canvas>()->worldCamera = camera;
    MakeGraphic("BlurredPanel", blurred, {500, 500}, {1000, 1000});
    GameObject* popup = MakeCanvas("Popup", 0);
    MakeGraphic("PopupWindow", popup, {500, 500}, {400, 400});

    EXPECT_EQ(NamesAt({500, 500}), (Names{"PopupWindow", "BlurredPanel"}));
    blurred->GetComponent<Canvas>()->worldCamera = nullptr;
    EXPECT_EQ(NamesAt({500, 500}), (Names{"BlurredPanel", "PopupWindow"}));
    blurred->GetComponent<Canvas>()->worldCamera = camera;
    blurred->GetComponent<Canvas>()->renderMode = RenderMode::ScreenSpaceOverlay;
    EXPECT_EQ(NamesAt({500, 500}), (Names{"BlurredPanel", "PopupWindow"}));
}

// A box collider whose transform collapses it (scaled to nothing, on one axis or under a parent
// scaled so) has no inverse: a ray far away from it must not hit it.
TEST_F(UIEventTest, PhysicsRaycastsMissBoxesScaledToNothing)
{
    for (Vector3 scale : {Vector3{0, 0, 0}, Vector3{1, 0, 1}, Vector3{0, 1, 1}})
    {
        SCOPED_TRACE(scale.ToString());
        SetUp();
        auto* holder = GameObject::Create("Holder");
        holder->transform()->SetPosition({0, 0, 5});
        auto* box = GameObject::Create("Box", holder->transform());
        box->AddComponent<BoxCollider>();
        box->transform()->SetLocalScale(scale);
        RaycastHit hit;
        EXPECT_FALSE(Physics::Raycast(Ray({40, 30, -10}, {0, 0, 1}), hit));
        box->transform()->SetLocalScale({1, 1, 1});
        holder->transform()->SetLocalScale(scale);
        EXPECT_FALSE(Physics::Raycast(Ray({40, 30, -10}, {0, 0, 1}), hit));
        holder->transform()->SetLocalScale({1, 1, 1});
        ASSERT_TRUE(Physics::Raycast(Ray({0, 0, -10}, {0, 0, 1}), hit));
        EXPECT_NEAR(hit.distance, 14.5f, 1e-4f);
        TearDown();
    }
}

// A layer number outside 0 to 31 (a layer looked up by a name the table lacks gives -1) reads as
// the renderer reads it, modulo 32, in the layer mask of a ray.
TEST_F(UIEventTest, PhysicsRaycastsReadLayersOutsideTheTableModulo32)
{
    auto* go = GameObject::Create("Box");
    go->AddComponent<BoxCollider>();
    go->transform()->SetPosition({0, 0, 5});
    const Ray ray({0, 0, -10}, {0, 0, 1});
    const struct
    {
        int layer;
        int mask;
        bool hit;
    } cases[] = {
        {-1, static_cast<int>(LayerMask::MaskOf(31)), true},
        {-1, ~static_cast<int>(LayerMask::MaskOf(31)), false},
        {33, static_cast<int>(LayerMask::MaskOf(1)), true},
        {34, Physics::DefaultRaycastLayers, false},  // 34 is layer 2, "Ignore Raycast"
        {40, static_cast<int>(LayerMask::MaskOf(8)), true},
    };
    for (const auto& c : cases)
    {
        go->layer = c.layer;
        RaycastHit hit;
        EXPECT_EQ(Physics::Raycast(ray, hit, std::numeric_limits<float>::infinity(), c.mask), c.hit)
            << "layer " << c.layer << ", mask " << c.mask;
    }
}

// A ray without a usable direction or origin hits no box, and a box tested on its own reports no
// hit of NaNs.
TEST_F(UIEventTest, PhysicsRaysWithoutAFiniteDirectionOrOriginHitNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto* go = GameObject::Create("Box");
    auto* box = go->AddComponent<BoxCollider>();
    go->transform()->SetPosition({0, 0, 5});
    const struct
    {
        Vector3 origin;
        Vector3 direction;
    } rays[] = {
        {{0, 0, 0}, {0, 0, 0}},    {{0, 0, 0}, {nan, nan, nan}}, {{0, 0, 0}, {0, nan, 1}},
        {{3, 3, 0}, {nan, 0, 0}},  {{0, 0, 5}, {0, inf, 0}},     {{nan, 0, 0}, {0, 0, 1}},
        {{0, 0, -inf}, {0, 0, 1}},
    };
    for (const auto& r : rays)
    {
        Ray ray;
        ray.origin = r.origin;
        ray.direction = r.direction;
        const std::string label = r.origin.ToString() + " along " + r.direction.ToString();
        RaycastHit hit;
        EXPECT_FALSE(Physics::IntersectBox(ray, *box, hit)) << label << ": at " << hit.distance;
        EXPECT_FALSE(Physics::Raycast(ray, hit)) << label;
    }
    RaycastHit hit;
    ASSERT_TRUE(Physics::IntersectBox(Ray({0, 0, 0}, {0, 0, 1}), *box, hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
}

// A box whose centre or size is not a number (measured from a mesh with a NaN vertex) has no
// extent: every slab test with it is false, and it must not be hit by every ray at its origin.
TEST_F(UIEventTest, PhysicsRaycastsMissBoxesWhoseCentreOrSizeIsNotANumber)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto* go = GameObject::Create("Box");
    go->transform()->SetPosition({0, 0, 5});
    auto* box = go->AddComponent<BoxCollider>();
    const struct
    {
        Vector3 center;
        Vector3 size;
    } boxes[] = {
        {{0, 0, 0}, {nan, nan, nan}},
        {{0, 0, 0}, {1, nan, 1}},
        {{nan, 0, 0}, {1, 1, 1}},
        {{nan, nan, nan}, {1, 1, 1}},
    };
    for (const auto& b : boxes)
    {
        box->center = b.center;
        box->size = b.size;
        const std::string label = "centre " + b.center.ToString() + ", size " + b.size.ToString();
        RaycastHit hit;
        // Away from the box, and straight at where it stands.
        EXPECT_FALSE(Physics::IntersectBox(Ray({40, 30, -10}, {0, 0, -1}), *box, hit)) << label;
        EXPECT_FALSE(Physics::Raycast(Ray({40, 30, -10}, {0, 0, -1}), hit)) << label;
        EXPECT_FALSE(Physics::Raycast(Ray({0, 0, -10}, {0, 0, 1}), hit)) << label;
    }
    box->center = Vector3{0, 0, 0};
    box->size = Vector3{1, 1, 1};
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0, -10}, {0, 0, 1}), hit));
    EXPECT_NEAR(hit.distance, 14.5f, 1e-4f);
}

// An element scaled to nothing (an icon before it pops in) covers no point, on its own scale or
// its parent's; a flat z scale leaves a screen rectangle as it is.
TEST_F(UIEventTest, AGraphicScaledToNothingCatchesNoRay)
{
    GameObject* main = MakeCanvas("Main", 0);
    MakeGraphic("Background", main, {500, 500}, {1000, 1000});
    auto* holder = MakeGraphic("Holder", main, {500, 500}, {200, 200});
    holder->raycastTarget = false;
    auto* icon = MakeGraphic("Icon", holder->gameObject(), {100, 100}, {100, 100});
    for (Vector3 scale : {Vector3{0, 0, 0}, Vector3{0, 1, 1}, Vector3{1, 0, 1}})
    {
        SCOPED_TRACE(scale.ToString());
        icon->rectTransform()->SetLocalScale(scale);
        EXPECT_EQ(NamesAt({500, 500}), (Names{"Background"}));
        EXPECT_EQ(NamesAt({100, 900}), (Names{"Background"}));
        icon->rectTransform()->SetLocalScale({1, 1, 1});
        holder->rectTransform()->SetLocalScale(scale);
        EXPECT_EQ(NamesAt({500, 500}), (Names{"Background"}));
        EXPECT_EQ(NamesAt({900, 100}), (Names{"Background"}));
        holder->rectTransform()->SetLocalScale({1, 1, 1});
    }
    icon->rectTransform()->SetLocalScale({1, 1, 0});
    EXPECT_EQ(NamesAt({500, 500}), (Names{"Icon", "Background"}));
    EXPECT_EQ(NamesAt({100, 900}), (Names{"Background"}));
}

// An element turned out of the screen's plane (a card half way through a flip) is drawn narrower:
// it catches the pointer where it is drawn, not over the width it has flat, and turned edge-on
// it catches nothing (it covered a band across the whole screen).
TEST_F(UIEventTest, AGraphicTurnedOutOfTheScreenPlaneCatchesThePointerWhereItIsDrawn)
{
    GameObject* main = MakeCanvas("Main", 0);
    MakeGraphic("Background", main, {500, 500}, {1000, 1000});
    auto* card = MakeGraphic("Card", main, {500, 500}, {200, 200});
    const struct
    {
        Vector3 euler;
        Vector2 inside;
        Vector2 outside;
    } cases[] = {
        // Half as wide about y (cos 60°): it spans 450 to 550 on the screen.
        {{0, 60, 0}, {540, 500}, {580, 500}},
        {{0, -60, 0}, {460, 500}, {420, 500}},
        // Half as tall about x.
        {{60, 0, 0}, {500, 540}, {500, 580}},
        // Edge-on: nothing far off its centre.
        {{0, 90, 0}, {500, 300}, {900, 500}},
        {{90, 0, 0}, {300, 500}, {500, 900}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.euler.ToString());
        card->rectTransform()->SetLocalRotation(Quaternion::Euler(c.euler));
        if (c.euler.x != 90 && c.euler.y != 90)
        {
            EXPECT_EQ(NamesAt(c.inside), (Names{"Card", "Background"}));
        }
        EXPECT_EQ(NamesAt(c.outside), (Names{"Background"}));
    }
    // The same as a mask: a turned viewport clips its rows where it is drawn.
    card->rectTransform()->SetLocalRotation(Quaternion::Euler({0, 60, 0}));
    card->raycastTarget = false;
    card->gameObject()->AddComponent<Mask>()->showMaskGraphic = false;
    MakeGraphic("Row", card->gameObject(), {100, 100}, {1000, 20});
    EXPECT_EQ(NamesAt({540, 500}), (Names{"Row", "Background"}));
    EXPECT_EQ(NamesAt({580, 500}), (Names{"Background"}));
    // Flat again, as before.
    card->rectTransform()->SetLocalRotation(Quaternion::identity);
    EXPECT_EQ(NamesAt({580, 500}), (Names{"Row", "Background"}));
}

TEST_F(UIEventTest, MaskClipsRaycastsToItsRectangle)
{
    GameObject* main = MakeCanvas("Main", 0);
    auto* viewport = MakeGraphic("Viewport", main, {500, 500}, {100, 100});
    viewport->raycastTarget = false;
    viewport->gameObject()->AddComponent<Mask>()->showMaskGraphic = false;
    MakeGraphic("Row", viewport->gameObject(), {50, 50}, {400, 20});
    EXPECT_EQ(NamesAt({500, 500}), (Names{"Row"}));
    EXPECT_TRUE(NamesAt({600, 500}).empty());  // the row reaches there, the mask does not
}

// A canvas that overrides sorting draws in its own place, unclipped by the masks above it (a list
// dropping out of a scroll view): it catches the pointer where it is drawn, and a mask of its own
// still clips it.
TEST_F(UIEventTest, MasksAboveACanvasThatOverridesSortingDoNotClipIt)
{
    GameObject* main = MakeCanvas("Main", 0);
    auto* viewport = MakeGraphic("Viewport", main, {500, 500}, {100, 100});
    viewport->raycastTarget = false;
    viewport->gameObject()->AddComponent<Mask>()->showMaskGraphic = false;
    auto* dropdown = MakeGraphic("Dropdown", viewport->gameObject(), {50, 50}, {400, 100});
    dropdown->raycastTarget = false;
    auto* canvas = dropdown->gameObject()->AddComponent<Canvas>();
    canvas->overrideSorting = true;
    canvas->sortingOrder = 1;
    MakeGraphic("List", dropdown->gameObject(), {200, 50}, {400, 20});
    EXPECT_EQ(NamesAt({500, 500}), (Names{"List"}));
    EXPECT_EQ(NamesAt({650, 500}), (Names{"List"}));
    dropdown->gameObject()->AddComponent<RectMask2D>()->padding = Vector4(0, 0, 100, 0);  // x 300 to 600
    EXPECT_TRUE(NamesAt({650, 500}).empty());
    EXPECT_EQ(NamesAt({550, 500}), (Names{"List"}));
}

TEST_F(UIEventTest, RectMask2DClipsRaycastsToItsPaddedRectangleAsItDraws)
{
    GameObject* main = MakeCanvas("Main", 0);
    auto* viewport = MakeGraphic("Viewport", main, {500, 500}, {100, 100});
    viewport->raycastTarget = false;
    viewport->gameObject()->AddComponent<RectMask2D>()->padding = Vector4(10, 0, 30, 0);  // x 460 to 520
    MakeGraphic("Row", viewport->gameObject(), {50, 50}, {400, 20});
    EXPECT_EQ(NamesAt({500, 500}), (Names{"Row"}));
    EXPECT_TRUE(NamesAt({455, 500}).empty());
    EXPECT_TRUE(NamesAt({530, 500}).empty());  // inside the rectangle, cut by the padding
}

TEST_F(UIEventTest, ClickNeedsPressAndReleaseOnTheSameObject)
{
    GameObject* main = MakeCanvas("Main", 0);
    auto* image = MakeGraphic("Button", main, {500, 500}, {200, 100});
    auto* button = image->gameObject()->AddComponent<Button>();
    MakeGraphic("Other", main, {100, 100}, {100, 100});
    int clicks = 0;
    auto id = button->onClick.AddListener([&] { ++clicks; });

    Input::InjectMousePosition({500, 500});
    Input::InjectMouseButton(0, true);
    Frame();
    EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Pressed);
    Input::InjectMouseButton(0, false);
    Frame();
    EXPECT_EQ(clicks, 1);

    Input::InjectMouseButton(0, true);
    Frame();
    Input::InjectMousePosition({100, 100});
    Input::InjectMouseButton(0, false);
    Frame();
    EXPECT_EQ(clicks, 1);  // released elsewhere

    button->SetInteractable(false);
    Input::InjectMousePosition({500, 500});
    Input::InjectMouseButton(0, true);
    Frame();
    Input::InjectMouseButton(0, false);
    Frame();
    EXPECT_EQ(clicks, 1);
    button->SetInteractable(true);

    button->onClick.RemoveListener(id);
    button->onClick.Invoke();
    EXPECT_EQ(clicks, 1);
}

// A view hidden while the pointer presses or hovers its button never gets that pointer's release or
// exit: shown again, the button starts from its normal state, not stuck pressed or highlighted.
TEST_F(UIEventTest, AButtonHiddenWhilePressedOrHoveredIsNormalWhenShownAgain)
{
    GameObject* main = MakeCanvas("Main", 0);
    MakeGraphic("Background", main, {500, 500}, {1000, 1000});
    auto* view = GameObject::CreateUI("View", main->transform());
    view->transform()->rectTransform()->SetAnchorMin({0, 0});
    view->transform()->rectTransform()->SetAnchorMax({1, 1});
    view->transform()->rectTransform()->SetSizeDelta({0, 0});
    auto* button = MakeGraphic("Button", view, {500, 500}, {200, 100})->gameObject()->AddComponent<Button>();
    for (bool pressed : {true, false})
    {
        SCOPED_TRACE(pressed ? "pressed" : "hovered");
        Input::InjectMousePosition({500, 500});
        Input::InjectMouseButton(0, true);
        if (!pressed)
        {
            Input::InjectMouseButton(0, false);
        }
        Frame();
        ASSERT_EQ(button->currentSelectionState(),
                  pressed ? Selectable::SelectionState::Pressed : Selectable::SelectionState::Highlighted);
        view->SetActive(false);
        Input::InjectMousePosition({100, 100});
        Input::InjectMouseButton(0, false);
        Frame();
        view->SetActive(true);
        Frame();
        EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Normal);
    }
}

// An object the pointer hovers, presses or drags can be destroyed between frames (a popup closed
// by its own button), or by its own handler while the event is delivered: the pointer forgets it,
// and the next frames reach only what is left.
TEST_F(UIEventTest, APointerForgetsObjectsDestroyedWhileItHoversPressesOrDragsThem)
{
    struct Logger : Component,
                    IPointerEnterHandler,
                    IPointerExitHandler,
                    IPointerDownHandler,
                    IPointerUpHandler,
                    IPointerClickHandler,
                    IDragHandler,
                    IEndDragHandler
    {
        std::vector<std::string>* log = nullptr;
        GameObject* destroyOnDown = nullptr;
        void Note(const char* what) { log->push_back(gameObject()->name + " " + what); }
        void OnPointerEnter(PointerEventData&) override { Note("enter"); }
        void OnPointerExit(PointerEventData&) override { Note("exit"); }
        void OnPointerDown(PointerEventData&) override
        {
            if (destroyOnDown != nullptr)
            {
                DestroyImmediate(destroyOnDown);
            }
        }
        void OnPointerUp(PointerEventData&) override { Note("up"); }
        void OnPointerClick(PointerEventData&) override { Note("click"); }
        void OnDrag(PointerEventData&) override { Note("drag"); }
        void OnEndDrag(PointerEventData&) override { Note("end drag"); }
    };
    enum class Gone
    {
        WhileHovered,
        WhilePressed,
        WhileDragged,
        ByItsOwnPress,
    };
    for (Gone gone : {Gone::WhileHovered, Gone::WhilePressed, Gone::WhileDragged, Gone::ByItsOwnPress})
    {
        SCOPED_TRACE(static_cast<int>(gone));
        SetUp();
        std::vector<std::string> log;
        GameObject* main = MakeCanvas("Main", 0);
        auto* back =
            MakeGraphic("Back", main, {500, 500}, {1000, 1000})->gameObject()->AddComponent<Logger>();
        auto* popup = MakeGraphic("Popup", main, {500, 500}, {200, 200})->gameObject();
        auto* item = MakeGraphic("Item", popup, {100, 100}, {100, 100})->gameObject()->AddComponent<Logger>();
        back->log = item->log = &log;
        if (gone == Gone::ByItsOwnPress)
        {
            item->destroyOnDown = popup;
        }

        Input::InjectMousePosition({500, 500});
        Input::InjectMouseButton(0, true);
        if (gone == Gone::WhileHovered)
        {
            Input::InjectMouseButton(0, false);  // clicked, and still over it
        }
        Frame();
        if (gone == Gone::WhileDragged)
        {
            Input::InjectMousePosition({530, 500});
            Frame();
        }
        if (gone != Gone::ByItsOwnPress)
        {
            ASSERT_EQ(system->GetPointerData(-1)->pointerEnter, item->gameObject());
            DestroyImmediate(popup);
        }
        log.clear();

        Input::InjectMousePosition({100, 100});
        Input::InjectMouseButton(0, false);
        Frame();
        const PointerEventData* data = system->GetPointerData(-1);
        EXPECT_EQ(data->pointerPress, nullptr);
        EXPECT_EQ(data->pointerDrag, nullptr);
        EXPECT_EQ(data->lastPress, nullptr);
        EXPECT_EQ(data->pointerEnter, back->gameObject());
        EXPECT_EQ(data->hovered, (std::vector<GameObject*>{back->gameObject(), main}));
        EXPECT_EQ(log, (std::vector<std::string>{"Back enter"}));
        TearDown();
    }
}

// A finger or the mouse held down and moved off the pressed element leaves it: the element hears
// the exit then (a long press or a repeating button stops on it), not only once it is lifted, and
// hears the enter again when the pointer comes back before the release.
TEST_F(UIEventTest, APointerHeldDownLeavesAndReentersTheElementItPressed)
{
    struct Logger : Component,
                    IPointerEnterHandler,
                    IPointerExitHandler,
                    IPointerUpHandler,
                    IPointerClickHandler
    {
        std::vector<std::string>* log = nullptr;
        void Note(const char* what) { log->push_back(gameObject()->name + " " + what); }
        void OnPointerEnter(PointerEventData&) override { Note("enter"); }
        void OnPointerExit(PointerEventData&) override { Note("exit"); }
        void OnPointerUp(PointerEventData&) override { Note("up"); }
        void OnPointerClick(PointerEventData&) override { Note("click"); }
    };
    for (bool touch : {false, true})
    {
        SCOPED_TRACE(touch ? "touch" : "mouse");
        SetUp();
        std::vector<std::string> log;
        GameObject* main = MakeCanvas("Main", 0);
        auto* back =
            MakeGraphic("Back", main, {500, 500}, {1000, 1000})->gameObject()->AddComponent<Logger>();
        auto* button =
            MakeGraphic("Button", main, {500, 500}, {200, 100})->gameObject()->AddComponent<Logger>();
        back->log = button->log = &log;
        const auto pointer = [&](TouchPhase phase, Vector2 position)
        {
            if (touch)
            {
                Input::InjectTouch(0, phase, position);
            }
            else
            {
                Input::InjectMousePosition(position);
                Input::InjectMouseButton(0, phase != TouchPhase::Ended);
            }
            Frame();
        };
        pointer(TouchPhase::Began, {500, 500});
        EXPECT_EQ(log, (Names{"Button enter"}));
        log.clear();
        pointer(TouchPhase::Moved, {100, 100});
        EXPECT_EQ(log, (Names{"Button exit", "Back enter"}));
        log.clear();
        pointer(TouchPhase::Moved, {510, 500});
        EXPECT_EQ(log, (Names{"Back exit", "Button enter"}));
        log.clear();
        pointer(TouchPhase::Ended, {510, 500});
        EXPECT_EQ(log, touch ? (Names{"Button up", "Button click", "Button exit"})
                             : (Names{"Button up", "Button click"}));
        TearDown();
    }
}

// The element the pointer hovers can be destroyed under a parent that heard the enter through it
// (an icon of a card). When the pointer then reaches nothing, or the finger lifts, the parent hears
// its exit: a card or button does not stay highlighted until another element is hovered.
TEST_F(UIEventTest, AParentOfADestroyedHoveredElementHearsTheExitWhenThePointerReachesNothing)
{
    struct Logger : Component, IPointerEnterHandler, IPointerExitHandler
    {
        std::vector<std::string>* log = nullptr;
        void OnPointerEnter(PointerEventData&) override { log->push_back(gameObject()->name + " enter"); }
        void OnPointerExit(PointerEventData&) override { log->push_back(gameObject()->name + " exit"); }
    };
    for (bool touch : {false, true})
    {
        SCOPED_TRACE(touch ? "touch" : "mouse");
        SetUp();
        std::vector<std::string> log;
        GameObject* main = MakeCanvas("Main", 0);
        auto* card = GameObject::CreateUI("Card", main->transform());
        card->transform()->rectTransform()->SetAnchorMin({0, 0});
        card->transform()->rectTransform()->SetAnchorMax({1, 1});
        card->transform()->rectTransform()->SetSizeDelta({0, 0});
        card->AddComponent<Logger>()->log = &log;
        auto* button = card->AddComponent<Button>();
        auto* icon = MakeGraphic("Icon", card, {500, 500}, {100, 100})->gameObject();
        if (touch)
        {
            Input::InjectTouch(0, TouchPhase::Began, {500, 500});
        }
        else
        {
            Input::InjectMousePosition({500, 500});
            Input::InjectMouseButton(0, true);
            Input::InjectMouseButton(0, false);  // clicked, and still over it
        }
        Frame();
        ASSERT_EQ(log, (Names{"Card enter"}));
        ASSERT_EQ(button->currentSelectionState(),
                  touch ? Selectable::SelectionState::Pressed : Selectable::SelectionState::Highlighted);
        DestroyImmediate(icon);
        log.clear();
        if (touch)
        {
            Input::InjectTouch(0, TouchPhase::Ended, {500, 500});
        }
        Frame();
        EXPECT_EQ(log, (Names{"Card exit"}));
        EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Normal);
        if (!touch)
        {
            EXPECT_TRUE(system->GetPointerData(-1)->hovered.empty());
            EXPECT_FALSE(system->IsPointerOverGameObject(-1));
        }
        TearDown();
    }
}

// A tap short enough to begin and end between two frames is still a press and a release, as a
// mouse click within one frame is.
TEST_F(UIEventTest, ATouchThatBeganAndEndedWithinOneFrameClicks)
{
    GameObject* main = MakeCanvas("Main", 0);
    auto* button = MakeGraphic("Button", main, {500, 500}, {200, 100})->gameObject()->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });

    Input::InjectTouch(0, TouchPhase::Began, {500, 500});
    Input::InjectTouch(0, TouchPhase::Ended, {502, 500});
    Frame();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(system->GetPointerData(0), nullptr);
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);

    Input::InjectTouch(1, TouchPhase::Began, {500, 500});
    Frame();
    Input::InjectTouch(1, TouchPhase::Canceled, {500, 500});
    Frame();
    EXPECT_EQ(clicks, 2);  // a lift after a press seen in an earlier frame is only a release
}

// A handler that throws (a click whose listener fails) is logged as its hook's throw: the other
// handlers of the event, the rest of that pointer's events and the other pointers of the frame
// still come, and the lifted finger leaves the element it tapped.
TEST_F(UIEventTest, AHandlerThatThrowsLeavesTheOtherHandlersAndPointersTheirEvents)
{
    struct Logger : Component, IPointerExitHandler, IPointerUpHandler, IPointerClickHandler
    {
        std::vector<std::string>* log = nullptr;
        bool throwOnClick = false;
        void OnPointerUp(PointerEventData&) override { log->push_back(gameObject()->name + " up"); }
        void OnPointerClick(PointerEventData&) override
        {
            if (throwOnClick)
            {
                throw std::runtime_error("the click failed");
            }
            log->push_back(gameObject()->name + " click");
        }
        void OnPointerExit(PointerEventData&) override { log->push_back(gameObject()->name + " exit"); }
    };
    GameObject* main = MakeCanvas("Main", 0);
    std::vector<std::string> log;
    for (const char* name : {"Left", "Right"})
    {
        const Vector2 at = std::string(name) == "Left" ? Vector2{250, 500} : Vector2{750, 500};
        GameObject* go = MakeGraphic(name, main, at, {200, 100})->gameObject();
        auto* thrower = go->AddComponent<Logger>();
        thrower->log = &log;
        thrower->throwOnClick = true;
        go->AddComponent<Logger>()->log = &log;
    }
    Input::InjectTouch(0, TouchPhase::Began, {250, 500});
    Input::InjectTouch(1, TouchPhase::Began, {750, 500});
    Frame();
    Input::InjectTouch(0, TouchPhase::Ended, {250, 500});
    Input::InjectTouch(1, TouchPhase::Ended, {750, 500});
    ZorvTesting::EngineLogCapture capture;
    EXPECT_NO_THROW(Frame());
    EXPECT_EQ(log, (Names{"Left up", "Left up", "Left click", "Left exit", "Left exit", "Right up",
                          "Right up", "Right click", "Right exit", "Right exit"}));
    EXPECT_EQ(capture.Messages(LogType::Exception).size(), 2u);
    EXPECT_EQ(system->GetPointerData(0), nullptr);
    EXPECT_EQ(system->GetPointerData(1), nullptr);
}

// Touch ids are reused: a finger lifted and a new one put down with the same id between two frames
// are two touches. The first ends (its drag with it) in this frame and the second begins in the
// next, where it taps on its own.
TEST_F(UIEventTest, AFingerIdLiftedAndPutDownAgainWithinOneFrameEndsTheFirstTouch)
{
    struct Logger : Component,
                    IPointerDownHandler,
                    IPointerUpHandler,
                    IPointerClickHandler,
                    IDragHandler,
                    IEndDragHandler
    {
        std::vector<std::string> log;
        void OnPointerDown(PointerEventData&) override { log.push_back("down"); }
        void OnPointerUp(PointerEventData&) override { log.push_back("up"); }
        void OnPointerClick(PointerEventData&) override { log.push_back("click"); }
        void OnDrag(PointerEventData&) override { log.push_back("drag"); }
        void OnEndDrag(PointerEventData&) override { log.push_back("end drag"); }
    };
    GameObject* main = MakeCanvas("Main", 0);
    auto* field = MakeGraphic("Field", main, {500, 500}, {1000, 1000})->gameObject()->AddComponent<Logger>();
    Input::InjectTouch(0, TouchPhase::Began, {500, 500});
    Frame();
    Input::InjectTouch(0, TouchPhase::Moved, {600, 500});
    Frame();
    Input::InjectTouch(0, TouchPhase::Ended, {600, 500});
    Input::InjectTouch(0, TouchPhase::Began, {200, 200});
    Input::InjectTouch(0, TouchPhase::Ended, {200, 200});
    Frame();
    EXPECT_EQ(field->log, (std::vector<std::string>{"down", "drag", "up", "click", "end drag"}));
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(600, 500));
    field->log.clear();
    Frame();
    EXPECT_EQ(field->log, (std::vector<std::string>{"down", "up", "click"}));
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(200, 200));
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

// A drag that began on the pressed object still ends in its click, which sees `dragging`.
TEST_F(UIEventTest, TouchDragDeliversBeginDragAndEnd)
{
    struct Dragger : Component, IBeginDragHandler, IDragHandler, IEndDragHandler, IPointerClickHandler
    {
        std::vector<std::string> log;
        void OnBeginDrag(PointerEventData& e) override { log.push_back("begin " + std::to_string(e.pointerId)); }
        void OnDrag(PointerEventData& e) override { log.push_back("drag " + std::to_string(int(e.delta.x))); }
        void OnEndDrag(PointerEventData&) override { log.push_back("end"); }
        void OnPointerClick(PointerEventData& e) override { log.push_back(e.dragging ? "click while dragging" : "click"); }
    };
    GameObject* main = MakeCanvas("Main", 0);
    auto* image = MakeGraphic("Handle", main, {500, 500}, {200, 200});
    auto* dragger = image->gameObject()->AddComponent<Dragger>();
    Input::InjectTouch(0, TouchPhase::Began, {500, 500});
    Frame();
    EXPECT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    Input::InjectTouch(0, TouchPhase::Moved, {504, 500});  // below the 10 px threshold
    Frame();
    Input::InjectTouch(0, TouchPhase::Moved, {530, 500});
    Frame();
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(26, 0));
    Input::InjectTouch(0, TouchPhase::Ended, {540, 500});
    Frame();
    EXPECT_EQ(dragger->log,
              (std::vector<std::string>{"begin 0", "drag 26", "drag 10", "click while dragging", "end"}));
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

// A slider drags from the first pixel; that is its own press's choice. The mouse's next press, on a
// scroll view's row, waits for the threshold again: a small wobble is still a click.
TEST_F(UIEventTest, EveryPressStartsWithTheDragThreshold)
{
    struct Dragger : Component, IBeginDragHandler, IDragHandler, IPointerClickHandler
    {
        std::vector<std::string> log;
        void OnBeginDrag(PointerEventData&) override { log.push_back("begin"); }
        void OnDrag(PointerEventData&) override { log.push_back("drag"); }
        void OnPointerClick(PointerEventData&) override { log.push_back("click"); }
    };
    GameObject* main = MakeCanvas("Main", 0);
    MakeGraphic("Slider", main, {200, 200}, {300, 40})->gameObject()->AddComponent<Slider>();
    auto* row = MakeGraphic("Row", main, {500, 500}, {200, 200})->gameObject()->AddComponent<Dragger>();
    for (Vector2 press : {Vector2(200, 200), Vector2(500, 500)})
    {
        Input::InjectMousePosition(press);
        Input::InjectMouseButton(0, true);
        Frame();
        Input::InjectMousePosition(press + Vector2(4, 0));  // below the 10 px threshold
        Frame();
        Input::InjectMouseButton(0, false);
        Frame();
    }
    EXPECT_EQ(row->log, (std::vector<std::string>{"click"}));
}

// A widget's listener keeps what it holds from one event to the next (a count, a "once" flag), as
// the widget's copy keeps its own from the copy on; a listener that removes itself runs to its end.
TEST_F(UIEventTest, AWidgetListenerKeepsItsStateFromOneEventToTheNext)
{
    auto* button = GameObject::CreateUI("Button")->AddComponent<Button>();
    std::vector<std::string> heard;
    button->onClick.AddListener([&heard, clicks = 0]() mutable
                                { heard.push_back("count " + std::to_string(++clicks)); });
    button->onClick.AddListener(
        [&heard, done = false]() mutable
        {
            if (!done)
            {
                done = true;
                heard.push_back("once");
            }
        });
    button->onClick.Invoke();
    button->onClick.Invoke();
    EXPECT_EQ(heard, (std::vector<std::string>{"count 1", "once", "count 2"}));

    heard.clear();
    auto* copy = Instantiate(button->gameObject())->GetComponent<Button>();
    copy->onClick.Invoke();
    button->onClick.Invoke();
    copy->onClick.Invoke();
    EXPECT_EQ(heard, (std::vector<std::string>{"count 3", "count 3", "count 4"}));

    // Removed from inside its own call, a listener that holds a string still reads it after.
    heard.clear();
    auto* toggle = GameObject::CreateUI("Toggle")->AddComponent<Toggle>();
    uint64_t id = 0;
    id = toggle->onValueChanged.AddListener(
        [&, text = std::string(64, 'x')](bool)
        {
            toggle->onValueChanged.RemoveListener(id);
            heard.push_back(text);
        });
    toggle->SetIsOn(false);
    toggle->SetIsOn(true);
    EXPECT_EQ(heard, (std::vector<std::string>{std::string(64, 'x')}));
    EXPECT_EQ(toggle->onValueChanged.GetListenerCount(), 0);
}

TEST_F(UIEventTest, TogglesInAGroupAndSliderValues)
{
    GameObject* root = GameObject::CreateUI("Root");
    auto* group = root->AddComponent<ToggleGroup>();
    auto* a = GameObject::CreateUI("A", root->transform())->AddComponent<Toggle>();
    auto* b = GameObject::CreateUI("B", root->transform())->AddComponent<Toggle>();
    b->SetIsOnWithoutNotify(false);
    a->SetGroup(group);
    b->SetGroup(group);
    std::vector<bool> aChanges;
    a->onValueChanged.AddListener([&](bool on) { aChanges.push_back(on); });
    b->SetIsOn(true);
    EXPECT_FALSE(a->isOn());
    EXPECT_EQ(aChanges, (std::vector<bool>{false}));
    b->SetIsOn(false);  // the last one on stays on without switch-off
    EXPECT_TRUE(b->isOn());
    b->SetIsOnWithoutNotify(false);  // with or without a notification
    EXPECT_TRUE(b->isOn());
    group->SetAllTogglesOff(false);  // the group itself may switch them all off
    EXPECT_FALSE(b->isOn());

    auto* slider = GameObject::CreateUI("Slider", root->transform())->AddComponent<Slider>();
    slider->SetMaxValue(10);
    std::vector<float> values;
    slider->onValueChanged.AddListener([&](float v) { values.push_back(v); });
    slider->SetValue(12);
    slider->SetValueWithoutNotify(5);
    EXPECT_FLOAT_EQ(slider->value(), 5);
    EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.5f);
    EXPECT_EQ(values, (std::vector<float>{10}));

    // A value that is not a number leaves the slider, its bars and its listeners as they are.
    auto* fill = GameObject::CreateUI("Fill", slider->transform())->transform()->rectTransform();
    slider->fillRect = fill;
    slider->SetValue(5.0f);
    values.clear();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    slider->SetValue(nan);
    slider->SetNormalizedValue(nan);
    slider->SetValueWithoutNotify(nan);
    EXPECT_FLOAT_EQ(slider->value(), 5);
    EXPECT_FLOAT_EQ(fill->anchorMax().x, 0.5f);
    EXPECT_TRUE(values.empty());
}

// A scroll bar's value or size that is not a number leaves the bar and its listeners as they are,
// as a slider's does (the clamp lets it through).
TEST_F(UIEventTest, AScrollbarKeepsItsValueAndSizeForNotANumber)
{
    auto* bar = GameObject::CreateUI("Bar")->AddComponent<Scrollbar>();
    std::vector<float> values;
    bar->onValueChanged.AddListener([&](float v) { values.push_back(v); });
    bar->SetValue(0.25f);
    bar->SetSize(0.5f);
    values.clear();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    bar->SetValue(nan);
    bar->SetValueWithoutNotify(nan);
    bar->SetSize(nan);
    EXPECT_FLOAT_EQ(bar->value(), 0.25f);
    EXPECT_FLOAT_EQ(bar->size(), 0.5f);
    EXPECT_TRUE(values.empty());
}

// A slider's minimum or maximum that is no finite number leaves its range as it is: over such a
// range the value has no place on the bar, and the fill and handle were anchored at NaN.
TEST_F(UIEventTest, ASliderKeepsItsRangeForABoundThatIsNoFiniteNumber)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const bool minimum : {true, false})
    {
        for (const float bound : {nan, inf, -inf})
        {
            SCOPED_TRACE(std::string(minimum ? "minimum " : "maximum ") + std::to_string(bound));
            auto* slider = GameObject::CreateUI("Slider")->AddComponent<Slider>();
            auto* fill = GameObject::CreateUI("Fill", slider->transform())->transform()->rectTransform();
            auto* handle = GameObject::CreateUI("Handle", slider->transform())->transform()->rectTransform();
            slider->fillRect = fill;
            slider->handleRect = handle;
            slider->SetMinValue(2);
            slider->SetMaxValue(6);
            slider->SetValue(3);
            std::vector<float> values;
            slider->onValueChanged.AddListener([&](float v) { values.push_back(v); });
            if (minimum)
            {
                slider->SetMinValue(bound);
            }
            else
            {
                slider->SetMaxValue(bound);
            }
            EXPECT_FLOAT_EQ(slider->minValue(), 2);
            EXPECT_FLOAT_EQ(slider->maxValue(), 6);
            EXPECT_FLOAT_EQ(slider->value(), 3);
            EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.25f);
            EXPECT_FLOAT_EQ(fill->anchorMax().x, 0.25f);
            EXPECT_FLOAT_EQ(handle->anchorMin().x, 0.25f);
            EXPECT_TRUE(values.empty());
            DestroyImmediate(slider->gameObject());
        }
    }
}

// A fill amount that is not a number leaves the image's fill as it is (the clamp lets it through, and
// the filled part would be built of vertices that are not numbers).
TEST_F(UIEventTest, AnImageKeepsItsFillAmountForNotANumber)
{
    auto* image = GameObject::CreateUI("Fill")->AddComponent<Image>();
    image->SetFillAmount(0.4f);
    image->SetFillAmount(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(image->fillAmount(), 0.4f);
    image->SetFillAmount(3.0f);
    EXPECT_FLOAT_EQ(image->fillAmount(), 1.0f);
}

// A listener of a toggle the group switches off that throws leaves the group's rule as it was: the
// last toggle on in a group without switch-off still stays on afterwards.
TEST_F(UIEventTest, AToggleGroupKeepsItsSwitchOffRuleWhenAListenerOfASwitchThrows)
{
    for (const bool viaAllOff : {false, true})
    {
        SCOPED_TRACE(viaAllOff ? "all toggles switched off by the group" : "a toggle switched on");
        GameObject* root = GameObject::CreateUI("Root");
        auto* group = root->AddComponent<ToggleGroup>();
        auto* a = GameObject::CreateUI("A", root->transform())->AddComponent<Toggle>();
        auto* b = GameObject::CreateUI("B", root->transform())->AddComponent<Toggle>();
        b->SetIsOnWithoutNotify(false);
        a->SetGroup(group);
        b->SetGroup(group);
        a->onValueChanged.AddListener(
            [](bool on)
            {
                if (!on)
                {
                    throw std::runtime_error("the tab failed to close");
                }
            });
        if (viaAllOff)
        {
            EXPECT_THROW(group->SetAllTogglesOff(true), std::runtime_error);
            b->SetIsOnWithoutNotify(true);
        }
        else
        {
            EXPECT_THROW(b->SetIsOn(true), std::runtime_error);
        }
        EXPECT_FALSE(group->allowSwitchOff);
        ASSERT_TRUE(b->isOn());
        ASSERT_FALSE(a->isOn());
        b->SetIsOn(false);
        EXPECT_TRUE(b->isOn());
        DestroyImmediate(root);
    }
}

// A toggle or a group on an object that never became active (a tab of a panel never shown) hears
// no destroy hook when it goes; the other side forgets it all the same instead of keeping a freed
// pointer that the next switch of the group or of the toggle would follow.
TEST_F(UIEventTest, TogglesAndGroupsThatNeverWokeLeaveTheirGroupOrTogglesWhenDestroyed)
{
    GameObject* root = GameObject::CreateUI("Root");
    auto* group = root->AddComponent<ToggleGroup>();
    auto* a = GameObject::CreateUI("A", root->transform())->AddComponent<Toggle>();
    a->SetGroup(group);
    auto* hidden = GameObject::CreateUI("Hidden", root->transform());
    hidden->SetActive(false);
    auto* tab = GameObject::CreateUI("Tab", hidden->transform())->AddComponent<Toggle>();
    tab->SetIsOnWithoutNotify(false);
    tab->SetGroup(group);
    ASSERT_EQ(group->toggles().size(), 2u);
    DestroyImmediate(hidden);
    EXPECT_EQ(group->toggles(), (std::vector<Toggle*>{a}));
    auto* b = GameObject::CreateUI("B", root->transform())->AddComponent<Toggle>();
    b->SetIsOnWithoutNotify(false);
    b->SetGroup(group);
    b->SetIsOn(true);
    EXPECT_FALSE(a->isOn());
    EXPECT_EQ(group->ActiveToggles(), (std::vector<Toggle*>{b}));

    auto* panel = GameObject::CreateUI("Panel");
    panel->SetActive(false);
    auto* hiddenGroup = GameObject::CreateUI("Group", panel->transform())->AddComponent<ToggleGroup>();
    b->SetGroup(hiddenGroup);
    a->SetGroup(hiddenGroup);
    DestroyImmediate(panel);
    EXPECT_EQ(a->group(), nullptr);
    EXPECT_EQ(b->group(), nullptr);
    a->SetIsOn(true);  // on their own again: both may be on, and either may switch off
    EXPECT_TRUE(b->isOn());
    b->SetIsOn(false);
    EXPECT_FALSE(b->isOn());
}

// A toggle switched off by its group may have a listener that destroys other toggles of the group
// at once (a tab bar rebuilt when its tab changes): the group goes on with the toggles left, and
// never switches one that is gone.
TEST_F(UIEventTest, AToggleGroupGoesOnWithTheTogglesLeftWhenASwitchedToggleDestroysOthers)
{
    GameObject* root = GameObject::CreateUI("Tabs");
    auto* group = root->AddComponent<ToggleGroup>();
    group->allowSwitchOff = true;
    std::vector<Toggle*> tabs;
    for (const char* name : {"A", "B", "C", "D"})
    {
        auto* t = GameObject::CreateUI(name, root->transform())->AddComponent<Toggle>();
        t->SetGroup(group);
        tabs.push_back(t);
    }
    tabs[0]->SetIsOnWithoutNotify(true);
    ASSERT_EQ(group->ActiveToggles(), (std::vector<Toggle*>{tabs[0]}));
    std::vector<std::string> log;
    tabs[0]->onValueChanged.AddListener(
        [&](bool on)
        {
            log.push_back(std::string("A ") + (on ? "on" : "off"));
            DestroyImmediate(tabs[2]->gameObject());
            DestroyImmediate(tabs[3]->gameObject());
        });
    tabs[1]->SetIsOn(true);
    EXPECT_EQ(log, (Names{"A off"}));
    EXPECT_EQ(group->toggles(), (std::vector<Toggle*>{tabs[0], tabs[1]}));
    EXPECT_EQ(group->ActiveToggles(), (std::vector<Toggle*>{tabs[1]}));

    tabs[0]->onValueChanged.RemoveAllListeners();
    tabs[0]->onValueChanged.AddListener([&](bool) { DestroyImmediate(tabs[1]->gameObject()); });
    tabs[0]->SetIsOnWithoutNotify(true);
    group->SetAllTogglesOff();
    EXPECT_EQ(group->toggles(), (std::vector<Toggle*>{tabs[0]}));
    EXPECT_TRUE(group->ActiveToggles().empty());

    // A listener that destroys the whole bar, group included, while the group switches.
    auto* e = GameObject::CreateUI("E", root->transform())->AddComponent<Toggle>();
    e->SetIsOnWithoutNotify(false);
    e->SetGroup(group);
    tabs[0]->SetIsOnWithoutNotify(true);
    tabs[0]->onValueChanged.RemoveAllListeners();
    tabs[0]->onValueChanged.AddListener([&](bool) { DestroyImmediate(root); });
    std::vector<bool> eChanges;
    e->onValueChanged.AddListener([&](bool on) { eChanges.push_back(on); });
    Ref<Toggle> eRef(e);
    e->SetIsOn(true);
    EXPECT_EQ(eRef, nullptr);
    EXPECT_EQ(eChanges, (std::vector<bool>{true}));
}

// A copy of a group with its toggles is a group of the copied toggles only: switching a copy on
// leaves the original toggles alone, and the copy lists no original toggle that could go first.
TEST_F(UIEventTest, ACopiedToggleGroupHoldsOnlyTheCopiedToggles)
{
    GameObject* root = GameObject::CreateUI("Tabs");
    auto* group = root->AddComponent<ToggleGroup>();
    auto* a = GameObject::CreateUI("A", root->transform())->AddComponent<Toggle>();
    auto* b = GameObject::CreateUI("B", root->transform())->AddComponent<Toggle>();
    b->SetIsOnWithoutNotify(false);
    a->SetGroup(group);
    b->SetGroup(group);

    GameObject* copy = Instantiate(root);
    auto* copyGroup = copy->GetComponent<ToggleGroup>();
    auto* copyA = copy->transform()->Find("A")->gameObject()->GetComponent<Toggle>();
    auto* copyB = copy->transform()->Find("B")->gameObject()->GetComponent<Toggle>();
    EXPECT_EQ(copyGroup->toggles(), (std::vector<Toggle*>{copyA, copyB}));
    EXPECT_EQ(group->toggles(), (std::vector<Toggle*>{a, b}));
    copyB->SetIsOn(true);
    EXPECT_FALSE(copyA->isOn());
    EXPECT_TRUE(a->isOn());
    DestroyImmediate(root);
    copyA->SetIsOn(true);
    EXPECT_FALSE(copyB->isOn());
    EXPECT_EQ(copyGroup->ActiveToggles(), (std::vector<Toggle*>{copyA}));
}

// An input field's character limit counts characters, not bytes, and never cuts one in two.
TEST_F(UIEventTest, AnInputFieldsCharacterLimitKeepsWholeCharacters)
{
    GameObject* root = MakeCanvas("Main", 0);
    auto* field = GameObject::CreateUI("Field", root->transform())->AddComponent<InputField>();
    field->textComponent = MakeGraphic<Text>("Label", root, {500, 500}, {200, 40});
    std::vector<std::string> changes;
    field->onValueChanged.AddListener([&](const std::string& value) { changes.push_back(value); });
    struct Case
    {
        int limit;
        std::string typed;
        std::string kept;
    };
    const std::string e = "\xC3\xA9", euro = "\xE2\x82\xAC", smile = "\xF0\x9F\x98\x80",
                      step = "\xE6\xAD\xA5";
    for (const Case& c : {Case{3, "abcd", "abc"}, Case{3, e + e + e + e, e + e + e},
                          Case{2, "a" + euro + "b", "a" + euro}, Case{1, smile + smile, smile},
                          Case{4, step + step + step, step + step + step}, Case{0, euro + euro, euro + euro}})
    {
        field->characterLimit = c.limit;
        field->SetText("");
        changes.clear();
        field->SetText(c.typed);
        EXPECT_EQ(field->text(), c.kept) << c.typed;
        EXPECT_EQ(field->textComponent->text(), c.kept) << c.typed;
        EXPECT_EQ(changes, (std::vector<std::string>{c.kept})) << c.typed;
    }
}

// Each listener hears the text of the change it is told of: a listener that rewrites the text (a
// filter) starts a change of its own, and the listeners after it still hear the text as it was
// typed for the first change, also when one of them ends the editing from there.
TEST_F(UIEventTest, InputFieldListenersHearTheTextOfTheirOwnChange)
{
    GameObject* root = MakeCanvas("Main", 0);
    auto* field = GameObject::CreateUI("Field", root->transform())->AddComponent<InputField>();
    std::vector<std::string> heard, ended;
    field->onValueChanged.AddListener(
        [&](const std::string& value)
        {
            std::string upper = value;
            for (char& ch : upper)
            {
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            }
            field->SetText(upper);
        });
    field->onValueChanged.AddListener([&](const std::string& value) { heard.push_back(value); });
    field->onEndEdit.AddListener(
        [&](const std::string& value)
        {
            field->SetTextWithoutNotify("");
            ended.push_back(value);
        });
    field->onEndEdit.AddListener([&](const std::string& value) { ended.push_back(value); });
    field->SetText("abc");
    EXPECT_EQ(field->text(), "ABC");
    EXPECT_EQ(heard, (std::vector<std::string>{"ABC", "abc"}));
    field->ActivateInputField();
    field->DeactivateInputField();
    EXPECT_EQ(ended, (std::vector<std::string>{"ABC", "ABC"}));
    EXPECT_EQ(field->text(), "");
}

// A link is found where the text is drawn: a text scaled to nothing on x covers no point (every
// point of the collapsed axis mapped onto its pivot, where the link starts), and one turned out of
// the screen's plane is drawn narrower.
TEST_F(UIEventTest, TextLinksAreFoundWhereTheTextIsDrawn)
{
    GameObject* main = MakeCanvas("Main", 0);
    auto* text = MakeGraphic<Text>("Label", main, {400, 500}, {200, 20});
    text->font = "Deterministic";
    text->fontSize = 10;
    text->rectTransform()->SetPivot({0, 0.5f});
    text->rectTransform()->SetAnchoredPosition({400, 500});  // the left edge at x = 400
    text->SetText("<link=\"all\">xyz</link> and more");
    std::string id;
    ASSERT_EQ(text->FindIntersectingLink({400 + 2, 505}, &id), 0);
    EXPECT_EQ(id, "all");
    EXPECT_EQ(text->FindIntersectingLink({400 + 60, 505}), -1);

    text->rectTransform()->SetLocalScale({0, 1, 1});
    EXPECT_EQ(text->FindIntersectingLink({900, 505}), -1);
    EXPECT_EQ(text->FindIntersectingLink({400 + 2, 505}), -1);
    text->rectTransform()->SetLocalScale({1, 1, 1});

    // Turned 60° about y about its left edge, the 15 px link is drawn 7.5 px wide.
    text->rectTransform()->SetLocalRotation(Quaternion::Euler({0, 60, 0}));
    EXPECT_EQ(text->FindIntersectingLink({400 + 5, 505}), 0);
    EXPECT_EQ(text->FindIntersectingLink({400 + 12, 505}), -1);
}

TEST_F(UIEventTest, TextMeasurementIsDeterministic)
{
    GameObject* main = MakeCanvas("Main", 0);
    auto* text = MakeGraphic<Text>("Label", main, {500, 500}, {30, 100});
    text->font = "Deterministic";  // the width model these numbers follow
    text->fontSize = 10;
    text->SetText("Hello");
    EXPECT_FLOAT_EQ(text->preferredWidth(), 6.5f + 5 + 3 + 3 + 5);
    EXPECT_FLOAT_EQ(text->preferredHeight(), 12.0f);
    Vector2 wrapped = text->GetPreferredValues("Hello Hello", 30);
    EXPECT_FLOAT_EQ(wrapped.x, 22.5f);
    EXPECT_FLOAT_EQ(wrapped.y, 24.0f);
    EXPECT_FLOAT_EQ(text->GetPreferredValues("<b>Hi</b><br>x").y, 24.0f);
    EXPECT_EQ(Text::StripTags("<color=#FF0000>red</color> <link=\"a\">go</link>"), "red go");

    text->SetText("ab <link=\"more\">xyz</link>");
    text->rectTransform()->SetSizeDelta({200, 20});
    std::string id;
    // "ab " is 12.5 wide; the link starts there. The rect's left edge is at x = 400.
    EXPECT_EQ(text->FindIntersectingLink({400 + 14, 505}, &id), 0);
    EXPECT_EQ(id, "more");
    EXPECT_EQ(text->FindIntersectingLink({400 + 2, 505}), -1);

    text->enableAutoSizing = true;
    text->enableWordWrapping = false;
    text->fontSizeMin = 6;
    text->fontSizeMax = 18;
    text->SetText("Hello");
    text->rectTransform()->SetSizeDelta({45, 40});
    EXPECT_FLOAT_EQ(text->fontSizeUsed(), 18);
    text->rectTransform()->SetSizeDelta({22.5f, 40});
    EXPECT_FLOAT_EQ(text->fontSizeUsed(), 10);
}

TEST_F(UIEventTest, AutoSizeInARectNothingFitsEndsAtTheSmallestSize)
{
    // A negative height holds no line at any size; the search stops at size 0 whatever the
    // smallest size asked for (far below 0, stepping down by 1 no longer moves a float).
    GameObject* main = MakeCanvas("Main", 0);
    auto* text = MakeGraphic<Text>("Label", main, {500, 500}, {100, -10});
    text->font = "Deterministic";
    text->enableAutoSizing = true;
    text->fontSizeMax = 18;
    text->SetText("Hello");
    for (float smallest : {6.0f, 0.0f, -5.0f, -1e30f})
    {
        text->fontSizeMin = smallest;
        EXPECT_EQ(text->fontSizeUsed(), smallest);
    }
    text->rectTransform()->SetSizeDelta({100, 0});  // a line 0 high fits at size 0
    EXPECT_EQ(text->fontSizeUsed(), 0.0f);
}

// A smallest auto-size that is not a number bounds nothing, as one below 0 does: the search runs
// from the largest size down to 0, and a rectangle nothing fits in ends at size 0.
TEST_F(UIEventTest, AutoSizeWithASmallestSizeThatIsNotANumberStillFitsTheText)
{
    GameObject* main = MakeCanvas("Main", 0);
    auto* text = MakeGraphic<Text>("Label", main, {500, 500}, {45, 40});
    text->font = "Deterministic";
    text->enableAutoSizing = true;
    text->enableWordWrapping = false;
    text->fontSizeMin = std::numeric_limits<float>::quiet_NaN();
    text->fontSizeMax = 18;
    text->SetText("Hello");  // 45 wide at 18, 22.5 at 10
    struct Case
    {
        Vector2 size;
        float used;
    };
    for (const Case& c : {Case{{45, 40}, 18}, Case{{22.5f, 40}, 10}, Case{{100, -10}, 0}})
    {
        text->rectTransform()->SetSizeDelta(c.size);
        EXPECT_EQ(text->fontSizeUsed(), c.used) << c.size.x << " " << c.size.y;
        text->ForceMeshUpdate();
        EXPECT_EQ(text->sizeUsedByLines(), c.used) << c.size.x << " " << c.size.y;
        EXPECT_FALSE(std::isnan(text->preferredWidth()));
    }
}

// A largest auto-size below every size (minus infinity) caps the search at 0, as a negative one
// does; only one that is not a number or plus infinity leaves the search uncapped.
TEST_F(UIEventTest, AutoSizeWithALargestSizeOfMinusInfinityDoesNotGrowTheText)
{
    GameObject* main = MakeCanvas("Main", 0);
    auto* text = MakeGraphic<Text>("Label", main, {500, 500}, {1000, 1000});
    text->font = "Deterministic";
    text->enableAutoSizing = true;
    text->enableWordWrapping = false;
    text->SetText("Hi");
    struct Case
    {
        float largest;
        float smallest;
        float used;
    };
    constexpr float inf = std::numeric_limits<float>::infinity();
    for (const Case& c : {Case{-inf, 6, 6}, Case{-inf, -1, 0}, Case{-5, -1, 0}, Case{inf, 6, MaxFontSize},
                          Case{std::numeric_limits<float>::quiet_NaN(), 6, MaxFontSize}})
    {
        text->fontSizeMax = c.largest;
        text->fontSizeMin = c.smallest;
        EXPECT_EQ(text->fontSizeUsed(), c.used) << c.largest << " " << c.smallest;
    }
}

// A font size that is not a number measures as size 0, as a negative one does, whatever the font:
// a layout group sized by the text gets 0, not a height that is not a number.
TEST_F(UIEventTest, AFontSizeThatIsNotANumberMeasuresAsNothing)
{
    GameObject* main = MakeCanvas("Main", 0);
    auto* text = MakeGraphic<Text>("Label", main, {500, 500}, {100, 100});
    text->SetText("Hello");
    for (const char* font : {"Deterministic", "DejaVuSans", "NoSuchFont"})
    {
        text->font = font;
        for (const float size : {std::numeric_limits<float>::quiet_NaN(), -3.0f})
        {
            text->fontSize = size;
            EXPECT_EQ(text->preferredWidth(), 0.0f) << font << " " << size;
            EXPECT_EQ(text->preferredHeight(), 0.0f) << font << " " << size;
            EXPECT_EQ(text->LineHeight(size), 0.0f) << font << " " << size;
        }
    }
}

// A word moved to the next line at its space takes the character that did not fit along; when
// the two still do not fit (a wide character after a narrow first word), the word breaks there,
// so no line is wider than the rectangle.
TEST_F(UIEventTest, WrappedLinesNeverOutgrowTheRectangle)
{
    GameObject* main = MakeCanvas("Main", 0);
    struct Case
    {
        const char* font;
        float width;
        std::string text;
        std::vector<std::string> lines;  // empty: only the widths are checked
    };
    for (const Case& c :
         {Case{"Deterministic", 20, "i aaim", {"i", "aai", "m"}},
          Case{"Deterministic", 20, "i aai m", {"i aai", "m"}},
          Case{"Deterministic", 30, "Hello Hello", {"Hello", "Hello"}},
          Case{"Deterministic", 25, "aaa\tbbb", {"aaa", "bbb"}},  // a tab breaks as a space does
          Case{"DejaVuSans", 60, "I iiiiWWW", {}}, Case{"DejaVuSans", 45, "l mmmm il WWmm", {}}})
    {
        auto* text = MakeGraphic<Text>("Label", main, {500, 500}, {c.width, 200});
        text->font = c.font;
        text->fontSize = c.font == std::string("Deterministic") ? 10.0f : 20.0f;
        text->SetText(c.text);
        text->ForceMeshUpdate();
        std::vector<std::string> lines;
        for (const Text::Line& line : text->lines())
        {
            EXPECT_LE(line.width, c.width + 1e-3f) << c.text;
            std::string s;
            for (const Text::Glyph& g : line.glyphs)
            {
                s.push_back(static_cast<char>(g.c));
            }
            lines.push_back(s);
        }
        if (!c.lines.empty())
        {
            EXPECT_EQ(lines, c.lines) << c.text;
        }
        DestroyImmediate(text->gameObject());
    }
}

// Spaces at the end of a line take no room: neither in the measured width nor where an alignment
// places the line (a line wrapped after two spaces keeps one of them).
TEST_F(UIEventTest, TrailingSpacesTakeNoRoom)
{
    GameObject* main = MakeCanvas("Main", 0);
    auto* text = MakeGraphic<Text>("Label", main, {500, 500}, {22, 100});
    text->font = "Deterministic";
    text->fontSize = 10;
    struct Case
    {
        std::string text;
        float width;
    };
    for (const Case& c :
         {Case{"ab   ", 10}, Case{"ab\t", 10}, Case{"  ab", 15}, Case{"a b ", 12.5f}, Case{"   ", 0}})
    {
        EXPECT_FLOAT_EQ(text->GetPreferredValues(c.text).x, c.width) << c.text;
    }
    text->alignment = TextAlignment::TopRight;
    text->SetText("ab  cd");
    text->ForceMeshUpdate();
    ASSERT_EQ(text->lineCount(), 2);
    EXPECT_FLOAT_EQ(text->lines()[0].width, 10);
    EXPECT_FLOAT_EQ(text->LineOrigin(0).x, 11 - 10);  // the right edge, in the rect's own space
    EXPECT_FLOAT_EQ(text->LineOrigin(1).x, 11 - 10);
}

// Cap-line alignment centres the middle of the first line's capitals in the rectangle (where the
// renderer puts the baseline: the ascender and descender centred in the line height), on every
// line count, instead of placing the text at the top.
TEST_F(UIEventTest, CaplineAlignmentCentresTheFirstLinesCapitals)
{
    GameObject* main = MakeCanvas("Main", 0);
    auto* text = MakeGraphic<Text>("Label", main, {500, 500}, {200, 100});
    text->fontSize = 10;
    struct Case
    {
        TextAlignment alignment;
        float x;  // the line's left edge, in the rect's own space (the rect runs from -100 to 100)
    };
    for (const char* font : {"Deterministic", "DejaVuSans"})
    {
        text->font = font;
        for (const char* value : {"Hi", "Hi<br>there"})
        {
            text->SetText(value);
            text->ForceMeshUpdate();
            const float width = text->lines()[0].width;
            for (const Case& c :
                 {Case{TextAlignment::CaplineLeft, -100}, Case{TextAlignment::Capline, -width / 2},
                  Case{TextAlignment::CaplineRight, 100 - width}})
            {
                text->alignment = c.alignment;
                const FontMetrics m = text->fontAsset()->Metrics(10, false);
                const float lineHeight = text->LineHeight(10);
                const float baseline =
                    text->LineOrigin(0).y - (m.ascender + (lineHeight - (m.ascender - m.descender)) / 2);
                EXPECT_NEAR(baseline + m.capHeight / 2, 0.0f, 1e-3f) << font << " " << value;
                EXPECT_NEAR(text->LineOrigin(0).x, c.x, 1e-3f) << font << " " << value;
                if (text->lineCount() > 1)
                {
                    EXPECT_NEAR(text->LineOrigin(1).y, text->LineOrigin(0).y - lineHeight, 1e-3f);
                }
            }
        }
    }
    // The width model's numbers: the ascender is 0.9 and the cap height 0.7 of the size.
    text->font = "Deterministic";
    text->alignment = TextAlignment::Capline;
    text->SetText("Hi");
    text->ForceMeshUpdate();
    EXPECT_FLOAT_EQ(text->LineOrigin(0).y, 9.0f - 3.5f);
}

// A </b> closes the innermost <b>: the text stays bold until every <b> is closed; a </b> with none
// open changes nothing, and a bold weight stays bold throughout.
TEST_F(UIEventTest, NestedBoldTagsCloseOneAtATime)
{
    GameObject* main = MakeCanvas("Main", 0);
    auto* text = MakeGraphic<Text>("Label", main, {500, 500}, {400, 100});
    text->font = "Deterministic";
    text->fontSize = 10;
    struct Case
    {
        int weight;
        std::string text;
        std::string bold;  // per character: 1 bold, 0 regular
    };
    for (const Case& c : {Case{400, "<b>a<b>b</b>c</b>d", "1110"}, Case{400, "a</b>b<b>c", "001"},
                          Case{400, "<b>a</b></b><b>b</b>c", "110"}, Case{400, "<b><i>a</b>b</i>", "10"},
                          Case{700, "<b>a</b>b</b>c", "111"}})
    {
        text->fontWeight = c.weight;
        text->SetText(c.text);
        text->ForceMeshUpdate();
        std::string bold;
        for (const Text::Glyph& g : text->lines()[0].glyphs)
        {
            bold.push_back(g.bold ? '1' : '0');
        }
        EXPECT_EQ(bold, c.bold) << c.text;
    }
}

// A link's id is handed back as written, letters beyond ASCII included.
TEST_F(UIEventTest, LinkIdsKeepTheirCharacters)
{
    GameObject* main = MakeCanvas("Main", 0);
    auto* text = MakeGraphic<Text>("Label", main, {500, 500}, {200, 20});
    text->font = "Deterministic";
    text->fontSize = 10;
    for (const std::string id : {"next", "\xC3\xA9tape", "\xE6\xAD\xA5\xE9\xAA\xA4", "go\xF0\x9F\x98\x80"})
    {
        text->SetText("<link=\"" + id + "\">xyz</link>");
        std::string found;
        // The rect's left edge is at x = 400 and its top at y = 510.
        EXPECT_EQ(text->FindIntersectingLink({400 + 2, 505}, &found), 0) << id;
        EXPECT_EQ(found, id);
    }
}

TEST(TextTags, BytesThatAreNotUtf8AreReplacementCharactersAndSpellNoTag)
{
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD, one per byte that is not part of a character
    const std::string lt = "\xC0\xBC", gt = "\xC0\xBE";  // '<' and '>' in overlong two-byte forms
    struct Case
    {
        std::string text;
        std::string stripped;
    };
    for (const Case& c :
         {Case{"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
          Case{lt + "b" + gt + "x", r + r + "b" + r + r + "x"}, Case{"\xE0\x80\xBC", r + r + r},
          Case{"\xF0\x80\x80\xBC", r + r + r + r},
          Case{"\xED\xA0\x80z", r + r + r + "z"},  // a lone surrogate
          Case{"\xF4\x90\x80\x80", r + r + r + r}, Case{"\xF7\xBF\xBF\xBF", r + r + r + r}, Case{"\xC3", r},
          Case{"\xFF<b>y", r + "y"}})
    {
        EXPECT_EQ(Text::StripTags(c.text), c.stripped) << c.text;
    }
}

TEST(TextTags, StrayAngleBracketsAreTextAndTheTagsAfterThemStillApply)
{
    struct Case
    {
        std::string text;
        std::string stripped;
    };
    const std::string tooLong = "<" + std::string(300, 'b') + ">";
    // Two million '<' before one tag: each '<' looks for its '>', which must not mean a search
    // to the end of the text per '<'.
    const std::string brackets(2'000'000, '<');
    for (const Case& c : {Case{"<<b>x", "<x"}, Case{"a<b", "a<b"}, Case{"a<b>b<i>c>", "abc>"},
                          Case{"<x><b>y", "<x>y"}, Case{"<><b>z</b>", "<>z"},
                          Case{tooLong + "<b>q", tooLong + "q"}, Case{brackets + "<b>x</b>", brackets + "x"}})
    {
        EXPECT_EQ(Text::StripTags(c.text), c.stripped) << c.text.substr(0, 40);
    }
}

}  // namespace

namespace
{
// A second finger on a scroll view that one finger drags neither makes the content jump to it nor
// ends the drag when it lifts: the view follows the finger that began the drag.
TEST_F(UIEventTest, AScrollViewFollowsTheFingerThatBeganItsDrag)
{
    GameObject* main = MakeCanvas("Main", 0);
    auto [viewportImage, scroll, content] = MakeVerticalScrollView(main);

    Input::InjectTouch(0, TouchPhase::Began, {500, 400});
    Frame();
    Input::InjectTouch(0, TouchPhase::Moved, {500, 420});  // the drag begins
    Frame();
    Input::InjectTouch(0, TouchPhase::Moved, {500, 440});
    Frame();
    EXPECT_NEAR(content->anchoredPosition().y, 520.0f, 1e-3f);
    Input::InjectTouch(1, TouchPhase::Began, {500, 600});
    Frame();
    Input::InjectTouch(1, TouchPhase::Moved, {500, 630});
    Input::InjectTouch(0, TouchPhase::Moved, {500, 450});
    Frame();
    EXPECT_NEAR(content->anchoredPosition().y, 530.0f, 1e-3f);
    Input::InjectTouch(0, TouchPhase::Moved, {500, 460});
    Frame();
    EXPECT_NEAR(content->anchoredPosition().y, 540.0f, 1e-3f);
    Input::InjectTouch(1, TouchPhase::Ended, {500, 630});
    Frame();
    EXPECT_TRUE(scroll->isDragging());
    Input::InjectTouch(0, TouchPhase::Moved, {500, 470});
    Frame();
    EXPECT_NEAR(content->anchoredPosition().y, 550.0f, 1e-3f);
    Input::InjectTouch(0, TouchPhase::Ended, {500, 470});
    Frame();
    EXPECT_FALSE(scroll->isDragging());

    // A drag whose end never arrives (the view was hidden under it) does not hold the view.
    Input::InjectTouch(0, TouchPhase::Began, {500, 400});
    Frame();
    Input::InjectTouch(0, TouchPhase::Moved, {500, 420});
    Frame();
    EXPECT_TRUE(scroll->isDragging());
    main->SetActive(false);
    Input::InjectTouch(0, TouchPhase::Ended, {500, 420});
    Frame();
    main->SetActive(true);
    Input::InjectTouch(1, TouchPhase::Began, {500, 400});
    Frame();
    Input::InjectTouch(1, TouchPhase::Moved, {500, 430});
    Frame();
    Input::InjectTouch(1, TouchPhase::Moved, {500, 440});
    Frame();
    EXPECT_NEAR(content->anchoredPosition().y, 560.0f, 1e-3f);  // from where the new drag began
}

TEST_F(UIEventTest, ScrollRectNormalizedPositionMovesTheContentInsideTheViewport)
{
    GameObject* main = MakeCanvas("Main", 0);
    auto* viewportImage = MakeGraphic("Viewport", main, {500, 500}, {100, 100});
    auto* scroll = viewportImage->gameObject()->AddComponent<ScrollRect>();
    GameObject* contentObject = GameObject::CreateUI("Content", viewportImage->transform());
    auto* content = contentObject->transform()->rectTransform();
    content->SetAnchorMin({0, 1});
    content->SetAnchorMax({1, 1});
    content->SetPivot({0.5f, 1});
    content->SetSizeDelta({0, 300});
    content->SetAnchoredPosition({0, 0});
    scroll->content = content;
    scroll->viewport = viewportImage->rectTransform();
    scroll->horizontal = false;
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f, 1e-5f);  // at the top
    std::vector<Vector2> changes;
    scroll->onValueChanged.AddListener([&](Vector2 v) { changes.push_back(v); });
    scroll->SetVerticalNormalizedPosition(0.0f);
    EXPECT_NEAR(content->anchoredPosition().y, 200.0f, 1e-4f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.0f, 1e-5f);
    ASSERT_EQ(changes.size(), 1u);
    scroll->SetNormalizedPosition({0.3f, 0.5f});  // the horizontal part is ignored
    EXPECT_NEAR(content->anchoredPosition().x, 0.0f, 1e-4f);
    EXPECT_NEAR(content->anchoredPosition().y, 100.0f, 1e-4f);

    // Dragging the content past its end springs back with elastic movement.
    Input::InjectMousePosition({500, 500});
    Input::InjectMouseButton(0, true);
    Frame();
    Input::InjectMousePosition({500, 520});  // past the drag threshold: the drag begins here
    Frame();
    Input::InjectMousePosition({500, 720});  // 200 px further up: 100 px beyond the end
    Frame();
    EXPECT_TRUE(scroll->isDragging());
    const float stretched = content->anchoredPosition().y;
    EXPECT_GT(stretched, 200.0f);
    EXPECT_LT(stretched, 300.0f);  // rubber band: less than the pointer moved
    Input::InjectMouseButton(0, false);
    Frame();
    EXPECT_FALSE(scroll->isDragging());
}

// A normalized position that is no finite number (0 / 0 of a list of one item) has no place in the
// view: the content stays where it is and no change is told. Stored, it hid the content, and every
// later position, finite or not, was computed from it and stayed not a number.
TEST_F(UIEventTest, ScrollRectNormalizedPositionThatIsNoNumberLeavesTheContent)
{
    GameObject* main = MakeCanvas("Main", 0);
    const auto view = MakeVerticalScrollView(main);
    view.scroll->horizontal = true;
    view.content->SetSizeDelta({600, 2000});  // 1000 wide: a hidden part on both axes
    int changes = 0;
    view.scroll->onValueChanged.AddListener([&](Vector2) { ++changes; });
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const Vector2 value :
         {Vector2(nan, 0.5f), Vector2(0.5f, nan), Vector2(-inf, 0.5f), Vector2(0.5f, inf)})
    {
        SCOPED_TRACE(testing::Message() << value.x << ", " << value.y);
        view.scroll->SetNormalizedPosition({0.25f, 0.25f});
        const Vector2 before = view.content->anchoredPosition();
        changes = 0;
        view.scroll->SetNormalizedPosition(value);
        const Vector2 after = view.content->anchoredPosition();
        EXPECT_TRUE(std::isfinite(after.x) && std::isfinite(after.y));
        // The finite part still moves its axis.
        EXPECT_EQ(after.x == before.x, !std::isfinite(value.x)) << after.x;
        EXPECT_EQ(after.y == before.y, !std::isfinite(value.y)) << after.y;
        EXPECT_EQ(changes, 1);
        view.scroll->SetHorizontalNormalizedPosition(value.x);
        view.scroll->SetVerticalNormalizedPosition(value.y);
        EXPECT_EQ(view.content->anchoredPosition(), after);
        view.scroll->SetNormalizedPosition({1.0f, 1.0f});
        EXPECT_NEAR(view.scroll->normalizedPosition().x, 1.0f, 1e-5f);
        EXPECT_NEAR(view.scroll->normalizedPosition().y, 1.0f, 1e-5f);
    }
}
}  // namespace

// A handler that destroys the event system at once (a screen that tears the whole UI down on a
// tap) ends that system's pass: the other fingers of the frame and the mouse get nothing more
// from it.
TEST_F(UIEventTest, AnEventSystemDestroyedByAHandlerDeliversNothingMoreInThatPass)
{
    struct Logger : Component,
                    IPointerDownHandler,
                    IPointerUpHandler,
                    IPointerClickHandler,
                    IPointerEnterHandler
    {
        std::vector<std::string>* log = nullptr;
        std::function<void()> onDown;
        void OnPointerEnter(PointerEventData& e) override
        {
            log->push_back(name() + " enter " + std::to_string(e.pointerId));
        }
        void OnPointerDown(PointerEventData& e) override
        {
            log->push_back(name() + " down " + std::to_string(e.pointerId));
            if (onDown)
            {
                onDown();
            }
        }
        void OnPointerUp(PointerEventData& e) override
        {
            log->push_back(name() + " up " + std::to_string(e.pointerId));
        }
        void OnPointerClick(PointerEventData& e) override
        {
            log->push_back(name() + " click " + std::to_string(e.pointerId));
        }
    };
    std::vector<std::string> log;
    GameObject* main = MakeCanvas("Main", 0);
    auto* left = MakeGraphic("Left", main, {200, 500}, {200, 200})->gameObject()->AddComponent<Logger>();
    auto* right = MakeGraphic("Right", main, {800, 500}, {200, 200})->gameObject()->AddComponent<Logger>();
    left->log = right->log = &log;
    left->onDown = [this] { DestroyImmediate(system->gameObject()); };

    Input::InjectTouch(0, TouchPhase::Began, {200, 500});
    Input::InjectTouch(1, TouchPhase::Began, {800, 500});
    Input::BeginFrame();
    Ref<EventSystem> alive(system);
    system->Process();
    EXPECT_FALSE(alive);
    EXPECT_EQ(log, (std::vector<std::string>{"Left enter 0", "Left down 0"}));
}

// A slider scaled to nothing along its bar while a finger drags it (a bar that folds away under
// the finger) has no point under the finger: the value stays where the drag left it, instead of
// jumping to the pivot's value. A pose that is not a number gives no point either.
TEST_F(UIEventTest, ASliderScaledToNothingUnderADraggingFingerKeepsItsValue)
{
    GameObject* main = MakeCanvas("Main", 0);
    auto* bar = MakeGraphic("Bar", main, {500, 500}, {400, 40});
    auto* slider = bar->gameObject()->AddComponent<Slider>();
    slider->SetMaxValue(10);
    Input::InjectTouch(0, TouchPhase::Began, {600, 500});
    Frame();
    ASSERT_FLOAT_EQ(slider->value(), 7.5f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    float x = 400;
    for (const Vector3 scale : {Vector3(0, 1, 1), Vector3(nan, 1, 1)})
    {
        bar->transform()->SetLocalScale(scale);
        Input::InjectTouch(0, TouchPhase::Moved, {x, 500});
        x += 20;
        Frame();
        EXPECT_FLOAT_EQ(slider->value(), 7.5f) << scale.x;
    }
    bar->transform()->SetLocalScale({1, 1, 1});
    Input::InjectTouch(0, TouchPhase::Moved, {400, 500});
    Frame();
    EXPECT_FLOAT_EQ(slider->value(), 2.5f);  // the drag goes on once the bar is back
}

// The same for a scroll view folded away under the finger that drags it: its content stays put.
TEST_F(UIEventTest, AScrollViewScaledToNothingUnderADraggingFingerKeepsItsContent)
{
    GameObject* main = MakeCanvas("Main", 0);
    auto [viewportImage, scroll, content] = MakeVerticalScrollView(main);

    Input::InjectTouch(0, TouchPhase::Began, {500, 400});
    Frame();
    Input::InjectTouch(0, TouchPhase::Moved, {500, 420});  // the drag begins
    Frame();
    Input::InjectTouch(0, TouchPhase::Moved, {500, 440});
    Frame();
    ASSERT_NEAR(content->anchoredPosition().y, 520.0f, 1e-3f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    float y = 460;
    for (const Vector3 scale : {Vector3(1, 0, 1), Vector3(1, nan, 1)})
    {
        viewportImage->transform()->SetLocalScale(scale);
        Input::InjectTouch(0, TouchPhase::Moved, {500, y});
        y += 20;
        Frame();
        EXPECT_NEAR(content->anchoredPosition().y, 520.0f, 1e-3f) << scale.y;
    }
    viewportImage->transform()->SetLocalScale({1, 1, 1});
    Input::InjectTouch(0, TouchPhase::Moved, {500, 450});
    Frame();
    EXPECT_NEAR(content->anchoredPosition().y, 530.0f, 1e-3f);  // the drag goes on once the view is back
}

// A view tilted out of the screen's plane: the drag's start and its steps find the pointer on the
// view's plane alike, so the content follows the finger from the first step (a start found by the
// plain inverse made it jump back).
TEST_F(UIEventTest, AScrollViewTiltedOutOfTheScreenPlaneFollowsTheFingerFromItsFirstStep)
{
    GameObject* main = MakeCanvas("Main", 0);
    auto [viewportImage, scroll, content] = MakeVerticalScrollView(main);
    viewportImage->transform()->SetLocalRotation(Quaternion::Euler(60, 0, 0));

    Input::InjectTouch(0, TouchPhase::Began, {500, 450});
    Frame();
    Input::InjectTouch(0, TouchPhase::Moved, {500, 470});  // the drag begins
    Frame();
    Input::InjectTouch(0, TouchPhase::Moved, {500, 490});
    Frame();
    // 20 pixels on the screen are 40 units on a view tilted by 60 degrees.
    EXPECT_NEAR(content->anchoredPosition().y, 540.0f, 1e-2f);
}

// A copy of a toggle that is on joins its original's group (outside the copy) as it wakes, as a
// toggle switched on does: the group's other toggles go off, so one stays on.
TEST_F(UIEventTest, ACopiedToggleThatIsOnSwitchesTheOthersOfItsGroupOff)
{
    GameObject* root = GameObject::CreateUI("Tabs");
    auto* group = root->AddComponent<ToggleGroup>();
    auto* first = GameObject::CreateUI("First", root->transform())->AddComponent<Toggle>();
    first->SetGroup(group);
    ASSERT_TRUE(first->isOn());
    std::vector<bool> heard;
    first->onValueChanged.AddListener([&](bool on) { heard.push_back(on); });
    auto* copy = Instantiate(first, root->transform());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->group(), group);
    EXPECT_EQ(group->ActiveToggles(), (std::vector<Toggle*>{copy}));
    EXPECT_EQ(heard, (std::vector<bool>{false}));
}

// The mouse released and pressed again between two frames (a quick second click while frames are
// slow): the first press ends where the pointer is now, its drag with it, before the second begins,
// which is still held and ends with the release of a later frame.
TEST_F(UIEventTest, AMouseReleasedAndPressedAgainWithinOneFrameEndsTheFirstPressFirst)
{
    struct Logger : Component,
                    IPointerDownHandler,
                    IPointerUpHandler,
                    IPointerClickHandler,
                    IBeginDragHandler,
                    IDragHandler,
                    IEndDragHandler
    {
        std::vector<std::string>* log = nullptr;
        void Add(const char* what) { log->push_back(gameObject()->name + " " + what); }
        void OnPointerDown(PointerEventData&) override { Add("down"); }
        void OnPointerUp(PointerEventData&) override { Add("up"); }
        void OnPointerClick(PointerEventData&) override { Add("click"); }
        void OnBeginDrag(PointerEventData&) override { Add("begin drag"); }
        void OnDrag(PointerEventData&) override { Add("drag"); }
        void OnEndDrag(PointerEventData&) override { Add("end drag"); }
    };
    GameObject* main = MakeCanvas("Main", 0);
    std::vector<std::string> log;
    MakeGraphic("Field", main, {300, 500}, {600, 1000})->gameObject()->AddComponent<Logger>()->log = &log;
    MakeGraphic("Button", main, {800, 500}, {400, 1000})->gameObject()->AddComponent<Logger>()->log = &log;

    Input::InjectMousePosition({300, 500});
    Input::InjectMouseButton(0, true);
    Frame();
    Input::InjectMousePosition({400, 500});
    Frame();
    EXPECT_EQ(log, (Names{"Field down", "Field begin drag", "Field drag"}));
    log.clear();

    // Released on the button and pressed there again before the next frame.
    Input::InjectMousePosition({800, 500});
    Input::InjectMouseButton(0, false);
    Input::InjectMouseButton(0, true);
    Frame();
    EXPECT_EQ(log, (Names{"Field drag", "Field up", "Field end drag", "Button down"}));
    ASSERT_NE(system->GetPointerData(-1), nullptr);
    ASSERT_NE(system->GetPointerData(-1)->pointerPress, nullptr);
    EXPECT_EQ(system->GetPointerData(-1)->pointerPress->name, "Button");
    log.clear();
    Frame();
    EXPECT_TRUE(log.empty());  // still held
    Input::InjectMouseButton(0, false);
    Frame();
    EXPECT_EQ(log, (Names{"Button up", "Button click"}));
    log.clear();

    // Pressed, released, pressed and released again within one frame: two clicks.
    Input::InjectMouseButton(0, true);
    Frame();
    Input::InjectMouseButton(0, false);
    Input::InjectMouseButton(0, true);
    Input::InjectMouseButton(0, false);
    Frame();
    EXPECT_EQ(
        log, (Names{"Button down", "Button up", "Button click", "Button down", "Button up", "Button click"}));
    log.clear();

    // Pressed, released and pressed again within one frame: a click, and a press still held.
    Input::InjectMouseButton(0, true);
    Input::InjectMouseButton(0, false);
    Input::InjectMouseButton(0, true);
    Frame();
    EXPECT_EQ(log, (Names{"Button down", "Button up", "Button click", "Button down"}));
    log.clear();
    Input::InjectMouseButton(0, false);
    Frame();
    EXPECT_EQ(log, (Names{"Button up", "Button click"}));
}

// A scroll view hidden while its content still glides (a list closed right after a fling) stops
// it: shown again, the content stays where it was left.
TEST_F(UIEventTest, AScrollViewDisabledWhileItsContentGlidesStopsIt)
{
    GameObject* main = MakeCanvas("Main", 0);
    for (const bool wholeObject : {false, true})
    {
        SCOPED_TRACE(wholeObject ? "object deactivated" : "component disabled");
        auto view = MakeVerticalScrollView(main);
        view.scroll->inertia = true;
        view.scroll->velocity = Vector2(0, 1000);
        Time::BeginFrame(0.1f);
        SceneRuntime::Instance().RunFrameSteps(0.1f);
        const Vector2 left = view.content->anchoredPosition();
        ASSERT_GT(left.y, 500.0f);  // the fling moves it

        if (wholeObject)
        {
            view.scroll->gameObject()->SetActive(false);
            view.scroll->gameObject()->SetActive(true);
        }
        else
        {
            view.scroll->SetEnabled(false);
            view.scroll->SetEnabled(true);
        }
        Time::BeginFrame(0.1f);
        SceneRuntime::Instance().RunFrameSteps(0.1f);
        EXPECT_EQ(view.content->anchoredPosition(), left);
        EXPECT_EQ(view.scroll->velocity, Vector2::zero);
        Destroy(view.viewport->gameObject());
    }
}
