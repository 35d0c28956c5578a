#pragma once

// The function arrows of the shown view: one flat mesh object per arrow (straight, arc or
// barrel) under the "FunctionArrows" root, drawn by the function-arrow shader with the arrow's
// palette colour, length, tip length and tip mode.

#include "engine/scene/GameObject.h"

#include <memory>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/scene/graphics/Mesh.h"
#include "platform/directing/Timeline/StepEnhancers.h"

namespace ZORVPlatform::StepEnhancers
{

class FunctionArrowsManager final : public Directing::Timeline::IFunctionArrowsManager
{
public:
    static constexpr const char* UNLIT_FUNCTION_ARROW_SHADER_NAME = "KRP/Unlit/FunctionArrow";
    static constexpr const char* FUNCTION_ARROW_ROOT_SCENODE_NAME = "FunctionArrows";
    static constexpr int FUNCTION_ARROW_SEGMENT_COUNT = 128;
    static constexpr float FUNCTION_ARROW_TIP_WIDTH = 1.0f;
    static constexpr float FUNCTION_ARROW_TIP_LENGTH = 0.6f;
    static constexpr float FUNCTION_ARROW_PATTERN_SPACING = 0.05f;

    explicit FunctionArrowsManager(Engine::Transform* root);

    void CreateFunctionArrows(const std::vector<VEXO::QUIBLib::FunctionArrow*>* functionArrows) override;
    void Cleanup() override;
    void DestroyFunctionArrows() override;
    Engine::GameObject* Root() const { return _functionArrowsRoot.Get(); }

    // The pieces of an arrow's mesh (in the arrow's own frame).
    static float ComputeFunctionArrowLength(const VEXO::QUIBLib::FunctionArrow* arrow);
    static float GetArrowMode(const VEXO::QUIBLib::FunctionArrow& arrow);
    static std::vector<Engine::Vector3> CreateFunctionArrowVertices(const VEXO::QUIBLib::FunctionArrow& arrow);
    static std::vector<int> CreateTriangles(const std::vector<Engine::Vector3>& vertices);
    static std::vector<Engine::Vector2> CreateUvs(const VEXO::QUIBLib::FunctionArrow& arrow, int count);
    static std::shared_ptr<Engine::Mesh> CreateFunctionArrowMesh(const VEXO::QUIBLib::FunctionArrow& arrow);

private:
    Engine::Ref<Engine::GameObject> _functionArrowsRoot;
};

}  // namespace ZORVPlatform::StepEnhancers
