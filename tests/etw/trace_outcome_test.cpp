// What the capture decides from the trace system's answers, through the scripted table (so on
// both systems): the consumer's open by the handle it gets, and the properties block that the
// session's start hands over after a stop of a session left by an earlier run.
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "etw/logger.hpp"
#include "etw/session.hpp"
#include "scripted_trace_api.hpp"

namespace etw {
namespace {

using testing::ScriptedTrace;

constexpr sys::TraceHandle kValid = 0x71;
constexpr sys::TraceHandle kInvalid = sys::kInvalidProcessTraceHandle;

struct OpenCase {
  const char* what;
  sys::TraceHandle handle;
  uint32_t last_error;
  std::optional<EtwError> error;  // none: the open succeeds
};

void PrintTo(const OpenCase& c, std::ostream* os) {
  *os << c.what;
}

class ConsumerOpen : public ::testing::TestWithParam<OpenCase> {};

TEST_P(ConsumerOpen, TheHandleDecidesAndAFailuresLastErrorSaysWhy) {
  const OpenCase& c = GetParam();
  ScriptedTrace trace;
  trace.trace_handle = c.handle;
  trace.last_error = c.last_error;
  SysLog log = make_sys_log();
  TraceLogger logger(log);

  auto opened = logger.open(make_shared_state(log, 0), "CurrentSession");

  if (!c.error) {
    ASSERT_TRUE(opened.ok()) << display(opened.error());
    EXPECT_EQ(logger.handle(), c.handle);
    EXPECT_EQ(log_snapshot(*log), "pass5: loggerを初期化しました\npass6\npass7\n");
    auto result = opened.value().join();
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->ok());
    std::lock_guard lock(trace.mutex);
    EXPECT_EQ(trace.calls, (std::vector<std::string>{"open", "process"}));
    return;
  }
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(), *c.error) << debug(opened.error());
  EXPECT_FALSE(logger.handle().has_value());
  EXPECT_EQ(log_snapshot(*log), "pass5: loggerを初期化しました\n");
  std::lock_guard lock(trace.mutex);
  EXPECT_EQ(trace.calls, std::vector<std::string>{"open"});  // no "proc_trace"
}

using K = EtwError::Kind;
INSTANTIATE_TEST_SUITE_P(
    Outcomes, ConsumerOpen,
    ::testing::Values(
        OpenCase{"valid handle, no error", kValid, 0, std::nullopt},
        OpenCase{"valid handle, already exists", kValid, 183, std::nullopt},
        OpenCase{"valid handle, close pending", kValid, 7007, std::nullopt},
        OpenCase{"invalid handle, access denied", kInvalid, 5, EtwError{K::ErrorAccessDenied}},
        OpenCase{"invalid handle, missing session", kInvalid, 4201,
                 EtwError{K::ErrorWmiInstanceNotFound}},
        OpenCase{"invalid handle, no error", kInvalid, 0, EtwError::unknown(0)},
        OpenCase{"invalid handle, close pending", kInvalid, 7007, EtwError::unknown(7007)}),
    [](const ::testing::TestParamInfo<OpenCase>& info) {
      std::string name;
      for (const char* p = info.param.what; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

constexpr Guid kSessionGuid{
    0x12345678, 0x9ABC, 0x4DEF, {0x81, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}};

// The block as a start fills it, byte for byte.
ScriptedTrace::PropertiesBytes fresh_properties() {
  ScriptedTrace::PropertiesBytes bytes{};
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); };
  put32(0, 136);
  std::memcpy(bytes.data() + 24, &kSessionGuid, 16);
  put32(40, 1);
  put32(44, 0x20000);
  put32(64, 0x100);
  put32(116, 120);
  return bytes;
}

// What a stop writes back: the stopped session's statistics, handle and name over the block.
ScriptedTrace::PropertiesBytes stopped_session_properties() {
  ScriptedTrace::PropertiesBytes bytes;
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<unsigned char>(0x80 + i % 97);
  std::memcpy(bytes.data() + 120, "CurrentSession", 15);
  return bytes;
}

class StartAfterAStop : public ::testing::TestWithParam<uint32_t> {};

TEST_P(StartAfterAStop, TheStartIsGivenAFreshBlock) {
  ScriptedTrace trace;
  trace.stop_by_name_status = GetParam();
  trace.stop_by_name_returns = stopped_session_properties();
  TraceSession session("CurrentSession", make_sys_log());

  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const Status started = session.start(kSessionGuid, Provider::Default);
  (void)::testing::internal::GetCapturedStdout();
  (void)::testing::internal::GetCapturedStderr();

  ASSERT_TRUE(started.ok()) << display(started.error());
  EXPECT_EQ(trace.start_received, fresh_properties());
}

// A session stopped, none there, and a stop that failed.
INSTANTIATE_TEST_SUITE_P(StopOutcomes, StartAfterAStop, ::testing::Values(0u, 4201u, 5u));

}  // namespace
}  // namespace etw
