#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <typeindex>
#include <utility>
#include <string>
#include <map>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "engine/scene/graphics/Texture2D.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/Graphic.h"
#include "engine/scene/RectTransform.h"

namespace Engine
{
class Camera;
}

namespace VEXO::ModelSDK
{

/// A group of mesh vertices (vertex indices) with the smallest curvature radius met in it.
struct ElementData
{
    std::vector<uint32_t> verts;
    float minRadius = 0.0f;
};

/// What the camera-fitting helpers need to know of a camera: its pose, vertical field of view
/// (degrees), aspect ratio and clip planes. The render pipeline's camera fills one of these.
struct CameraView
{
    Engine::Vector3 position;
    Engine::Quaternion rotation = Engine::Quaternion::identity;
    float fieldOfView = 60.0f;
    float aspect = 16.0f / 9.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    int pixelWidth = 1920;
    int pixelHeight = 1080;

    /// The pose, lens, clip planes and pixel size of a scene camera (its perspective values even
    /// when it is orthographic).
    static CameraView From(const Engine::Camera& camera);
    Engine::Matrix4x4 worldToCameraMatrix() const;
    Engine::Matrix4x4 projectionMatrix() const;
    /// Screen pixels (x, y) and depth in world units in front of the camera (z).
    Engine::Vector3 WorldToScreenPoint(Engine::Vector3 world) const;
    Engine::Vector3 ScreenToWorldPoint(Engine::Vector3 screen) const;
};

/// Geometry, texture and mesh helpers of the model SDK (bounds, scene-object chores, textures,
/// curvature baking). Kept beside the bundle assets that use them; the text, list and file
/// helpers are in `Utils`.
class GeometryUtils
{
public:
    /// The eight corners in the order of (x, y, z) extent signs (−,−,−), (−,−,+), (−,+,−), … (+,+,+).
    static std::array<Engine::Vector3, 8> GetBoundsCorners(const Engine::Bounds& bounds);
    /// The union of the bounds of every renderer of type T on the object and its children
    /// (inactive included); an object without one gives an empty box at its position.
    template <class T = Engine::Renderer>
    static Engine::Bounds GetAABounds(const Engine::GameObject& go)
    {
        auto renderers = go.GetComponentsInChildren<T>(true);
        if (renderers.empty())
            return Engine::Bounds(go.transform()->position(), Engine::Vector3());
        Engine::Bounds b = renderers.front()->bounds();
        for (auto* r : renderers)
            b.Encapsulate(r->bounds());
        return b;
    }
    static Engine::Vector3 GlobalScale(const Engine::Transform& t);
    /// Shrinks the object's meshes towards the centre of its renderers' bounds so the overall size
    /// shrinks by `byPercent` world units per axis. An axis of zero extent is left unchanged.
    static void ScaleDownTransform(Engine::GameObject& go, float byPercent);
    /// Clears the shared materials of every renderer of the object and its active children.
    static void DeleteMaterialReferences(Engine::GameObject& go);
    /// Without the engine's copy suffix "(Clone)" when the name does not end in a digit; names
    /// shorter than the suffix are left as they are.
    static void SanitizeName(Engine::GameObject* obj);
    static bool IsTablet(int screenWidth, int screenHeight);

    /// Cached DPI: the display metrics' mean DPI, else the engine screen's, else 72.
    static float GetScreenDpi();
    /// Forgets the cached DPI (the display changed; tests).
    static void ResetScreenDpi() { _screenDpi = 0.0f; }
    /// (min, max) of the pixel rectangle relative to the screen size.
    static std::pair<Engine::Vector2, Engine::Vector2> GetSafeArea(const Engine::Rect& rect);
    /// A screen-relative rectangle in pixels.
    static Engine::Rect RelScreenRect(const Engine::Rect& rect);
    /// r2 placed inside r1 in r1's relative units.
    static Engine::Rect RelAddTwoRects(const Engine::Rect& r1, const Engine::Rect& r2);
    /// The screen rectangle (min x, min y, width, height) spanned by the element's world corners
    /// (screen-space overlay: world x, y are pixels).
    static Engine::Rect GetScreenRect(const Engine::RectTransform& rectTransform);
    /// Input position (origin top left) as a screen point (origin bottom left).
    static Engine::Vector2 InputToScreen(Engine::Vector2 input);

