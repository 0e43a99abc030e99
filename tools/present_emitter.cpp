// Presents at a steady rate: sends one provider's present event N times a second for S
// seconds to every trace session that enabled the provider. A consumer that refuses to take it
// in ends it: a line on stderr says which and why, and the exit status is 1.
//
//   present_emitter --provider dxgkrnl|dxgi|d3d9|dwm_core --fps N --seconds S

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>
#include <thread>

#include "etw/provider.hpp"
#include "etw/trace_emit.hpp"

namespace {

constexpr const char* kUsage =
    "usage: present_emitter --provider dxgkrnl|dxgi|d3d9|dwm_core --fps N --seconds S\n";

struct Options {
  etw::Provider provider;
  double fps;
  double seconds;
};

// The present event each provider's filter accepts (any id for dwm_core).
uint16_t present_event_id(etw::Provider p) {
  switch (p) {
    case etw::Provider::D3D9:
      return 1;
    case etw::Provider::DXGI:
      return 42;
    case etw::Provider::DwmCore:
      return 1;
    case etw::Provider::DXGKRNL:
    case etw::Provider::Default:
      break;
  }
  return 166;
}

std::optional<etw::Provider> parse_provider(std::string_view text) {
  for (auto p :
       {etw::Provider::DXGKRNL, etw::Provider::DXGI, etw::Provider::D3D9, etw::Provider::DwmCore}) {
    if (text == etw::name(p)) return p;
  }
  return std::nullopt;
}

std::optional<double> parse_positive(std::string_view text) {
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (!std::isfinite(value) || value <= 0) return std::nullopt;
  return value;
}

std::optional<Options> parse(int argc, char** argv) {
  std::optional<etw::Provider> provider;
  std::optional<double> fps, seconds;
  for (int i = 1; i < argc; i += 2) {
    if (i + 1 >= argc) return std::nullopt;
    std::string_view key(argv[i]), value(argv[i + 1]);
    if (key == "--provider") {
      provider = parse_provider(value);
      if (!provider) return std::nullopt;
    } else if (key == "--fps") {
      if (!(fps = parse_positive(value))) return std::nullopt;
    } else if (key == "--seconds") {
      if (!(seconds = parse_positive(value))) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (!provider || !fps || !seconds || *fps > 1e7 || *seconds > 1e6) return std::nullopt;
  return Options{*provider, *fps, *seconds};
}

// Sleeps to just before the deadline, then yields until it has passed: a wake-up from a
// plain sleep can come late by more than the steadiness a rate measurement needs.
void wait_until(std::chrono::steady_clock::time_point deadline) {
  std::this_thread::sleep_until(deadline - std::chrono::milliseconds(1));
  while (std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
}

}  // namespace

int main(int argc, char** argv) {
  auto options = parse(argc, argv);
  if (!options) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const etw::Guid provider = etw::guid(options->provider);
  const uint16_t event_id = present_event_id(options->provider);
  const auto count = static_cast<long long>(std::llround(options->fps * options->seconds));
  const std::chrono::duration<double> period(1.0 / options->fps);

  etw::sys::PresentEmitter emitter;
  // Absolute deadlines from one start: a late wake-up does not shift the ones after it.
  const auto start = std::chrono::steady_clock::now();
  for (long long k = 0; k < count; ++k) {
    wait_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(period * k));
    emitter.emit(provider, event_id);
    if (const auto& refusal = emitter.refusal()) {
      std::fprintf(stderr, "present_emitter: the trace consumer %s refused it: %s\n",
                   refusal->consumer.c_str(), refusal->reason.c_str());
      return 1;
    }
  }
  return 0;
}
