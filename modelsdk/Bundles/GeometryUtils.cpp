/*
 * Collects the geometry, camera, texture and component helpers on which model loading and display
 * code can build. Most functions compute from their arguments alone; the state kept between calls
 * is the cached screen DPI and the registry of component copiers. CameraView is a detached
 * snapshot of a camera whose matrices and point conversions serve the framing calculations, so
 * these never move a real camera. Mesh helpers edit shared meshes in place, and curvature is
 * stored per vertex in UV channel 3, which also tells later calls that the work is done. The
 * vertex group functions are used in sequence: merge first, then extract the distinct groups,
 * which empties the list.
 */
#include "modelsdk/Bundles/GeometryUtils.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <unordered_set>

#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/Camera.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "modelsdk/Utils/DeviceFacts.h"

namespace VEXO::ModelSDK
{

using Engine::Vector2;
using Engine::Vector3;

// The order is fixed, with z changing fastest and x slowest: index 0 is the minimum corner, index
// 1 differs from it in z only, and index 7 is the maximum corner.
std::array<Vector3, 8> GeometryUtils::GetBoundsCorners(const Engine::Bounds& bounds)
{
    std::array<Vector3, 8> corners;
    const Vector3 c = bounds.center;
    const Vector3 e = bounds.extents;
    int i = 0;
    for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f})
            for (float sz : {-1.0f, 1.0f})
                corners[static_cast<size_t>(i++)] = Vector3(c.x + sx * e.x, c.y + sy * e.y, c.z + sz * e.z);
    return corners;
}

// Multiplies the local scales up the parent chain, component by component: a local scale of 2
// under a parent of 3 gives 6. Rotations between the levels are not taken into account.
Vector3 GeometryUtils::GlobalScale(const Engine::Transform& t)
{
    Vector3 scale = t.localScale();
    for (const Engine::Transform* p = t.parent(); p != nullptr; p = p->parent())
        scale = Vector3::Scale(scale, p->localScale());
    return scale;
}

// byPercent acts as a length in world units, not as a percentage: it is the amount by which the
// whole box gets thinner along each world axis. The vertices are rewritten inside the shared mesh,
// so repeated calls shrink it further.
void GeometryUtils::ScaleDownTransform(Engine::GameObject& go, float byPercent)
{
    const Engine::Bounds b = GetAABounds<Engine::Renderer>(go);
    const Engine::Matrix4x4 toWorld = go.transform()->localToWorldMatrix();
    const Engine::Matrix4x4 toLocal = toWorld.inverse();
    const float c[3] = {b.center.x, b.center.y, b.center.z};
    const float e[3] = {b.extents.x, b.extents.y, b.extents.z};
    // Filters may share a mesh (one glTF mesh drawn by several nodes): each mesh shrinks once.
    std::unordered_set<const Engine::Mesh*> shrunk;
    for (auto* filter : go.GetComponentsInChildren<Engine::MeshFilter>(false))
    {
        if (!filter->sharedMesh || !shrunk.insert(filter->sharedMesh.get()).second)
            continue;
        std::vector<Vector3> vertices = filter->sharedMesh->vertices();
        for (Vector3& v : vertices)
        {
            // The shrink is measured along world axes, so each vertex goes to world space and
            // back. An extent of 1 and a byPercent of 0.1 give the factor 0.95, and the size drops
            // from 2 to 1.9.
            const Vector3 w = toWorld.MultiplyPoint(v);
            float a[3] = {w.x, w.y, w.z};
            for (int axis = 0; axis < 3; ++axis)
            {
                // A flat axis has nothing to shrink (and would divide by zero, whatever the sign
                // of the shrink); one no thicker than the shrink would pass through its centre and
                // come out mirrored, inside out.
                if (e[axis] > 0.0f && 2.0f * e[axis] > byPercent)
                    a[axis] = c[axis] + (1.0f - byPercent / (2.0f * e[axis])) * (a[axis] - c[axis]);
            }
            v = toLocal.MultiplyPoint(Vector3(a[0], a[1], a[2]));
        }
        filter->sharedMesh->SetVertices(std::move(vertices));
        filter->sharedMesh->RecalculateBounds();
    }
}

void GeometryUtils::DeleteMaterialReferences(Engine::GameObject& go)
{
    for (auto* renderer : go.GetComponentsInChildren<Engine::Renderer>(false))
        renderer->SetSharedMaterials({});
}

// Cuts the last seven bytes whatever they are, unless the name ends in a digit. A ten-character
// ASCII name keeps its first three, a seven-character one becomes empty and a shorter one stays. A
// second call may cut again.
void GeometryUtils::SanitizeName(Engine::GameObject* obj)
{
    // The cast matters for names with non-ASCII bytes: std::isdigit is undefined for negative char
    // values.
    if (obj == nullptr || obj->name.empty() || std::isdigit(static_cast<unsigned char>(obj->name.back())))
        return;
    if (obj->name.size() >= 7)
        obj->name.erase(obj->name.size() - 7);
}

// Expects the longer side as the width: 2048 by 1536 gives 1.33 and passes, 1920 by 1080 gives
// 1.78 and does not, while a portrait size such as 1080 by 1920 passes at 0.56. A zero height
// yields false.
bool GeometryUtils::IsTablet(int screenWidth, int screenHeight)
{
    return screenHeight != 0 && static_cast<float>(screenWidth) / static_cast<float>(screenHeight) < 1.45f;
}