    /// Mesh-renderer bounds of the first present object grown by those of each further present
    /// object; a list without one gives an empty box.
    static Engine::Bounds GetCombinedBounds(const std::vector<Engine::GameObject*>& objs);
    /// Mesh-renderer bounds in the object's pose; `offset` = position − centre of the bounds the
    /// object has when not rotated.
    static Engine::Bounds GetObjectBoundsWithOffset(Engine::GameObject& go, Engine::Vector3& offset);
    /// Camera distance that fits the bounds when the camera orbits at the two angles (degrees).
    static float GetBoundsDistance(const Engine::Bounds& bounds, const CameraView& camera, float targetXY,
                                   float targetXZ);
    static float ComputeOrthoCameraBoundsDistance(const Engine::Bounds& groupBounds, float fieldOfView);
    /// All eight corners (extents × scale) strictly inside every frustum plane of the matrix
    /// (projection × world-to-camera).
    static bool AreBoundsWithinFrustrum(const Engine::Bounds& b, const Engine::Matrix4x4& worldToProjection,
                                        float scale);

    /// Registers how components of type T are copied (their public fields except the name).
    template <class T>
    static void RegisterComponentCopier(std::function<void(const T&, T&)> copyFields)
    {
        CopierRegistry()[std::type_index(typeid(T))] = Copier{
            [](Engine::GameObject& go) -> Engine::Component* { return go.AddComponent<T>(); },
            [copyFields](const Engine::Component& s, Engine::Component& d)
            { copyFields(static_cast<const T&>(s), static_cast<T&>(d)); }};
    }
    /// The destination's component of the source's exact type (added when missing) with the
    /// source's fields copied; none when the type has no registered copier.
    static Engine::Component* CopyComponent(const Engine::Component& source, Engine::GameObject& destination);
    /// Destroys every component of the object's hierarchy (inactive included) except transforms,
    /// mesh filters and mesh renderers; with `clone` it works on a new copy. Returns the object.
    static Engine::GameObject* ClearNonEssentialComponents(Engine::GameObject& go, bool clone);

    /// Crops fully transparent borders; the source itself when no pixel is visible (else the
    /// source is destroyed and the new texture returned).
    static std::shared_ptr<Engine::Texture2D> TrimImage(const std::shared_ptr<Engine::Texture2D>& src);
    static float GreyScale(float r, float g, float b) { return 0.21f * r + 0.72f * g + 0.07f * b; }

    /// A colour of the same hue whose grey value matches the absorbance.
    static Engine::Color AdjustForAbsorbance(Engine::Color c, float absorbance);
    /// A sizeX × sizeY texture with three 8-bit channels filled with the colour.
    static std::shared_ptr<Engine::Texture2D> CreateTextureForColor(Engine::Color c, int sizeX, int sizeY);
    /// A readable RGBA copy of the source (the source itself when it cannot be copied).
    static std::shared_ptr<Engine::Texture2D> CopyTexture(const std::shared_ptr<Engine::Texture2D>& src);
    /// Bilinear resampling into a new texture of the target size and the source's format.
    static std::shared_ptr<Engine::Texture2D> ScaleTexture(const Engine::Texture2D& source, int targetWidth,
                                                           int targetHeight);
    /// Decodes the image file into a new texture of the image's own size named after the file;
    /// throws std::filesystem::filesystem_error for a missing file, std::runtime_error for no image.
    static std::shared_ptr<Engine::Texture2D> LoadTextureFromImage(const std::filesystem::path& imagePath,
                                                                   int textureWidth = 0, int textureHeight = 0);
    /// Draws the source through the blit material into a new RGB24 texture of the source's size. The
    /// CPU blit multiplies each pixel by the material's "_Color" (white when unset).
    static std::shared_ptr<Engine::Texture2D> BlitTextures(const Engine::Texture2D& t1, const Engine::Material& blitMat);
    static std::shared_ptr<Engine::Texture2D> BlitTextureWithColor(const Engine::Texture2D& decoTex,
                                                                   const Engine::Material& colorBlitMat)
    {
        return BlitTextures(decoTex, colorBlitMat);
    }
    static std::shared_ptr<Engine::Sprite> CreateSpriteFromTexture(const std::shared_ptr<Engine::Texture2D>& tex2D);

