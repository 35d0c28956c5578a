#pragma once
// A smooth path as a chain of cubic segments, measured by arc length (the peel path of a sticker).

#include <vector>

#include "engine/math/Vector3.h"

namespace ZORVPlatform::Agents::StepVisualizer::Stickers
{

/// One piece of a path: P(t) = a·t³ + b·t² + c·t + d for t in [0, 1].
class SegmentData
{
public:
    static constexpr int nPoints = 100;
    Engine::Vector3 a, b, c, d;
    std::vector<Engine::Vector3> points;
    /// Cumulative arc length, nPoints + 2 entries.
    std::vector<float> lengths;
    float length = 0.0f;

    void SetLinear(Engine::Vector3 p0, Engine::Vector3 p1);
    /// Tangent t1 at the end.
    void SetQuad0(Engine::Vector3 p0, Engine::Vector3 p1, Engine::Vector3 t1);
    /// Tangent t0 at the start.
    void SetQuad1(Engine::Vector3 p0, Engine::Vector3 p1, Engine::Vector3 t0);
    /// Hermite form with both tangents.
    void SetCubic(Engine::Vector3 p0, Engine::Vector3 p1, Engine::Vector3 t0, Engine::Vector3 t1);
    Engine::Vector3 Evaluate(float t) const { return ((a * t + b) * t + c) * t + d; }
    Engine::Vector3 EvalTangent(float t) const { return (a * (3.0f * t) + b * 2.0f) * t + c; }
    void ComputeLength();
    float LenghtToRatio(float l) const;
    Engine::Vector3 EvaluateByLength(float l) const { return Evaluate(LenghtToRatio(l)); }
    Engine::Vector3 EvaluateTangentByLength(float l) const { return EvalTangent(LenghtToRatio(l)); }
};

class CurveData
{
public:
    std::vector<SegmentData> segments;
    float length = 0.0f;

    Engine::Vector3 Evaluate(float l) const;
    Engine::Vector3 EvaluateTangent(float l) const;
    Engine::Vector3 EvaluateRel(float k) const { return Evaluate(k * length); }
    /// The segment and its parameter at arc length l (0 and 0 past the end).
    void GetCoords(float l, int& seg, float& ratio) const;
    Engine::Vector3 Evaluate(int iSeg, float ratio) const;
    void ComputeLength();

    /// The path through the points (at least three): a quadratic first segment, cubic middle
    /// segments and a quadratic last one, then a straight run of `extraLen` along the end tangent.
    static CurveData ComputeCurve(const std::vector<Engine::Vector3>& points, float extraLen);
};

}  // namespace ZORVPlatform::Agents::StepVisualizer::Stickers