// Crops to the smallest rectangle holding every pixel with alpha above zero. When one is found the
// source is released, so callers must go on with the returned texture; a fully transparent source
// is returned itself, unreleased.
std::shared_ptr<Engine::Texture2D> GeometryUtils::TrimImage(const std::shared_ptr<Engine::Texture2D>& src)
{
    // The limits start inside out, so the first visible pixel sets all four, and right staying at
    // -1 means that none was found.
    int left = src->width(), right = -1, bottom = src->height(), top = -1;
    for (int y = 0; y < src->height(); ++y)
        for (int x = 0; x < src->width(); ++x)
            if (src->GetPixel(x, y).a > 0.0f)
            {
                left = std::min(left, x);
                right = std::max(right, x);
                bottom = std::min(bottom, y);
                top = std::max(top, y);
            }
    if (right < 0)
        return src;
    // Both limits are inclusive, hence the + 1: visible columns 2 to 5 make a width of 4.
    const int w = right - left + 1, h = top - bottom + 1;
    auto trimmed = std::make_shared<Engine::Texture2D>(w, h, Engine::TextureFormat::ARGB32, false);
    trimmed->name = src->name;
    trimmed->SetPixels(0, 0, w, h, src->GetPixels(left, bottom, w, h));
    trimmed->Apply();
    // Must come after GetPixels above, which still reads the source.
    src->ReleaseAsset();
    return trimmed;
}

// Looks for one exponent that, applied to the three colour channels, brings their GreyScale value
// to absorbance. Black, white and grey inputs are answered directly; the search is needed just for
// real colours.
Engine::Color GeometryUtils::AdjustForAbsorbance(Engine::Color c, float absorbance)
{
    constexpr float eps = 0.00001f;
    if (std::fabs(absorbance) < eps)
        return Engine::Color(0, 0, 0, c.a);
    if (std::fabs(absorbance - 1.0f) < eps)
        return Engine::Color(1, 1, 1, c.a);
    if (std::fabs(c.r - c.g) < eps && std::fabs(c.r - c.b) < eps)
        return Engine::Color(absorbance, absorbance, absorbance, c.a);
    // Powers leave 0 and 1 unchanged, so the channels are first squeezed into 0.01 to 0.99, where
    // the exponent can move each of them.
    auto map = [](float x) { return x * 0.98f + 0.01f; };
    const float r = map(c.r), g = map(c.g), b = map(c.b), a = map(c.a);
    float p = 1.0f, low = 0.0f, high = 1000.0f;
    for (int i = 0; i < 100; ++i)
    {
        const float grey = GreyScale(std::pow(r, p), std::pow(g, p), std::pow(b, p));
        if (std::fabs(grey - absorbance) < eps)
            break;
        // For bases below 1 a larger exponent darkens. A result that is too dark therefore caps
        // the exponent from above: starting at 1, the next try is 0.5, or 500.5 if the result was
        // too bright.
        if (grey < absorbance)
            high = p;
        else
            low = p;
        p = (low + high) * 0.5f;
    }
    return Engine::Color(std::pow(r, p), std::pow(g, p), std::pow(b, p), a);
}

std::shared_ptr<Engine::Texture2D> GeometryUtils::CreateTextureForColor(Engine::Color c, int sizeX, int sizeY)
{
    auto texture = std::make_shared<Engine::Texture2D>(sizeX, sizeY, Engine::TextureFormat::RGB24, false);
    // RGB24 has no alpha channel, so the alpha of c is not kept. Widening before the
    // multiplication keeps large sizes from overflowing int.
    texture->SetPixels(std::vector<Engine::Color>(static_cast<size_t>(sizeX) * static_cast<size_t>(sizeY), c));
    texture->Apply();
    return texture;
}

// Tries a pixel copy, then a raw data copy, and finally hands back the source itself. Callers must
// allow for that last case: changing or releasing the result then affects the original.
std::shared_ptr<Engine::Texture2D> GeometryUtils::CopyTexture(const std::shared_ptr<Engine::Texture2D>& src)
{
    try
    {
        auto copy = std::make_shared<Engine::Texture2D>(src->width(), src->height(), Engine::TextureFormat::RGBA32, false);
        copy->SetPixels(src->GetPixels());
        copy->Apply();
        return copy;
    }
    catch (const std::exception&)
    {
        // Not readable as pixels: fall back to the raw data in the source's own format.
    }
    try
    {
        auto copy = std::make_shared<Engine::Texture2D>(src->width(), src->height(), src->format(), false);
        const std::vector<uint8_t> raw = src->GetRawTextureData();
        copy->LoadRawTextureData(raw);
        copy->Apply();
        return copy;
    }
    catch (const std::exception&)
    {
    }
    VEXOLogger::LogDebug(ModelSDKLogCategories::Utils,
                         "Can't clone texture with raw data and can't clone unreadable texture. This is bad.");
    return src;
}