    static bool ApproxVectors(Engine::Vector3 vectorOne, Engine::Vector3 vectorTwo, float dotThreshhold,
                              float displacementThreshold);
    static bool ApproxVectorsMagnitudePercent(Engine::Vector3 vectorOne, Engine::Vector3 vectorTwo, float dif);
    static Engine::Matrix4x4 MatrixLerp(const Engine::Matrix4x4& from, const Engine::Matrix4x4& to, float time);
    static Engine::Matrix4x4 RotationQuarternion(const Engine::Quaternion& q);
    static Engine::Vector3 CalculatePosition(float angleXY, float angleXZ, float zoomDistance, Engine::Vector3 center);

    /// First object (depth first over the root and its active descendants) named exactly `withName`.
    static Engine::GameObject* GetChildScenode(Engine::GameObject& root, const std::string& withName);
    static std::vector<Engine::GameObject*>& GetAllChildren(Engine::GameObject& root, const std::string& name,
                                                            std::vector<Engine::GameObject*>& list);
    static void SetLayer(Engine::GameObject& go, int layer);
    /// Enables or disables the mesh renderers of the object's active hierarchy except decoration surfaces.
    static void RendererState(Engine::GameObject& go, bool state);
    static void ToggleCanvasGroup(Engine::CanvasGroup* canvasGroup, bool on);
    /// The first T on the transform's object or on its nearest ancestor that has one.
    template <class T>
    static T* FindRecursivelyUpward(Engine::Transform* transform)
    {
        for (Engine::Transform* t = transform; t != nullptr; t = t->parent())
            if (T* found = t->gameObject()->GetComponent<T>())
                return found;
        return nullptr;
    }

    static float GetRadius(Engine::Vector3 p1, Engine::Vector3 n1, Engine::Vector3 p2, Engine::Vector3 n2,
                           float maxRadius);
    /// Bakes 1 / curvature radius per vertex into the fourth texture-coordinate set.
    static void ProcessMesh(Engine::Mesh& mesh, float maxRadius);
    /// The renderer form: only meshes without a fourth texture-coordinate set.
    static void ProcessMesh(const Engine::Renderer& renderer, float maxRadius);

    /// Joins the groups at indices v1 and v2 (v2 takes v1's group when it has none).
    static void MergeElements(std::vector<std::shared_ptr<ElementData>>& elements, size_t v1, size_t v2);
    /// Each group once, in index order (clears the indices of the groups it collects).
    static std::vector<std::shared_ptr<ElementData>> MakeUniqueElements(std::vector<std::shared_ptr<ElementData>>& elements);

private:
    struct Copier
    {
        std::function<Engine::Component*(Engine::GameObject&)> add;
        std::function<void(const Engine::Component&, Engine::Component&)> copy;
    };
    static std::map<std::type_index, Copier>& CopierRegistry();
    static inline float _screenDpi = 0.0f;
};

/// Free helpers over engine objects.
struct BoundsExtensions
{
    /// Width and height of a world box as a camera with this forward and up direction sees it.
    static Engine::Vector2 ToCameraSpaceSize(const Engine::Bounds& bounds, Engine::Vector3 forward, Engine::Vector3 up);
    static Engine::Vector2 ToCameraSpaceSize(const Engine::Bounds& bounds, const Engine::Transform& camera)
    {
        return ToCameraSpaceSize(bounds, camera.forward(), camera.up());
    }
};

struct MathfExtensions
{
    static bool Equals(float a, float b, float epsilon);
    static Engine::Rect Clamp01(Engine::Rect rect);
};

struct RawImageExtensions
{
    /// Fits the raw image inside its parent keeping the texture's aspect ratio; returns its size delta.
    static Engine::Vector2 SizeToParent(Engine::RawImage& image, float padding = 0.0f, bool alignTop = false);
    /// Gives the image its own copy of its material once (copies carry "Clone" in their names) and
    /// sets the vector property "_Size" to the image's rectangle size.
    static void UpdateOutlinePixelSizeInShader(Engine::RawImage& image);
};

}  // namespace VEXO::ModelSDK
