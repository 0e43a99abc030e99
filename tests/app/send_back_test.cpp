/*
 * Checks how channel messages become loop events. relay_message posts a switch event for each
 * provider choice and nothing for other messages. It returns whether relaying should go on, which
 * is false on Close or on an empty receive. send_back_loop runs the relay on its own thread until
 * Close arrives or the last sender is gone.
 */
#include "app/threads/send_back.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace velmora {
namespace {

struct Posted {
  std::vector<LoopEvent> events;
  // The callback keeps a pointer to this Posted, so the Posted must outlive every call; it records
  // each event and reports every post as accepted.
  PostEvent post() {
    return [this](LoopEvent e) {
      events.push_back(e);
      return true;
    };
  }
};

TEST(RelayMessage, ProviderChoicesBecomeSwitchEventsOthersAreDropped) {
  const struct {
    Message message;
    bool goes_on;
    std::vector<LoopEvent> posted;
  } cases[] = {
      {msg::ProviderSelected{etw::Provider::DXGI}, true, {LoopEvent::DXGI}},
      {msg::ProviderSelected{etw::Provider::D3D9}, true, {LoopEvent::D3D9}},
      {msg::ProviderSelected{etw::Provider::Default}, true, {LoopEvent::Default}},
      {msg::Save{}, true, {}},
      {msg::FrameTime{166'667.0}, true, {}},
      {msg::Close{}, false, {}},
  };
  for (const auto& c : cases) {
    // A fresh recorder for each case, so each case's expected list holds only that case's events.
    Posted posted;
    EXPECT_EQ(relay_message(c.message, posted.post()), c.goes_on) << debug_string(c.message);
    EXPECT_EQ(posted.events, c.posted) << debug_string(c.message);
  }
  Posted posted;
  EXPECT_FALSE(relay_message(std::nullopt, posted.post()));  // every sender gone
}

TEST(SendBackLoop, EndsOnCloseWithoutPostingIt) {
  auto [tx, rx] = make_channel<Message>();
  Posted posted;
  std::thread thread(send_back_loop, posted.post(), std::move(rx), ProgramStateHandle{});
  ASSERT_TRUE(tx.send(msg::ProviderSelected{etw::Provider::DXGI}).ok());
  ASSERT_TRUE(tx.send(msg::Close{}).ok());
  thread.join();
  EXPECT_EQ(posted.events, std::vector<LoopEvent>{LoopEvent::DXGI});
  EXPECT_FALSE(tx.send(msg::Close{}).ok());  // the receiver went with the thread
}

TEST(SendBackLoop, EndsWhenEverySenderIsGone) {
  auto [tx, rx] = make_channel<Message>();
  Posted posted;
  std::thread thread(send_back_loop, posted.post(), std::move(rx), ProgramStateHandle{});
  { auto gone = std::move(tx); }
  // The sender was moved into a block-scoped variable and destroyed at its closing brace, so this
  // join returns only if the loop ends when no sender is left.
  thread.join();
  EXPECT_TRUE(posted.events.empty());
}

}  // namespace
}  // namespace velmora
