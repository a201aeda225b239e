// The spectrum calculators are globals that outlive every test: a run a test leaves unfinished still
// holds its frames, which the program frees as it ends. The test programs end the same way, so the
// leak check sees what a real leak would leave.
#include <gtest/gtest.h>

#include "viewer/Project.h"

namespace {

class ReleaseCalculatorsAtTheEnd : public testing::Environment {
public:
    void TearDown() override { ReleaseSpectrumCalculators(); }
};

testing::Environment* const registered = testing::AddGlobalTestEnvironment(new ReleaseCalculatorsAtTheEnd);

}  // namespace
