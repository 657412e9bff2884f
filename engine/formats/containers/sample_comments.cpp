/*
 * Turns a sample's loop and tuning into name and value texts; a sample with neither gives an empty
 * list.
 */
#include "formats/containers/sample_comments.h"

#include "formats/tuning.h"

namespace tph {

std::vector<VorbisComment> SampleComments(const PreparedSample& s)
{
    std::vector<VorbisComment> c;
    if (s.Loop) {
        c.emplace_back("LOOPSTART", std::to_string(s.Loop->Start));
        // End lies one past the loop: 100 to 350 is 250 values.
        c.emplace_back("LOOPLENGTH", std::to_string(s.Loop->End - s.Loop->Start));
    }
    if (s.Tuned) {
        const SmplTuning t = SmplTuningFor(s.Pitch);
        c.emplace_back("UNITYNOTE", std::to_string(t.UnityNote));
        c.emplace_back("PITCHFRACTION", std::to_string(t.PitchFraction));
    }
    return c;
}

} // namespace tph
