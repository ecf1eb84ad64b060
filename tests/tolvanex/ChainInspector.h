#pragma once

#include "TolvanexProcessor.h"

// Read access to the processing state that the chain tests check. (Declared a friend of the
// processor.)
struct TolvanexProcessorInspector
{
    const TolvanexProcessor& p;

    int delayBufferSize() const { return p.delayBufferSize; }
    int delayWritePos() const { return p.delayWritePos; }
    float gateEnvelope() const { return p.gateEnvelope; }
    float compEnvelope() const { return p.compEnvelope; }
    float deEssEnvelope() const { return p.deEssEnvelope; }
    const std::vector<float>& delayLine (int k) const { return p.delayBuffers[(size_t) k]; }

    bool delayLineIsSilent (int k) const
    {
        for (auto v : delayLine (k))
            if (v != 0.0f)
                return false;
        return true;
    }

    using Section = tolvanex::SecondOrderSection;

    // Whether a filter's memory is all zeros.
    static bool hasSilentState (const Section& filter) { return filter.s1 == 0.0f && filter.s2 == 0.0f; }

    static bool deEssFilterIsSilent (TolvanexProcessor& p, int k) { return hasSilentState (p.deEssFilters[(size_t) k]); }
    static bool lowCutFilterIsSilent (TolvanexProcessor& p, int k) { return hasSilentState (p.lowCutFilters[(size_t) k]); }

    // The designs, each used by both filters of its pair.
    static const Section::Coefficients& lowCutDesign (TolvanexProcessor& p) { return p.lowCutDesign; }
    static const Section::Coefficients& presenceDesign (TolvanexProcessor& p) { return p.presenceDesign; }
    static const Section::Coefficients& airDesign (TolvanexProcessor& p) { return p.airDesign; }
    static const Section::Coefficients& deEssDesign (TolvanexProcessor& p) { return p.deEssDesign; }
};
