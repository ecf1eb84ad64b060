#pragma once

// The editor's host side for tests: knob values straight from and to an engine, edit gestures
// ignored (a test that wants them overrides the three gesture calls).

#include "orvikvocal/editor/EditorHost.h"
#include "orvikvocal/engine/VocalEngine.h"

namespace orvik {

class EngineEditorHost : public EditorHost {
public:
    explicit EngineEditorHost(VocalEngine& engine) : engine(engine) {}
    virtual ~EngineEditorHost() = default;

    float knobValue(int32_t index) const noexcept override { return engine.knob(index); }
    void setKnobValue(int32_t index, float value) noexcept override { engine.setKnob(index, value); }
    void beginEdit(int32_t) noexcept override {}
    void automate(int32_t, float) noexcept override {}
    void endEdit(int32_t) noexcept override {}

private:
    VocalEngine& engine;
};

}  // namespace orvik
