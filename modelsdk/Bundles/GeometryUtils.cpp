#include "modelsdk/Bundles/GeometryUtils.h"

#include <cmath>
#include <limits>

namespace VEXO::ModelSDK
{

using Engine::Vector2;
using Engine::Vector3;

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

Vector3 GeometryUtils::GlobalScale(const Engine::Transform& t)
{
    Vector3 scale = t.localScale();
    for (const Engine::Transform* p = t.parent(); p != nullptr; p = p->parent())
        scale = Vector3::Scale(scale, p->localScale());
    return scale;
}

void GeometryUtils::ScaleDownTransform(Engine::GameObject& go, float byPercent)
{
    const Engine::Bounds b = GetAABounds<Engine::Renderer>(go);
    const Engine::Matrix4x4 toWorld = go.transform()->localToWorldMatrix();
    const Engine::Matrix4x4 toLocal = toWorld.inverse();
    const float c[3] = {b.center.x, b.center.y, b.center.z};
    const float e[3] = {b.extents.x, b.extents.y, b.extents.z};
    for (auto* filter : go.GetComponentsInChildren<Engine::MeshFilter>(false))
    {
        if (!filter->sharedMesh)
            continue;
        std::vector<Vector3> vertices = filter->sharedMesh->vertices();
        for (Vector3& v : vertices)
        {
            const Vector3 w = toWorld.MultiplyPoint(v);
            float a[3] = {w.x, w.y, w.z};
            for (int axis = 0; axis < 3; ++axis)
            {
                // A flat axis has nothing to shrink (and would divide by zero).
                if (e[axis] > 0.0f)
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

void GeometryUtils::SanitizeName(Engine::GameObject* obj)
{
    if (obj == nullptr || obj->name.empty() || std::isdigit(static_cast<unsigned char>(obj->name.back())))
        return;
    if (obj->name.size() >= 7)
        obj->name.erase(obj->name.size() - 7);
}

bool GeometryUtils::IsTablet(int screenWidth, int screenHeight)
{
    return screenHeight != 0 && static_cast<float>(screenWidth) / static_cast<float>(screenHeight) < 1.45f;
}

std::shared_ptr<Engine::Texture2D> GeometryUtils::TrimImage(const std::shared_ptr<Engine::Texture2D>& src)
{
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
    const int w = right - left + 1, h = top - bottom + 1;
    auto trimmed = std::make_shared<Engine::Texture2D>(w, h, Engine::TextureFormat::ARGB32, false);
    trimmed->name = src->name;
    trimmed->SetPixels(0, 0, w, h, src->GetPixels(left, bottom, w, h));
    trimmed->Apply();
    src->ReleaseAsset();
    return trimmed;
}

float GeometryUtils::GetRadius(Vector3 p1, Vector3 n1, Vector3 p2, Vector3 n2, float maxRadius)
{
    const float d = 1.0f - Vector3::Dot(n1, n2);
    if (d < 1e-9f)
        return 2.0f * maxRadius;
    return (p1 - p2).magnitude() / std::sqrt(2.0f * d);
}

void GeometryUtils::ProcessMesh(Engine::Mesh& mesh, float maxRadius)
{
    const auto& vertices = mesh.vertices();
    const auto& normals = mesh.normals();
    std::vector<float> value(vertices.size(), maxRadius);
    const auto tris = mesh.triangles();
    auto lower = [&](int a, int b)
    {
        if (static_cast<size_t>(std::max(a, b)) >= normals.size())
            return;
        const float r = GetRadius(vertices[static_cast<size_t>(a)], normals[static_cast<size_t>(a)],
                                  vertices[static_cast<size_t>(b)], normals[static_cast<size_t>(b)], maxRadius);
        value[static_cast<size_t>(a)] = std::min(value[static_cast<size_t>(a)], r);
        value[static_cast<size_t>(b)] = std::min(value[static_cast<size_t>(b)], r);
    };
    for (size_t i = 0; i + 2 < tris.size(); i += 3)
    {
        lower(tris[i], tris[i + 1]);
        lower(tris[i + 1], tris[i + 2]);
        lower(tris[i], tris[i + 2]);
    }
    std::vector<Vector2> uv4;
    uv4.reserve(value.size());
    for (float v : value)
        uv4.emplace_back(v < std::numeric_limits<float>::min() ? v : 1.0f / v, 0.0f);
    mesh.SetUVs(3, std::move(uv4));
}

void GeometryUtils::ProcessMesh(const Engine::Renderer& renderer, float maxRadius)
{
    const auto* filter = renderer.GetComponent<Engine::MeshFilter>();
    if (filter != nullptr && filter->sharedMesh && filter->sharedMesh->GetUVs(3).empty())
        ProcessMesh(*filter->sharedMesh, maxRadius);
}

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
    return std::fabs(a - b) <= epsilon;
}

Engine::Rect MathfExtensions::Clamp01(Engine::Rect rect)
{
    rect.width = std::clamp(rect.width, 0.0f, 1.0f);
    rect.height = std::clamp(rect.height, 0.0f, 1.0f);
    return rect;
}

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
        const bool turned = static_cast<int>(std::fmod(std::fmod(angle, 180.0f) + 180.0f, 180.0f)) == 90;
        const Engine::Rect pr = parent->rect();
        h = (1.0f - padding) * (turned ? pr.width : pr.height);
        w = ratio * h;
        const float limit = (1.0f - padding) * (turned ? pr.height : pr.width);
        if (w > limit)
        {
            w = limit;
            h = limit / ratio;
        }
    }
    own->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Horizontal, w);
    own->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Vertical, h);
    if (alignTop && std::fabs(own->offsetMax().y) > 0.01f)
    {
        own->SetOffsetMin(Vector2(own->offsetMin().x, 2.0f * own->offsetMin().y));
        own->SetOffsetMax(Vector2(own->offsetMax().x, 0.0f));
    }
    return own->sizeDelta();
}

}  // namespace VEXO::ModelSDK
