#pragma once

// assets/demo-vocal.flac, compiled into the renderer so that it runs without the repository.

#include <cstddef>

namespace render {

extern const unsigned char demoVocalBytes[];
extern const size_t demoVocalSize;

}  // namespace render
