/*
 * Decompresses one complete Brotli stream in one call, decoding into a 64 KiB stack buffer and
 * appending each chunk to the output until the decoder reports the end, a truncation or an error.
 */
#include <brotli/decode.h>

#include <memory>

#include <tovrin/webhost/assets.hpp>

namespace tovrin::webhost {

std::expected<std::string, std::string> brotli_decompress(std::string_view stream) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  // Instance creation returns null when it cannot allocate.
  if (!state) return std::unexpected(std::string("out of memory"));

  std::string out;
  auto* next_in = reinterpret_cast<const uint8_t*>(stream.data());
  size_t avail_in = stream.size();
  uint8_t buffer[64 * 1024];
  for (;;) {
    uint8_t* next_out = buffer;
    size_t avail_out = sizeof buffer;
    const auto result = BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out,
                                                      &next_out, nullptr);
    // The chunk is appended before the result is examined, so the final chunk is kept too.
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - avail_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes left after a complete stream are refused rather than ignored.
        if (avail_in != 0) return std::unexpected(std::string("data after the Brotli stream"));
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        // All input was passed at once, so a request for more means the stream is cut short.
        return std::unexpected(std::string("truncated Brotli stream"));
      case BROTLI_DECODER_RESULT_ERROR:
        return std::unexpected(std::string("corrupt Brotli stream: ") +
                               BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state.get())));
    }
  }
}

}  // namespace tovrin::webhost
