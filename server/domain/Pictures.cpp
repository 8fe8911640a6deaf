/*
 * Checks an uploaded PNG by walking its chunks, then stores it under a random id, and reads stored
 * pictures back. upload tests the byte size first, then pngFault, so an oversized file is refused
 * before the walk and its checksums. The checks report a fault as a text, where an empty text
 * means no fault, and upload turns that text into a refusal.
 */
#include "domain/Pictures.h"

#include <boost/crc.hpp>
#include <cstdint>

#include "domain/Players.h"

namespace quintara::server {

namespace {

// The caller must make sure that four bytes follow `at`. Going through unsigned char keeps a byte
// such as 0xFF from being sign-extended and spoiling the higher bits.
std::uint32_t bigEndian(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

bool validDepth(int colourType, int depth) {
    switch (colourType) {
        case 0:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2:
        case 4:
        case 6:
            return depth == 8 || depth == 16;
        default:
            return false;
    }
}

// Reads the 13 bytes of an IHDR body by fixed offsets, so pngFault checks the chunk's length
// before it calls this.
std::string checkHeader(std::string_view data, std::int64_t maxSide) {
    const std::uint32_t width = bigEndian(data, 0), height = bigEndian(data, 4);
    const int depth = static_cast<unsigned char>(data[8]);
    const int colourType = static_cast<unsigned char>(data[9]);
    if (width == 0 || height == 0) return "The picture has no pixels.";
    if (width > maxSide || height > maxSide)
        return "The picture is larger than " + std::to_string(maxSide) + " x " +
               std::to_string(maxSide) + " pixels.";
    if (!validDepth(colourType, depth) || data[10] != 0 || data[11] != 0 ||
        (data[12] != 0 && data[12] != 1))
        return "The picture's PNG header is not valid.";
    return {};
}

}  // namespace

std::string pngFault(std::string_view b, std::int64_t maxSide) {
    static constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
    if (b.size() < kSignature.size() || b.substr(0, kSignature.size()) != kSignature)
        return "The picture must be a PNG file.";
    std::size_t at = kSignature.size();
    bool first = true, data = false;
    while (at < b.size()) {
        // A chunk has 12 bytes besides its body: length, type and CRC, four each.
        if (b.size() - at < 12) return "The PNG file is cut short.";
        const std::uint32_t length = bigEndian(b, at);
        // The body is compared with what is left after those 12 bytes; the check above keeps the
        // subtraction from wrapping, and no sum with an untested length is made.
        if (length > b.size() - at - 12) return "The PNG file is cut short.";
        const std::string_view type = b.substr(at + 4, 4), body = b.substr(at + 8, length);
        for (char c : type)
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
                return "The PNG file is damaged.";
        boost::crc_32_type crc;
        // The CRC covers the type and the body but not the length field, hence the start at `at +
        // 4`.
        crc.process_bytes(b.data() + at + 4, 4 + length);
        if (crc.checksum() != bigEndian(b, at + 8 + length)) return "The PNG file is damaged.";
        if (first) {
            if (type != "IHDR" || length != 13) return "The PNG file does not start with IHDR.";
            if (auto fault = checkHeader(body, maxSide); !fault.empty()) return fault;
            first = false;
        }
        // Moves past the chunk before looking at its type, so that for IEND `at` is the end of the
        // file if nothing follows. The IHDR after the 8-byte signature takes `at` from 8 to 33.
        at += 12 + length;
        if (type == "IDAT") data = true;
        if (type == "IEND") {
            if (at != b.size()) return "The PNG file goes on after its end.";
            if (!data) return "The PNG file has no pixels.";
            return {};
        }
    }
    // The chunks ran out without an IEND, which also covers a file that is only a signature.
    return "The PNG file is cut short.";
}

Outcome<PlayerRow> Pictures::upload(const PlayerRow& me, const std::string& png) {
    if (static_cast<std::int64_t>(png.size()) > ctx_.settings.maxPictureBytes)
        return refuse(Refusal::TooLarge, "The picture is larger than " +
                                             std::to_string(ctx_.settings.maxPictureBytes) +
                                             " bytes.");
    if (auto fault = pngFault(png, ctx_.settings.maxPictureSide); !fault.empty())
        return refuse(Refusal::BadRequest, fault);
    // The id is used only for the first picture; later ones keep it.
    const std::string id = randomHex(12);
    // randomHex reports failure as an empty text, which must not become a picture's id.
    if (id.empty()) return refuse(Refusal::Storage, "No random numbers are available; try again.");
    return ctx_.storage.setPicture(me.id, id, png, ctx_.now());
}

Outcome<std::string> Pictures::png(const std::string& id) {
    auto found = ctx_.storage.picture(id);
    if (!found) return found.fault();
    if (!found.value()) return refuse(Refusal::NotFound, "No such picture.");
    return std::move(*found.value());
}

}  // namespace quintara::server
