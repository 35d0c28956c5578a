/*
 * Computes MD5 and SHA-256 digests through OpenSSL's EVP interface, keeping the EVP context inside
 * State so that the header needs no OpenSSL types. A constructed object is already started; Update
 * feeds it, and Final takes the value and starts it again. The static Compute functions run that
 * cycle on a local object.
 */
#include "engine/io/Digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace Engine
{

template <size_t N>
struct BasicDigest<N>::State
{
    const EVP_MD* algorithm = nullptr;
    EVP_MD_CTX* context = nullptr;

    ~State()
    {
        if (context != nullptr)
        {
            EVP_MD_CTX_free(context);
        }
    }

    void Start()
    {
        // Initialising a used context discards its earlier input, so the constructor and Final can
        // share this step.
        if (EVP_DigestInit_ex(context, algorithm, nullptr) != 1)
        {
            throw std::runtime_error("Digest initialisation failed.");
        }
    }
};

template <size_t N>
BasicDigest<N>::BasicDigest(const void* algorithm) : _state(std::make_unique<State>())
{
    _state->algorithm = static_cast<const EVP_MD*>(algorithm);
    _state->context = EVP_MD_CTX_new();
    if (_state->context == nullptr)
    {
        // _state already owns the State here, so its destructor also runs when the constructor
        // throws, with a null context in this case.
        throw std::bad_alloc();
    }
    _state->Start();
}

// The move operations and destructor are defined here because unique_ptr can destroy State only
// where it is complete. A moved-from object holds no State and must be assigned to before further
// use.
template <size_t N>
BasicDigest<N>::BasicDigest(BasicDigest&&) noexcept = default;
template <size_t N>
BasicDigest<N>& BasicDigest<N>::operator=(BasicDigest&&) noexcept = default;
template <size_t N>
BasicDigest<N>::~BasicDigest() = default;

template <size_t N>
void BasicDigest<N>::Update(std::span<const uint8_t> block)
{
    if (!block.empty() && EVP_DigestUpdate(_state->context, block.data(), block.size()) != 1)
    {
        throw std::runtime_error("Digest update failed.");
    }
}

template <size_t N>
void BasicDigest<N>::Update(std::string_view text)
{
    Update(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

template <size_t N>
typename BasicDigest<N>::Value BasicDigest<N>::Final()
{
    Value value{};
    unsigned int length = 0;
    // N must equal the algorithm's digest size, 16 for MD5 and 32 for SHA-256.
    if (EVP_DigestFinal_ex(_state->context, value.data(), &length) != 1 || length != N)
    {
        throw std::runtime_error("Digest finalisation failed.");
    }
    _state->Start();
    return value;
}

// The member templates are defined in this source file, so another digest size needs its own
// instantiation here to link.
template class BasicDigest<16>;
template class BasicDigest<32>;

Md5::Md5() : BasicDigest<16>(EVP_md5()) {}

Md5::Value Md5::Compute(std::span<const uint8_t> data)
{
    Md5 md5;
    md5.Update(data);
    return md5.Final();
}

Md5::Value Md5::Compute(std::string_view text)
{
    Md5 md5;
    md5.Update(text);
    return md5.Final();
}

Sha256::Sha256() : BasicDigest<32>(EVP_sha256()) {}

Sha256::Value Sha256::Compute(std::span<const uint8_t> data)
{
    Sha256 sha;
    sha.Update(data);
    return sha.Final();
}

Sha256::Value Sha256::Compute(std::string_view text)
{
    Sha256 sha;
    sha.Update(text);
    return sha.Final();
}

std::string ToHex(std::span<const uint8_t> bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes)
    {
        // High nibble first: 0x3F gives "3", then "f".
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

Guid Md5Guid(std::string_view text)
{
    const auto digest = Md5::Compute(text);
    return Guid::FromMixedEndianBytes(std::span<const uint8_t, 16>(digest));
}

std::string Md5GuidText(std::string_view text)
{
    return Md5Guid(text).ToString();
}

}  // namespace Engine
