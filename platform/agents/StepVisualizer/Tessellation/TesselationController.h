#pragma once
// Subdivides the triangles of the mesh its object's mesh filter shows: every edge is split into
// equal pieces no longer than `maxLength` (once, so neighbouring triangles keep sharing the same
// points), and each triangle is cut by a small work queue of three- and four-sided pieces into
// strips and fans over those points. The replaced mesh is kept so that it can be put back.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "engine/scene/Component.h"
#include "instructions/Model/Values.h"

namespace Engine
{
class Mesh;
class MeshFilter;
}  // namespace Engine

namespace ZORVPlatform::Agents::StepVisualizer::Tessellation
{

class TesselationController : public Engine::Component
{
public:
    class Vertex
    {
    public:
        Engine::Vector3 pos;
        Engine::Vector3 norm;
        Engine::Vector4 tan{1.0f, 0.0f, 0.0f, 1.0f};
        Engine::Vector2 uv;
        Engine::Vector2 uv2;
        /// A vertex between two vertices (k clamped to [0, 1]); normal and tangent direction
        /// renormalised, the tangent's w taken from v1.
        static Vertex Lerp(const Vertex& v1, const Vertex& v2, float k);
    };

    class Triangle
    {
    public:
        int v1 = -1, v2 = -1, v3 = -1;
        int e1 = -1, e2 = -1, e3 = -1;
        /// normalize((p3 − p1) × (p2 − p1)); zero for a degenerate triangle.
        Engine::Vector3 GetNormal(const std::vector<Vertex>& vertices) const;
        /// Rotates until v1 is tv1, then makes v2 tv2 by a flip when needed (true when flipped).
        bool Reorder(int tv1, int tv2);
        void Flip();
    };

    class Edge
    {
    public:
        int v1 = -1, v2 = -1;
        int t1 = -1, t2 = -1;
        /// The points along the edge from one end to the other, both ends included.
        std::vector<int> vList;

        void Split(std::vector<Vertex>& vertices, float maxLength);
        static std::shared_ptr<Edge> Make(int v1, int v2, std::vector<Vertex>& vertices, float maxLength);
        std::shared_ptr<Edge> Extract(int startIdx, int count) const;
        void Reverse();
        bool Equals(const Edge& e) const { return (v1 == e.v1 && v2 == e.v2) || (v1 == e.v2 && v2 == e.v1); }
        std::string ToString() const;
    };
    using EdgePtr = std::shared_ptr<Edge>;

    /// A piece of a triangle being cut.
    class Polygon
    {
    public:
        virtual ~Polygon() = default;
        int id = 0;
        static int staticId;
        static bool debugMode;
        virtual void SortEdges(const std::vector<Vertex>& /*vList*/) {}
        virtual void AddTriangles(std::vector<Triangle>& /*tList*/) {}
        virtual void AddPolygons(std::deque<std::unique_ptr<Polygon>>& /*pQueue*/, std::vector<Vertex>& /*vList*/,
                                 float /*maxDist*/)
        {
        }
        virtual bool CanAddTriangles() const { return false; }
        virtual std::string ToString() const { return {}; }
        void Dump(const std::string& label) const;
        void Assert(bool condition, const std::string& label) const;

    protected:
        Polygon();
    };

    class Poly3 : public Polygon
    {
    public:
        Poly3(EdgePtr a, EdgePtr b, EdgePtr c);
        EdgePtr e1, e2, e3;
        void SortEdges(const std::vector<Vertex>& vList) override;
        void AddTriangles(std::vector<Triangle>& tList) override;
        void AddPolygons(std::deque<std::unique_ptr<Polygon>>& pQueue, std::vector<Vertex>& vList,
                         float maxDist) override;
        bool CanAddTriangles() const override;
        std::string ToString() const override;
    };

    class Poly4 : public Polygon
    {
    public:
        Poly4(EdgePtr a, EdgePtr b, EdgePtr c, EdgePtr d);
        EdgePtr e1, e2, e3, e4;
        void SortEdges(const std::vector<Vertex>& vList) override;
        void AddPolygons(std::deque<std::unique_ptr<Polygon>>& pQueue, std::vector<Vertex>& vList,
                         float maxDist) override;
        std::string ToString() const override;
    };

    std::string GetTypeName() const override { return "TesselationController"; }

    /// The longest allowed edge, in the mesh's local units.
    float maxLength = 0.1f;
    bool debugMode = false;
    /// The most vertices a tessellation may make: a finer split than this would allow is coarsened
    /// (the longest allowed edge grows) until it fits.
    int maxVertexCount = 65535;

    /// Replaces the mesh filter's shared mesh by its tessellation.
    void Tesselate();
    /// Gives the mesh filter back the mesh the last `Tesselate()` replaced.
    void Restore();
    bool HasBackup() const { return _originalMesh != nullptr; }

    /// The working mesh after the last tessellation (tests, diagnostics).
    const std::vector<Vertex>& Vertices() const { return _vertices; }
    const std::vector<Triangle>& Triangles() const { return _triangles; }
    const std::vector<EdgePtr>& Edges() const { return _edges; }
    /// The longest allowed edge the last tessellation used (after any coarsening).
    float EffectiveMaxLength() const { return _effectiveMaxLength; }

    /// Tessellates a mesh without a component (the same steps as `Tesselate`).
    std::shared_ptr<Engine::Mesh> TesselateMesh(const Engine::Mesh& mesh);

private:
    void CreateLists(const Engine::Mesh& mesh);
    void CreateVertices(const Engine::Mesh& mesh);
    void CreateTriangles(const Engine::Mesh& mesh);
    void CreateEdges();
    int AddEdge(int v1, int v2, int t);
    void TesselateImpl();
    std::vector<Triangle> GetSubdivisions(const Triangle& t);
    std::shared_ptr<Engine::Mesh> CreateMesh() const;
    float CappedMaxLength() const;

    std::shared_ptr<Engine::Mesh> _originalMesh;
    std::vector<Vertex> _vertices;
    std::vector<EdgePtr> _edges;
    std::vector<Triangle> _triangles;
    // Both vertex indices of an edge, from the mesh (downloaded geometry): hashed with the
    // process's seed, since the library's hash of an integer is the integer itself.
    std::unordered_map<std::int64_t, int, VEXO::QUIBLib::NumberHash> _edgeMap;
    float _effectiveMaxLength = 0.1f;
};

}  // namespace ZORVPlatform::Agents::StepVisualizer::Tessellation
