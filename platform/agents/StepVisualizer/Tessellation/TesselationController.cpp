/*
 * Cuts the triangles of a mesh into smaller ones, guided by a longest allowed edge, and builds a
 * new mesh from them. The mesh is first copied into lists of vertices, triangles and shared edges,
 * and each edge is split once, so neighbouring triangles use the same points along it. Each
 * triangle then enters a queue as a three-sided piece; a piece either yields triangles or is cut
 * into smaller three- and four-sided pieces that go back into the queue. Pieces share edge objects
 * and turn them around in place, so a piece has to sort its sides before it reads them. New
 * vertices are only appended, which keeps earlier indices valid throughout.
 */
#include "platform/agents/StepVisualizer/Tessellation/TesselationController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scene/GameObject.h"
#include "engine/scene/graphics/Mesh.h"
#include "modelsdk/Logging/VEXOLogger.h"

namespace ZORVPlatform::Agents::StepVisualizer::Tessellation
{

using Engine::Vector2;
using Engine::Vector3;
using Engine::Vector4;
using VEXO::ModelSDK::VEXOLogger;

namespace
{
constexpr const char* kCategory = "ZORVPlatform.Rendering";
// A guard against a piece queue that would not shrink (it never should).
constexpr std::size_t kMaxPiecesPerTriangle = 1u << 20;

Vector3 SafeNormalize(Vector3 v)
{
    // Vectors too short to have a usable direction become zero, which avoids dividing by zero.
    const float m = v.magnitude();
    return m < 1e-5f ? Vector3::zero : v / m;
}

float EdgeLength(const TesselationController::Edge& e, const std::vector<TesselationController::Vertex>& vertices)
{
    // Measures the straight line between the ends; the points in vList lie on that line, so
    // splitting does not change the length.
    return Vector3::Distance(vertices[static_cast<size_t>(e.v1)].pos, vertices[static_cast<size_t>(e.v2)].pos);
}

int Count(const TesselationController::EdgePtr& e)
{
    // Counts points, not segments: 2 means the side is not split, and 4 means three segments.
    return static_cast<int>(e->vList.size());
}

// Whether two triangles face opposite ways, from their unnormalised normals: the sign of the dot
// product does not depend on the mesh's scale, so pieces of a small mesh are turned as those of a
// large one. A degenerate triangle (zero normal) faces neither way.
bool FacesAgainst(const TesselationController::Triangle& piece, const TesselationController::Triangle& source,
                  const std::vector<TesselationController::Vertex>& vertices)
{
    const auto cross = [&vertices](const TesselationController::Triangle& t)
    {
        const Vector3 p1 = vertices[static_cast<size_t>(t.v1)].pos;
        const Vector3 p2 = vertices[static_cast<size_t>(t.v2)].pos;
        const Vector3 p3 = vertices[static_cast<size_t>(t.v3)].pos;
        return Vector3::Cross(p3 - p1, p2 - p1);
    };
    const Vector3 a = cross(piece);
    const Vector3 b = cross(source);
    // Summed in double, because products of the tiny cross products of a small mesh could vanish
    // in float and lose their sign.
    const double dot =
        static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y + static_cast<double>(a.z) * b.z;
    return dot < 0.0;
}
}  // namespace

// Both statics are shared by every controller. TesselateImpl sets them at the start of a run, so
// piece ids count from 0 within each run.
int TesselationController::Polygon::staticId = 0;
bool TesselationController::Polygon::debugMode = false;

// ---- vertices and triangles ----

TesselationController::Vertex TesselationController::Vertex::Lerp(const Vertex& v1, const Vertex& v2, float k)
{
    k = std::clamp(k, 0.0f, 1.0f);
    Vertex v;
    v.pos = v1.pos + (v2.pos - v1.pos) * k;
    v.uv = v1.uv + (v2.uv - v1.uv) * k;
    v.uv2 = v1.uv2 + (v2.uv2 - v1.uv2) * k;
    // Blending shortens a direction, so it is normalised again: halfway between (1,0,0) and
    // (0,1,0) lies (0.5,0.5,0), of length about 0.71. Opposite normals cancel out at the middle
    // and give zero.
    v.norm = SafeNormalize(v1.norm + (v2.norm - v1.norm) * k);
    const Vector3 t1{v1.tan.x, v1.tan.y, v1.tan.z};
    const Vector3 t2{v2.tan.x, v2.tan.y, v2.tan.z};
    const Vector3 t = SafeNormalize(t1 + (t2 - t1) * k);
    // w is the handedness sign of the tangent and is taken from v1 unblended; a mix of 1 and -1
    // would give a meaningless 0.
    v.tan = Vector4{t.x, t.y, t.z, v1.tan.w};
    return v;
}

Vector3 TesselationController::Triangle::GetNormal(const std::vector<Vertex>& vertices) const
{
    const Vector3 p1 = vertices[static_cast<size_t>(v1)].pos;
    const Vector3 p2 = vertices[static_cast<size_t>(v2)].pos;
    const Vector3 p3 = vertices[static_cast<size_t>(v3)].pos;
    // The p3 side comes first in the product, so this is the negative of the usual (p2 - p1) x (p3
    // - p1). A degenerate triangle gives zero.
    return SafeNormalize(Vector3::Cross(p3 - p1, p2 - p1));
}

// Rotates the triangle until tv1 comes first, then flips it if tv2 is not second, and returns
// whether it flipped. For (5,7,9) and Reorder(9,7), two rotations give (9,5,7) and the flip gives
// (9,7,5). If tv1 is not a corner, no rotation takes place.
bool TesselationController::Triangle::Reorder(int tv1, int tv2)
{
    for (int i = 0; i < 2 && v1 != tv1 && (v2 == tv1 || v3 == tv1); ++i)
    {
        std::swap(v1, v2);
        std::swap(v2, v3);
        std::swap(e1, e2);
        std::swap(e2, e3);
    }
    if (v2 != tv2)
    {
        Flip();
        return true;
    }
    return false;
}

void TesselationController::Triangle::Flip()
{
    // e1 joins v1 and v2, e2 joins v2 and v3, and e3 joins v3 and v1. Swapping v2 with v3
    // therefore exchanges e1 and e3, while e2 keeps its two ends.
    std::swap(v2, v3);
    std::swap(e1, e3);
}

// ---- edges ----

void TesselationController::Edge::Split(std::vector<Vertex>& vertices, float maxLength)
{
    const float length = EdgeLength(*this, vertices);
    // A length of 2.5 with a limit of 1 gives 3 segments, so two vertices are added, at 1/3 and
    // 2/3, and vList holds four points. A limit of zero makes the quotient infinite or NaN and a
    // negative one makes it negative or zero; in all these cases the edge stays whole.
    const float quotient = std::ceil(length / maxLength);
    vList.clear();
    vList.push_back(v1);
    if (std::isfinite(quotient) && quotient > 1.0f)
    {
        // Bounded so that a vanishing limit cannot overflow the count (the cap coarsens first).
        const int n = static_cast<int>(std::min(quotient, 1.0e7f));
        // The ends are copied, since push_back below may move the vector's storage and leave
        // references dangling.
        const Vertex a = vertices[static_cast<size_t>(v1)];
        const Vertex b = vertices[static_cast<size_t>(v2)];
        for (int i = 1; i < n; ++i)
        {
            vertices.push_back(Vertex::Lerp(a, b, static_cast<float>(i) / static_cast<float>(n)));
            vList.push_back(static_cast<int>(vertices.size()) - 1);
        }
    }
    vList.push_back(v2);
}

// Creates an inner cut between two existing vertices and adds its split points. Callers give the
// one returned edge to the pieces on both sides of the cut, so both see the same points.
TesselationController::EdgePtr TesselationController::Edge::Make(int v1, int v2, std::vector<Vertex>& vertices,
                                                                  float maxLength)
{
    auto e = std::make_shared<Edge>();
    e->v1 = v1;
    e->v2 = v2;
    e->Split(vertices, maxLength);
    return e;
}

// Takes count points of the side from startIdx on and adds no vertices. From {4,10,11,5},
// Extract(1, 2) gives {10,11}. The range must lie inside vList and hold at least one point.
TesselationController::EdgePtr TesselationController::Edge::Extract(int startIdx, int count) const
{
    auto e = std::make_shared<Edge>();
    const auto first = vList.begin() + startIdx;
    e->vList.assign(first, first + count);
    e->v1 = e->vList.front();
    e->v2 = e->vList.back();
    return e;
}

void TesselationController::Edge::Reverse()
{
    std::swap(v1, v2);
    // The list is turned only if it does not start at the new v1. After this call list and ends
    // agree, even when the list alone had been turned before, as Poly3::AddPolygons does with e3.
    if (!vList.empty() && vList.front() != v1)
    {
        std::reverse(vList.begin(), vList.end());
    }
}

std::string TesselationController::Edge::ToString() const
{
    std::string text = std::to_string(v1) + ", " + std::to_string(v2) + "; vList(" + std::to_string(vList.size()) +
                       "): [";
    for (size_t i = 0; i < vList.size(); ++i)
    {
        text += " " + std::to_string(vList[i]) + (i + 1 < vList.size() ? "," : " ]");
    }
    return text;
}

// ---- pieces ----

TesselationController::Polygon::Polygon() : id(staticId++) {}

void TesselationController::Polygon::Dump(const std::string& label) const
{
    // The text is built only in debug mode, so normal runs do not pay for it.
    if (debugMode)
    {
        VEXOLogger::LogDebug(kCategory, "[Dump][{0}]: {1}", label, ToString());
    }
}

void TesselationController::Polygon::Assert(bool condition, const std::string& label) const
{
    // A failed check is logged and nothing more; the caller carries on.
    if (debugMode && !condition)
    {
        VEXOLogger::LogError(kCategory, "[Debug assertion failed]: {0}\n{1}", label, ToString());
    }
}

TesselationController::Poly3::Poly3(EdgePtr a, EdgePtr b, EdgePtr c)
    : e1(std::move(a)), e2(std::move(b)), e3(std::move(c))
{
    // Logged here and not in the base constructor, where the virtual ToString would not yet reach
    // this class.
    Dump("create");
}

std::string TesselationController::Poly3::ToString() const
{
    return "poly3 id " + std::to_string(id) + "\n * e1: " + e1->ToString() + "\n * e2: " + e2->ToString() +
           "\n * e3: " + e3->ToString();
}

// Makes e1 the shortest side, e2 the middle and e3 the longest, and turns them into a closed loop:
// e1 ends where e3 starts, e3 ends where e2 starts, and e2 ends where e1 starts. The triangle and
// strip rules below rely on this.
void TesselationController::Poly3::SortEdges(const std::vector<Vertex>& vList)
{
    EdgePtr edges[3] = {e1, e2, e3};
    float lengths[3];
    for (int i = 0; i < 3; ++i)
    {
        // The turn is made for its side effect of bringing vList in line with v1; the final
        // direction is chosen further down.
        edges[i]->Reverse();
        lengths[i] = EdgeLength(*edges[i], vList);
    }
    int shortest = 0;
    int longest = 0;
    for (int i = 1; i < 3; ++i)
    {
        if (lengths[i] < lengths[shortest])
        {
            shortest = i;
        }
        if (lengths[i] > lengths[longest])
        {
            longest = i;
        }
    }
    // Equal indices mean that all three sides are equally long, and the given order stays.
    // Otherwise the middle index is what remains of 0 + 1 + 2 = 3: with lengths 3, 1, 2 the
    // shortest is 1, the longest 0 and the middle 2.
    if (shortest != longest)
    {
        const int middle = 3 - shortest - longest;
        e1 = edges[shortest];
        e2 = edges[middle];
        e3 = edges[longest];
    }
    // e2 is turned first so that it ends on a corner of e1; only then can e1, and after it e3, be
    // matched to the side already fixed.
    if (e2->v2 != e1->v1 && e2->v2 != e1->v2)
    {
        e2->Reverse();
    }
    if (e1->v1 != e2->v2)
    {
        e1->Reverse();
    }
    if (e3->v1 != e1->v2)
    {
        e3->Reverse();
    }
    Assert(e1->v1 == e2->v2, "e1.v1 == e2.v2");
    Assert(e2->v1 == e3->v2, "e2.v1 == e3.v2");
    Assert(e3->v1 == e1->v2, "e3.v1 == e1.v2");
}

bool TesselationController::Poly3::CanAddTriangles() const
{
    // The longest side may still be split, since AddTriangles can fan over its points.
    return Count(e1) == 2 && Count(e2) == 2;
}

void TesselationController::Poly3::AddTriangles(std::vector<Triangle>& tList)
{
    Assert(Count(e1) == 2, "e1.vList.Count == 2");
    Assert(Count(e2) == 2, "e2.vList.Count == 2");
    if (Count(e3) == 2)
    {
        Triangle t;
        t.v1 = e1->v1;
        t.v2 = e2->v1;
        t.v3 = e3->v1;
        Assert(t.v1 != t.v2 && t.v1 != t.v3 && t.v2 != t.v3, "t.v1 != t.v2 && t.v1 != t.v3 && t.v2 != t.v3");
        tList.push_back(t);
        return;
    }
    // Fans from e1->v1, the corner opposite e3; four points on e3 give three triangles. The
    // winding is opposite to that of the single triangle above, which does no harm because
    // TesselateImpl turns each piece to face as its source does.
    for (int k = 1; k < Count(e3); ++k)
    {
        Triangle t;
        t.v1 = e1->v1;
        t.v2 = e3->vList[static_cast<size_t>(k - 1)];
        t.v3 = e3->vList[static_cast<size_t>(k)];
        tList.push_back(t);
    }
}

namespace
{
// The safe cut of a three-sided piece the strip rule does not fit (its longest side holds fewer
// points than its middle side, or its middle side is not split): a new centre point and a fan
// from it over every boundary point.
void FanFromCentre(const TesselationController::Poly3& piece, std::deque<std::unique_ptr<TesselationController::Polygon>>& queue,
                   std::vector<TesselationController::Vertex>& vertices, float maxDist)
{
    using Edge = TesselationController::Edge;
    using Vertex = TesselationController::Vertex;
    const Vertex& a = vertices[static_cast<size_t>(piece.e1->v1)];
    const Vertex& b = vertices[static_cast<size_t>(piece.e2->v1)];
    const Vertex& c = vertices[static_cast<size_t>(piece.e3->v1)];
    // Blending the midpoint of a and b one third of the way to c gives the centroid. The
    // references a, b and c are read before push_back can move the storage and must not be used
    // after it.
    vertices.push_back(Vertex::Lerp(Vertex::Lerp(a, b, 0.5f), c, 1.0f / 3.0f));
    const int centre = static_cast<int>(vertices.size()) - 1;
    for (const auto& side : {piece.e1, piece.e2, piece.e3})
    {
        for (size_t k = 1; k < side->vList.size(); ++k)
        {
            auto spoke1 = std::make_shared<Edge>();
            spoke1->v1 = centre;
            spoke1->v2 = side->vList[k - 1];
            spoke1->vList = {centre, side->vList[k - 1]};
            auto rim = side->Extract(static_cast<int>(k - 1), 2);
            auto spoke2 = std::make_shared<Edge>();
            spoke2->v1 = side->vList[k];
            spoke2->v2 = centre;
            spoke2->vList = {side->vList[k], centre};
            // All three sides have two points, so each of these pieces becomes a single triangle
            // when its turn comes. The spokes are not split, whatever their length.
            queue.push_back(std::make_unique<TesselationController::Poly3>(spoke1, rim, spoke2));
        }
    }
    (void)maxDist;
}
}  // namespace

// Cuts the piece into strips across e2 and e3, from the corner opposite e1 towards e1. With 4
// points on e2 and 6 on e3, the result is a corner triangle, one quad between points 1 and 2, and
// a last quad against e1 that takes points 2 to 5 of e3.
void TesselationController::Poly3::AddPolygons(std::deque<std::unique_ptr<Polygon>>& pQueue,
                                                std::vector<Vertex>& vList, float maxDist)
{
    const int n2 = Count(e2);
    const int n3 = Count(e3);
    // The strips pair points of equal index, so e3 needs at least as many as e2: with one fewer,
    // the last quad would receive a single point as its side.
    if (n2 < 3 || n3 < n2)
    {
        FanFromCentre(*this, pQueue, vList, maxDist);
        return;
    }
    // e2 starts at the corner opposite e1 but e3 ends there, so its list is turned to let equal
    // indices face each other. Its v1 and v2 stay as they were until the next Reverse.
    std::reverse(e3->vList.begin(), e3->vList.end());
    EdgePtr cut = Edge::Make(e2->vList[1], e3->vList[1], vList, maxDist);
    pQueue.push_back(std::make_unique<Poly3>(cut, e2->Extract(0, 2), e3->Extract(0, 2)));
    for (int k = 1; k <= n2 - 3; ++k)
    {
        EdgePtr next = Edge::Make(e2->vList[static_cast<size_t>(k + 1)], e3->vList[static_cast<size_t>(k + 1)], vList,
                                  maxDist);
        pQueue.push_back(std::make_unique<Poly4>(cut, e2->Extract(k, 2), next, e3->Extract(k, 2)));
        // The far cut of this strip is the near cut of the next one, so neighbouring strips share
        // its points.
        cut = next;
    }
    pQueue.push_back(std::make_unique<Poly4>(cut, e2->Extract(n2 - 2, 2), e1, e3->Extract(n2 - 2, n3 - (n2 - 2))));
}

TesselationController::Poly4::Poly4(EdgePtr a, EdgePtr b, EdgePtr c, EdgePtr d)
    : e1(std::move(a)), e2(std::move(b)), e3(std::move(c)), e4(std::move(d))
{
    Dump("create");
}

std::string TesselationController::Poly4::ToString() const
{
    return "poly4 id " + std::to_string(id) + "\n * e1: " + e1->ToString() + "\n * e2: " + e2->ToString() +
           "\n * e3: " + e3->ToString() + "\n * e4: " + e4->ToString();
}

// Makes e1 the shortest side, e2 its shorter neighbour, e3 the opposite side and e4 the longer
// neighbour. Each side then starts where the next one ends, with e4 followed by e1, and
// AddPolygons depends on that loop.
void TesselationController::Poly4::SortEdges(const std::vector<Vertex>& vList)
{
    EdgePtr edges[4] = {e1, e2, e3, e4};
    float lengths[4];
    int s = 0;
    for (int i = 0; i < 4; ++i)
    {
        edges[i]->Reverse();
        lengths[i] = EdgeLength(*edges[i], vList);
        if (lengths[i] < lengths[s])
        {
            s = i;
        }
    }
    int i1 = -1;
    int i2 = -1;
    for (int i = 0; i < 4; ++i)
    {
        if (i == s)
        {
            continue;
        }
        if (edges[i]->v1 == edges[s]->v1 || edges[i]->v2 == edges[s]->v1)
        {
            i2 = i;
        }
        if (edges[i]->v1 == edges[s]->v2 || edges[i]->v2 == edges[s]->v2)
        {
            i1 = i;
        }
    }
    Assert(i1 >= 0 && i2 >= 0, "i1 >= 0 && i2 >= 0");
    // If one side touches both ends of the shortest, or none touches an end, there is no single
    // opposite side and the index computed below could fall outside the array. The members then
    // keep their order.
    if (i1 < 0 || i2 < 0 || i1 == i2)
    {
        return;
    }
    if (lengths[i2] > lengths[i1])
    {
        std::swap(i1, i2);
        // Swapping the neighbours also swaps the ends they touch, so the shortest side is turned
        // to keep I2 at its v1.
        edges[s]->Reverse();
    }
    // The four indices add up to 6, so the remainder is the side not yet assigned.
    const int opposite = 6 - s - i1 - i2;
    EdgePtr S = edges[s];
    EdgePtr I2 = edges[i2];
    EdgePtr I1 = edges[i1];
    EdgePtr O = edges[opposite];
    if (I2->v2 != S->v1)
    {
        I2->Reverse();
    }
    if (I1->v1 != S->v2)
    {
        I1->Reverse();
    }
    if (O->v2 != I2->v1)
    {
        O->Reverse();
    }
    e1 = S;
    e2 = I2;
    e3 = O;
    e4 = I1;
    Assert(e1->v1 == e2->v2, "e1.v1 == e2.v2");
    Assert(e2->v1 == e3->v2, "e2.v1 == e3.v2");
    Assert(e3->v1 == e4->v2, "e3.v1 == e4.v2");
    Assert(e4->v1 == e1->v2, "e4.v1 == e1.v2");
}

void TesselationController::Poly4::AddPolygons(std::deque<std::unique_ptr<Polygon>>& pQueue,
                                                std::vector<Vertex>& vList, float maxDist)
{
    EdgePtr edges[4] = {e1, e2, e3, e4};
    int best = 0;
    float bestScore = -std::numeric_limits<float>::infinity();
    for (int i = 0; i < 4; ++i)
    {
        const Vector3 a = vList[static_cast<size_t>(edges[i]->v1)].pos;
        const Vector3 along = SafeNormalize(vList[static_cast<size_t>(edges[i]->v2)].pos - a);
        const Vector3 toNext = SafeNormalize(vList[static_cast<size_t>(edges[(i + 1) % 4]->v1)].pos - a);
        // Side i and the next one meet at the v1 of side i. The score is the cosine of the angle
        // between them, so the highest score marks the sharpest corner, which is the one cut off.
        const float score = Vector3::Dot(along, toNext);
        if (score > bestScore)
        {
            bestScore = score;
            best = i;
        }
    }
    EdgePtr A = edges[best];
    EdgePtr B = edges[(best + 1) % 4];
    EdgePtr C = edges[(best + 2) % 4];
    EdgePtr D = edges[(best + 3) % 4];
    const int nA = Count(A);
    const int nB = Count(B);
    // With equal point counts the whole corner is cut off by a line between the far ends of A and
    // B, which leaves two three-sided pieces.
    if (nA == nB)
    {
        EdgePtr cut = Edge::Make(A->v2, B->v1, vList, maxDist);
        pQueue.push_back(std::make_unique<Poly3>(A, B, cut));
        pQueue.push_back(std::make_unique<Poly3>(C, D, cut));
    }
    else if (nB < nA)
    {
        // A starts at the corner, so its first nB points match B. With 5 points on A and 3 on B,
        // A1 takes points 0 to 2 and A2 points 2 to 4; the shared point 2 keeps the outline
        // closed.
        EdgePtr A1 = A->Extract(0, nB);
        EdgePtr A2 = A->Extract(nB - 1, nA - nB + 1);
        EdgePtr cut = Edge::Make(A1->v2, B->v1, vList, maxDist);
        pQueue.push_back(std::make_unique<Poly3>(A1, B, cut));
        pQueue.push_back(std::make_unique<Poly4>(cut, A2, C, D));
    }
    else
    {
        // B ends at the corner, so here its last nA points are the matching ones. With 3 points on
        // A and 5 on B, B1 takes points 0 to 2 and B2 points 2 to 4.
        EdgePtr B1 = B->Extract(0, nB - nA + 1);
        EdgePtr B2 = B->Extract(nB - nA, nA);
        EdgePtr cut = Edge::Make(A->v2, B2->v1, vList, maxDist);
        pQueue.push_back(std::make_unique<Poly3>(A, B2, cut));
        pQueue.push_back(std::make_unique<Poly4>(cut, B1, C, D));
    }
}

// ---- the controller ----

void TesselationController::Tesselate()
{
    auto* filter = gameObject()->GetComponent<Engine::MeshFilter>();
    if (filter == nullptr || filter->sharedMesh == nullptr)
    {
        return;
    }
    // The source mesh is kept for Restore and is not changed; only this filter is pointed at the
    // new mesh.
    _originalMesh = filter->sharedMesh;
    filter->sharedMesh = TesselateMesh(*_originalMesh);
}

void TesselationController::Restore()
{
    if (auto* filter = gameObject()->GetComponent<Engine::MeshFilter>(); filter != nullptr && _originalMesh)
    {
        filter->sharedMesh = _originalMesh;
    }
    // Dropping the reference makes a second Restore do nothing.
    _originalMesh.reset();
}

std::shared_ptr<Engine::Mesh> TesselationController::TesselateMesh(const Engine::Mesh& mesh)
{
    CreateLists(mesh);
    TesselateImpl();
    return CreateMesh();
}

void TesselationController::CreateLists(const Engine::Mesh& mesh)
{
    _vertices.clear();
    _edges.clear();
    _triangles.clear();
    // The order matters: triangles are checked against the vertex count, and edges are built from
    // the accepted triangles.
    CreateVertices(mesh);
    CreateTriangles(mesh);
    CreateEdges();
}

void TesselationController::CreateVertices(const Engine::Mesh& mesh)
{
    const auto& positions = mesh.vertices();
    const auto& normals = mesh.normals();
    const auto& tangents = mesh.tangents();
    const auto& uv = mesh.GetUVs(0);
    const auto& uv2 = mesh.GetUVs(1);
    for (size_t i = 0; i < positions.size(); ++i)
    {
        Vertex v;
        v.pos = positions[i];
        v.norm = i < normals.size() ? normals[i] : Vector3::zero;
        v.uv = i < uv.size() ? uv[i] : Vector2{0.0f, 0.0f};
        // Tangents and second texture coordinates are used only if there is one for each vertex;
        // otherwise all vertices get the default. Normals and first coordinates are filled in one
        // by one where they run short.
        v.tan = tangents.size() == positions.size() ? tangents[i] : Vector4{1.0f, 0.0f, 0.0f, 1.0f};
        v.uv2 = uv2.size() == positions.size() ? uv2[i] : Vector2{0.0f, 0.0f};
        _vertices.push_back(v);
    }
}

void TesselationController::CreateTriangles(const Engine::Mesh& mesh)
{
    const std::vector<int> indices = mesh.triangles();
    const int count = static_cast<int>(_vertices.size());
    // The bound ignores one or two leftover indices at the end that do not make a triangle.
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
    {
        Triangle t;
        t.v1 = indices[i];
        t.v2 = indices[i + 1];
        t.v3 = indices[i + 2];
        // An index outside the vertex list cannot be tessellated; such a triangle is dropped.
        if (t.v1 < 0 || t.v2 < 0 || t.v3 < 0 || t.v1 >= count || t.v2 >= count || t.v3 >= count)
        {
            continue;
        }
        _triangles.push_back(t);
    }
}

// Returns the edge between two vertices, creating it on first use. Triangles (0,1,2) and (2,1,3)
// give five edges, not six: the second asks for 2 to 1, finds the edge made for 1 to 2 and enters
// itself as t2.
int TesselationController::AddEdge(int v1, int v2, int t)
{
    const std::int64_t key = static_cast<std::int64_t>(v1) * (std::int64_t{1} << 32) + v2;
    if (auto it = _edgeMap.find(key); it != _edgeMap.end())
    {
        _edges[static_cast<size_t>(it->second)]->t2 = t;
        return it->second;
    }
    auto e = std::make_shared<Edge>();
    e->v1 = v1;
    e->v2 = v2;
    e->t1 = t;
    e->vList = {v1, v2};
    _edges.push_back(e);
    const int index = static_cast<int>(_edges.size()) - 1;
    // Stored under both directions, because neighbours with the same winding run along their
    // common edge in opposite ways. Without this each would split its own copy and the points
    // would not be shared.
    _edgeMap[static_cast<std::int64_t>(v2) * (std::int64_t{1} << 32) + v1] = index;
    _edgeMap[key] = index;
    return index;
}

void TesselationController::CreateEdges()
{
    for (size_t i = 0; i < _triangles.size(); ++i)
    {
        Triangle& t = _triangles[i];
        const int index = static_cast<int>(i);
        t.e1 = AddEdge(t.v1, t.v2, index);
        t.e2 = AddEdge(t.v2, t.v3, index);
        t.e3 = AddEdge(t.v3, t.v1, index);
    }
    _edgeMap.clear();
}

float TesselationController::CappedMaxLength() const
{
    // Estimates the vertices a split with a given longest edge makes (the edge points plus the
    // inner points of each triangle's strips) and coarsens the split until that fits the cap.
    const auto estimate = [this](float limit)
    {
        double total = static_cast<double>(_vertices.size());
        for (const auto& e : _edges)
        {
            const double n = std::ceil(EdgeLength(*e, _vertices) / limit);
            if (std::isfinite(n) && n > 1.0)
            {
                total += n - 1.0;
            }
        }
        for (const auto& t : _triangles)
        {
            double n = 1.0;
            for (int e : {t.e1, t.e2, t.e3})
            {
                const double c = std::ceil(EdgeLength(*_edges[static_cast<size_t>(e)], _vertices) / limit);
                if (std::isfinite(c))
                {
                    n = std::max(n, c);
                }
            }
            // For n segments on the longest side this assumes n(n - 1) / 2 inner points, so 6 for
            // n = 4. It is an estimate, as the real number depends on how the pieces are cut.
            total += n * (n - 1.0) / 2.0;
        }
        return total;
    };
    float limit = maxLength;
    // Written as a negation so that NaN is caught too. A vertex cap of zero or less switches the
    // cap off.
    if (!(limit > 0.0f) || maxVertexCount <= 0)
    {
        return limit;
    }
    for (int round = 0; round < 64; ++round)
    {
        const double count = estimate(limit);
        if (count <= static_cast<double>(maxVertexCount))
        {
            break;
        }
        // The number of inner points grows roughly with the square of 1 / limit, hence the root:
        // 40000 estimated against a cap of 10000 doubles the limit. The factor of at least 1.1
        // keeps the rounds moving. A mesh already above the cap can never fit and leaves the loop
        // after 64 rounds.
        limit *= static_cast<float>(std::max(1.1, std::sqrt(count / static_cast<double>(maxVertexCount))));
    }
    return limit;
}

void TesselationController::TesselateImpl()
{
    Polygon::staticId = 0;
    Polygon::debugMode = debugMode;
    _effectiveMaxLength = CappedMaxLength();
    // All mesh edges are split before the first triangle is cut, so both triangles at an edge find
    // its points ready.
    for (auto& e : _edges)
    {
        e->Split(_vertices, _effectiveMaxLength);
    }
    std::vector<Triangle> produced;
    for (const Triangle& t : _triangles)
    {
        for (Triangle piece : GetSubdivisions(t))
        {
            // Cutting and sorting lose the winding, so each piece is compared with its source
            // triangle and turned if it faces the other way.
            if (FacesAgainst(piece, t, _vertices))
            {
                std::swap(piece.v2, piece.v3);
            }
            produced.push_back(piece);
        }
    }
    _triangles = std::move(produced);
}

std::vector<TesselationController::Triangle> TesselationController::GetSubdivisions(const Triangle& t)
{
    EdgePtr a = _edges[static_cast<size_t>(t.e1)];
    EdgePtr b = _edges[static_cast<size_t>(t.e2)];
    EdgePtr c = _edges[static_cast<size_t>(t.e3)];
    // These are the shared mesh edges, not copies, and the triangle handled before may have left a
    // list turned against its ends; Reverse brings them back in line.
    a->Reverse();
    b->Reverse();
    c->Reverse();
    std::deque<std::unique_ptr<Polygon>> queue;
    queue.push_back(std::make_unique<Poly3>(a, b, c));
    std::vector<Triangle> result;
    std::size_t pieces = 0;
    // The guard counts pieces taken from the queue; once it is reached, whatever still waits is
    // dropped and the triangles made so far are returned.
    while (!queue.empty() && pieces++ < kMaxPiecesPerTriangle)
    {
        std::unique_ptr<Polygon> piece = std::move(queue.front());
        queue.pop_front();
        piece->Dump("Dequeue");
        // Has to come first: the test and both ways of cutting assume sorted sides, and another
        // piece may have turned a shared edge since this one was queued.
        piece->SortEdges(_vertices);
        piece->Dump("sort");
        if (piece->CanAddTriangles())
        {
            piece->AddTriangles(result);
        }
        else
        {
            piece->AddPolygons(queue, _vertices, _effectiveMaxLength);
        }
    }
    return result;
}

std::shared_ptr<Engine::Mesh> TesselationController::CreateMesh() const
{
    auto mesh = std::make_shared<Engine::Mesh>();
    std::vector<Vector3> positions, normals;
    std::vector<Vector4> tangents;
    std::vector<Vector2> uv, uv2;
    // The source vertices come first and keep their indices; split points and centres follow in
    // the order they were made.
    for (const Vertex& v : _vertices)
    {
        positions.push_back(v.pos);
        normals.push_back(v.norm);
        tangents.push_back(v.tan);
        uv.push_back(v.uv);
        uv2.push_back(v.uv2);
    }
    // Above the 16-bit limit the mesh needs 32-bit indices, and the format is chosen before the
    // triangles are set so that larger indices fit.
    if (positions.size() > static_cast<size_t>(Engine::Mesh::kMaxUInt16Vertices))
    {
        mesh->SetIndexFormat(Engine::IndexFormat::UInt32);
    }
    mesh->SetVertices(std::move(positions));
    mesh->SetNormals(std::move(normals));
    mesh->SetTangents(std::move(tangents));
    mesh->SetUVs(0, std::move(uv));
    mesh->SetUVs(1, std::move(uv2));
    std::vector<int> indices;
    for (const Triangle& t : _triangles)
    {
        indices.push_back(t.v1);
        indices.push_back(t.v2);
        indices.push_back(t.v3);
    }
    mesh->SetTriangles(std::move(indices));
    mesh->RecalculateBounds();
    return mesh;
}

}  // namespace ZORVPlatform::Agents::StepVisualizer::Tessellation
