/*
 * Wraps the Brotli C library for whole buffers held in memory. Decompress streams through a fixed
 * buffer so it can enforce a size limit as output appears, and reports bad data as
 * FormatException. Compress works in one call on a buffer sized in advance.
 */
#include "engine/io/Brotli.h"

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <memory>
#include <stdexcept>

#include "engine/io/IOError.h"

namespace Engine::Brotli
{

std::vector<uint8_t> Decompress(std::span<const uint8_t> compressed, size_t maxOutput)
{
    // The unique_ptr frees the decoder on every way out, including the throws below.
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!state)
    {
        throw std::bad_alloc();
    }
    std::vector<uint8_t> out;
    size_t availableIn = compressed.size();
    const uint8_t* nextIn = compressed.data();
    uint8_t buffer[65536];
    for (;;)
    {
        size_t availableOut = sizeof buffer;
        uint8_t* nextOut = buffer;
        const BrotliDecoderResult result = BrotliDecoderDecompressStream(state.get(), &availableIn, &nextIn,
                                                                         &availableOut, &nextOut, nullptr);
        const size_t produced = sizeof buffer - availableOut;
        // Checked before the append, so `out` never grows past maxOutput; output of exactly
        // maxOutput bytes is accepted.
        if (out.size() + produced > maxOutput)
        {
            throw FormatException("Brotli output exceeds " + std::to_string(maxOutput) + " bytes.");
        }
        // Appended before the result is looked at, because the call that reports success may also
        // have produced the last bytes.
        out.insert(out.end(), buffer, buffer + produced);
        switch (result)
        {
            case BROTLI_DECODER_RESULT_SUCCESS:
                // The stream ended before the input did: what follows is no part of it, and
                // dropping it would pass a damaged or spliced body for a whole one.
                if (availableIn != 0)
                {
                    throw FormatException("The Brotli stream is followed by " + std::to_string(availableIn) +
                                          " bytes that are not part of it.");
                }
                return out;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                // Continues the outer loop. The decoder has moved nextIn and availableIn forward,
                // so the next pass resumes there with an empty buffer.
                continue;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
                // The whole input was offered from the first call, so a request for more means the
                // stream stops early.
                throw FormatException("The Brotli stream is truncated.");
            case BROTLI_DECODER_RESULT_ERROR:
            default:
                throw FormatException(std::string("The Brotli stream is corrupt: ") +
                                      BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state.get())));
        }
    }
}

std::vector<uint8_t> Compress(std::span<const uint8_t> data, int quality)
{
    std::vector<uint8_t> out(BrotliEncoderMaxCompressedSize(data.size()) + 16);
    // In and out: the capacity on entry, the number of bytes written on return, to which the
    // vector is then cut.
    size_t size = out.size();
    if (BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(), data.data(),
                              &size, out.data()) != BROTLI_TRUE)
    {
        throw std::runtime_error("Brotli compression failed.");
    }
    out.resize(size);
    return out;
}

}  // namespace Engine::Brotli
