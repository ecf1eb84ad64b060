#pragma once

// The open-source LSP chain the strip is compared with: gate, compressor and 16-band parametric
// equaliser, stereo, at their defaults, in series, hosted through lilv. Loading fails (with the
// reason) where lsp-plugins-lv2 is not installed.
#include <cstdint>
#include <memory>
#include <string>

namespace bench {

class LspChain {
public:
    // nullptr, with `why` set, when a plug-in cannot be found or instantiated.
    static std::unique_ptr<LspChain> load(double rate, int32_t maxBlock, std::string& why);
    ~LspChain();
    LspChain(const LspChain&) = delete;
    LspChain& operator=(const LspChain&) = delete;

    // One block of at most maxBlock frames, in place.
    void process(float* left, float* right, int32_t n) noexcept;

    struct Impl;

private:
    explicit LspChain(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

}  // namespace bench
