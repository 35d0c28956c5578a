/*
 * Holds the process-wide shader state (registry by name, property ids, global values) and the
 * per-material property store. Materials share ownership of their shader and textures, and keep
 * values in one map per kind, keyed by property name. The id overloads translate through
 * Shader::PropertyName and end up in the same maps. Reading an unset property gives a zero or null
 * default; the material getters do not look at the globals, so combining the two is left to
 * whoever reads them.
 */
#include "engine/scene/graphics/Material.h"

#include <algorithm>
#include <mutex>

namespace Engine
{

namespace
{
// Built on first use, so it is ready even for a call made during static initialisation. The
// registry has no lock of its own: a call that changes it must not overlap another use from a
// second thread.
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
    // The name is copied, not moved, because the next line still needs it as the key.
    auto shader = std::make_shared<Shader>(shaderName, std::move(keywords), renderQueue);
    // Registering a name again replaces the entry. Materials that already hold the earlier shader
    // keep it; only later Find calls get the new one.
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
    // Drops only the registry's references; a shader still held by a material lives on but can no
    // longer be found by name.
    ShaderRegistry().clear();
}

namespace
{
// The two containers grow together under the mutex: the name with id n sits at names[n - 1].
// Entries are never removed, which is what keeps ids stable.
struct PropertyIds
{
    std::mutex mutex;
    std::map<std::string, int> ids;
    std::vector<std::string> names;
};
PropertyIds& Ids()
{
    static PropertyIds ids;
    return ids;
}

// Each kind has its own map, so a float and a colour of the same name exist side by side.
struct Globals
{
    std::map<std::string, float> floats;
    std::map<std::string, Vector4> vectors;
    std::map<std::string, Color> colors;
    std::map<std::string, std::shared_ptr<Texture>> textures;
    std::set<std::string> keywords;
};
Globals& GlobalValues()
{
    static Globals globals;
    return globals;
}
}  // namespace

int Shader::PropertyToID(const std::string& propertyName)
{
    auto& ids = Ids();
    std::lock_guard lock(ids.mutex);
    // The candidate id is one past the current count: the first name gets 1, the second 2. For a
    // known name emplace changes nothing and the existing id is returned. Ids start at 1, so 0 is
    // never a valid one.
    auto [it, added] = ids.ids.emplace(propertyName, static_cast<int>(ids.names.size()) + 1);
    if (added)
        ids.names.push_back(propertyName);
    return it->second;
}

std::string Shader::PropertyName(int id)
{
    auto& ids = Ids();
    std::lock_guard lock(ids.mutex);
    // With three names known, ids 1 to 3 are valid, while 0, -1 and 4 give the empty string. The
    // name is returned as a copy, because the vector may reallocate once the lock is released.
    return id >= 1 && static_cast<size_t>(id) <= ids.names.size() ? ids.names[static_cast<size_t>(id) - 1] : std::string();
}

void Shader::SetGlobalFloat(const std::string& property, float value) { GlobalValues().floats[property] = value; }
float Shader::GetGlobalFloat(const std::string& property)
{
    // Looked up with find rather than operator[], so that reading an unset property does not
    // create it.
    auto it = GlobalValues().floats.find(property);
    return it == GlobalValues().floats.end() ? 0.0f : it->second;
}
void Shader::SetGlobalVector(const std::string& property, const Vector4& value) { GlobalValues().vectors[property] = value; }
Vector4 Shader::GetGlobalVector(const std::string& property)
{
    auto it = GlobalValues().vectors.find(property);
    return it == GlobalValues().vectors.end() ? Vector4() : it->second;
}
void Shader::SetGlobalColor(const std::string& property, const Color& value) { GlobalValues().colors[property] = value; }
Color Shader::GetGlobalColor(const std::string& property)
{
    auto it = GlobalValues().colors.find(property);
    return it == GlobalValues().colors.end() ? Color(0, 0, 0, 0) : it->second;
}
void Shader::SetGlobalTexture(const std::string& property, std::shared_ptr<Texture> value)
{
    GlobalValues().textures[property] = std::move(value);
}
std::shared_ptr<Texture> Shader::GetGlobalTexture(const std::string& property)
{
    auto it = GlobalValues().textures.find(property);
    return it == GlobalValues().textures.end() ? nullptr : it->second;
}
void Shader::EnableKeyword(const std::string& keyword) { GlobalValues().keywords.insert(keyword); }
void Shader::DisableKeyword(const std::string& keyword) { GlobalValues().keywords.erase(keyword); }
bool Shader::IsKeywordEnabled(const std::string& keyword) { return GlobalValues().keywords.count(keyword) != 0; }
// Shader registrations and property ids are kept.
void Shader::ResetGlobals() { GlobalValues() = Globals{}; }

Material::Material(std::shared_ptr<Shader> shader) : _shader(std::move(shader))
{
}

// Textures and shader are shared with the source, not duplicated, while the property maps are
// independent afterwards. The list is written by hand, so a new member has to be added here, and
// to CopyPropertiesFromMaterial if it should travel there too.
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
    // Properties, keywords and the material's own queue stay. Without an own queue the draw order
    // follows the new shader, for instance from 2000 to 3000.
    _shader = std::move(shader);
}

int Material::renderQueue() const
{
    // Any negative value counts as unset, not just -1. With neither an own queue nor a shader the
    // result is 2000, the same default a shader gets.
    if (_renderQueue >= 0)
    {
        return _renderQueue;
    }
    return _shader ? _shader->renderQueue() : 2000;
}

bool Material::HasProperty(const std::string& property) const
{
    // True for a property of any kind, including a texture that was set to null. Globals are not
    // considered.
    return _colors.count(property) || _floats.count(property) || _vectors.count(property) ||
           _textures.count(property);
}

Color Material::GetColor(const std::string& property) const
{
    auto it = _colors.find(property);
    // An unset colour reads as transparent black, the same as one set to that value; HasProperty
    // tells them apart.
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
    // Replaces rather than merges: a property set only on this material is gone afterwards. The
    // name is left alone, like the shader.
    _renderQueue = other._renderQueue;
    _keywords = other._keywords;
    _colors = other._colors;
    _floats = other._floats;
    _vectors = other._vectors;
    _textures = other._textures;
}

}  // namespace Engine

namespace Engine
{
namespace
{
// The maps are ordered, so names come out sorted and a material's properties are listed in the
// same order each time.
template <class M>
std::vector<std::string> KeysOf(const M& map)
{
    std::vector<std::string> keys;
    for (const auto& entry : map)
        keys.push_back(entry.first);
    return keys;
}
}  // namespace

std::vector<std::string> Material::GetColorPropertyNames() const { return KeysOf(_colors); }
std::vector<std::string> Material::GetFloatPropertyNames() const { return KeysOf(_floats); }
std::vector<std::string> Material::GetVectorPropertyNames() const { return KeysOf(_vectors); }

}  // namespace Engine
