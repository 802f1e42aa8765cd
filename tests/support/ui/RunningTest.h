#pragma once
// The test that was running when a helper started waiting on the event loop. A helper that is
// still waiting when its test has ended stops instead of acting on a later test's windows.
#include <gtest/gtest.h>

namespace testui {

class RunningTest {
public:
    RunningTest() : m_test(::testing::UnitTest::GetInstance()->current_test_info()) {}
    bool Ended() const { return ::testing::UnitTest::GetInstance()->current_test_info() != m_test; }

private:
    const ::testing::TestInfo* m_test;
};

}  // namespace testui
