// Spacing by breakpoint and text styles applied to text elements.

#include <gtest/gtest.h>

#include "designsystem/Layout/LayoutHelper.h"
#include "designsystem/Layout/MossKitTextStyle.h"
#include "designsystem/tests/DisplayFixture.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/ui/Graphic.h"
#include "engine/scene/ui/Layout.h"

using namespace Mosskit;
using Foundation::SpaceSize;
using Foundation::Typography;

namespace
{

// Tests here put a helper component on a UI object, let it apply a spacing step or a text style,
// and read the result back from the layout group or text element on the same object.
// DisplayFixture supplies the simulated device that decides the breakpoint. The scene runtime is
// shared between tests, so TearDown resets it before the display goes.
class LayoutHelperTest : public MosskitTesting::DisplayFixture
{
protected:
    void TearDown() override
    {
        Engine::SceneRuntime::Instance().Reset();
        DisplayFixture::TearDown();
    }
};

TEST_F(LayoutHelperTest, SpacingIsOneStepLargerOnTabletsUpToTheLargest)
{
    struct Case
    {
        MosskitTesting::DeviceProfile profile;
        SpaceSize step;
        bool autoSize;
        float spacing;
    };
    // Md is 24 on the phone and 32 on the tablet, the value Lg has on a phone in a later test.
    // Without autoSize the tablet keeps 24, and None gives 2, not 0.
    const std::vector<Case> cases = {
        {MosskitTesting::LandscapeTablet, SpaceSize::Md, true, 32.0f},
        {MosskitTesting::LandscapeTablet, SpaceSize::Xl5, true, 72.0f},
        {MosskitTesting::LandscapeTablet, SpaceSize::Md, false, 24.0f},
        {MosskitTesting::NotchedPhone, SpaceSize::Md, true, 24.0f},
        {MosskitTesting::NotchedPhone, SpaceSize::None, true, 2.0f},
    };
    for (const Case& c : cases)
    {
        Use(c.profile);
        Engine::GameObject* go = Engine::GameObject::CreateUI("Row");
        auto* group = go->AddComponent<Engine::VerticalLayoutGroup>();
        auto* helper = go->AddComponent<Layout::LayoutHelper>();
        helper->Spacing = c.step;
        helper->AutoSizeWithBreakpoints = c.autoSize;
        helper->ApplySpacing();
        EXPECT_FLOAT_EQ(group->spacing, c.spacing) << static_cast<int>(c.step);
    }
    // Without a group nothing happens.
    auto* alone = Engine::GameObject::CreateUI("Alone")->AddComponent<Layout::LayoutHelper>();
    alone->ApplySpacing();
    // The helper reports null and adds no group of its own.
    EXPECT_EQ(alone->LayoutGroup(), nullptr);
}

TEST_F(LayoutHelperTest, AnUpperCaseStyleCapitalisesTheTextForGood)
{
    Engine::GameObject* go = Engine::GameObject::CreateUI("Title");
    auto* text = go->AddComponent<Engine::Text>();
    text->SetText("Build Together");
    // Adding the component applies its default style at once: the size is checked with no apply
    // call in between.
    auto* style = go->AddComponent<MossKitTextStyle>();
    EXPECT_EQ(text->fontSize, 16.0f);  // Body md
    EXPECT_EQ(text->text(), "Build Together");

    // One typography value sets both halves of the style, so type and size are read back
    // separately below.
    style->SetTextStyle(Typography::HeadingXS);
    EXPECT_EQ(text->text(), "BUILD TOGETHER");
    EXPECT_EQ(text->fontWeight, 700);
    EXPECT_EQ(text->fontSize, 14.0f);
    EXPECT_EQ(style->type, Typography::TextType::Header);
    EXPECT_EQ(style->size, Typography::TextSize::xs);
    style->ApplyTextStyle();
    EXPECT_EQ(text->text(), "BUILD TOGETHER");

    // Only the size half changes and the type stays Header. The capitals were written into the
    // text itself, so the mixed-case original can't come back.
    style->SetSize(Typography::TextSize::lg);  // heading/lg: not upper case, capitals stay
    EXPECT_EQ(text->text(), "BUILD TOGETHER");
    EXPECT_EQ(text->fontSize, 24.0f);
    // The lg size is kept, so the font goes from 24 to 18 through the type alone.
    style->SetType(Typography::TextType::Body);  // body/lg
    EXPECT_EQ(text->fontWeight, 400);
    EXPECT_EQ(text->fontSize, 18.0f);
}

TEST_F(LayoutHelperTest, HelpersFindTheirObjectsNewPartsAfterTheOldOnesAreDestroyed)
{
    // The layout group and the text element are looked up once and kept; once the kept one is
    // destroyed, the next application goes to the one the object has now, not to the old one.
    Use(MosskitTesting::NotchedPhone);
    Engine::GameObject* row = Engine::GameObject::CreateUI("Row");
    // The helper comes before any group, so the group has to be found later than the helper's
    // creation.
    auto* helper = row->AddComponent<Layout::LayoutHelper>();
    auto* vertical = row->AddComponent<Engine::VerticalLayoutGroup>();
    helper->Spacing = SpaceSize::Md;
    helper->ApplySpacing();
    EXPECT_FLOAT_EQ(vertical->spacing, 24.0f);
    // The new part is made before the old one goes, so the two never share an address.
    auto* horizontal = row->AddComponent<Engine::HorizontalLayoutGroup>();
    Engine::DestroyImmediate(vertical);
    // A different step makes the 32 below attributable to this second application, as the first
    // one gave 24.
    helper->Spacing = SpaceSize::Lg;
    helper->ApplySpacing();
    EXPECT_EQ(helper->LayoutGroup(), horizontal);
    EXPECT_FLOAT_EQ(horizontal->spacing, 32.0f);

    Engine::GameObject* title = Engine::GameObject::CreateUI("Title");
    auto* style = title->AddComponent<MossKitTextStyle>();
    // Only the style was added so far, so this text element came with it.
    Engine::Text* made = title->GetComponent<Engine::Text>();
    auto* text = title->AddComponent<Engine::Text>();
    Engine::DestroyImmediate(made);
    text->SetText("Build Together");
    style->SetTextStyle(Typography::HeadingXS);
    // The style took over the remaining element and did not add another.
    EXPECT_EQ(title->GetComponents<Engine::Text>().size(), 1u);
    EXPECT_EQ(text->text(), "BUILD TOGETHER");
    EXPECT_EQ(text->fontSize, 14.0f);
}

}  // namespace
