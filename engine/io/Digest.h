#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/io/Guid.h"

namespace Engine
{

// An incremental digest over OpenSSL's EVP interface: feed blocks with Update (or the intermediate /
// final block pair), then take the digest once.
template <size_t N>
class BasicDigest
{
public:
    using Value = std::array<uint8_t, N>;

    BasicDigest(BasicDigest&&) noexcept;
    BasicDigest& operator=(BasicDigest&&) noexcept;
    ~BasicDigest();

    void Update(std::span<const uint8_t> block);
    void Update(std::string_view text);
    // An intermediate block, then the final block (which may be empty) that ends the digest.
    void TransformBlock(std::span<const uint8_t> block) { Update(block); }
    Value TransformFinalBlock(std::span<const uint8_t> block)
    {
        Update(block);
        return Final();
    }
    // Ends the digest; the object starts over afterwards.
    Value Final();

protected:
    explicit BasicDigest(const void* algorithm);

private:
    struct State;
    std::unique_ptr<State> _state;
};

class Md5 : public BasicDigest<16>
{
public:
    Md5();
    static Value Compute(std::span<const uint8_t> data);
    static Value Compute(std::string_view text);
};

class Sha256 : public BasicDigest<32>
{
public:
    Sha256();
    static Value Compute(std::span<const uint8_t> data);
    static Value Compute(std::string_view text);
};

// Lower-case hex of bytes.
std::string ToHex(std::span<const uint8_t> bytes);

// The cached name of a URL: the MD5 of its UTF-8 bytes as a GUID whose text shows bytes
// 3,2,1,0-5,4-7,6-8,9-10..15 of the digest.
Guid Md5Guid(std::string_view text);
std::string Md5GuidText(std::string_view text);

}  // namespace Engine
