/*
 * Takes the template agent through its whole life: the view template in Resources, a table row
 * that builds the agent, a request that the row answers, and disposal. The request carries the
 * inputs and the completion callback, so the finished control reaches the test only through
 * OnComplete. The fixture supplies the root objects, the agent factory and the sorting list in
 * which the view has one entry while it lives.
 */
#include "AgentTestSupport.h"

#include "platform/agents-framework/Generator/Templates/TemplateAbstraction.h"
#include "platform/agents-framework/Generator/Templates/TemplateControl.h"
#include "platform/agents-framework/Generator/Templates/TemplatePresentation.h"

using namespace AgentTests;
using namespace ZORVPlatform::PAC::Generator::Templates;

class TemplateAgentTest : public AgentFixture
{
};

TEST_F(TemplateAgentTest, SkeletonAgentIsBuiltThroughATableRow)
{
    // The area's Register function registered the view template: the view with its own canvas.
    Engine::GameObject* stored = Engine::Resources::LoadTemplate("Presentations/TemplatePresentation");
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored->GetComponent<Engine::Canvas>(), nullptr);
    EXPECT_NE(stored->GetComponent<TemplatePresentation>(), nullptr);

    AgentTable table;
    // The row is tied to the request type, so TryCreate finds this builder for the request made
    // below.
    table.Add<CreateControlEventArgument<ITemplateControl>>(
        1,
        [](AgentFactory& f, CreateControlEventArgument<ITemplateControl>& request)
        {
            auto* view = f.GetPresentationFactory().Create<TemplatePresentation>(request.PresentationRoot,
                                                                                  request.SortOrderArgument, false);
            AgentFactory::Complete(request, MakeControl<TemplateControl>(view, std::make_unique<TemplateAbstraction>(),
                                                                        request.Parent));
        });
    CreateControlEventArgument<ITemplateControl> request;
    request.Parent = root.get();
    request.PresentationRoot = rootRect;
    std::unique_ptr<ITemplateControl> made;
    // The control arrives by value, which makes the test its owner.
    request.OnComplete = [&](std::unique_ptr<ITemplateControl> c) { made = std::move(c); };
    ASSERT_TRUE(table.TryCreate(*agents, request));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsShowing());
    EXPECT_EQ(Engine::TypeRegistry::NameOf(*made), "TemplateControl");
    EXPECT_TRUE(IsSubTypeOfGenericTypeDefinition(Engine::TypeRegistry::OfObject(*made),
                                                 TypeReference::GenericDefinition("ZORVPlatform.PAC.Control`2")));
    EXPECT_EQ(sorting->Entries().size(), 1u);
    made->Dispose();
    // The entry is checked only after a frame has run, so it may go during Dispose or later in
    // that frame.
    Frame();
    EXPECT_TRUE(sorting->Entries().empty());
}
