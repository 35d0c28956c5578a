/*
 * Turns JSON and image bytes into Material and Texture2D objects, and materials back into JSON. A
 * material file passes from the registered loader through ParseJson to MaterialFromJson, which
 * finds or registers the shader first, because the material is built on it, and then applies
 * queue, keywords and properties. Small checked readers turn a value of the wrong kind into a
 * std::runtime_error that names the field. MaterialToJson writes the same members that
 * MaterialFromJson reads, so a change to the format has to be made in both.
 */
#include "engine/scene/graphics/GraphicsResources.h"

#include <mutex>
#include <stdexcept>

#include "engine/scene/Resources.h"
#include "engine/scene/graphics/Texture2D.h"

namespace Engine
{

namespace
{
float Number(const Json& value, const char* what)
{
    if (!value.is_number())
        throw std::runtime_error(std::string("material ") + what + " is not a number");
    return value.get<float>();
}

// A render queue: a whole number of int's range (a larger one has no int, and converted anyway it
// would land anywhere in the draw order).
int Queue(const Json& value, const char* what)
{
    if (!value.is_number())
        throw std::runtime_error(std::string("material ") + what + " is not a number");
    // Read as a double so the range can be tested before the cast. The open bounds allow for
    // truncation toward zero: 2147483647.9 still becomes 2147483647, while 2147483648 is refused.
    // The negated test also refuses NaN.
    const double number = value.get<double>();
    if (!(number > -2147483649.0 && number < 2147483648.0))
        throw std::runtime_error(std::string("material ") + what + " is out of range");
    return static_cast<int>(number);
}

// Exactly four entries are required, so a colour must state its alpha; the values are not clamped.
std::array<float, 4> Quad(const Json& value, const char* what)
{
    if (!value.is_array() || value.size() != 4)
        throw std::runtime_error(std::string("material ") + what + " needs four numbers");
    return {Number(value[0], what), Number(value[1], what), Number(value[2], what), Number(value[3], what)};
}
}  // namespace

std::shared_ptr<Material> MaterialFromJson(const Json& json)
{
    if (!json.is_object() || !json.contains("shader") || !json["shader"].is_string())
        throw std::runtime_error("material without a shader name");
    const std::string shaderName = json["shader"].get<std::string>();
    auto shader = Shader::Find(shaderName);
    if (shader == nullptr)
    {
        // "shaderQueue" is read only when the shader is not yet known; a shader already registered
        // under this name keeps its own queue and the file's value is ignored. The new one is
        // registered with no supported keywords.
        const int queue = json.contains("shaderQueue") ? Queue(json["shaderQueue"], "shaderQueue") : 2000;
        shader = Shader::Register(shaderName, {}, queue);
    }
    auto material = std::make_shared<Material>(shader);
    if (json.contains("name") && json["name"].is_string())
        material->name = json["name"].get<std::string>();
    // A negative queue is stored but reads as unset, so the material then follows its shader's
    // queue.
    if (json.contains("renderQueue"))
        material->SetRenderQueue(Queue(json["renderQueue"], "renderQueue"));
    if (json.contains("keywords"))
    {
        if (!json["keywords"].is_array())
            throw std::runtime_error("material keywords are not a list");
        // Entries that are not strings are skipped, whereas a "keywords" member that is not an
        // array is an error.
        for (const auto& keyword : json["keywords"])
            if (keyword.is_string())
                material->EnableKeyword(keyword.get<std::string>());
    }
    // Calls apply for each entry of one property group. An absent group is fine; one that is
    // present but not an object throws.
    auto each = [&json](const char* member, auto&& apply)
    {
        if (!json.contains(member))
            return;
        if (!json[member].is_object())
            throw std::runtime_error(std::string("material ") + member + " is not an object");
        for (const auto& [property, value] : json[member].items())
            apply(property, value);
    };
    each("colors", [&](const std::string& p, const Json& v)
         { auto q = Quad(v, "colour"); material->SetColor(p, Color(q[0], q[1], q[2], q[3])); });
    each("floats", [&](const std::string& p, const Json& v) { material->SetFloat(p, Number(v, "float")); });
    each("vectors", [&](const std::string& p, const Json& v)
         { auto q = Quad(v, "vector"); material->SetVector(p, Vector4(q[0], q[1], q[2], q[3])); });
    each("textures", [&](const std::string& p, const Json& v)
         {
             if (!v.is_string())
                 throw std::runtime_error("material texture is not a resource path");
             // Loading a material therefore loads its textures too, through the same resource
             // system.
             material->SetTexture(p, Resources::LoadObject<Texture2D>(v.get<std::string>()));
         });
    return material;
}

Json MaterialToJson(const Material& material, const std::map<std::string, std::string>& texturePaths)
{
    Json json = Json::object();
    json["shader"] = material.shader() ? material.shader()->name : std::string();
    // Written even though the shader has it, so that a reader without this shader registered can
    // register it with the same queue.
    if (material.shader())
        json["shaderQueue"] = material.shader()->renderQueue();
    // A queue of the material's own (one that is not its shader's) is kept, else reading the file
    // back would give the material the shader's queue.
    if (!material.shader() || material.renderQueue() != material.shader()->renderQueue())
        json["renderQueue"] = material.renderQueue();
    // An unnamed material gets no "name" member, which lets the file loader name it after its
    // path.
    if (!material.name.empty())
        json["name"] = material.name;
    json["keywords"] = material.shaderKeywords();
    // Each group starts as an object, so a group without entries is written as {} and passes the
    // object check on reading.
    Json colors = Json::object(), floats = Json::object(), vectors = Json::object(), textures = Json::object();
    for (const auto& p : material.GetColorPropertyNames())
    {
        const Color c = material.GetColor(p);
        colors[p] = {c.r, c.g, c.b, c.a};
    }
    for (const auto& p : material.GetFloatPropertyNames())
        floats[p] = material.GetFloat(p);
    for (const auto& p : material.GetVectorPropertyNames())
    {
        const Vector4 v = material.GetVector(p);
        vectors[p] = {v.x, v.y, v.z, v.w};
    }
    // The caller's map alone decides what is written here; it is not compared with the textures
    // set on the material.
    for (const auto& [p, path] : texturePaths)
        textures[p] = path;
    json["colors"] = colors;
    json["floats"] = floats;
    json["vectors"] = vectors;
    json["textures"] = textures;
    return json;
}

namespace
{
void RegisterFileLoaders()
{
    Resources::RegisterFileLoader<Material>(
        {".mat.json", ".json"},
        [](const std::string& path, const std::vector<uint8_t>& bytes) -> std::shared_ptr<Object>
        {
            // The view covers the bytes without copying them and carries their length, since the
            // buffer need not end in a zero. Parse and format errors leave the loader as
            // exceptions.
            auto material = MaterialFromJson(ParseJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
            if (material->name.empty())
            {
                // The part after the last slash becomes the name: "props/Rock" gives "Rock", and a
                // path without a slash is used whole.
                const auto slash = path.rfind('/');
                material->name = slash == std::string::npos ? path : path.substr(slash + 1);
            }
            return material;
        });
    Resources::RegisterFileLoader<Texture2D>(
        {".png"},
        [](const std::string& path, const std::vector<uint8_t>& bytes) -> std::shared_ptr<Object>
        {
            auto texture = std::make_shared<Texture2D>(2, 2);
            // An image that cannot be read gives null, unlike a malformed material, which throws.
            if (!texture->LoadImage(bytes))
                return nullptr;
            const auto slash = path.rfind('/');
            texture->name = slash == std::string::npos ? path : path.substr(slash + 1);
            return texture;
        });
}
}  // namespace

void RegisterGraphicsResources()
{
    static std::once_flag once;
    // Callers arriving during the first registration wait for it to finish. If it throws, the flag
    // stays unset and the next call tries again.
    std::call_once(once, &RegisterFileLoaders);
}

}  // namespace Engine
