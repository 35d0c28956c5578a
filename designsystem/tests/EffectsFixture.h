#pragma once
// A display profile plus a scene that runs its hooks in the frame loop, for components that
// redraw in their per-frame update.

#include <gtest/gtest.h>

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

class SceneFixture : public DisplayFixture
{
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        ResetScene();
        Engine::InstallSceneSystems();
    }
    void TearDown() override
    {
        ResetScene();
        DisplayFixture::TearDown();
    }
    static void ResetScene()
    {
        Engine::SceneRuntime::Instance().Reset();
        Engine::Resources::Reset();
        Engine::SceneManager::Reset();
        Engine::LayoutRebuilder::Reset();
        Engine::Tweens::Clear();
    }

    /// A UI object of `width` × `height` at the scene root.
    static Engine::GameObject* Rect(const std::string& name, float width, float height,
                                    Engine::Transform* parent = nullptr)
    {
        Engine::GameObject* go = Engine::GameObject::CreateUI(name, parent);
        go->transform()->gameObject()->GetComponent<Engine::RectTransform>()->SetSizeDelta({width, height});
        return go;
    }

    static Engine::Material& AsMaterial(const std::shared_ptr<Engine::Object>& object)
    {
        auto* material = dynamic_cast<Engine::Material*>(object.get());
        if (material == nullptr)
            throw std::runtime_error("no material");
        return *material;
    }
};

}  // namespace MosskitTesting