std::shared_ptr<Engine::Texture2D> GeometryUtils::ScaleTexture(const Engine::Texture2D& source, int targetWidth,
                                                               int targetHeight)
{
    auto result = std::make_shared<Engine::Texture2D>(targetWidth, targetHeight, source.format(), false);
    std::vector<Engine::Color> pixels;
    pixels.reserve(static_cast<size_t>(targetWidth) * static_cast<size_t>(targetHeight));
    // Samples are taken at the lower edge of each target pixel, not its centre: a target width of
    // 4 reads u = 0, 0.25, 0.5 and 0.75.
    for (int j = 0; j < targetHeight; ++j)
        for (int i = 0; i < targetWidth; ++i)
            pixels.push_back(source.GetPixelBilinear(static_cast<float>(i) / static_cast<float>(targetWidth),
                                                     static_cast<float>(j) / static_cast<float>(targetHeight)));
    result->SetPixels(pixels);
    result->Compress(true);
    result->Apply();
    return result;
}

std::shared_ptr<Engine::Sprite> GeometryUtils::CreateSpriteFromTexture(const std::shared_ptr<Engine::Texture2D>& tex2D)
{
    return Engine::Sprite::Create(tex2D, Engine::Rect(0, 0, static_cast<float>(tex2D->width()),
                                                      static_cast<float>(tex2D->height())),
                                  Vector2(0.5f, 0.5f));
}

// Direction and position must both agree: the cosine of the angle has to reach dotThreshhold, and
// each component may differ by at most displacementThreshold.
bool GeometryUtils::ApproxVectors(Vector3 one, Vector3 two, float dotThreshhold, float displacementThreshold)
{
    // Vectors too short to have a direction become zero, which makes the dot product 0. Two zero
    // vectors thus fail against a positive dotThreshhold.
    auto normalise = [](Vector3 v) { return v.magnitude() > 0.00001f ? v / v.magnitude() : Vector3(); };
    return Vector3::Dot(normalise(one), normalise(two)) >= dotThreshhold &&
           std::fabs(one.x - two.x) <= displacementThreshold && std::fabs(one.y - two.y) <= displacementThreshold &&
           std::fabs(one.z - two.z) <= displacementThreshold;
}

// The tolerance is a fraction of the length of the first vector, so swapping the arguments can
// change the answer: with dif = 0.1 and a length of 10, the points may lie 1 apart. Comparing
// squares saves a root.
bool GeometryUtils::ApproxVectorsMagnitudePercent(Vector3 one, Vector3 two, float dif)
{
    const float limit = dif * one.magnitude();
    return (one - two).sqrMagnitude() <= limit * limit;
}

// Blends the sixteen elements independently. The ends are exact up to rounding, but halfway
// between two rotations the result is in general not a pure rotation.
Engine::Matrix4x4 GeometryUtils::MatrixLerp(const Engine::Matrix4x4& from, const Engine::Matrix4x4& to, float time)
{
    const float t = std::clamp(time, 0.0f, 1.0f);
    Engine::Matrix4x4 m;
    for (int i = 0; i < 16; ++i)
        m[i] = from[i] + t * (to[i] - from[i]);
    return m;
}

// Needs a unit quaternion, since nothing is normalised here. The signs are those of the transpose
// of the usual column-vector form: for a quarter turn about z, with z = w = 0.7071, row 0 column 1
// is +1 and row 1 column 0 is -1.
Engine::Matrix4x4 GeometryUtils::RotationQuarternion(const Engine::Quaternion& q)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    Engine::Matrix4x4 m;
    const float rows[4][4] = {
        {1 - 2 * (y * y + z * z), 2 * x * y + 2 * w * z, 2 * x * z - 2 * w * y, 0},
        {2 * x * y - 2 * w * z, 1 - 2 * (x * x + z * z), 2 * y * z + 2 * w * x, 0},
        {2 * x * z + 2 * w * y, 2 * y * z - 2 * w * x, 1 - 2 * (x * x + y * y), 0},
        {0, 0, 0, 1},
    };
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col)
            m(r, col) = rows[r][col];
    return m;
}

// Places a point on a sphere around center, angles in degrees. angleXY is the elevation and
// angleXZ the turn about y: (0, 0) lies along +z, (0, 90) along +x, and (90, 0) straight above.
Vector3 GeometryUtils::CalculatePosition(float angleXY, float angleXZ, float zoomDistance, Vector3 center)
{
    constexpr float deg = 0.017453292f;
    const float xy = angleXY * deg, xz = angleXZ * deg;
    return center + Vector3(std::cos(xy) * std::sin(xz), std::sin(xy), std::cos(xy) * std::cos(xz)) * zoomDistance;
}

// Searches depth first, a parent before its children, and returns the first match or null. An
// inactive child hides its whole subtree, but the root is tested whether active or not.
Engine::GameObject* GeometryUtils::GetChildScenode(Engine::GameObject& root, const std::string& withName)
{
    if (root.name == withName)
        return &root;
    for (int i = 0; i < root.childCount(); ++i)
    {
        Engine::GameObject* child = root.GetChild(i);
        if (!child->activeSelf())
            continue;
        if (Engine::GameObject* found = GetChildScenode(*child, withName))
            return found;
    }
    return nullptr;
}

