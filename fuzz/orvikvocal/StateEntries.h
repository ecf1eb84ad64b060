#pragma once

// Hostile saved state for every way OrvikVocal takes state in, one entry per plug-in format.
// Each entry loads the same input into a fresh instance of its format, through the format's own
// binary interface, with knobs set beforehand, and checks:
//   - the load is accepted exactly when the format's rules say so;
//   - a refused load changes nothing: the knobs and the state saved afterwards are the ones from
//     before, bit for bit;
//   - an accepted load leaves knobs in 0..1, saves a state that loads into a fresh instance with
//     the same knobs, and the strip still sounds sane.
// A further format adds one entry (one file and one line in StateFuzzer.cpp).

#include <cstddef>
#include <cstdint>

namespace fuzzing {

// One fuzz input, as a host might hand it over.
struct HostileState {
    // How a host states the size of a buffer it hands over (VST 2.4): 0 the buffer's own size,
    // 1 less than it by sizeMode >> 2, 2 a negative size, 3 no buffer at all.
    uint8_t sizeMode = 0;
    // How a stream delivers (CLAP, VST3): bits 0-2 the bytes per call less one, bit 3 varying
    // sizes per call (up to 64), bits 4-5 the fault from position faultAt on: 1 a read error,
    // 2 a count larger than asked for. How LV2 hands over the property: bit 6 with another type
    // than atom:Chunk, bit 7 not at all.
    uint8_t readPattern = 0;
    uint8_t faultAt = 0;
    const uint8_t* bytes = nullptr;  // the state itself, in a heap buffer of exactly `size` bytes
    size_t size = 0;
};

// The knobs every entry sets before loading, none at home so that a change shows.
inline constexpr float kKnobsBefore[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.7f, 0.8f, 0.9f};

// Each entry aborts (FUZZ_CHECK) on a broken expectation.
void feedVst2Chunk(const HostileState& state);
void feedClapStream(const HostileState& state);
void feedVst3Stream(const HostileState& state);
void feedLv2State(const HostileState& state);

}  // namespace fuzzing
