#pragma once

// The records of the model exporter (a developer tool whose export runs outside the app): the
// material mapping written beside an exported model and the exporter's state.

#include <map>
#include <memory>
#include <stack>
#include <string>
#include <vector>

#include "engine/scene/Component.h"

namespace Engine
{
class Transform;
}

namespace VEXO::ModelSDK::Model
{

class ModelDraft;

struct MaterialInfo
{
    std::string id;
    std::string opacity;
    std::string bumpMap;
    std::string paintMap;
    std::string mainTexture;
    bool transparent = false;
};

struct MaterialsMapping
{
    std::vector<MaterialInfo> materials;
    void Add(const MaterialInfo& materialInfo) { materials.push_back(materialInfo); }
};

struct ModelExporter
{
    static std::map<Engine::Transform*, Engine::Transform*>& disabledObjects()
    {
        static std::map<Engine::Transform*, Engine::Transform*> map;
        return map;
    }
    static std::map<std::string, Engine::Transform*>& rigs()
    {
        static std::map<std::string, Engine::Transform*> map;
        return map;
    }
};

/// The in-app exporter's state (its export is not part of the app).
class RuntimeModelExporter : public Engine::Component
{
public:
    std::string GetTypeName() const override { return "RuntimeModelExporter"; }

    Engine::Component* textMesh = nullptr;
    std::string _exportOutput;
    float _currentRealtimeTime = 0.0f;
    std::stack<std::string> _batch;
    std::shared_ptr<ModelDraft> _lastDraft;
    bool _splitByGroup = false;
};

}  // namespace VEXO::ModelSDK::Model