// Appends the root and all descendants with the name, inactive ones included. The list is not
// cleared first, which lets the recursion and successive calls gather into it; the returned
// reference is that same list.
std::vector<Engine::GameObject*>& GeometryUtils::GetAllChildren(Engine::GameObject& root, const std::string& name,
                                                                std::vector<Engine::GameObject*>& list)
{
    if (root.name == name)
        list.push_back(&root);
    for (int i = 0; i < root.childCount(); ++i)
        GetAllChildren(*root.GetChild(i), name, list);
    return list;
}

void GeometryUtils::SetLayer(Engine::GameObject& go, int layer)
{
    go.SetLayerRecursively(layer);
}

void GeometryUtils::RendererState(Engine::GameObject& go, bool state)
{
    // rfind with position 0 is a prefix test. It looks at the renderer's own object only, so a
    // renderer below a "Decoration" object is still switched unless its own name starts that way.
    for (auto* renderer : go.GetComponentsInChildren<Engine::MeshRenderer>(false))
        if (renderer->gameObject()->name.rfind("Decoration", 0) != 0)
            renderer->SetEnabled(state);
}

void GeometryUtils::ToggleCanvasGroup(Engine::CanvasGroup* canvasGroup, bool on)
{
    if (canvasGroup == nullptr)
    {
        VEXOLogger::LogDebug(ModelSDKLogCategories::Utils, "No Canvas Given to toggle...");
        return;
    }
    // Interaction and raycast blocking follow the alpha; otherwise a hidden group would still
    // catch input.
    canvasGroup->alpha = on ? 1.0f : 0.0f;
    canvasGroup->interactable = on;
    canvasGroup->blocksRaycasts = on;
}

// Estimates the radius of the circle through two surface points from the turn of their unit
// normals. The normals lie sqrt(2 - 2 cos) apart on the unit circle, and the radius is the ratio
// of the two distances: points 7.07 apart with perpendicular normals give 7.07 / 1.414 = 5.
float GeometryUtils::GetRadius(Vector3 p1, Vector3 n1, Vector3 p2, Vector3 n2, float maxRadius)
{
    const float d = 1.0f - Vector3::Dot(n1, n2);
    // Parallel normals mean a flat stretch and would divide by zero; rounding can even make d
    // slightly negative. The answer exceeds a positive maxRadius, so the minimum taken in
    // ProcessMesh ignores it.
    if (d < 1e-9f)
        return 2.0f * maxRadius;
    return (p1 - p2).magnitude() / std::sqrt(2.0f * d);
}

// Gives each vertex the smallest radius found along the triangle edges it belongs to, capped at
// maxRadius, and stores the reciprocal in the x of UV channel 3. Vertices without a triangle or a
// normal keep maxRadius.
void GeometryUtils::ProcessMesh(Engine::Mesh& mesh, float maxRadius)
{
    const auto& vertices = mesh.vertices();
    const auto& normals = mesh.normals();
    std::vector<float> value(vertices.size(), maxRadius);
    // Vertices set after the triangles may be fewer than the indices (or the normals) name.
    const size_t count = std::min(vertices.size(), normals.size());
    auto lower = [&](int a, int b)
    {
        if (a < 0 || b < 0 || static_cast<size_t>(std::max(a, b)) >= count)
            return;
        const float r = GetRadius(vertices[static_cast<size_t>(a)], normals[static_cast<size_t>(a)],
                                  vertices[static_cast<size_t>(b)], normals[static_cast<size_t>(b)], maxRadius);
        value[static_cast<size_t>(a)] = std::min(value[static_cast<size_t>(a)], r);
        value[static_cast<size_t>(b)] = std::min(value[static_cast<size_t>(b)], r);
    };
    // Triangles are counted within each sub-mesh: indices after a sub-mesh's last whole triangle
    // belong to no triangle, and must not shift the next sub-mesh's triangles across its start.
    for (int sub = 0; sub < mesh.subMeshCount(); ++sub)
    {
        const std::vector<int>& tris = mesh.GetTriangles(sub);
        for (size_t i = 0; i + 2 < tris.size(); i += 3)
        {
            lower(tris[i], tris[i + 1]);
            lower(tris[i + 1], tris[i + 2]);
            lower(tris[i], tris[i + 2]);
        }
    }
    std::vector<Vector2> uv4;
    uv4.reserve(value.size());
    // A radius of 0.5 is stored as 2. Radii too small to invert, zero among them, are stored
    // unchanged so that no infinity reaches the mesh.
    for (float v : value)
        uv4.emplace_back(v < std::numeric_limits<float>::min() ? v : 1.0f / v, 0.0f);
    mesh.SetUVs(3, std::move(uv4));
}

// Although the renderer is const, its shared mesh is written to. A mesh that already has UV
// channel 3 is left alone, whatever maxRadius it was baked with.
void GeometryUtils::ProcessMesh(const Engine::Renderer& renderer, float maxRadius)
{
    const auto* filter = renderer.GetComponent<Engine::MeshFilter>();
    if (filter != nullptr && filter->sharedMesh && filter->sharedMesh->GetUVs(3).empty())
        ProcessMesh(*filter->sharedMesh, maxRadius);
}

