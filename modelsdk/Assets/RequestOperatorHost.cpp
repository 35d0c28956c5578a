#include "modelsdk/Assets/RequestOperatorHost.h"

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "modelsdk/Assets/RequestOperator.h"

namespace VEXO::ModelSDK
{

void RequestOperatorHost::Install()
{
    RequestOperator::SetFrameHookInstaller(
        [](RequestOperator& op)
        {
            op.SetClock([] { return Engine::Time::timeAsDouble(); });
            Engine::GameObject* object = Engine::GameObject::Create(ObjectName);
            Engine::DontDestroyOnLoad(object);
            auto* host = object->AddComponent<RequestOperatorHost>();
            host->Bind(op.shared_from_this());
        });
}

void RequestOperatorHost::Uninstall()
{
    RequestOperator::SetFrameHookInstaller(nullptr);
}

void RequestOperatorHost::Update()
{
    if (_operator)
        _operator->Update();
}

void RequestOperatorHost::OnDestroy()
{
    if (_operator && RequestOperator::HasInstance() && RequestOperator::InstancePtr() == _operator)
        RequestOperator::DestroyInstance();
    _operator.reset();
}

}  // namespace VEXO::ModelSDK
