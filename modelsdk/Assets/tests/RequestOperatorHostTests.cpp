/*
 * Checks that the request operator, when a scene object runs it, loads an asset, ends together
 * with that object and comes back on the next use. Each simulated frame ticks the scripted
 * transport first and then the scene's frame steps, which drive the operator.
 */
#include "PipelineTestSupport.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneRuntime.h"
#include "modelsdk/Assets/RequestOperatorHost.h"

namespace PipelineTest
{
namespace
{
class RequestOperatorHostTest : public ::testing::Test
{
protected:
    // What an earlier test left behind goes first, and the host is installed last, so the test's
    // first Instance() call already finds the new transport and the host.
    void SetUp() override
    {
        Engine::SceneRuntime::Instance().Reset();
        Engine::SceneManager::Reset();
        RequestOperator::DestroyInstance();
        transport = std::make_shared<ScriptedTransport>();
        Asset::SetWebRequestFactory(transport);
        Asset::SetDiskCacheProvider(nullptr);
        RequestOperatorHost::Install();
    }
    void TearDown() override
    {
        RequestOperatorHost::Uninstall();
        RequestOperator::DestroyInstance();
        Engine::SceneRuntime::Instance().Reset();
        Engine::SceneManager::Reset();
        Asset::SetWebRequestFactory(nullptr);
    }
    void Frame()
    {
        transport->Tick();
        Engine::SceneRuntime::Instance().RunFrameSteps(1.0f / 60.0f);
    }
    std::shared_ptr<ScriptedTransport> transport;
};

TEST_F(RequestOperatorHostTest, TheOperatorLivesOnItsOwnSceneObject)
{
    auto& op = RequestOperator::Instance();
    Engine::GameObject* object = Engine::GameObject::Find("RequestOperator");
    ASSERT_NE(object, nullptr);
    auto* host = object->GetComponent<RequestOperatorHost>();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->Operator().get(), &op);

    auto asset = MakeAsset("http://host/scene");
    op.ScheduleSingle(asset, nullptr, 1);
    // The bound of four frames makes a load that never ends fail the test instead of hanging it.
    for (int i = 0; i < 4 && !asset->IsComplete(); ++i)
        Frame();
    EXPECT_TRUE(asset->IsComplete());

    Engine::Destroy(object);
    Frame();
    EXPECT_FALSE(RequestOperator::HasInstance());
    // Asking again after the destroy creates a new operator and a new scene object for it.
    auto& replacement = RequestOperator::Instance();
    EXPECT_NE(Engine::GameObject::Find("RequestOperator"), nullptr);
    EXPECT_TRUE(replacement.TierExists(1));
}

}  // namespace
}  // namespace PipelineTest
