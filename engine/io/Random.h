#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Engine
{

// The engine's one shared, seedable random generator (xorshift128). The same seed always gives the same
// sequence. Safe to call from several threads (calls are serialised). Not for secrets: GUIDs and
// tokens use the operating system's secure source.
class Random
{
public:
    struct Point2
    {
        float x = 0;
        float y = 0;
    };

    // Restarts the shared sequence from a seed.
    static void InitState(int32_t seed);

    // An int in [min, max); min when max <= min.
    static int32_t Range(int32_t min, int32_t max);
    // A float in [min, max], both ends included.
    static float Range(float min, float max);
    // A float in [0, 1], both ends included.
    static float value();
    // A point inside (or on) the unit circle.
    static Point2 insideUnitCircle();

    // Fisher-Yates shuffle driven by the shared generator.
    template <class T>
    static void Shuffle(std::span<T> items)
    {
        for (size_t i = items.size(); i > 1; --i)
        {
            const auto j = static_cast<size_t>(Range(0, static_cast<int32_t>(i)));
            std::swap(items[i - 1], items[j]);
        }
    }
    template <class T>
    static void Shuffle(std::vector<T>& items)
    {
        Shuffle(std::span<T>(items));
    }

    // A random element; throws std::out_of_range for an empty list.
    template <class T>
    static const T& Element(std::span<const T> items)
    {
        if (items.empty())
        {
            throw std::out_of_range("Cannot pick an element of an empty list.");
        }
        return items[static_cast<size_t>(Range(0, static_cast<int32_t>(items.size())))];
    }
    template <class T>
    static const T& Element(const std::vector<T>& items)
    {
        return Element(std::span<const T>(items));
    }

    // The next raw 32-bit value of the shared sequence.
    static uint32_t NextUInt();
};

}  // namespace Engine
