#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/math/Vector4.h"
#include "engine/scene/Object.h"
#include "engine/scene/graphics/Color.h"
#include "engine/scene/graphics/Texture2D.h"

namespace Engine
{

/// A shader is known by its name and the keywords it can be compiled with. Shaders are
/// registered once (`Shader::Register`) and found by name (`Shader::Find`).
class Shader : public Object
{
public:
    Shader(std::string shaderName, std::vector<std::string> keywords = {}, int renderQueue = 2000);

    std::string name;
    std::string GetTypeName() const override { return "Shader"; }
    const std::vector<std::string>& keywords() const { return _keywords; }
    bool SupportsKeyword(const std::string& keyword) const;
    int renderQueue() const { return _renderQueue; }

    static std::shared_ptr<Shader> Register(std::string shaderName, std::vector<std::string> keywords = {},
                                            int renderQueue = 2000);
    /// The registered shader of that name, or null.
    static std::shared_ptr<Shader> Find(const std::string& shaderName);
    static void ClearRegistry();

    /// A stable number for a property name (the same name always gives the same id, for the life
    /// of the process). `PropertyName` turns it back ("" for an id never handed out).
    static int PropertyToID(const std::string& propertyName);
    static std::string PropertyName(int id);

    /// Values every material sees unless it sets its own (the render pipeline reads them).
    static void SetGlobalFloat(const std::string& property, float value);
    static void SetGlobalFloat(int id, float value) { SetGlobalFloat(PropertyName(id), value); }
    static float GetGlobalFloat(const std::string& property);
    static float GetGlobalFloat(int id) { return GetGlobalFloat(PropertyName(id)); }
    static void SetGlobalVector(const std::string& property, const Vector4& value);
    static void SetGlobalVector(int id, const Vector4& value) { SetGlobalVector(PropertyName(id), value); }
    static Vector4 GetGlobalVector(const std::string& property);
    static Vector4 GetGlobalVector(int id) { return GetGlobalVector(PropertyName(id)); }
    static void SetGlobalColor(const std::string& property, const Color& value);
    static Color GetGlobalColor(const std::string& property);
    static void SetGlobalTexture(const std::string& property, std::shared_ptr<Texture> value);
    static std::shared_ptr<Texture> GetGlobalTexture(const std::string& property);
    /// Global keywords.
    static void EnableKeyword(const std::string& keyword);
    static void DisableKeyword(const std::string& keyword);
    static bool IsKeywordEnabled(const std::string& keyword);
    /// Forgets every global value and keyword (tests).
    static void ResetGlobals();

private:
    std::vector<std::string> _keywords;
    int _renderQueue;
};

/// Shader, enabled keywords and named properties (colours, floats, vectors, textures).
class Material : public Object
{
public:
    explicit Material(std::shared_ptr<Shader> shader);
    /// A copy of the other material's shader, keywords and properties.
    Material(const Material& other);

    std::string name;
    std::string GetTypeName() const override { return "Material"; }

    const std::shared_ptr<Shader>& shader() const { return _shader; }
    void SetShader(std::shared_ptr<Shader> shader);

    /// The material's own queue, or the shader's when none was set (-1).
    int renderQueue() const;
    void SetRenderQueue(int value) { _renderQueue = value; }

    void EnableKeyword(const std::string& keyword) { _keywords.insert(keyword); }
    void DisableKeyword(const std::string& keyword) { _keywords.erase(keyword); }
    bool IsKeywordEnabled(const std::string& keyword) const { return _keywords.count(keyword) != 0; }
    std::vector<std::string> shaderKeywords() const { return {_keywords.begin(), _keywords.end()}; }

    Color color() const { return GetColor("_Color"); }
    void SetColorValue(const Color& value) { SetColor("_Color", value); }
    std::shared_ptr<Texture> mainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(std::shared_ptr<Texture> value) { SetTexture("_MainTex", std::move(value)); }

    bool HasProperty(const std::string& property) const;
    void SetColor(const std::string& property, const Color& value) { _colors[property] = value; }
    Color GetColor(const std::string& property) const;
    void SetFloat(const std::string& property, float value) { _floats[property] = value; }
    float GetFloat(const std::string& property) const;
    /// Forgets a float the material was given (it reads as unset again).
    void ClearFloat(const std::string& property) { _floats.erase(property); }
    void SetInt(const std::string& property, int value) { SetFloat(property, static_cast<float>(value)); }
    int GetInt(const std::string& property) const { return static_cast<int>(GetFloat(property)); }
    void SetVector(const std::string& property, const Vector4& value) { _vectors[property] = value; }
    Vector4 GetVector(const std::string& property) const;
    void SetTexture(const std::string& property, std::shared_ptr<Texture> value) { _textures[property] = std::move(value); }
    std::shared_ptr<Texture> GetTexture(const std::string& property) const;
    std::vector<std::string> GetTexturePropertyNames() const;

    /// Takes the other material's keywords, property values and render queue (its own, or none: the
    /// queue then comes from this material's shader); the shader stays.
    void CopyPropertiesFromMaterial(const Material& other);

    /// The same operations by property id (`Shader::PropertyToID`).
    bool HasProperty(int id) const { return HasProperty(Shader::PropertyName(id)); }
    void SetColor(int id, const Color& value) { SetColor(Shader::PropertyName(id), value); }
    Color GetColor(int id) const { return GetColor(Shader::PropertyName(id)); }
    void SetFloat(int id, float value) { SetFloat(Shader::PropertyName(id), value); }
    float GetFloat(int id) const { return GetFloat(Shader::PropertyName(id)); }
    void SetInt(int id, int value) { SetInt(Shader::PropertyName(id), value); }
    int GetInt(int id) const { return GetInt(Shader::PropertyName(id)); }
    void SetVector(int id, const Vector4& value) { SetVector(Shader::PropertyName(id), value); }
    Vector4 GetVector(int id) const { return GetVector(Shader::PropertyName(id)); }
    void SetTexture(int id, std::shared_ptr<Texture> value) { SetTexture(Shader::PropertyName(id), std::move(value)); }
    std::shared_ptr<Texture> GetTexture(int id) const { return GetTexture(Shader::PropertyName(id)); }

    /// Names of the properties set on this material, by kind (for writing a material out).
    std::vector<std::string> GetColorPropertyNames() const;
    std::vector<std::string> GetFloatPropertyNames() const;
    std::vector<std::string> GetVectorPropertyNames() const;

private:
    std::shared_ptr<Shader> _shader;
    int _renderQueue = -1;
    std::set<std::string> _keywords;
    std::map<std::string, Color> _colors;
    std::map<std::string, float> _floats;
    std::map<std::string, Vector4> _vectors;
    std::map<std::string, std::shared_ptr<Texture>> _textures;
};

}  // namespace Engine
