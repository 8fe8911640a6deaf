// Small real PNG files for the picture tests, made here: a grey picture of any size whose
// pixels are one stored (uncompressed) deflate block, and the chunk writer to build damaged
// or odd ones from.
#pragma once

#include <boost/crc.hpp>
#include <cstdint>
#include <string>

namespace quintara::server::test_support {

inline std::string bigEndian32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// One chunk: length, type, data and the CRC of type and data.
inline std::string pngChunk(const std::string& type, const std::string& data) {
    boost::crc_32_type crc;
    crc.process_bytes(type.data(), type.size());
    crc.process_bytes(data.data(), data.size());
    return bigEndian32(static_cast<std::uint32_t>(data.size())) + type + data +
           bigEndian32(crc.checksum());
}

inline std::string pngSignature() {
    return std::string("\x89PNG\r\n\x1a\n", 8);
}

inline std::string pngHeader(std::uint32_t width, std::uint32_t height, char depth = 8,
                             char colourType = 0) {
    return pngChunk("IHDR", bigEndian32(width) + bigEndian32(height) +
                                std::string{depth, colourType} + std::string(3, '\0'));
}

// A width x height 8-bit grey PNG of shade `shade` (at most 65535 bytes of pixels).
inline std::string greyPng(std::uint32_t width, std::uint32_t height, unsigned char shade) {
    std::string raw;
    for (std::uint32_t y = 0; y < height; ++y) {
        raw += '\0';  // no filter
        raw.append(width, static_cast<char>(shade));
    }
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    const auto n = static_cast<std::uint16_t>(raw.size());
    std::string z = "\x78\x01";
    z += '\x01';
    z += static_cast<char>(n & 0xff);
    z += static_cast<char>(n >> 8);
    z += static_cast<char>(~n & 0xff);
    z += static_cast<char>((~n >> 8) & 0xff);
    z += raw + bigEndian32(b << 16 | a);
    return pngSignature() + pngHeader(width, height) + pngChunk("IDAT", z) + pngChunk("IEND", "");
}

}  // namespace quintara::server::test_support
