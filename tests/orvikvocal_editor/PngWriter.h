#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvik::testing {

// Writes 8-bit RGB pixels (rows top to bottom, 3 bytes a pixel) as a PNG file.
// The image data goes into stored (uncompressed) deflate blocks: no zlib needed,
// and the file is only a little larger than the raw pixels.
bool writeRgbPng(const std::string& path, int32_t width, int32_t height, const std::vector<uint8_t>& rgb);

}  // namespace orvik::testing
