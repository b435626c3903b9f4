/*
 * Builds a PNG in memory from 8-bit RGB rows: all rows are gathered and deflated as one block,
 * then written out behind the signature as a header, one data and an end chunk.
 */
#include "support/png.h"

#include <stdexcept>
#include <zlib.h>

namespace pelumo {
namespace {

void putBigEndian(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xff);
}

// The length counts the data alone but the CRC covers type and data, so the two are joined first;
// the empty IEND still gets a CRC over its four letters.
void putChunk(std::string& out, const char* type, const std::string& data)
{
    putBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    putBigEndian(out,
        static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

} // namespace

std::string encodePng(const Picture& picture)
{
    // Rows have no padding: at width 5 a row is 15 bytes, and 16 in raw with its filter byte. rgb
    // must hold height * rowBytes bytes.
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 3;
    std::string raw;
    for (int y = 0; y < picture.height; ++y) {
        raw += '\0'; // filter type "none"
        raw.append(reinterpret_cast<const char*>(picture.rgb.data()) + y * rowBytes, rowBytes);
    }
    // The bound covers the worst case; compress2 then sets packedSize to the bytes used.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
            reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 9)
        != Z_OK)
        throw std::runtime_error("png: compression failed");
    packed.resize(packedSize);

    std::string header;
    putBigEndian(header, static_cast<std::uint32_t>(picture.width));
    putBigEndian(header, static_cast<std::uint32_t>(picture.height));
    header += std::string { 8, 2, 0, 0, 0 }; // 8 bits, RGB, deflate, no filter set, no interlace

    std::string out = "\x89PNG\r\n\x1a\n";
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", packed);
    putChunk(out, "IEND", "");
    return out;
}

} // namespace pelumo
