// Controls::update: what each message does on each page. Everything runs on the UI thread
// under the program-state lock; the system log is always the last lock taken.

#include <algorithm>
#include <mutex>
#include <shared_mutex>

#include "app/console.hpp"
#include "controls/controls.hpp"
#include "controls/number_text.hpp"
#include "controls/recording.hpp"
#include "settings/io_toml.hpp"

namespace velmora {

namespace {

void write_log(const Controls& c, std::string_view line) {
  etw::log_line(*c.shared->sys_log, line);
}

MainPage* main_page(Controls& c) {
  return std::get_if<MainPage>(&c.pages[kMainPageIndex]);
}

ConfigPage* config_page(Controls& c) {
  return std::get_if<ConfigPage>(&c.pages[kConfigPageIndex]);
}

// Closes the oldest recording's channel and waits for it to write its result file.
std::optional<RecordingResult> finish_oldest_task(Controls& c) {
  if (c.tasks.empty()) return std::nullopt;
  RecordingTask task = std::move(c.tasks.front());
  c.tasks.pop_front();
  return task.finish();
}

// ---- window events ----------------------------------------------------------------------

void on_resized(Controls& c, const ui::WindowResized& resized) {
  c.width = resized.width;
  c.height = resized.height;
  c.scale = std::min(static_cast<float>(c.width) / 240.0F, static_cast<float>(c.height) / 120.0F);
}

// The program is shutting down: the recording's file is written, its summary not reported;
// only the console can still tell that its values were not saved. The Main page keeps its own
// flag.
void on_close_requested(Controls& c) {
  c.recording = false;
  if (auto result = finish_oldest_task(c); result && !result->ok()) {
    print_error_line(unsaved_recording_console_line(result->error()));
  }
}

void on_window_event(Controls& c, const ui::Event& event) {
  if (const auto* resized = std::get_if<ui::WindowResized>(&event)) {
    on_resized(c, *resized);
  } else if (std::holds_alternative<ui::CloseRequested>(event)) {
    on_close_requested(c);
  }
}

// ---- Main page --------------------------------------------------------------------------

void begin_recording(Controls& c, MainPage& main) {
  main.recording = true;
  bool without_bom;
  {
    std::shared_lock lock(c.settings->mutex);
    without_bom = c.settings->value.encode != Encode::Utf8;
  }
  {
    std::shared_lock lock(c.shared->target_name->mutex);
    c.tasks.push_back(start_recording(main.rating, c.shared->target_name->value, without_bom));
  }
  c.recording = true;
}

void end_recording(Controls& c, MainPage& main) {
  main.recording = false;
  if (auto result = finish_oldest_task(c); result && result->ok()) {
    write_log(c, result->value());
  } else if (result) {
    print_error_line(unsaved_recording_console_line(result->error()));
    write_log(c, unsaved_recording_log_line(result->error()));
  }
  c.recording = false;
}

void on_toggle(Controls& c) {
  MainPage* main = main_page(c);
  if (main == nullptr) return;
  if (main->recording) {
    end_recording(c, *main);
  } else {
    begin_recording(c, *main);
  }
}

void on_frame_time(Controls& c, double interval) {
  MainPage* main = main_page(c);
  if (main == nullptr) return;
  std::optional<double> upper, lower;
  {
    std::shared_lock lock(c.settings->mutex);
    upper = c.settings->value.upper;
  }
  {
    std::shared_lock lock(c.settings->mutex);
    lower = c.settings->value.lower;
  }
  main->fps = clamp_frame_rate(frame_rate_of(interval), upper, lower);
  if (main->recording && !c.tasks.empty()) {
    (void)c.tasks.back().samples.send(main->fps);  // never blocks; a gone task loses the value
  }
}

// ---- Config page ------------------------------------------------------------------------

void on_save(Controls& c) {
  std::shared_lock lock(c.settings->mutex);
  auto saved = write_config(c.settings->value);
  if (saved) {
    write_log(c, "設定を記録しました");
  } else {
    write_log(c, "設定の記録に失敗しました: " + display(saved.error()));
  }
}

struct ThresholdInput {
  std::string ConfigPage::*text;
  std::optional<double> Settings::*threshold;
  const char* line_start;  // "上位閾値を"
};
constexpr ThresholdInput kUpperInput{&ConfigPage::upper_text, &Settings::upper, "上位閾値を"};
constexpr ThresholdInput kLowerInput{&ConfigPage::lower_text, &Settings::lower, "下位閾値を"};

// A positive value sets the threshold, zero unsets it, a negative or NaN one leaves it; each of
// the three reports the threshold. A text that is no number changes and reports nothing.
void on_threshold_submitted(Controls& c, const ThresholdInput& input) {
  ConfigPage* config = config_page(c);
  if (config == nullptr) return;
  const std::optional<double> value = parse_decimal(config->*input.text);
  if (!value) return;
  if (*value > 0.0) {
    std::unique_lock lock(c.settings->mutex);
    c.settings->value.*input.threshold = *value;
  } else if (*value == 0.0) {
    std::unique_lock lock(c.settings->mutex);
    c.settings->value.*input.threshold = std::nullopt;
  }
  std::string line;
  {
    std::shared_lock lock(c.settings->mutex);
    line = input.line_start + debug_optional(c.settings->value.*input.threshold) + "に設定しました";
  }
  write_log(c, line);
}

void on_provider_selected(Controls& c, etw::Provider provider) {
  if (c.recording) {
    write_log(c, "記録中はproviderを変更できません");
    return;
  }
  etw::Provider old;
  {
    std::shared_lock lock(c.settings->mutex);
    old = c.settings->value.provider;
  }
  {
    std::unique_lock lock(c.settings->mutex);
    c.settings->value.previous_provider = old;
    c.settings->value.provider = provider;
  }
  std::shared_lock lock(c.settings->mutex);
  if (c.message_sender.send(msg::ProviderSelected{c.settings->value.provider})) {
    write_log(c, "provider selected messageを送信しました");
  }
}

// A program that is gone since the list was made leaves the settings with "None" and the
// capture's target as it was.
void on_program_selected(Controls& c, TargetProgram program) {
  if (c.recording) {
    write_log(c, "記録中は測定対象を変更できません");
    return;
  }
  std::shared_lock names(c.shared->process_names->mutex);
  const auto found = c.shared->process_names->value.find(program.id);
  if (found == c.shared->process_names->value.end()) {
    std::unique_lock lock(c.settings->mutex);
    c.settings->value.target_program = TargetProgram{0, "None"};
    return;
  }
  const std::string& name = found->second.name;
  {
    std::unique_lock lock(c.settings->mutex);
    c.settings->value.target_program = std::move(program);
  }
  {
    std::unique_lock lock(c.shared->target_name->mutex);
    c.shared->target_name->value = name;
  }
  write_log(c, name + "を測定します");
}

// Accepted while recording: the back end is used only from the next start.
void on_backend_selected(Controls& c, Backend backend) {
  {
    std::unique_lock lock(c.settings->mutex);
    c.settings->value.api = backend;
  }
  write_log(c, "API: " + std::string(name(backend)) + "を選択しました");
}

void on_encode_selected(Controls& c, Encode encode) {
  if (c.recording) {
    write_log(c, "記録中はencodeを変更できません");
    return;
  }
  {
    std::unique_lock lock(c.settings->mutex);
    c.settings->value.encode = encode;
  }
  write_log(c, "Encode: " + std::string(name(encode)) + "を選択しました");
}

// ---- dispatch ---------------------------------------------------------------------------

// One operator per message; each checks the page on show as the page table says.
struct Handle {
  Controls& c;

