#pragma once
// The event record that the trace processing hands to the event callback. On Windows it is the
// system's own record; elsewhere our trace stand-in delivers a record of the same meaning.

#include <cstdint>
#include <cstring>

#include "etw/guid.hpp"

#ifdef _WIN32
// windows.h first: the event-tracing headers need its types.
#include <windows.h>

#include <evntcons.h>
#include <evntrace.h>
#define ETW_CALLBACK WINAPI
#else
#define ETW_CALLBACK
#endif

namespace etw {

#ifdef _WIN32
using EventRecord = EVENT_RECORD;
using TraceLogfile = EVENT_TRACE_LOGFILEA;

inline uint32_t event_pid(const EventRecord& e) {
  return e.EventHeader.ProcessId;
}
inline int64_t event_timestamp(const EventRecord& e) {
  return e.EventHeader.TimeStamp.QuadPart;
}
inline const Guid& event_provider(const EventRecord& e) {
  return *reinterpret_cast<const Guid*>(&e.EventHeader.ProviderId);
}
inline uint16_t event_id(const EventRecord& e) {
  return e.EventHeader.EventDescriptor.Id;
}
inline void* event_context(const EventRecord& e) {
  return e.UserContext;
}
inline void set_event_timestamp(EventRecord& e, int64_t timestamp) {
  e.EventHeader.TimeStamp.QuadPart = timestamp;
}
inline EventRecord make_event_record(uint32_t pid, int64_t timestamp, const Guid& provider,
                                     uint16_t id, void* context) {
  EventRecord e{};
  e.EventHeader.ProcessId = pid;
  set_event_timestamp(e, timestamp);
  static_assert(sizeof(e.EventHeader.ProviderId) == sizeof(Guid));
  std::memcpy(&e.EventHeader.ProviderId, &provider, sizeof provider);
  e.EventHeader.EventDescriptor.Id = id;
  e.UserContext = context;
  return e;
}
#else
// The fields the capture reads, as the trace stand-in delivers them.
struct EventRecord {
  uint32_t process_id = 0;
  int64_t timestamp = 0;  // 100-ns units since 1601-01-01 UTC
  Guid provider_id{};
  uint16_t event_id = 0;
  void* user_context = nullptr;
};
struct TraceLogfile;  // the 448-byte consumer record, see trace_layout.hpp

inline uint32_t event_pid(const EventRecord& e) {
  return e.process_id;
}
inline int64_t event_timestamp(const EventRecord& e) {
  return e.timestamp;
}
inline const Guid& event_provider(const EventRecord& e) {
  return e.provider_id;
}
inline uint16_t event_id(const EventRecord& e) {
  return e.event_id;
}
inline void* event_context(const EventRecord& e) {
  return e.user_context;
}
inline void set_event_timestamp(EventRecord& e, int64_t timestamp) {
  e.timestamp = timestamp;
}
inline EventRecord make_event_record(uint32_t pid, int64_t timestamp, const Guid& provider,
                                     uint16_t id, void* context) {
  return {pid, timestamp, provider, id, context};
}
#endif

using EventRecordCallback = void(ETW_CALLBACK*)(EventRecord*);
using BufferCallback = unsigned long(ETW_CALLBACK*)(TraceLogfile*);

}  // namespace etw