// Returns width and height of the box as seen along the world axis nearest to forward, with the
// axis nearest to up as the height. Signs are ignored. A size of (1, 2, 3) seen along z gives (1,
// 2) with y up and (2, 1) with x up.
Vector2 BoundsExtensions::ToCameraSpaceSize(const Engine::Bounds& bounds, Vector3 forward, Vector3 up)
{
    const Vector3 f(std::fabs(forward.x), std::fabs(forward.y), std::fabs(forward.z));
    const Vector3 u(std::fabs(up.x), std::fabs(up.y), std::fabs(up.z));
    const Vector3 size = bounds.size();
    if (f.x >= f.y && f.x >= f.z)
        return u.z >= u.x && u.z >= u.y ? Vector2(size.y, size.z) : Vector2(size.z, size.y);
    if (f.y >= f.z)
        return u.x >= u.y && u.x >= u.z ? Vector2(size.z, size.x) : Vector2(size.x, size.z);
    return u.y >= u.x && u.y >= u.z ? Vector2(size.x, size.y) : Vector2(size.y, size.x);
}

bool MathfExtensions::Equals(float a, float b, float epsilon)
{
    // The limit itself counts as equal. NaN equals nothing, and two equal infinities fail too,
    // because their difference is NaN.
    return std::fabs(a - b) <= epsilon;
}

// Limits the size only, x and y pass through: (2, -1, 1.5, 0.5) becomes (2, -1, 1, 0.5).
Engine::Rect MathfExtensions::Clamp01(Engine::Rect rect)
{
    rect.width = std::clamp(rect.width, 0.0f, 1.0f);
    rect.height = std::clamp(rect.height, 0.0f, 1.0f);
    return rect;
}

// Fits the image into its parent at the texture's aspect ratio, leaving out the fraction padding
// of each side. Without a texture the size becomes zero; with a texture but no RectTransform
// parent nothing changes.
Vector2 RawImageExtensions::SizeToParent(Engine::RawImage& image, float padding, bool alignTop)
{
    Engine::RectTransform* own = image.rectTransform();
    Engine::GameObject* parentObject = image.gameObject()->parent();
    Engine::RectTransform* parent = parentObject != nullptr
                                        ? dynamic_cast<Engine::RectTransform*>(parentObject->transform())
                                        : nullptr;
    float w = 0.0f, h = 0.0f;
    if (image.texture)
    {
        if (parent == nullptr)
            return own->sizeDelta();
        const float ratio = static_cast<float>(image.texture->width()) / static_cast<float>(image.texture->height());
        const float angle = std::nearbyint(image.transform()->eulerAngles().z);
        // The double fmod brings negative angles into 0 to 180, so -90, 90 and 270 all count as
        // turned. The parent's width and height then swap roles.
        const bool turned = static_cast<int>(std::fmod(std::fmod(angle, 180.0f) + 180.0f, 180.0f)) == 90;
        const Engine::Rect pr = parent->rect();
        h = (1.0f - padding) * (turned ? pr.width : pr.height);
        w = ratio * h;
        const float limit = (1.0f - padding) * (turned ? pr.height : pr.width);
        // Height is fitted first and width corrects it: a 2:1 texture in a 300 by 200 parent
        // starts as 400 by 200 and ends as 300 by 150.
        if (w > limit)
        {
            w = limit;
            h = limit / ratio;
        }
    }
    own->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Horizontal, w);
    own->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Vertical, h);
    // Moves the vertical slack to the bottom. Offsets of 25 and -25 become 50 and 0, which keeps
    // the height if the image was centred between stretched anchors. The check stops an image
    // already at the top from being shifted again.
    if (alignTop && std::fabs(own->offsetMax().y) > 0.01f)
    {
        own->SetOffsetMin(Vector2(own->offsetMin().x, 2.0f * own->offsetMin().y));
        own->SetOffsetMax(Vector2(own->offsetMax().x, 0.0f));
    }
    return own->sizeDelta();
}

}  // namespace VEXO::ModelSDK

