#pragma once
// The thread "send_back": relays the control panel's provider choice to the event loop, where
// the switch runs on the UI thread.

#include <optional>

#include "app/loop/loop_event.hpp"
#include "app/loop/program_state.hpp"
#include "controls/message.hpp"
#include "runtime/channel.hpp"

namespace velmora {

// One message from the channel (none: every sender is gone). ProviderSelected posts the
// provider's switch event; Close and the end of the channel end the loop (false); any other
// message is dropped.
bool relay_message(const std::optional<Message>& message, const PostEvent& post);

// Receives until Close or disconnection; the ProgramState handle is only held until then.
void send_back_loop(PostEvent post, Receiver<Message> messages, ProgramStateHandle program_state);

}  // namespace velmora
