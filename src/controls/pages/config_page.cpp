/*
 * Builds the Config page's widget tree on each view: option lists for provider, target program and
 * encoding, the two threshold inputs, and the Main and Save buttons, stacked in one column. Each
 * call first runs prune_exited_processes on the page, then copies the current selections from the
 * settings and the program options from the process names. Widgets only produce Messages; nothing
 * here changes the settings.
 */
#include <shared_mutex>
#include <vector>

#include "controls/options.hpp"
#include "controls/pages/page_views.hpp"
#include "controls/pages/text_size.hpp"
#include "controls/prune.hpp"
#include "controls/styles.hpp"

namespace velmora {

namespace {

constexpr const char* kPlaceholder = "数値を入力して下さい";

// A copy of the three selections, so the settings lock is held only while copying.
struct Selections {
  etw::Provider provider;
  TargetProgram program;
  Encode encode;
};

Selections read_selections(const SettingsHandle& settings) {
  std::shared_lock lock(settings->mutex);
  return {settings->value.provider, settings->value.target_program, settings->value.encode};
}

// Each named process becomes an option of id and name, in the map's order, copied under a shared
// lock on the names.
std::vector<TargetProgram> program_options(const etw::SharedState& shared) {
  std::vector<TargetProgram> programs;
  std::shared_lock names(shared.process_names->mutex);
  programs.reserve(shared.process_names->value.size());
  for (const auto& [pid, name] : shared.process_names->value)
    programs.push_back({pid, name.name});
  return programs;
}

ui::Text label(const char* text, float size) {
  return ui::Text(text).size(size).color(ui::Color::white());
}

// One generic pick list for all three kinds: option_label, overloaded per type, gives each
// option's text, and on_selected wraps a picked option in its Message. A plain function pointer
// suffices because the lambdas passed in capture nothing.
template <class T>
ui::Element<Message> option_list(ui::PickListState& state, std::vector<T> options, T selected,
                                 Message (*on_selected)(T), float size) {
  return ui::PickList<T, Message>(state, std::move(options), std::move(selected), on_selected,
                                  [](const T& option) { return option_label(option); })
      .text_size(size)
      .padding(5.0F)
      .style(PickListStyle{});
}

ui::Element<Message> labelled(const char* text, float size, ui::Element<Message> widget) {
  return ui::Row<Message>().spacing(0.0F).push(label(text, size)).push(std::move(widget));
}

// The field shows the page's own text, which new_config_page seeds from the thresholds; on_change
// maps each edit to a Message and on_submit sends its fixed one.
ui::Element<Message> threshold_input(ui::TextInputState& state, const std::string& value,
                                     Message (*on_change)(std::string), Message on_submit,
                                     float size) {
  return ui::TextInput<Message>(state, kPlaceholder, value, on_change)
      .on_submit(std::move(on_submit))
      .size(size)
      .padding(2.0F)
      .width(ui::Length::fill())
      .style(TextInputStyle{});
}

ui::Element<Message> page_button(ui::ButtonState& state, const char* text, float size,
                                 Message message) {
  return ui::Button<Message>(state, ui::Text(text).size(size))
      .padding(2.0F)
      .min_width(0.0F)
      .min_height(0.0F)
      .style(ButtonStyle(ButtonStyle::Navigation))
      .on_press(std::move(message));
}

}  // namespace

ui::Element<Message> config_page_view(ConfigPage& page, float scale,
                                      const SettingsHandle& settings) {
  prune_exited_processes(page);
  const Selections selected = read_selections(settings);
  // The text size scales with the panel: at scale 1.5 the 10-unit base becomes size_units(15.0).
  const auto size = static_cast<float>(size_units(10.0F * scale));

  // The provider list offers exactly these four, in this order.
  auto providers = option_list<etw::Provider>(
      page.provider_list,
      {etw::Provider::D3D9, etw::Provider::DXGKRNL, etw::Provider::DXGI, etw::Provider::Default},
      selected.provider, [](etw::Provider p) { return Message{msg::ProviderSelected{p}}; }, size);
  // Rebuilt on each view, so a process that appears or disappears shows up on the next draw.
  auto programs = option_list<TargetProgram>(
      page.program_list, program_options(*page.shared), selected.program,
      [](TargetProgram t) { return Message{msg::ProgramSelected{std::move(t)}}; }, size);
  auto encodings = option_list<Encode>(
      page.encode_list, {Encode::Utf8, Encode::Utf8N}, selected.encode,
      [](Encode e) { return Message{msg::EncodeSelected{e}}; }, size);

  // The upper input sends InputChanged1 and InputSubmitted1, the lower one InputChanged2 and
  // InputSubmitted2; the number in the tag tells the two thresholds apart.
  auto thresholds = ui::Row<Message>()
                        .spacing(0.0F)
                        .push(label("上位閾値: ", size))
                        .push(threshold_input(
                            page.upper_input, page.upper_text,
                            [](std::string t) { return Message{msg::InputChanged1{std::move(t)}}; },
                            msg::InputSubmitted1{}, size))
                        .push(label("下位閾値: ", size))
                        .push(threshold_input(
                            page.lower_input, page.lower_text,
                            [](std::string t) { return Message{msg::InputChanged2{std::move(t)}}; },
                            msg::InputSubmitted2{}, size));
  // The fill space pushes Save to the right end, away from Main.
  auto buttons = ui::Row<Message>()
                     .spacing(0.0F)
                     .push(page_button(page.main_button, "Main", size, msg::Back{}))
                     .push(ui::Space::with_width(ui::Length::fill()))
                     .push(page_button(page.save_button, "Save", size, msg::Save{}));

  // The fill-height space keeps the buttons at the bottom of the page.
  auto column = ui::Column<Message>()
                    .spacing(4.0F)
                    .align_items(ui::Alignment::Start)
                    .push(labelled("Provider: ", size, std::move(providers)))
                    .push(labelled("Program: ", size, std::move(programs)))
                    .push(labelled("Encode: ", size, std::move(encodings)))
                    .push(std::move(thresholds))
                    .push(ui::Space::with_height(ui::Length::fill()))
                    .push(std::move(buttons));
  return ui::Container<Message>(std::move(column));
}

}  // namespace velmora
