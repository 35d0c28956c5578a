/*
 * Draws integers, floats and disc points from one generator state, shared by all threads behind a
 * mutex. The state starts from the clock, so runs differ until InitState is given a seed. Each
 * draw moves the sequence on, so adding or reordering calls changes every later result for the
 * same seed.
 */
#include "engine/io/Random.h"

#include <chrono>
#include <cmath>

namespace Engine
{

namespace
{

struct Xorshift128
{
    uint32_t x = 0, y = 0, z = 0, w = 0;

    void Seed(uint32_t seed)
    {
        // Each word from the previous one with the Mersenne Twister's initialisation multiplier.
        x = seed;
        // The added 1 keeps the state from being all zero, where xorshift would return 0 forever:
        // seed 0 gives x = 0 but y = 1.
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }

    uint32_t Next()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
};

std::mutex g_mutex;
Xorshift128 g_state = []
{
    Xorshift128 s;
    s.Seed(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return s;
}();

// [0, 1] inclusive from 23 random bits.
float NextUnit(Xorshift128& s)
{
    // The mask leaves at most 8388607, which a float holds exactly, so the top value divides to
    // exactly 1.
    return static_cast<float>(s.Next() & 0x7FFFFFu) / 8388607.0f;
}

}  // namespace

void Random::InitState(int32_t seed)
{
    std::lock_guard lock(g_mutex);
    g_state.Seed(static_cast<uint32_t>(seed));
}

uint32_t Random::NextUInt()
{
    std::lock_guard lock(g_mutex);
    return g_state.Next();
}

int32_t Random::Range(int32_t min, int32_t max)
{
    if (max <= min)
    {
        return min;
    }
    // The difference is taken in 64 bits because the full int range spans 4294967295. For Range(5,
    // 8) the span is 3, and a raw 10 gives 5 + 10 % 3 = 6. NextUInt takes the mutex itself, so it
    // must not be held here.
    const auto span = static_cast<uint32_t>(static_cast<int64_t>(max) - min);
    return static_cast<int32_t>(min + static_cast<int64_t>(NextUInt() % span));
}

float Random::Range(float min, float max)
{
    float t = 0;
    {
        std::lock_guard lock(g_mutex);
        t = NextUnit(g_state);
    }
    return min + (max - min) * t;
}

float Random::value()
{
    std::lock_guard lock(g_mutex);
    return NextUnit(g_state);
}

Random::Point2 Random::insideUnitCircle()
{
    // One lock covers both draws, so no other thread can take a value between angle and radius.
    std::lock_guard lock(g_mutex);
    // Uniform over the disc: angle uniform, radius the square root of a uniform value.
    const float angle = NextUnit(g_state) * 6.28318530718f;
    const float radius = std::sqrt(NextUnit(g_state));
    return Point2{radius * std::cos(angle), radius * std::sin(angle)};
}

}  // namespace Engine
