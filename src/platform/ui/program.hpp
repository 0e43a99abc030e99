// The Elm-style program state: a program P (its update is the only thing that changes it; its
// view builds the widget tree), the queue of window events for its widgets and the queue of
// messages for its update, and the primitive its user interface last produced for drawing.
#pragma once

#include <concepts>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/ui/clipboard.hpp"
#include "platform/ui/context.hpp"
#include "platform/ui/debug.hpp"
#include "platform/ui/element.hpp"
#include "platform/ui/event.hpp"
#include "platform/ui/primitive.hpp"
#include "platform/ui/types.hpp"

namespace velmora::ui {

class Renderer;
Context& context_of(Renderer& renderer);

template <class P>
concept Program = requires(P& program, typename P::Message message) {
  { program.update(std::move(message)) } -> std::same_as<Command>;
  { program.view() } -> std::same_as<Element<typename P::Message>>;
};

namespace detail {

// The part of the program state that does not depend on the program: it feeds window events to
// the toolkit in frames and runs one widget tree in each.
class FrameDriver {
 public:
  FrameDriver();
  ~FrameDriver();
  FrameDriver(const FrameDriver&) = delete;
  FrameDriver& operator=(const FrameDriver&) = delete;

  using RunTree = std::function<void(Frame&)>;
  // Applies `events` in as few frames as keep every press and release apart, running the tree
  // in each frame.
  void run_events(Context& context, Size bounds, const Clipboard& clipboard,
                  std::deque<Event>& events, const RunTree& run);
  // One frame without new input, with the cursor at `cursor`; its drawing goes to `out`.
  void run_for_drawing(Context& context, Size bounds, Point cursor, const Clipboard& clipboard,
                       const RunTree& run, Primitive& out);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace detail

template <Program P>
class ProgramState {
 public:
  using Message = typename P::Message;

  // Builds the first user interface for `bounds` (logical size) with the cursor at `cursor`.
  ProgramState(P program, Size bounds, Point cursor, Context& context, Debug& debug)
      : program_(std::move(program)) {
    (void)debug;
    rebuild(context, bounds);
    draw(context, bounds, cursor, Clipboard{});
  }
  ProgramState(P program, Size bounds, Point cursor, Renderer& renderer, Debug& debug)
      : ProgramState(std::move(program), bounds, cursor, context_of(renderer), debug) {}

  // The tree refers to the program's widget states: the state stays where it was made.
  ProgramState(const ProgramState&) = delete;
  ProgramState& operator=(const ProgramState&) = delete;

  P& program() { return program_; }
  const P& program() const { return program_; }

  void queue_event(Event event) { events_.push_back(std::move(event)); }
  void queue_message(Message message) { messages_.push_back(std::move(message)); }
  bool is_queue_empty() const { return events_.empty() && messages_.empty(); }

  // Feeds the queued events to the widgets (the messages they emit join the queue after the
  // ones already waiting), runs the program's update for every queued message, oldest first,
  // rebuilds the view and keeps its primitive. Returns the updates' commands, batched.
  Command update(Size bounds, Point cursor, Context& context, const Clipboard& clipboard,
                 Debug& debug) {
    (void)debug;
    if (bounds != layout_bounds_) relayout(context, bounds);
    std::vector<Message> emitted;
    driver_.run_events(context, bounds, clipboard, events_, run_tree(emitted));
    for (auto& message : emitted)
      messages_.push_back(std::move(message));

    Command commands = Command::none();
    const bool had_messages = !messages_.empty();
    while (!messages_.empty()) {
      Message message = std::move(messages_.front());
      messages_.pop_front();
      commands = Command::batch(std::move(commands), program_.update(std::move(message)));
    }
    if (had_messages) rebuild(context, bounds);
    draw(context, bounds, cursor, clipboard);
    return commands;
  }
  Command update(Size bounds, Point cursor, Renderer& renderer, const Clipboard& clipboard,
                 Debug& debug) {
    return update(bounds, cursor, context_of(renderer), clipboard, debug);
  }

  const Primitive& primitive() const { return primitive_; }
  MouseInteraction mouse_interaction() const { return primitive_.mouse_interaction; }

 private:
  detail::FrameDriver::RunTree run_tree(std::vector<Message>& out) {
    return [this, &out](detail::Frame& frame) {
      if (tree_) tree_->widget().run(layout_, layout_.position, frame, out);
    };
  }
  void rebuild(Context& context, Size bounds) {
    tree_.emplace(program_.view());
    relayout(context, bounds);
  }
  void relayout(Context& context, Size bounds) {
    layout_bounds_ = bounds;
    if (tree_) layout_ = tree_->widget().layout(Limits({0.0F, 0.0F}, bounds), context);
  }
  // The drawing frame may see input left over in the toolkit (a button released at the very
  // end); what it emits waits in the queue for the next update.
  void draw(Context& context, Size bounds, Point cursor, const Clipboard& clipboard) {
    std::vector<Message> emitted;
    driver_.run_for_drawing(context, bounds, cursor, clipboard, run_tree(emitted), primitive_);
    if (context.bake_shown_glyphs()) {
      // The texts held characters that the atlas has only now: their widths and glyphs change.
      relayout(context, layout_bounds_);
      driver_.run_for_drawing(context, bounds, cursor, clipboard, run_tree(emitted), primitive_);
    }
    for (auto& message : emitted)
      messages_.push_back(std::move(message));
  }

  P program_;
  std::deque<Event> events_;
  std::deque<Message> messages_;
  std::optional<Element<Message>> tree_;
  Node layout_;
  Size layout_bounds_{-1.0F, -1.0F};
  detail::FrameDriver driver_;
  Primitive primitive_;
};

}  // namespace velmora::ui
