#pragma once

// The VST3 interface headers this skin implements or calls, and the little it needs around them.
// Only the headers are used: interface IDs are compared through the <Name>_iid constants the
// headers define inline, never through the FUID class, whose code lives in SDK sources that are
// not part of this build.

#include <cstring>

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "pluginterfaces/vst/vsttypes.h"

namespace orvik::vst3 {

using namespace Steinberg;

inline bool sameIid(const TUID a, const TUID b) noexcept { return std::memcmp(a, b, sizeof(TUID)) == 0; }

// One interface an object offers: its ID and the object seen as that interface.
struct OfferedInterface {
    const TUID* iid;
    FUnknown* object;
};

// queryInterface over a list of offers: on a match the object is handed out with one more
// reference, as the contract asks; otherwise *obj is cleared.
template <size_t N>
tresult answerQuery(const TUID iid, void** obj, const OfferedInterface (&offers)[N]) noexcept {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (iid == nullptr) return kNoInterface;
    for (const OfferedInterface& offer : offers) {
        if (sameIid(iid, *offer.iid)) {
            offer.object->addRef();
            *obj = offer.object;
            return kResultOk;
        }
    }
    return kNoInterface;
}

}  // namespace orvik::vst3
