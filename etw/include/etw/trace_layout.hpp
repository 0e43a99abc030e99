#pragma once
// The two records the capture hands to the trace system: the controller's session properties
// (136 bytes: the 120-byte properties followed by the 16-byte session-name area) and, on the
// consumer side, the 448-byte log-file record. Only the fields the capture sets are named; on
// Windows the offsets are checked against the system's own structures.

#include <cstddef>
#include <cstdint>

#include "etw/event_record.hpp"
#include "etw/guid.hpp"

namespace etw {

inline constexpr uint32_t kWnodeFlagTracedGuid = 0x20000;
inline constexpr uint32_t kClientContextQpc = 1;
inline constexpr uint32_t kRealTimeMode = 0x100;
inline constexpr uint32_t kProcessTraceModeRealTime = 0x100;
inline constexpr uint32_t kProcessTraceModeEventRecord = 0x10000000;
inline constexpr uint32_t kTraceControlQuery = 0;
inline constexpr uint32_t kTraceControlStop = 1;
inline constexpr uint32_t kControlCodeDisableProvider = 0;
inline constexpr uint32_t kControlCodeEnableProvider = 1;
inline constexpr uint8_t kTraceLevelInformation = 4;

inline constexpr uint32_t kPropertiesSize = 120;  // without the name area
inline constexpr uint32_t kSessionNameArea = 16;  // a name of at most 15 bytes and its zero

struct alignas(8) TraceProperties {
  uint32_t buffer_size;  // Wnode.BufferSize: the whole block, name area included
  uint8_t unused0[20];
  Guid guid;                // Wnode.Guid: the session's own GUID
  uint32_t client_context;  // Wnode.ClientContext: timer of the event timestamps
  uint32_t flags;           // Wnode.Flags
  uint8_t unused1[16];
  uint32_t log_file_mode;
  uint8_t unused2[44];
  uint32_t log_file_name_offset;
  uint32_t logger_name_offset;
  char name_area[kSessionNameArea];  // written by the trace system
};
static_assert(sizeof(TraceProperties) == kPropertiesSize + kSessionNameArea);
static_assert(offsetof(TraceProperties, guid) == 24);
static_assert(offsetof(TraceProperties, client_context) == 40);
static_assert(offsetof(TraceProperties, flags) == 44);
static_assert(offsetof(TraceProperties, log_file_mode) == 64);
static_assert(offsetof(TraceProperties, log_file_name_offset) == 112);
static_assert(offsetof(TraceProperties, logger_name_offset) == 116);
static_assert(offsetof(TraceProperties, name_area) == kPropertiesSize);

#ifndef _WIN32
// The consumer's log-file record as our trace system reads it (the member names follow the
// Windows record, so the consumer fills it the same way on both systems).
struct TraceLogfile {
  uint8_t unused0[8];
  char* LoggerName;
  uint8_t unused1[12];
  uint32_t ProcessTraceMode;
  uint8_t unused2[368];
  ::etw::BufferCallback BufferCallback;
  uint8_t unused3[16];
  ::etw::EventRecordCallback EventRecordCallback;
  uint8_t unused4[8];
  void* Context;
};
#endif
static_assert(sizeof(TraceLogfile) == 448);
static_assert(offsetof(TraceLogfile, LoggerName) == 8);
static_assert(offsetof(TraceLogfile, ProcessTraceMode) == 28);
static_assert(offsetof(TraceLogfile, BufferCallback) == 400);
static_assert(offsetof(TraceLogfile, EventRecordCallback) == 424);
static_assert(offsetof(TraceLogfile, Context) == 440);

}  // namespace etw
