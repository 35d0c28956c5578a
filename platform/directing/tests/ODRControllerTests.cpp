/*
 * Checks when ODRController lets a camera reuse its last image instead of rendering anew. The
 * fixture wires camera, KRPCamera and controller together on one object, and Frames steps the
 * scene while recording the render mode after each step. The tests hold the camera still past the
 * grace period, then change its transform, projection, type or setting and look at the next
 * decisions.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/graphics/Camera.h"
#include "platform/directing/Rendering/ODRController.h"
#include "testing/SceneFixture.h"

using namespace ZORVPlatform::Rendering;
using VEXO::ModelSDK::KRPCameraRenderMode;
using VEXO::ModelSDK::KRPCameraType;

namespace
{
class FixedOdrSetting : public ZORVPlatform::DataStorage::IOdrSettingProvider
{
public:
    bool disabled = false;
    bool GetDisableOdr() const override { return disabled; }
    void SetDisableOdr(bool value) override { disabled = value; }
};

class ODRControllerTest : public ZorvTesting::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        auto* object = Engine::GameObject::Create("StepCamera");
        camera = object->AddComponent<Engine::Camera>();
        krp = object->AddComponent<VEXO::ModelSDK::KRPCamera>();
        odr = object->AddComponent<ODRController>();
        odr->Camera = krp;
        // Called once per frame. heard is not cleared between Frames calls, so its indices count
        // from the start of the test.
        odr->OnOdrActive = [this](bool low) { heard.push_back(low); };
    }
    /// Runs frames and gives, per frame, whether the camera rendered anew.
    std::vector<bool> Frames(int n)
    {
        std::vector<bool> full;
        for (int i = 0; i < n; ++i)
        {
            Engine::SceneRuntime::Instance().RunFrameSteps(1.0f / 60.0f);
            full.push_back(krp->RenderMode() == KRPCameraRenderMode::Generate);
        }
        return full;
    }

    Engine::Camera* camera = nullptr;
    VEXO::ModelSDK::KRPCamera* krp = nullptr;
    ODRController* odr = nullptr;
    std::vector<bool> heard;
};
}  // namespace

TEST_F(ODRControllerTest, AStillCameraReusesFromThe31stFrameAndAMoveRestarts)
{
    // Frames 1 to 30 (indices 0 to 29) render anew, and index 30 is the first reuse.
    std::vector<bool> full = Frames(31);
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(full[i]) << "frame " << i + 1;
    EXPECT_FALSE(full[30]);
    EXPECT_FALSE(odr->IsODRActive);
    ASSERT_EQ(heard.size(), 31u);
    EXPECT_FALSE(heard[29]);
    EXPECT_TRUE(heard[30]);  // the listener may drop the display rate

    odr->transform()->SetPosition({0, 0, 1});
    full = Frames(31);
    EXPECT_TRUE(full[0]);
    EXPECT_TRUE(full[29]);
    EXPECT_FALSE(full[30]);

    // The camera is reusing at this point, so a single frame is enough to show the restart.
    camera->fieldOfView = 20.0f;  // the projection matrix changes
    EXPECT_TRUE(Frames(1)[0]);
}

TEST_F(ODRControllerTest, BypassCamerasAndDisabledSettingNeverReuse)
{
    // 40 frames go well past the 30 that a still camera needs before reuse.
    krp->CameraType = KRPCameraType::SimpleBypassCamera;
    std::vector<bool> full = Frames(40);
    EXPECT_TRUE(full.back());

    krp->CameraType = KRPCameraType::MainSceneCameraDP;
    FixedOdrSetting setting;
    setting.disabled = true;
    // The provider is passed by pointer, so flipping its flag later reaches the controller without
    // setting it again.
    odr->SetOdrSettingProvider(&setting);
    full = Frames(40);
    EXPECT_TRUE(full.back());
    // The counter fills up even while reuse is disabled, which is why the first frame after
    // enabling already reuses.
    EXPECT_EQ(odr->graceFrameCounter, ODRController::MaxGraceFrames);

    setting.disabled = false;
    EXPECT_FALSE(Frames(1)[0]);

    odr->Cleanup();
    // A move would normally force a new render; the mode staying as it was shows that the
    // controller no longer touches it.
    odr->transform()->SetPosition({5, 0, 0});
    EXPECT_FALSE(Frames(1)[0]);  // no camera: no decision
}
