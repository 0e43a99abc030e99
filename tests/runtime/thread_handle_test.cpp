/*
 * Checks what join reports: ok for a normal return, the message of a std::runtime_error that ended
 * the body, or "unknown exception" for any other thrown value. Off Windows, it also checks that
 * the spawned thread carries its name as the system keeps it.
 */
#include "runtime/thread_handle.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>
#include <string>

namespace velmora {
namespace {

TEST(ThreadHandle, JoinSucceedsWhenTheBodyReturns) {
  auto thread = ThreadHandle::spawn("worker", [] {});
  EXPECT_TRUE(thread.join().ok());
}

TEST(ThreadHandle, JoinCarriesTheTextOfTheExceptionThatEndedTheBody) {
  auto thread = ThreadHandle::spawn("worker", [] { throw std::runtime_error("mesh failed"); });
  auto joined = thread.join();
  ASSERT_FALSE(joined.ok());
  EXPECT_EQ(joined.error(), "mesh failed");

  auto odd = ThreadHandle::spawn("worker", [] { throw 7; });
  auto odd_joined = odd.join();
  ASSERT_FALSE(odd_joined.ok());
  EXPECT_EQ(odd_joined.error(), "unknown exception");
}

// Linux keeps 15 bytes of a name; on Windows the name is the thread's description, which the
// Windows tests read back.
#ifndef _WIN32
std::string this_thread_name() {
  char name[16] = {};
  // The buffer is 16 bytes, which holds 15 characters and the terminator.
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

TEST(ThreadHandle, TheThreadCarriesItsNameCutToWhatLinuxKeeps) {
  std::string seen, seen_long;
  auto named = ThreadHandle::spawn("create_mesh", [&] { seen = this_thread_name(); });
  auto long_named =
      ThreadHandle::spawn("a_rather_long_thread_name", [&] { seen_long = this_thread_name(); });
  // Joining before reading seen and seen_long makes the bodies' writes visible to the checks.
  ASSERT_TRUE(named.join().ok());
  ASSERT_TRUE(long_named.join().ok());
  EXPECT_EQ(seen, "create_mesh");
  // These are the first 15 characters of "a_rather_long_thread_name".
  EXPECT_EQ(seen_long, "a_rather_long_t");
  EXPECT_EQ(named.name(), "create_mesh");
}
#endif

}  // namespace
}  // namespace velmora
