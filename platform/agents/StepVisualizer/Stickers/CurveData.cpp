/*
 * Builds a smooth path through a list of points and answers queries about it by distance travelled
 * rather than by curve parameter. ComputeCurve fills a chain of polynomial segments, then
 * ComputeLength samples each one into a table of running chord lengths. The lookups by length walk
 * the chain, subtracting whole segments until the remainder falls inside one, whose table turns it
 * into t. They depend on those tables, so ComputeLength must run again after a segment changes.
 */
#include "platform/agents/StepVisualizer/Stickers/CurveData.h"

#include <algorithm>

namespace ZORVPlatform::Agents::StepVisualizer::Stickers
{

using Engine::Vector3;

namespace
{
Vector3 SafeNormalize(Vector3 v)
{
    const float m = v.magnitude();
    return m < 1e-5f ? Vector3::zero : v / m;
}
}  // namespace

void SegmentData::SetLinear(Vector3 p0, Vector3 p1)
{
    a = Vector3::zero;
    b = Vector3::zero;
    c = p1 - p0;
    d = p0;
}

void SegmentData::SetQuad0(Vector3 p0, Vector3 p1, Vector3 t1)
{
    a = Vector3::zero;
    // Solves P(0) = p0, P(1) = p1 and P'(1) = t1: b + c + d gives p1, and 2b + c gives t1.
    b = p0 + t1 - p1;
    c = p1 * 2.0f - p0 * 2.0f - t1;
    d = p0;
}

void SegmentData::SetQuad1(Vector3 p0, Vector3 p1, Vector3 t0)
{
    a = Vector3::zero;
    b = p1 - p0 - t0;
    c = t0;
    d = p0;
}

void SegmentData::SetCubic(Vector3 p0, Vector3 p1, Vector3 t0, Vector3 t1)
{
    a = p0 * 2.0f - p1 * 2.0f + t0 + t1;
    b = p1 * 3.0f - p0 * 3.0f - t0 * 2.0f - t1;
    c = t0;
    d = p0;
}

void SegmentData::ComputeLength()
{
    // The 100 stored points are interior ones, at t = 1/101 to 100/101; with both ends they make
    // 101 chords. lengths[k] is the distance at t = k/101, from lengths[0] = 0 to lengths[101],
    // the whole segment.
    points.resize(nPoints);
    lengths.assign(nPoints + 2, 0.0f);
    for (int j = 0; j < nPoints; ++j)
    {
        points[static_cast<size_t>(j)] = Evaluate(static_cast<float>(j + 1) / static_cast<float>(nPoints + 1));
    }
    lengths[1] = Vector3::Distance(points[0], Evaluate(0.0f));
    for (int k = 1; k < nPoints; ++k)
    {
        lengths[static_cast<size_t>(k + 1)] =
            lengths[static_cast<size_t>(k)] +
            Vector3::Distance(points[static_cast<size_t>(k)], points[static_cast<size_t>(k - 1)]);
    }
    lengths[nPoints + 1] = lengths[nPoints] + Vector3::Distance(Evaluate(1.0f), points[nPoints - 1]);
    length = lengths[nPoints + 1];
}

float SegmentData::LenghtToRatio(float l) const
{
    if (l < 0.0f)
    {
        return 0.0f;
    }
    for (int k = 0; k <= nPoints && static_cast<size_t>(k + 1) < lengths.size(); ++k)
    {
        const float next = lengths[static_cast<size_t>(k + 1)];
        if (l < next)
        {
            // Interpolates between neighbouring table entries: an l halfway between lengths[2] and
            // lengths[3] gives 2.5/101.
            const float prev = lengths[static_cast<size_t>(k)];
            const float span = next - prev;
            const float within = span > 0.0f ? (l - prev) / span : 0.0f;
            return static_cast<float>(k) / static_cast<float>(nPoints + 1) + within / static_cast<float>(nPoints + 1);
        }
    }
    return 1.0f;
}

void CurveData::GetCoords(float l, int& seg, float& ratio) const
{
    float rest = std::clamp(l, 0.0f, length);
    for (size_t i = 0; i < segments.size(); ++i)
    {
        // With segments of length 2 and 3, l = 4 leaves 2 after the first and lands in seg 1. The
        // >= puts a length exactly on a joint at the end of the earlier segment.
        if (segments[i].length >= rest)
        {
            seg = static_cast<int>(i);
            ratio = segments[i].LenghtToRatio(rest);
            return;
        }
        rest -= segments[i].length;
    }
    seg = 0;
    ratio = 0.0f;
}

Vector3 CurveData::Evaluate(float l) const
{
    if (segments.empty())
    {
        return Vector3::zero;
    }
    float rest = std::clamp(l, 0.0f, length);
    for (const SegmentData& s : segments)
    {
        if (s.length >= rest)
        {
            return s.EvaluateByLength(rest);
        }
        rest -= s.length;
    }
    // Reached when rounding in the subtractions leaves a little over after the last segment; the
    // path's end is the answer then.
    return segments.back().EvaluateByLength(segments.back().length);
}

Vector3 CurveData::EvaluateTangent(float l) const
{
    if (segments.empty())
    {
        return Vector3::zero;
    }
    float rest = std::clamp(l, 0.0f, length);
    for (const SegmentData& s : segments)
    {
        if (s.length >= rest)
        {
            return s.EvaluateTangentByLength(rest);
        }
        rest -= s.length;
    }
    return segments.back().EvaluateTangentByLength(segments.back().length);
}

Vector3 CurveData::Evaluate(int iSeg, float ratio) const
{
    if (iSeg < 0 || static_cast<size_t>(iSeg) >= segments.size())
    {
        return Vector3::zero;
    }
    return segments[static_cast<size_t>(iSeg)].Evaluate(ratio);
}

void CurveData::ComputeLength()
{
    length = 0.0f;
    for (SegmentData& s : segments)
    {
        s.ComputeLength();
        length += s.length;
    }
}

CurveData CurveData::ComputeCurve(const std::vector<Vector3>& P, float extraLen)
{
    CurveData curve;
    const size_t n = P.size();
    if (n < 3)
    {
        return curve;
    }
    const auto len = [](Vector3 x, Vector3 y) { return Vector3::Distance(x, y); };
    const auto ratio = [](float num, float den) { return den > 0.0f ? num / den : 0.0f; };
    {
        SegmentData s;
        const float l01 = len(P[1], P[0]);
        // An inner point's tangent is the chord between its two neighbours, scaled by this
        // segment's share of the two adjoining lengths. With spacings 1 and 3, the segments
        // meeting there get 1/4 and 3/4 of the same chord, so the direction carries across the
        // joint.
        s.SetQuad0(P[0], P[1], (P[2] - P[0]) * ratio(l01, l01 + len(P[2], P[1])));
        curve.segments.push_back(s);
    }
    for (size_t i = 1; i + 2 < n; ++i)
    {
        SegmentData s;
        const float li = len(P[i + 1], P[i]);
        const Vector3 t0 = (P[i + 1] - P[i - 1]) * ratio(li, len(P[i], P[i - 1]) + li);
        const Vector3 t1 = (P[i + 2] - P[i]) * ratio(li, li + len(P[i + 2], P[i + 1]));
        s.SetCubic(P[i], P[i + 1], t0, t1);
        curve.segments.push_back(s);
    }
    {
        SegmentData s;
        const float l = len(P[n - 1], P[n - 2]);
        s.SetQuad1(P[n - 2], P[n - 1], (P[n - 1] - P[n - 3]) * ratio(l, len(P[n - 2], P[n - 3]) + l));
        curve.segments.push_back(s);
    }
    // The straight run is added before ComputeLength so that length includes extraLen. In all, n
    // points give n segments.
    const Vector3 tangent = SafeNormalize(curve.segments.back().EvalTangent(1.0f));
    SegmentData extension;
    extension.SetLinear(P[n - 1], P[n - 1] + tangent * extraLen);
    curve.segments.push_back(extension);
    curve.ComputeLength();
    return curve;
}

}  // namespace ZORVPlatform::Agents::StepVisualizer::Stickers
