// processBlock must not allocate. Every heap allocation of this test program passes through the
// counting malloc below (glibc's own allocator does the work), so allocations made inside JUCE,
// such as a filter sizing its state, are seen as well as operator new.
#include "ChainTestSupport.h"

#include <cstdlib>

extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void* __libc_memalign (size_t, size_t);

namespace
{
thread_local bool counting = false;
thread_local long allocations = 0;

struct CountAllocations
{
    CountAllocations()
    {
        allocations = 0;
        counting = true;
    }
    ~CountAllocations() { counting = false; }
};
} // namespace

extern "C" void* malloc (size_t size)
{
    if (counting)
        ++allocations;
    return __libc_malloc (size);
}

extern "C" void* calloc (size_t count, size_t size)
{
    if (counting)
        ++allocations;
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* block, size_t size)
{
    if (counting)
        ++allocations;
    return __libc_realloc (block, size);
}

extern "C" void* memalign (size_t alignment, size_t size)
{
    if (counting)
        ++allocations;
    return __libc_memalign (alignment, size);
}

using namespace tolvanex::test;

TEST (AudioThread, ProcessBlockAllocatesNothingFromTheFirstBlockOn)
{
    for (const int channels : { 1, 2 })
    {
        TolvanexProcessor p;
        if (channels == 1)
        {
            juce::AudioProcessor::BusesLayout mono;
            mono.inputBuses.add (juce::AudioChannelSet::mono());
            mono.outputBuses.add (juce::AudioChannelSet::mono());
            ASSERT_TRUE (p.setBusesLayout (mono));
        }
        p.prepareToPlay (48000.0, 512);

        auto signal = testSignal (channels, 48000, 48000.0);
        juce::MidiBuffer midi;
        long total = 0;

        for (int start = 0; start + 512 <= signal.getNumSamples(); start += 512)
        {
            // Parameters move between blocks, as under automation.
            setPlainValue (p, "hpf", 60.0f + (float)(start % 200));
            setPlainValue (p, "deess", start % 1024 == 0 ? 0.0f : 0.5f);

            juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), channels, start, 512);
            CountAllocations scope;
            p.processBlock (block, midi);
            total += allocations;
        }

        EXPECT_EQ (total, 0) << channels << " channel(s)";
    }
}

TEST (AudioThread, TheCounterSeesJuceAllocations)
{
    CountAllocations scope;
    juce::HeapBlock<float> block (16);
    std::vector<float> vector (16);
    block[0] = vector[0] = 1.0f;
    EXPECT_EQ (allocations, 2);
}