  bool on(uint32_t page) const { return c.current_page == page; }

  void operator()(msg::BackgroundColorChanged& m) { c.background = m.color; }
  void operator()(msg::EventOccurred& m) { on_window_event(c, m.event); }
  void operator()(msg::Toggle&) {
    if (on(kMainPageIndex)) on_toggle(c);
  }
  void operator()(msg::Back&) {
    if (on(kMainPageIndex)) {
      c.current_page = kSysLogPageIndex;
    } else if (on(kConfigPageIndex)) {
      c.current_page = kMainPageIndex;
    }
  }
  void operator()(msg::Next&) {
    if (on(kSysLogPageIndex)) {
      c.current_page = kMainPageIndex;
    } else if (on(kMainPageIndex)) {
      c.current_page = kConfigPageIndex;
    }
  }
  void operator()(msg::Save&) {
    if (on(kConfigPageIndex)) on_save(c);
  }
  void operator()(msg::InputChanged1& m) {
    if (ConfigPage* config = config_page(c); config && on(kConfigPageIndex))
      config->upper_text = std::move(m.text);
  }
  void operator()(msg::InputChanged2& m) {
    if (ConfigPage* config = config_page(c); config && on(kConfigPageIndex))
      config->lower_text = std::move(m.text);
  }
  void operator()(msg::InputSubmitted1&) {
    if (on(kConfigPageIndex)) on_threshold_submitted(c, kUpperInput);
  }
  void operator()(msg::InputSubmitted2&) {
    if (on(kConfigPageIndex)) on_threshold_submitted(c, kLowerInput);
  }
  void operator()(msg::ProviderSelected& m) {
    if (on(kConfigPageIndex)) on_provider_selected(c, m.provider);
  }
  void operator()(msg::ProgramSelected& m) {
    if (on(kConfigPageIndex)) on_program_selected(c, std::move(m.program));
  }
  void operator()(msg::BackendSelected& m) {
    if (on(kConfigPageIndex)) on_backend_selected(c, m.backend);
  }
  void operator()(msg::EncodeSelected& m) {
    if (on(kConfigPageIndex)) on_encode_selected(c, m.encode);
  }
  void operator()(msg::FrameTime& m) {
    if (on(kMainPageIndex)) on_frame_time(c, m.interval);
  }
  void operator()(msg::Close&) {}  // meant for the thread that relays it; nothing to do here
};

}  // namespace

ui::Command Controls::update(Message message) {
  std::visit(Handle{*this}, message);
  return ui::Command::none();
}

}  // namespace velmora
