/*
 * Checks the screen, bounds, camera, texture, component and vertex-group helpers of GeometryUtils,
 * along with a few extension functions, against small inputs whose results can be worked out by
 * hand. The fixture gives the tests a 2000 x 1000 display, so screen fractions turn into round
 * pixel numbers. Scene, screen and cached DPI are shared by the whole process, so they are reset
 * on both sides of a test. Box supplies measurable mesh objects, while Probe and HelperOwner stand
 * for components that clearing has to remove.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "engine/scene/SceneRuntime.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/RectTransform.h"
#include "modelsdk/Bundles/EngineObjectExtensions.h"
#include "modelsdk/Bundles/GeometryUtils.h"
#include "modelsdk/Bundles/Writer/BundleWriter.h"

namespace
{

using namespace VEXO::ModelSDK;
using Engine::Vector2;
using Engine::Vector3;

class ScreenCameraTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Engine::SceneRuntime::Instance().Reset();
        Engine::Screen::Reset();
        // The DPI is kept from its first reading, so a value cached by an earlier test would
        // outlast the new display.
        GeometryUtils::ResetScreenDpi();
        Engine::DisplayInfo display;
        display.width = 2000;
        display.height = 1000;
        Engine::Screen::SetDisplay(display);
    }
    void TearDown() override
    {
        Engine::SceneRuntime::Instance().Reset();
        Engine::Screen::Reset();
        GeometryUtils::ResetScreenDpi();
    }
};

// Compares field by field with an absolute tolerance, because scaled floats such as 0.1 x 1000
// need not come out exact. The same 1e-3 serves for pixels and for fractions of the screen.
void ExpectRect(const Engine::Rect& actual, const Engine::Rect& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.width, expected.width, 1e-3f);
    EXPECT_NEAR(actual.height, expected.height, 1e-3f);
}

TEST_F(ScreenCameraTextureTest, ScreenRelativeRectangles)
{
    // The corners come back as fractions of the display: 100 / 2000 and 50 / 1000 give 0.05, (100
    // + 1800) / 2000 and (50 + 900) / 1000 give 0.95.
    const auto [min, max] = GeometryUtils::GetSafeArea(Engine::Rect(100, 50, 1800, 900));
    EXPECT_EQ(min, Vector2(0.05f, 0.05f));
    EXPECT_EQ(max, Vector2(0.95f, 0.95f));
    // x and width scale by 2000, y and height by 1000, so a width of 0.25 is 500 pixels and a
    // height of 0.1 is 100.
    ExpectRect(GeometryUtils::RelScreenRect(Engine::Rect(0.5f, 0.5f, 0.25f, 0.1f)), Engine::Rect(1000, 500, 500, 100));
    // The second rectangle is taken as fractions of the first: x is 0.1 + 0.5 x 0.5 = 0.35, y is
    // 0.2 + 0.5 x 0.4 = 0.4, and the sizes multiply to 0.25 and 0.2.
    ExpectRect(GeometryUtils::RelAddTwoRects(Engine::Rect(0.1f, 0.2f, 0.5f, 0.4f), Engine::Rect(0.5f, 0.5f, 0.5f, 0.5f)),
               Engine::Rect(0.35f, 0.4f, 0.25f, 0.2f));
    // Only y is turned over, against the display height: 1000 - 100 = 900.
    EXPECT_EQ(GeometryUtils::InputToScreen(Vector2(10, 100)), Vector2(10, 900));
}

TEST_F(ScreenCameraTextureTest, ScreenDpiFallsBackAndIsCached)
{
    struct Case
    {
        float xdpi, ydpi, expected;
    };
    // A display that reports no density gives 72; otherwise the two axes are averaged, (300 + 200)
    // / 2 = 250.
    for (const Case& c : {Case{0, 0, 72}, Case{300, 200, 250}})
    {
        // Without this the second case would still read the 72 cached by the first.
        GeometryUtils::ResetScreenDpi();
        Engine::DisplayInfo display = Engine::Screen::display();
        display.xdpi = c.xdpi;
        display.ydpi = c.ydpi;
        Engine::Screen::SetDisplay(display);
        EXPECT_EQ(GeometryUtils::GetScreenDpi(), c.expected);
        // The first value is kept even when the display reports another one later.
        display.xdpi = display.ydpi = 480;
        Engine::Screen::SetDisplay(display);
        EXPECT_EQ(GeometryUtils::GetScreenDpi(), c.expected);
    }
}

TEST_F(ScreenCameraTextureTest, ScreenRectAndPartlyVisible)
{
    struct Case
    {
        Vector2 position;
        bool visible;
    };
    // A 100 x 50 element with its pivot and anchors at the lower left; the screen is 2000 x 1000.
    const std::vector<Case> cases = {
        {Vector2(500, 500), true},
        {Vector2(-50, 10), true},     // starts less than one width left of the screen
        {Vector2(-250, 10), false},   // more than one width left
        {Vector2(1990, 990), true},   // the lower-left grown corner is on the screen
        {Vector2(2200, 10), false},
        {Vector2(500, -120), false},  // more than one height below
    };
    for (const Case& c : cases)
    {
        auto* go = Engine::GameObject::CreateUI("E");
        auto* r = go->GetComponent<Engine::RectTransform>();
        // With the pivot at the lower left, the position is the rectangle's own corner, so the
        // expected rectangle starts at c.position with no half-size shift.
        r->SetPivot(Vector2(0, 0));
        r->SetSizeDelta(Vector2(100, 50));
        r->SetPosition(Vector3(c.position.x, c.position.y, 0));
        ExpectRect(GeometryUtils::GetScreenRect(*r), Engine::Rect(c.position.x, c.position.y, 100, 50));
        EXPECT_EQ(VEXO::RectTransformExtensions::IsPartlyVisible(*r), c.visible) << c.position.x << "," << c.position.y;
    }
}

// The mesh is centred on the object's origin and size is the full edge length, so an unturned box
// covers position plus and minus size / 2.
Engine::GameObject* Box(const std::string& name, Vector3 position, Vector3 size)
{
    auto* object = Engine::GameObject::Create(name);
    object->AddComponent<Engine::MeshFilter>()->sharedMesh = Bundles::CommonParts::MakeBox(Vector3(), size);
    object->AddComponent<Engine::MeshRenderer>();
    object->transform()->SetPosition(position);
    return object;
}

TEST_F(ScreenCameraTextureTest, CombinedBoundsAndOffset)
{
    auto* a = Box("A", Vector3(0, 0, 0), Vector3(2, 2, 2));
    auto* b = Box("B", Vector3(10, 0, 0), Vector3(2, 2, 2));
    // A covers x from -1 to 1 and B from 9 to 11, so the union runs from -1 to 11: centre 5,
    // extent 6. The null entry is skipped and must not pull in a box of its own.
    const Engine::Bounds combined = GeometryUtils::GetCombinedBounds({a, nullptr, b});
    EXPECT_NEAR(combined.center.x, 5.0f, 1e-4f);
    EXPECT_NEAR(combined.extents.x, 6.0f, 1e-4f);
    EXPECT_NEAR(combined.extents.y, 1.0f, 1e-4f);
    // An empty list, like one of nulls alone, has nothing to measure and yields zero extents.
    EXPECT_EQ(GeometryUtils::GetCombinedBounds({}).extents, Vector3());
    // A missing first object leaves the others to measure.
    const Engine::Bounds withoutFirst = GeometryUtils::GetCombinedBounds({nullptr, b, a});
    EXPECT_NEAR(withoutFirst.center.x, 5.0f, 1e-4f);
    EXPECT_NEAR(withoutFirst.extents.x, 6.0f, 1e-4f);
    EXPECT_EQ(GeometryUtils::GetCombinedBounds({nullptr, nullptr}).extents, Vector3());

    // A box whose mesh sits off its pivot, turned by 90 degrees about y.
    auto* c = Engine::GameObject::Create("C");
    c->AddComponent<Engine::MeshFilter>()->sharedMesh = Bundles::CommonParts::MakeBox(Vector3(1, 0, 0), Vector3(2, 2, 2));
    c->AddComponent<Engine::MeshRenderer>();
    const Engine::Quaternion turn = Engine::Quaternion::Euler(Vector3(0, 90, 0));
    c->transform()->SetRotation(turn);
    Vector3 offset;
    const Engine::Bounds posed = GeometryUtils::GetObjectBoundsWithOffset(*c, offset);
    // The offset leads from the box centre back to the pivot and is measured with the rotation
    // taken out: the mesh centre at x = 1 gives -1. Measured in the turned pose, it would lie
    // along z instead.
    EXPECT_NEAR(offset.x, -1.0f, 1e-4f);
    EXPECT_NEAR(offset.z, 0.0f, 1e-4f);
    EXPECT_NEAR(posed.center.z, -1.0f, 1e-4f);  // the turned pose is measured again
    // The rotation is set aside for the measurement, so it has to be back in place afterwards.
    EXPECT_NEAR(Engine::Quaternion::Angle(c->transform()->rotation(), turn), 0.0f, 1e-3f);
}

TEST_F(ScreenCameraTextureTest, CameraFitting)
{
    // The width of 4 drives the distance and the depth of 100 plays no part: 4 x 1.5 / sin(60 /
    // 1.5 degrees) = 6 / sin(40 degrees), about 9.33.
    EXPECT_NEAR(GeometryUtils::ComputeOrthoCameraBoundsDistance(Engine::Bounds(Vector3(), Vector3(4, 2, 100)), 60.0f),
                4.0f * 1.5f / std::sin(60.0f * 0.017453292f / 1.5f), 1e-4f);

    CameraView camera;  // at the origin looking along +z
    camera.aspect = 1.0f;
    camera.fieldOfView = 90.0f;
    // The camera matrix stands on the right because it applies first: world to camera, then camera
    // to clip space.
    const Engine::Matrix4x4 vp = camera.projectionMatrix() * camera.worldToCameraMatrix();
    struct Case
    {
        Vector3 center;
        float scale;
        bool inside;
    };
    // At 90 degrees and aspect 1 the view reaches as far sideways as it is deep. The near face of
    // a box at z = 10 lies at depth 9, so a centre at x = 9 puts a corner at 10, outside, while x
    // = 7 puts it at 8, inside. Scale 30 makes the half size 30, far past the sides.
    const std::vector<Case> cases = {
        {Vector3(0, 0, 10), 1.0f, true},
        {Vector3(0, 0, 10), 30.0f, false},  // grown across the sides
        {Vector3(0, 0, -10), 1.0f, false},  // behind the camera
        {Vector3(9, 0, 10), 1.0f, false},   // one corner beyond the right plane
        {Vector3(7, 0, 10), 1.0f, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GeometryUtils::AreBoundsWithinFrustrum(Engine::Bounds(c.center, Vector3(2, 2, 2)), vp, c.scale), c.inside)
            << c.center.x << "," << c.center.z << " x" << c.scale;
    }

    // Screen points round-trip, and the fitting distance grows with the box.
    const Vector3 s = camera.WorldToScreenPoint(Vector3(1, 2, 5));
    // The z of the screen point has to carry the depth, or the 5 could not be recovered.
    const Vector3 back = camera.ScreenToWorldPoint(s);
    EXPECT_NEAR(back.x, 1.0f, 1e-3f);
    EXPECT_NEAR(back.y, 2.0f, 1e-3f);
    EXPECT_NEAR(back.z, 5.0f, 1e-3f);
    const float small = GeometryUtils::GetBoundsDistance(Engine::Bounds(Vector3(), Vector3(1, 1, 1)), camera, 20, 30);
    const float large = GeometryUtils::GetBoundsDistance(Engine::Bounds(Vector3(), Vector3(2, 2, 2)), camera, 20, 30);
    EXPECT_GT(small, 0.0f);
    // Seen from the fixed orbit distance the doubled box looks nearly, not exactly, twice as wide.
    EXPECT_GT(large / small, 1.8f);
    EXPECT_LT(large / small, 2.0f);
}

// The fitting distance depends on the lens alone: a camera whose target has no pixels yet gives
// the distance a camera with pixels gives.
TEST_F(ScreenCameraTextureTest, FittingDistanceOfACameraWithoutPixels)
{
    const Engine::Bounds box(Vector3(), Vector3(1, 2, 3));
    CameraView withPixels;
    const float expected = GeometryUtils::GetBoundsDistance(box, withPixels, 20, 30);
    // The tolerance below is a share of this value; if it were zero, a camera that also gave zero
    // would pass.
    ASSERT_GT(expected, 0.0f);
    // Width over height would be undefined, zero and infinite in these three cases. A NaN distance
    // fails EXPECT_NEAR as well, so none of them can slip into the result unnoticed.
    for (const auto& [width, height] : {std::pair{0, 0}, std::pair{0, 1080}, std::pair{1920, 0}})
    {
        CameraView camera;
        camera.pixelWidth = width;
        camera.pixelHeight = height;
        EXPECT_NEAR(GeometryUtils::GetBoundsDistance(box, camera, 20, 30), expected, expected * 1e-4f)
            << width << " x " << height;
    }
}

TEST_F(ScreenCameraTextureTest, LoadBlitAndCopyTextures)
{
    // The sides differ so that swapping width and height would show up after loading.
    Engine::Texture2D source(3, 2, Engine::TextureFormat::RGBA32, false);
    source.SetPixels(std::vector<Engine::Color>(6, Engine::Color(1, 0.5f, 0, 1)));
    // The process id keeps test runs going on at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("zorv-tex-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "deco.png";
    {
        const auto png = source.EncodeToPNG();
        // The temporary stream closes at the end of this statement, so the whole file is on disk
        // before it is loaded.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    // The size passed in does not decide the result: the decoded image keeps its own 3 x 2.
    const auto loaded = GeometryUtils::LoadTextureFromImage(file, 64, 64);
    EXPECT_EQ(loaded->width(), 3);
    EXPECT_EQ(loaded->height(), 2);
    EXPECT_EQ(loaded->name, "deco.png");
    EXPECT_THROW(GeometryUtils::LoadTextureFromImage(dir / "missing.png"), std::filesystem::filesystem_error);
    std::ofstream(dir / "text.png") << "not an image";
    // A file that exists but cannot be decoded is reported as a runtime_error. The missing file
    // above has to give the narrower filesystem_error.
    EXPECT_THROW(GeometryUtils::LoadTextureFromImage(dir / "text.png"), std::runtime_error);
    std::filesystem::remove_all(dir);

    Engine::Material tint(nullptr);
    tint.SetColor("_Color", Engine::Color(0.5f, 1, 1, 1));
    const auto blit = GeometryUtils::BlitTextureWithColor(source, tint);
    EXPECT_EQ(blit->format(), Engine::TextureFormat::RGB24);
    // Source red 1 times tint red 0.5 gives 0.5. The tolerance leaves room for 8-bit storage,
    // where one step is about 0.004. Pixel (2, 1) is the far corner of the 3 x 2 image.
    EXPECT_NEAR(blit->GetPixel(2, 1).r, 0.5f, 0.01f);

    struct Case
    {
        Engine::TextureFormat format;
        bool readable;
        bool copied;
    };
    for (const Case& c : {Case{Engine::TextureFormat::RGB24, true, true}, Case{Engine::TextureFormat::RGBA32, false, false}})
    {
        auto src = std::make_shared<Engine::Texture2D>(2, 2, c.format, false);
        // The second argument gives up CPU access to the pixels, hence the negation.
        src->Apply(false, !c.readable);
        const auto copy = GeometryUtils::CopyTexture(src);
        // The same pointer means the source itself came back. The readable RGB24 texture yields a
        // new RGBA32 one, the unreadable RGBA32 texture is handed back as it is.
        EXPECT_EQ(copy != src, c.copied);
        if (c.copied)
        {
            EXPECT_EQ(copy->format(), Engine::TextureFormat::RGBA32);
        }
    }
}

// A component that is neither mesh filter nor renderer, so clearing must remove it. Its fields let
// the copy test see that the values went across.
class Probe : public Engine::Component
{
public:
    int value = 0;
    std::string label;
};

// Takes its helper along when it goes (at once, as a component cleaning up after itself does).
class HelperOwner : public Engine::Component
{
public:
    // Not owned through this pointer; it has to be set to a live component before the owner is
    // destroyed.
    Engine::Component* helper = nullptr;
    void OnDestroy() override { Engine::DestroyImmediate(helper); }
};

TEST_F(ScreenCameraTextureTest, ClearingComponentsSkipsOnesAnEarlierOneTookAlong)
{
    auto* box = Box("Box", Vector3(), Vector3(1, 1, 1));
    // The owner is added before its helper, so a walk in order destroys the owner first and then
    // meets a Probe that is already gone. The child's Probe has no owner to take it along, so the
    // walk must still reach it.
    auto* owner = box->AddComponent<HelperOwner>();
    owner->helper = box->AddComponent<Probe>();
    auto* child = Engine::GameObject::Create("Child", box->transform());
    child->AddComponent<Probe>();
    EXPECT_EQ(GeometryUtils::ClearNonEssentialComponents(*box, false), box);
    EXPECT_TRUE(box->GetComponentsInChildren<Probe>(true).empty());
    EXPECT_EQ(box->GetComponent<HelperOwner>(), nullptr);
    EXPECT_NE(box->GetComponent<Engine::MeshRenderer>(), nullptr);
    EXPECT_NE(box->GetComponent<Engine::MeshFilter>(), nullptr);
}

TEST_F(ScreenCameraTextureTest, CopyAndClearComponents)
{
    GeometryUtils::RegisterComponentCopier<Probe>([](const Probe& s, Probe& d) {
        d.value = s.value;
        d.label = s.label;
    });
    auto* from = Engine::GameObject::Create("From");
    auto* probe = from->AddComponent<Probe>();
    probe->value = 7;
    probe->label = "x";
    auto* to = Engine::GameObject::Create("To");
    for (int round = 0; round < 2; ++round)  // the second copy reuses the component
    {
        // The result comes back as a base pointer; the cast also proves that the new component has
        // the source's type.
        auto* copied = dynamic_cast<Probe*>(GeometryUtils::CopyComponent(*probe, *to));
        ASSERT_NE(copied, nullptr);
        EXPECT_EQ(copied->value, 7);
        EXPECT_EQ(copied->label, "x");
        EXPECT_EQ(to->GetComponents<Probe>().size(), 1u);
    }
    // Just the component goes across, not the name of the object that held it.
    EXPECT_EQ(to->name, "To");
    EXPECT_EQ(GeometryUtils::CopyComponent(*from->transform(), *to), nullptr);  // no copier registered

    auto* box = Box("Box", Vector3(), Vector3(1, 1, 1));
    box->AddComponent<Probe>();
    auto* child = Engine::GameObject::Create("Child", box->transform());
    child->AddComponent<Probe>();
    // An inactive child must be cleared too. The lookups below pass true so that they count it.
    child->SetActive(false);
    auto* clone = GeometryUtils::ClearNonEssentialComponents(*box, true);
    ASSERT_NE(clone, box);
    EXPECT_TRUE(clone->GetComponentsInChildren<Probe>(true).empty());
    EXPECT_NE(clone->GetComponent<Engine::MeshRenderer>(), nullptr);
    EXPECT_NE(clone->GetComponent<Engine::MeshFilter>(), nullptr);
    // Clearing the clone leaves the original alone: its own Probe and the child's make 2. With
    // false, the next call strips the box itself and returns it.
    EXPECT_EQ(box->GetComponentsInChildren<Probe>(true).size(), 2u);
    EXPECT_EQ(GeometryUtils::ClearNonEssentialComponents(*box, false), box);
    EXPECT_TRUE(box->GetComponentsInChildren<Probe>(true).empty());
}

TEST_F(ScreenCameraTextureTest, VertexGroups)
{
    // Slots are indexed by vertex, a null slot means the vertex has no group yet, and merged
    // vertices share one group object.
    std::vector<std::shared_ptr<ElementData>> elements(4);
    elements[0] = std::make_shared<ElementData>(ElementData{{0}, 3.0f});
    elements[2] = std::make_shared<ElementData>(ElementData{{2}, 1.0f});
    GeometryUtils::MergeElements(elements, 0, 1);  // 1 has no group: it joins 0's
    EXPECT_EQ(elements[1], elements[0]);
    GeometryUtils::MergeElements(elements, 0, 1);  // same group: nothing
    // Slot 2 now points to 0's group, which takes over vertex 2 and the smaller radius, min(3, 1)
    // = 1. The vertex list also shows that the repeated merge above added no duplicates.
    GeometryUtils::MergeElements(elements, 0, 2);
    EXPECT_EQ(elements[2], elements[0]);
    EXPECT_EQ(elements[0]->verts, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(elements[0]->minRadius, 1.0f);
    EXPECT_THROW(GeometryUtils::MergeElements(elements, 0, 9), std::out_of_range);
    elements[3] = std::make_shared<ElementData>(ElementData{{3}, 2.0f});
    const auto unique = GeometryUtils::MakeUniqueElements(elements);
    // Slots 0 to 2 share one group and slot 3 has its own, so four slots give two groups, in order
    // of first appearance.
    ASSERT_EQ(unique.size(), 2u);
    EXPECT_EQ(unique[1]->verts, (std::vector<uint32_t>{3}));
}

TEST_F(ScreenCameraTextureTest, NaNAndFlip)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(VEXO::OtherExtensions::IsNaN(Vector3(1, 2, 3)));
    // NaN sits in one component at a time, so a check that overlooked an axis would fail here.
    for (const Vector3& v : {Vector3(nan, 0, 0), Vector3(0, nan, 0), Vector3(0, 0, nan)})
        EXPECT_TRUE(VEXO::OtherExtensions::IsNaN(v));
    EXPECT_EQ(VEXO::OtherExtensions::Flip(Vector2(1, 2)), Vector2(2, 1));
}

}  // namespace