namespace VEXO::ModelSDK
{

void RawImageExtensions::UpdateOutlinePixelSizeInShader(Engine::RawImage& image)
{
    const Engine::Rect r = image.rectTransform()->rect();
    auto material = std::dynamic_pointer_cast<Engine::Material>(image.material);
    if (material == nullptr)
        return;
    // Works on a copy so that other images using the same material keep their own _Size. The
    // copy's name contains "Clone", so later calls reuse it; a material already named that way is
    // written to directly.
    if (material->name.find("Clone") == std::string::npos)
    {
        auto copy = std::make_shared<Engine::Material>(*material);
        copy->name = material->name + " (Clone)";
        material = copy;
    }
    material->SetVector("_Size", Engine::Vector4(r.width, r.height, 0, 0));
    image.material = material;
}

// ---- screen ----

float GeometryUtils::GetScreenDpi()
{
    // Zero means not determined yet. Once found, the value is kept and later DPI changes go
    // unnoticed.
    if (_screenDpi != 0.0f)
        return _screenDpi;
    float dpi = VEXO::Base::DeviceUtils::GetDpi();
    // Written as a negation so that NaN also falls through to the engine's value and then to 72.
    if (!(dpi > 0.0f))
    {
        const float engineDpi = Engine::Screen::dpi();
        dpi = engineDpi > 0.0f ? engineDpi : 72.0f;
    }
    _screenDpi = dpi;
    return _screenDpi;
}

// Turns a pixel rectangle into its lower and upper corners as fractions of the screen. On a 1000
// by 2000 screen, (0, 100, 1000, 1800) gives (0, 0.05) and (1, 0.95). The screen size must not be
// zero.
std::pair<Engine::Vector2, Engine::Vector2> GeometryUtils::GetSafeArea(const Engine::Rect& rect)
{
    const float w = static_cast<float>(Engine::Screen::width());
    const float h = static_cast<float>(Engine::Screen::height());
    return {Engine::Vector2(rect.x / w, rect.y / h), Engine::Vector2((rect.x + rect.width) / w, (rect.y + rect.height) / h)};
}

Engine::Rect GeometryUtils::RelScreenRect(const Engine::Rect& rect)
{
    const float w = static_cast<float>(Engine::Screen::width());
    const float h = static_cast<float>(Engine::Screen::height());
    return Engine::Rect(rect.x * w, rect.y * h, rect.width * w, rect.height * h);
}

// Reads r2 as fractions of r1 and expresses it in the space of r1: (0.5, 0, 0.5, 1) placed inside
// an equal rectangle gives (0.75, 0, 0.25, 1).
Engine::Rect GeometryUtils::RelAddTwoRects(const Engine::Rect& r1, const Engine::Rect& r2)
{
    return Engine::Rect(r1.x + r1.width * r2.x, r1.y + r1.height * r2.y, r1.width * r2.width, r1.height * r2.height);
}

// World corners are taken as screen coordinates without a camera. Going through all four gives a
// rotated element its enclosing upright rectangle.
Engine::Rect GeometryUtils::GetScreenRect(const Engine::RectTransform& rectTransform)
{
    const auto corners = rectTransform.GetWorldCorners();
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const auto& c : corners)
    {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return Engine::Rect(minX, minY, maxX - minX, maxY - minY);
}

// Flips y between a top and a bottom origin; applying it twice restores the input.
Engine::Vector2 GeometryUtils::InputToScreen(Engine::Vector2 input)
{
    return Engine::Vector2(input.x, static_cast<float>(Engine::Screen::height()) - input.y);
}

// ---- bounds and cameras ----

Engine::Bounds GeometryUtils::GetCombinedBounds(const std::vector<Engine::GameObject*>& objs)
{
    // Missing objects are skipped, the first one included: the bounds start at the first present.
    std::optional<Engine::Bounds> b;
    for (Engine::GameObject* obj : objs)
    {
        if (obj == nullptr)
            continue;
        const Engine::Bounds bounds = GetAABounds<Engine::MeshRenderer>(*obj);
        if (b)
            b->Encapsulate(bounds);
        else
            b = bounds;
    }
    // With no object present the result is a default Bounds, which callers cannot tell apart from
    // a real one of that value.
    return b.value_or(Engine::Bounds());
}

// Measures twice. The object is turned to identity rotation to find how far its position lies from
// the centre of its unrotated box, then turned back before the returned bounds are taken. At (5,
// 0, 0) with that centre at (5, 1, 0), offset is (0, -1, 0).
Engine::Bounds GeometryUtils::GetObjectBoundsWithOffset(Engine::GameObject& go, Engine::Vector3& offset)
{
    Engine::Transform* t = go.transform();
    const Engine::Quaternion rotation = t->rotation();
    t->SetRotation(Engine::Quaternion::identity);
    const Engine::Bounds unrotated = GetAABounds<Engine::MeshRenderer>(go);
    offset = t->position() - unrotated.center;
    t->SetRotation(rotation);
    return GetAABounds<Engine::MeshRenderer>(go);
}

// Takes values, not a link: later changes to the camera do not reach the view.
CameraView CameraView::From(const Engine::Camera& camera)
{
    CameraView view;
    view.position = camera.transform()->position();
    view.rotation = camera.transform()->rotation();
    view.fieldOfView = camera.fieldOfView;
    view.aspect = camera.aspect();
    view.nearClipPlane = camera.nearClipPlane;
    view.farClipPlane = camera.farClipPlane;
    view.pixelWidth = camera.pixelWidth();
    view.pixelHeight = camera.pixelHeight();
    return view;
}

Engine::Matrix4x4 CameraView::worldToCameraMatrix() const
{
    // Camera space looks down −z while the camera's forward is its +z.
    return Engine::Matrix4x4::Scale(Engine::Vector3(1.0f, 1.0f, -1.0f)) *
           Engine::Matrix4x4::TRS(position, rotation, Engine::Vector3(1.0f, 1.0f, 1.0f)).inverse();
}

Engine::Matrix4x4 CameraView::projectionMatrix() const
{
    return Engine::Matrix4x4::Perspective(fieldOfView, aspect, nearClipPlane, farClipPlane);
}

// The z of the result is the distance along the viewing direction, positive in front of the
// camera, and is what ScreenToWorldPoint expects back.
Engine::Vector3 CameraView::WorldToScreenPoint(Engine::Vector3 world) const
{
    const Engine::Vector3 view = worldToCameraMatrix().MultiplyPoint3x4(world);
    const Engine::Vector3 ndc = projectionMatrix().MultiplyPoint(view);
    return Engine::Vector3((ndc.x + 1.0f) * 0.5f * static_cast<float>(pixelWidth),
                           (ndc.y + 1.0f) * 0.5f * static_cast<float>(pixelHeight), -view.z);
}

Engine::Vector3 CameraView::ScreenToWorldPoint(Engine::Vector3 screen) const
{
    const float ndcX = screen.x / static_cast<float>(pixelWidth) * 2.0f - 1.0f;
    const float ndcY = screen.y / static_cast<float>(pixelHeight) * 2.0f - 1.0f;
    // fieldOfView is vertical and in degrees. At depth z the view reaches z * tanHalf up and down,
    // and aspect times that sideways: with 90 degrees and depth 10, the top edge lies 10 above the
    // axis.
    const float tanHalf = std::tan(fieldOfView * 0.017453292f * 0.5f);
    const Engine::Vector3 view(ndcX * screen.z * tanHalf * aspect, ndcY * screen.z * tanHalf, -screen.z);
    return worldToCameraMatrix().inverse().MultiplyPoint3x4(view);
}

float GeometryUtils::GetBoundsDistance(const Engine::Bounds& bounds, const CameraView& camera, float targetXY,
                                       float targetXZ)
{
    // Works on a copy, so the caller's camera pose is left as it was.
    CameraView cam = camera;
    // The screen points are only a way through: the distance does not depend on the pixel size,
    // and a camera without pixels yet would divide by zero on the way back.
    cam.pixelWidth = std::max(cam.pixelWidth, 1);
    cam.pixelHeight = std::max(cam.pixelHeight, 1);
    // The view is probed from 20 units away in the requested direction, looking at the centre.
    cam.position = CalculatePosition(targetXY, targetXZ, 20.0f, bounds.center);
    cam.rotation = Engine::Quaternion::LookRotation(bounds.center - cam.position);
    const Engine::Vector3 c = cam.WorldToScreenPoint(bounds.center);
    float minX = c.x, maxX = c.x, minY = c.y, maxY = c.y;
    float nearest = std::numeric_limits<float>::infinity();
    for (const auto& corner : GetBoundsCorners(bounds))
    {
        const Engine::Vector3 s = cam.WorldToScreenPoint(corner);
        minX = std::min(minX, s.x);
        maxX = std::max(maxX, s.x);
        minY = std::min(minY, s.y);
        maxY = std::max(maxY, s.y);
        nearest = std::min(nearest, s.z);
    }
    // Both corners of the screen rectangle are brought back at the depth of the nearest box
    // corner, so their distance is the diagonal of the silhouette's frame in world units there.
    const Engine::Vector3 a = cam.ScreenToWorldPoint(Engine::Vector3(minX, maxY, nearest));
    const Engine::Vector3 b = cam.ScreenToWorldPoint(Engine::Vector3(maxX, minY, nearest));
    // h is half the horizontal field of view, and the line below divides half the diagonal by the
    // tangent of h / 2. For 90 degrees and aspect 1, h is 45 degrees and a half diagonal of 1
    // gives 2.41.
    const float h = std::atan(std::tan(cam.fieldOfView * 0.017453292f / 2.0f) * cam.aspect);
    return (a - b).magnitude() * 0.5f / std::tan(2.0f * h * 0.25f);
}

// Uses the larger of width and height and ignores depth. Extents of 1 with a field of view of 60
// give 2 * 1.5 / sin(40 degrees), about 4.67.
float GeometryUtils::ComputeOrthoCameraBoundsDistance(const Engine::Bounds& groupBounds, float fieldOfView)
{
    const float size = std::max(2.0f * groupBounds.extents.x, 2.0f * groupBounds.extents.y);
    return size * 1.5f / std::sin(fieldOfView * 0.017453292f / 1.5f);
}

// True if every corner of the scaled box lies strictly inside every plane. A larger scale asks for
// more room around the box; a corner exactly on a plane, or a NaN, fails.
bool GeometryUtils::AreBoundsWithinFrustrum(const Engine::Bounds& b, const Engine::Matrix4x4& worldToProjection,
                                            float scale)
{
    const auto planes = Engine::GeometryUtility::CalculateFrustumPlanes(worldToProjection);
    const Engine::Bounds scaled(b.center, b.extents * (2.0f * scale));
    for (const auto& corner : GetBoundsCorners(scaled))
        for (const auto& plane : planes)
            if (!(Engine::Vector3::Dot(plane.normal, corner) + plane.distance > 0.0f))
                return false;
    return true;
}

// ---- components ----

std::map<std::type_index, GeometryUtils::Copier>& GeometryUtils::CopierRegistry()
{
    // Created on the first call, so copiers can be registered even while other static objects are
    // still being initialised.
    static std::map<std::type_index, Copier> registry;
    return registry;
}

// Copies through the copier registered for the exact runtime type; a base class entry does not
// serve its subclasses. An unregistered type returns null before the destination is touched.
Engine::Component* GeometryUtils::CopyComponent(const Engine::Component& source, Engine::GameObject& destination)
{
    const auto found = CopierRegistry().find(std::type_index(typeid(source)));
    if (found == CopierRegistry().end())
        return nullptr;
    Engine::Component* target = nullptr;
    for (Engine::Component* c : destination.GetComponents<Engine::Component>())
        if (std::type_index(typeid(*c)) == std::type_index(typeid(source)))
        {
            target = c;
            break;
        }
    // An existing component of the same type is overwritten rather than joined by a second one.
    if (target == nullptr)
        target = found->second.add(destination);
    // The destination may be the source's own object, where there is nothing to copy.
    if (target != &source)
        found->second.copy(source, *target);
    return target;
}

// Strips everything but transforms, mesh filters and mesh renderers, inactive children included.
// With clone set the work is done on a new instance and go stays whole; otherwise go itself is
// stripped and returned.
Engine::GameObject* GeometryUtils::ClearNonEssentialComponents(Engine::GameObject& go, bool clone)
{
    Engine::GameObject* target = clone ? Engine::Instantiate(&go) : &go;
    // Held weakly: a component's OnDestroy may take others of the list along (freed at once).
    std::vector<Engine::Ref<Engine::Component>> components;
    // Collecting comes before destroying, so the hierarchy is not walked while it changes.
    for (Engine::Component* c : target->GetComponentsInChildren<Engine::Component>(true))
    {
        if (dynamic_cast<Engine::Transform*>(c) == nullptr &&
            dynamic_cast<Engine::MeshFilter*>(c) == nullptr &&
            dynamic_cast<Engine::MeshRenderer*>(c) == nullptr)
            components.emplace_back(c);
    }
    for (const auto& c : components)
    {
        if (c)
            Engine::DestroyImmediate(c.Get());
    }
    return target;
}

// ---- textures ----

std::shared_ptr<Engine::Texture2D> GeometryUtils::LoadTextureFromImage(const std::filesystem::path& imagePath,
                                                                       int textureWidth, int textureHeight)
{
    std::error_code ec;
    // The error_code overload does not throw. A path that exists but is no regular file, such as a
    // directory, can leave ec empty, so the exception gets a substitute code.
    if (!std::filesystem::is_regular_file(imagePath, ec))
        throw std::filesystem::filesystem_error("cannot read image", imagePath,
                                                ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory));
    std::ifstream in(imagePath, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto texture = std::make_shared<Engine::Texture2D>(std::max(1, textureWidth), std::max(1, textureHeight),
                                                       Engine::TextureFormat::RGBA32, false);
    if (!texture->LoadImage(bytes))
        throw std::runtime_error("not an image: " + imagePath.string());
    texture->name = imagePath.filename().string();
    return texture;
}

std::shared_ptr<Engine::Texture2D> GeometryUtils::BlitTextures(const Engine::Texture2D& t1, const Engine::Material& blitMat)
{
    // Only the _Color of the material takes part: pixels are multiplied by it on the CPU, and a
    // material without that property leaves them as they are.
    const Engine::Color tint = blitMat.HasProperty("_Color") ? blitMat.GetColor("_Color") : Engine::Color(1, 1, 1, 1);
    std::vector<Engine::Color> pixels = t1.GetPixels();
    for (auto& p : pixels)
        p = p * tint;
    auto result = std::make_shared<Engine::Texture2D>(t1.width(), t1.height(), Engine::TextureFormat::RGB24, false);
    result->SetPixels(pixels);
    result->Apply();
    return result;
}

// ---- vertex groups ----

void GeometryUtils::MergeElements(std::vector<std::shared_ptr<ElementData>>& elements, size_t v1, size_t v2)
{
    // elements maps a vertex index to its group, and each group lists its vertices. Merging keeps
    // both sides in step: with groups {0, 1} and {2, 3}, merging 0 and 2 leaves {0, 1, 2, 3}, to
    // which all four slots point.
    if (v1 >= elements.size() || v2 >= elements.size())
        throw std::out_of_range("MergeElements: vertex index outside the element list");
    std::shared_ptr<ElementData> a = elements[v1];
    std::shared_ptr<ElementData> c = elements[v2];
    // Without a group at v1 nothing is merged, even if v2 has one; vertices already together are
    // left alone, so no index is listed twice.
    if (a == nullptr || a == c)
        return;
    if (c == nullptr)
    {
        elements[v2] = a;
        a->verts.push_back(static_cast<uint32_t>(v2));
        return;
    }
    // The local pointer c keeps the absorbed group alive while the slots that owned it are
    // redirected.
    for (uint32_t v : c->verts)
    {
        a->verts.push_back(v);
        if (v < elements.size())
            elements[v] = a;
    }
    // Covers a group whose list does not name v2 itself.
    elements[v2] = a;
    a->minRadius = std::min(a->minRadius, c->minRadius);
}

// Returns each group once, ordered by its first slot. Clearing all slots of a group as it is taken
// prevents repeats, provided its vertex list is complete, and leaves the caller's list entirely
// null.
std::vector<std::shared_ptr<ElementData>> GeometryUtils::MakeUniqueElements(std::vector<std::shared_ptr<ElementData>>& elements)
{
    std::vector<std::shared_ptr<ElementData>> unique;
    for (size_t i = 0; i < elements.size(); ++i)
    {
        std::shared_ptr<ElementData> group = elements[i];
        if (group == nullptr)
            continue;
        unique.push_back(group);
        for (uint32_t v : group->verts)
            if (v < elements.size())
                elements[v] = nullptr;
        elements[i] = nullptr;
    }
    return unique;
}

}  // namespace VEXO::ModelSDK
