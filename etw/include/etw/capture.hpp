#pragma once
// The consumer's callbacks and the reduction of a process record to a frame interval.

#include <optional>

#include "etw/event_record.hpp"
#include "etw/state.hpp"

namespace etw {

// Called by the trace processing for every event; the record's user context is the
// SharedState the consumer was opened with.
void ETW_CALLBACK on_event_record(EventRecord* record);
// Lets processing go on after every buffer.
unsigned long ETW_CALLBACK on_buffer(TraceLogfile* logfile);

// Whether (provider, event id) is a present event of one of the graphics providers.
bool is_present_event(const Guid& provider, uint16_t event_id);

// Mean interval between the record's present events in the last second before its newest one,
// in 100-ns units; no value when nothing is new or fewer than two events are in the window.
// The caller holds the process_records lock.
std::optional<double> frame_interval(ProcessRecord& record);

}  // namespace etw
