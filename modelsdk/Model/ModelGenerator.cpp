#include "modelsdk/Model/ModelGenerator.h"

#include <exception>

#include "engine/scene/Transform.h"
#include "modelsdk/Assets/CompoundEntityTracker.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "modelsdk/Model/CompoundEntityInstance.h"
#include "modelsdk/Model/SceneBrick.h"

namespace VEXO::ModelSDK::Model
{
namespace
{
constexpr const char* LogCategory = "ModelSDK.ModelGenerator";
}

std::map<const QUIBLib::Brick*, Engine::GameObject*>& ModelGenerator::SceneMap()
{
    static std::map<const QUIBLib::Brick*, Engine::GameObject*> map;
    return map;
}

std::shared_ptr<ModelDraft> ModelGenerator::MakeModel(std::shared_ptr<AssetProvider> provider, LoadMethod method,
                                                      const std::string& kordl, const std::string& url,
                                                      const std::string& skuId, const std::string& vxId, bool interruptOnFail)
{
    if (!kordl.empty())
        return std::make_shared<ModelDraft>(std::move(provider), kordl, true);
    return std::make_shared<ModelDraft>(std::move(provider), method, url, skuId, vxId, interruptOnFail);
}

std::pair<Engine::GameObject*, ModelErrorLoadCode> ModelGenerator::BuildModel(const std::shared_ptr<ModelDraft>& draft,
                                                                              bool buildCollisionVolumes,
                                                                              const std::string& name, bool registerInstance)
{
    Engine::GameObject* root = nullptr;
    try
    {
        SceneMap().clear();
        root = Engine::GameObject::Create(name);
        auto& tracker = Providers::CompoundEntityTracker::Instance();
        if (registerInstance)
            tracker.Register<CompoundEntityInstance, SceneBrick, Engine::GameObject>(draft, nullptr, true, false);
        int placed = 0;
        if (draft != nullptr && draft->QuibModel != nullptr)
        {
            for (QUIBLib::Brick* brick : draft->QuibModel->Bricks)
            {
                if (brick == nullptr)
                    continue;
                const std::shared_ptr<BrickDraft> brickDraft = draft->GetBrickDraft(brick);
                if (brickDraft == nullptr)
                {
                    VEXOLogger::LogWarning(LogCategory, "Could not locate brick draft '{0}' for brick ID ->", brick->Design.Id);
                    continue;
                }
                Engine::GameObject* object = Engine::GameObject::Create(std::to_string(brick->Design.Id) + "-" + std::to_string(placed));
                auto* sceneBrick = object->AddComponent<SceneBrick>();
                SceneMap()[brick] = object;
                if (!sceneBrick->Setup(brickDraft, brick, true, false, buildCollisionVolumes))
                {
                    object->transform()->SetParent(root->transform(), true);
                    return {root, ModelErrorLoadCode::InconsistentData};
                }
                if (placed == 0)
                    root->transform()->SetPositionAndRotation(object->transform()->position(), object->transform()->rotation());
                object->transform()->SetParent(root->transform(), true);
                ++placed;
            }
        }
        if (registerInstance)
        {
            tracker.Rebind<CompoundEntityInstance, SceneBrick>(draft, root, true);
        }
        return {root, ModelErrorLoadCode::None};
    }
    catch (const std::exception& e)
    {
        VEXOLogger::LogWarning(LogCategory, "Caught an exception while building the model: {0}", std::string(e.what()));
        if (root != nullptr)
            Engine::DestroyImmediate(root);
        return {nullptr, ModelErrorLoadCode::Unknown};
    }
}

}  // namespace VEXO::ModelSDK::Model
