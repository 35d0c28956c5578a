#pragma once
// A scene reset before and after every test, and a component that records its hooks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/LayoutRebuilder.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/Transform.h"

namespace ZorvTesting
{

inline std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

/// Records every hook as "<object>.<hook>".
class HookRecorder : public Engine::Component
{
public:
    std::string label;
    int value = 0;
    std::string GetTypeName() const override { return "HookRecorder"; }

protected:
    void Awake() override { Record("Awake"); }
    void OnEnable() override { Record("OnEnable"); }
    void Start() override { Record("Start"); }
    void Update() override { Record("Update"); }
    void LateUpdate() override { Record("LateUpdate"); }
    void OnDisable() override { Record("OnDisable"); }
    void OnDestroy() override { Record("OnDestroy"); }

private:
    void Record(const char* hook)
    {
        Log().push_back((label.empty() ? gameObject()->name : label) + "." + hook);
    }
};

/// Resets the scene runtime, resources, scene manager and marked layouts around every test.
class SceneFixture : public ::testing::Test
{
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }

    static void ResetAll()
    {
        Engine::SceneRuntime::Instance().Reset();
        Engine::Resources::Reset();
        Engine::SceneManager::Reset();
        Engine::LayoutRebuilder::Reset();
        Log().clear();
    }

    static void Frame(float dt = 0.1f) { Engine::SceneRuntime::Instance().RunFrameSteps(dt); }
};

}  // namespace ZorvTesting
