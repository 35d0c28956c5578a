/*
 * Adds a scene to the display fixture and offers helpers to build sized UI objects and compare
 * vectors and colours. Set-up runs from the display outwards and tear-down goes back the other
 * way, so the scene is cleared while the display state is still in place.
 */
#pragma once
// A display profile plus a scene that runs its hooks in the frame loop, for components that
// redraw in their per-frame update.

#include <gtest/gtest.h>

#include <string>

#include "designsystem/tests/DisplayFixture.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/LayoutRebuilder.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/systems/SceneSystems.h"
#include "engine/scene/tween/Tween.h"

namespace MosskitTesting
{

inline void ExpectVector(const Engine::Vector4& actual, const Engine::Vector4& expected, const std::string& what = "")
{
    // The tolerance of 1e-4 absorbs float rounding but stays well below one 8-bit colour step,
    // since colours are compared through here too.
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
    EXPECT_NEAR(actual.w, expected.w, 1e-4f) << what;
}

inline void ExpectColor(const Engine::Color& actual, const Engine::Color& expected, const std::string& what = "")
{
    ExpectVector({actual.r, actual.g, actual.b, actual.a}, {expected.r, expected.g, expected.b, expected.a}, what);
}

/// Clears scenes, resources, layout marks and tweens.
inline void ResetScene()
{
    Engine::SceneRuntime::Instance().Reset();
    Engine::Resources::Reset();
    Engine::SceneManager::Reset();
    Engine::LayoutRebuilder::Reset();
    Engine::Tweens::Clear();
}

class SceneFixture : public DisplayFixture
{
protected:
    // The scene systems are installed last, because the resets before them also restart the frame
    // loop they depend on.
    void SetUp() override
    {
        DisplayFixture::SetUp();
        MosskitTesting::ResetScene();
        Engine::InstallSceneSystems();
    }
    void TearDown() override
    {
        MosskitTesting::ResetScene();
        DisplayFixture::TearDown();
    }

    /// A UI object of `width` × `height` at the scene root.
    static Engine::GameObject* Rect(const std::string& name, float width, float height,
                                    Engine::Transform* parent = nullptr)
    {
        Engine::GameObject* go = Engine::GameObject::CreateUI(name, parent);
        go->transform()->gameObject()->GetComponent<Engine::RectTransform>()->SetSizeDelta({width, height});
        return go;
    }

    // Returns a reference without sharing ownership, so the caller must keep the object alive. A
    // null pointer and an object of another type both end in the exception.
    static Engine::Material& AsMaterial(const std::shared_ptr<Engine::Object>& object)
    {
        auto* material = dynamic_cast<Engine::Material*>(object.get());
        if (material == nullptr)
            throw std::runtime_error("no material");
        return *material;
    }
};

}  // namespace MosskitTesting
