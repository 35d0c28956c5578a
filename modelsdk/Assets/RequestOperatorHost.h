#pragma once

#include <memory>
#include <string>

#include "engine/scene/Component.h"

namespace VEXO::ModelSDK
{

class RequestOperator;

// The scene side of the request operator: the component on the
// "RequestOperator" scene object whose Update hook runs the operator's frame.
// Destroying the object destroys the operator; the next use of
// RequestOperator::Instance creates both again.
class RequestOperatorHost : public Engine::Component
{
public:
    static constexpr const char* ObjectName = "RequestOperator";

    // Makes RequestOperator::Instance put every new operator on a scene object
    // of its own, driven by the scene's Update hooks and the engine's scaled
    // time (the composition root calls it once at start-up).
    static void Install();
    // Back to operators that their owner steps by hand.
    static void Uninstall();

    std::string GetTypeName() const override { return "VEXO.ModelSDK.RequestOperator"; }
    void Bind(std::shared_ptr<RequestOperator> op) { _operator = std::move(op); }
    const std::shared_ptr<RequestOperator>& Operator() const { return _operator; }

protected:
    void Update() override;
    void OnDestroy() override;

private:
    std::shared_ptr<RequestOperator> _operator;
};

}  // namespace VEXO::ModelSDK
