// The session's end, as the system sends it to the top-level windows of a program that watches
// for a close from outside.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>

#include "app/close/outside_close.hpp"

namespace velmora {
namespace {

TEST(SessionEnd, OnlyAnEndThatHappensClosesAndTheProcessIsHeldUntilItEnds) {
  std::atomic<int> requests{0};
  OutsideCloseWatch watch([&] { ++requests; });
  const HWND window = FindWindowW(L"velmora.session_end", nullptr);
  ASSERT_NE(window, nullptr);
  DWORD_PTR answer = 0;

  // The query is agreed to, and neither it nor an end another program cancelled closes.
  ASSERT_TRUE(SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL,
                                  5000, &answer));
  EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE));
  ASSERT_TRUE(SendMessageTimeoutW(window, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF, SMTO_NORMAL,
                                  5000, &answer));
  EXPECT_EQ(requests, 0);

  // The end makes the one close request and is not answered while the process lives: the
  // system would end the process once it is.
  EXPECT_FALSE(SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL,
                                   2000, &answer));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  EXPECT_EQ(requests, 1);
}

}  // namespace
}  // namespace velmora
