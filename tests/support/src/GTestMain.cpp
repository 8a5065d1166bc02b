// SPDX-License-Identifier: GPL-3.0-or-later
// GoogleTest entry point that gives every test the same private environment
// as the CTest properties give the Qt tests (settings and runtime folders in
// the build tree, offscreen Qt), also when a test binary is run by hand.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("XDG_CONFIG_HOME", QM_BUILD_DIR "/test-home/config", 0);
    setenv("XDG_RUNTIME_DIR", QM_BUILD_DIR "/test-home/runtime", 0);
    setenv("QM_SOURCE_DIR", QM_SOURCE_DIR, 0);
    setenv("QM_BIN_DIR", QM_BUILD_DIR "/bin", 0);
    setenv("QM_TEST_BIN_DIR", QM_BUILD_DIR "/tests/bin", 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
