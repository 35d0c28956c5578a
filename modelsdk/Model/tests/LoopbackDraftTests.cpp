/*
 * Loads a model draft over real sockets from a local server that serves the sample content. The
 * production service address is pointed at that server, the draft is scheduled with a callback,
 * and the test keeps stepping until the callback has set its flag or the deadline passes.
 */
#include "DraftTestSupport.h"
#include "modelsdk/Model/ModelDraft.h"
#include "testing/LoopbackFileServer.h"

namespace
{
using namespace DraftTest;
using namespace VEXO::ModelSDK::Model;
using S = VEXO::ModelSDK::EntityStatus;

TEST_F(DraftFixture, AModelDraftLoadsFromALoopbackServer)
{
    ZorvTesting::LoopbackFileServer server(SampleContent());
    provider = ProviderFor(SampleContent());
    provider->Endpoints = std::make_shared<Storage::BaseEndpoints>(ServiceBackend::PRODUCTION);
    provider->Endpoints->AddService(ServiceBackend::PRODUCTION, server.Base());
    auto draft = std::make_shared<ModelDraft>(provider, LoadMethod::WEB,
                                              server.Base() + "/products/70001/models/CRATE1.kordl", "", "", true);
    bool finished = false;
    op->ScheduleSingle(draft, [&](S, const std::shared_ptr<Entity>&) { finished = true; }, 1);
    // Real sockets: wait by wall-clock time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!finished && std::chrono::steady_clock::now() < deadline)
        Step();
    // Stops here on a timeout, because the counts below mean nothing for a draft that is still
    // loading.
    ASSERT_TRUE(finished);
    EXPECT_TRUE(draft->IsComplete()) << ToString(draft->EntityStatus);
    // The model file, one bundle per distinct design (3069, 3004, 3001, 3003, 3020) and the
    // printed brick's decoration brief.
    EXPECT_EQ(server.Served(), 7);
    EXPECT_EQ(draft->GetDataEntities()->size(), 5u);
}

}  // namespace
