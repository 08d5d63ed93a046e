#pragma once
// Writes 8-bit RGB or RGBA pixels as a PNG file. The image is encoded in
// memory and then written with tesskit::writeFileAtomically, so a failed
// write leaves whatever file was at the path before. Needs no X and no GL.
//
// Every file is encoded for speed: each row with the Up filter (the byte
// above subtracted) at zlib level 1. Against libpng's defaults (an adaptive
// choice of filter per row at level 6) a 512x512 picture encodes about five
// times faster and its file is about twice as large.

#include <cstdint>
#include <string>
#include <vector>

// The encoding's settings, libpng's values: PNG_FILTER_UP, and the zlib level.
constexpr int kPngRowFilters = 0x20;
constexpr int kPngCompressionLevel = 1;

// pixels: height rows of width * channels bytes, the top row first;
// channels 3 (RGB) or 4 (RGBA). False for a bad size or channel count, a
// failed encoding or a failed write; then *reason, when given, says why in
// a few words: the system's text for the errno of a failed write
// ("Permission denied"), or else what was wrong with the image or libpng's
// message.
bool writePngFile(const std::string& path, int width, int height, int channels,
                  const uint8_t* pixels, std::string* reason = nullptr);

// The same encoding into encoded, for a picture kept in another file (a
// report's data URI); false as above, with no write to fail.
bool encodePng(int width, int height, int channels, const uint8_t* pixels,
               std::vector<uint8_t>& encoded, std::string* reason = nullptr);
