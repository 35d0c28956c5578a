#include "engine/scene/graphics/Material.h"

#include <algorithm>
#include <mutex>

namespace Engine
{

namespace
{
std::map<std::string, std::shared_ptr<Shader>>& ShaderRegistry()
{
    static std::map<std::string, std::shared_ptr<Shader>> registry;
    return registry;
}
}  // namespace

Shader::Shader(std::string shaderName, std::vector<std::string> keywords, int renderQueue)
    : name(std::move(shaderName)), _keywords(std::move(keywords)), _renderQueue(renderQueue)
{
}

bool Shader::SupportsKeyword(const std::string& keyword) const
{
    return std::find(_keywords.begin(), _keywords.end(), keyword) != _keywords.end();
}

std::shared_ptr<Shader> Shader::Register(std::string shaderName, std::vector<std::string> keywords, int renderQueue)
{
    auto shader = std::make_shared<Shader>(shaderName, std::move(keywords), renderQueue);
    ShaderRegistry()[shaderName] = shader;
    return shader;
}

std::shared_ptr<Shader> Shader::Find(const std::string& shaderName)
{
    auto it = ShaderRegistry().find(shaderName);
    return it == ShaderRegistry().end() ? nullptr : it->second;
}

void Shader::ClearRegistry()
{
    ShaderRegistry().clear();
}

Material::Material(std::shared_ptr<Shader> shader) : _shader(std::move(shader))
{
}

Material::Material(const Material& other)
    : Object(other),
      name(other.name),
      _shader(other._shader),
      _renderQueue(other._renderQueue),
      _keywords(other._keywords),
      _colors(other._colors),
      _floats(other._floats),
      _vectors(other._vectors),
      _textures(other._textures)
{
}

void Material::SetShader(std::shared_ptr<Shader> shader)
{
    _shader = std::move(shader);
}

int Material::renderQueue() const
{
    if (_renderQueue >= 0)
    {
        return _renderQueue;
    }
    return _shader ? _shader->renderQueue() : 2000;
}

bool Material::HasProperty(const std::string& property) const
{
    return _colors.count(property) || _floats.count(property) || _vectors.count(property) ||
           _textures.count(property);
}

Color Material::GetColor(const std::string& property) const
{
    auto it = _colors.find(property);
    return it == _colors.end() ? Color(0, 0, 0, 0) : it->second;
}

float Material::GetFloat(const std::string& property) const
{
    auto it = _floats.find(property);
    return it == _floats.end() ? 0.0f : it->second;
}

Vector4 Material::GetVector(const std::string& property) const
{
    auto it = _vectors.find(property);
    return it == _vectors.end() ? Vector4() : it->second;
}

std::shared_ptr<Texture> Material::GetTexture(const std::string& property) const
{
    auto it = _textures.find(property);
    return it == _textures.end() ? nullptr : it->second;
}

std::vector<std::string> Material::GetTexturePropertyNames() const
{
    std::vector<std::string> names;
    for (const auto& [key, value] : _textures)
    {
        names.push_back(key);
    }
    return names;
}

void Material::CopyPropertiesFromMaterial(const Material& other)
{
    _keywords = other._keywords;
    _colors = other._colors;
    _floats = other._floats;
    _vectors = other._vectors;
    _textures = other._textures;
}

}  // namespace Engine
