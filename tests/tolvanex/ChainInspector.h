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

    // Whether a filter's memory is all zeros: from zero state, a zero input gives a zero output.
    // (Probing moves the filter by one zero sample, which leaves a zero state as it was.)
    static bool hasSilentState (juce::dsp::IIR::Filter<float>& filter) { return filter.processSample (0.0f) == 0.0f; }

    static bool deEssFilterIsSilent (TolvanexProcessor& p, int k) { return hasSilentState (p.deEssFilters[(size_t) k]); }
    static bool lowCutFilterIsSilent (TolvanexProcessor& p, int k) { return hasSilentState (p.lowCutFilters[(size_t) k]); }

    static const juce::dsp::IIR::Coefficients<float>& lowCutDesign (TolvanexProcessor& p, int k) { return *p.lowCutFilters[(size_t) k].coefficients; }
    static const juce::dsp::IIR::Coefficients<float>& presenceDesign (TolvanexProcessor& p, int k) { return *p.presenceFilters[(size_t) k].coefficients; }
    static const juce::dsp::IIR::Coefficients<float>& airDesign (TolvanexProcessor& p, int k) { return *p.airFilters[(size_t) k].coefficients; }
    static const juce::dsp::IIR::Coefficients<float>& deEssDesign (TolvanexProcessor& p, int k) { return *p.deEssFilters[(size_t) k].coefficients; }
};
