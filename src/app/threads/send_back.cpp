/*
 * Drains the message channel on its own thread, turning each ProviderSelected into a posted switch
 * event until Close or disconnection, then releases its ProgramState handle.
 */
#include "app/threads/send_back.hpp"

namespace velmora {

bool relay_message(const std::optional<Message>& message, const PostEvent& post) {
  if (!message || std::holds_alternative<msg::Close>(*message)) return false;
  if (const auto* selected = std::get_if<msg::ProviderSelected>(&*message)) {
    post(switch_event(selected->provider));  // a failed post is ignored
  }
  return true;
}

void send_back_loop(PostEvent post, Receiver<Message> messages, ProgramStateHandle program_state) {
  while (relay_message(messages.recv(), post)) {
  }
  program_state.reset();
}

}  // namespace velmora
