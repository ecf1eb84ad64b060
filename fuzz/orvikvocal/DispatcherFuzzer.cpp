// Arbitrary sequences of dispatcher calls (any opcode, index, value and opt), mixed with parameter
// calls and short process calls. Pointer arguments are heap buffers of exactly the size a VST 2.4
// host guarantees for the opcode: string buffers of the published maximum, a pointer slot for
// effGetChunk and effEditGetRect, the stated number of bytes for effSetChunk, a zero-terminated
// text for effCanDo. Opcodes that carry no buffer this plug-in may use get a zero-byte allocation,
// so any access through their pointer is caught by AddressSanitizer.
#include <cstring>
#include <memory>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "FuzzedPlugin.h"

namespace {

using namespace fuzzing;

constexpr unsigned char kUnwritten = 0xA5;

int32_t stringBufferSize(int32_t opcode) {
    switch (opcode) {
        case effGetProgramName:
        case effSetProgramName:
        case effGetProgramNameIndexed:
            return kVstMaxProgNameLen;
        case effGetParamLabel:
        case effGetParamDisplay:
        case effGetParamName:
            return kVstMaxParamStrLen;
        case effGetEffectName:
            return kVstMaxEffectNameLen;
        case effGetVendorString:
            return kVstMaxVendorStrLen;
        case effGetProductString:
            return kVstMaxProductStrLen;
        default:
            return 0;
    }
}

bool isStringAnswer(int32_t opcode) { return stringBufferSize(opcode) > 0 && opcode != effSetProgramName; }

class Sequence {
public:
    explicit Sequence(FuzzedDataProvider& input) : input(input) {}

    ~Sequence() {
        if (effect != nullptr) dispatch(effect, effClose);
    }

    void run() {
        effect = VSTPluginMain(nullptr);
        FUZZ_CHECK(effect != nullptr);
        for (int32_t step = 0; step < 64 && input.remaining_bytes() > 0; ++step) {
            switch (input.ConsumeIntegralInRange<int>(0, 7)) {
                case 0:
                    setParameter();
                    break;
                case 1:
                    process();
                    break;
                default:
                    dispatcherCall();
                    break;
            }
            checkKnobsInRange(effect);
        }
    }

private:
    int32_t opcode() {
        if (input.ConsumeIntegralInRange<int>(0, 9) == 0) return input.ConsumeIntegral<int32_t>();
        return input.ConsumeIntegralInRange<int32_t>(0, 80);
    }

    int32_t index() {
        if (input.ConsumeBool()) return input.ConsumeIntegralInRange<int32_t>(-2, 10);
        return input.ConsumeIntegral<int32_t>();
    }

    float anyFloat() {
        const uint32_t bits = input.ConsumeIntegral<uint32_t>();
        float value = 0.0f;
        std::memcpy(&value, &bits, 4);
        return value;
    }

    float sampleRate() {
        // Mostly the rates hosts use; any bit pattern otherwise.
        static const float rates[] = {8000.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f, 384000.0f};
        if (input.ConsumeBool()) return rates[input.ConsumeIntegralInRange<int>(0, 5)];
        return anyFloat();
    }

    void setParameter() {
        const int32_t k = index();
        effect->setParameter(effect, k, anyFloat());
        const float v = effect->getParameter(effect, k);
        FUZZ_CHECK(v == 0.0f || (k >= 0 && k < 8 && v >= 0.0f && v <= 1.0f));
    }

    void process() {
        const int32_t frames = input.ConsumeIntegralInRange<int32_t>(0, 256);
        checkAudioIsSound(effect, frames);
    }

    void dispatcherCall() {
        const int32_t op = opcode();
        const int32_t idx = index();
        intptr_t value = input.ConsumeIntegral<intptr_t>();
        const float opt = op == effSetSampleRate ? sampleRate() : anyFloat();

        std::unique_ptr<unsigned char[]> buffer;
        size_t bufferSize = 0;
        void* ptr = nullptr;
        void* slot = nullptr;
        const int32_t stringSize = stringBufferSize(op);
        if (stringSize > 0) {
            bufferSize = static_cast<size_t>(stringSize);
            buffer.reset(new unsigned char[bufferSize]);
            std::memset(buffer.get(), kUnwritten, bufferSize);
            if (op == effSetProgramName) {
                const std::string name = input.ConsumeRandomLengthString(bufferSize - 1);
                std::memcpy(buffer.get(), name.c_str(), name.size() + 1);
            }
            ptr = buffer.get();
        } else if (op == effGetChunk || op == effEditGetRect) {
            ptr = &slot;
        } else if (op == effSetChunk) {
            const std::string bytes = input.ConsumeRandomLengthString(256);
            bufferSize = bytes.size();
            buffer.reset(new unsigned char[bufferSize]);
            std::memcpy(buffer.get(), bytes.data(), bufferSize);
            // The stated size never exceeds the buffer; it may be smaller or negative.
            if (value > static_cast<intptr_t>(bufferSize) || value < -64) value = static_cast<intptr_t>(bufferSize);
            ptr = input.ConsumeIntegralInRange<int>(0, 15) == 0 ? nullptr : buffer.get();
        } else if (op == effCanDo || op == effString2Parameter) {
            const std::string text = input.ConsumeRandomLengthString(64);
            bufferSize = text.size() + 1;
            buffer.reset(new unsigned char[bufferSize]);
            std::memcpy(buffer.get(), text.c_str(), bufferSize);
            ptr = buffer.get();
        } else if (op == effEditOpen) {
            ptr = nullptr;  // no parent window in this process: the editor is not opened
        } else {
            buffer.reset(new unsigned char[0]);
            ptr = buffer.get();
        }

        const intptr_t answer = dispatch(effect, op, idx, value, ptr, opt);

        if (op == effClose) {
            effect = VSTPluginMain(nullptr);
            FUZZ_CHECK(effect != nullptr);
            return;
        }
        if (isStringAnswer(op)) {
            // The last byte of the host's maximum is never written, and whatever is written ends
            // with a zero byte inside the buffer.
            FUZZ_CHECK(buffer[bufferSize - 1] == kUnwritten);
            bool untouched = true;
            bool terminated = false;
            for (size_t i = 0; i + 1 < bufferSize; ++i) {
                untouched = untouched && buffer[i] == kUnwritten;
                terminated = terminated || buffer[i] == 0;
            }
            FUZZ_CHECK(untouched || terminated);
        }
        if (op == effGetChunk) {
            FUZZ_CHECK(answer == 32 && slot != nullptr);
            unsigned char copy[32];
            std::memcpy(copy, slot, 32);  // all 32 bytes must be readable
        }
        if (op == effEditGetRect && answer == 1 && slot != nullptr) {
            ERect rect;
            std::memcpy(&rect, slot, sizeof rect);
            FUZZ_CHECK(rect.right > rect.left && rect.bottom > rect.top);
        }
    }

    FuzzedDataProvider& input;
    AEffect* effect = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    Sequence sequence(input);
    sequence.run();
    return 0;
}
