/*
 * Checks the channel's contract: values arrive in send order, and the receiver sees the end only
 * once every sender copy is gone or closed. A send with no receiver fails and hands its value
 * back, try_recv returns at once, and all four threads' sends reach one blocking receiver.
 */
#include "runtime/channel.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace velmora {
namespace {

TEST(Channel, DeliversInOrderThenEndsWhenEverySenderIsGone) {
  auto [tx, rx] = make_channel<int>();
  {
    auto second = tx;
    ASSERT_TRUE(tx.send(1).ok());
    ASSERT_TRUE(second.send(2).ok());
  }
  { auto gone = std::move(tx); }
  EXPECT_EQ(rx.recv(), 1);
  EXPECT_EQ(rx.recv(), 2);
  EXPECT_EQ(rx.recv(), std::nullopt);
  EXPECT_TRUE(rx.disconnected());
}

TEST(Channel, SendAfterTheReceiverIsGoneHandsTheValueBack) {
  auto [tx, rx] = make_channel<std::string>();
  { auto gone = std::move(rx); }
  auto sent = tx.send("close");
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error().value, "close");
  EXPECT_EQ(SendError<std::string>::text, "sending on a disconnected channel");
}

TEST(Channel, CloseLetsTheReceiverDrainThenEnds) {
  auto [tx, rx] = make_channel<double>();
  ASSERT_TRUE(tx.send(60.0).ok());
  // close stops new sends, but the value already queued still reaches the receiver.
  tx.close();
  EXPECT_FALSE(tx.send(61.0).ok());
  EXPECT_EQ(rx.recv(), 60.0);
  EXPECT_EQ(rx.recv(), std::nullopt);
}

TEST(Channel, TryRecvDoesNotBlock) {
  auto [tx, rx] = make_channel<int>();
  EXPECT_EQ(rx.try_recv(), std::nullopt);
  EXPECT_FALSE(rx.disconnected());
  ASSERT_TRUE(tx.send(7).ok());
  EXPECT_EQ(rx.try_recv(), 7);
}

TEST(Channel, ManyProducersOneBlockingConsumer) {
  constexpr int kThreads = 4, kPerThread = 1000;
  auto [tx, rx] = make_channel<int>();
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t) {
    producers.emplace_back([sender = tx] {
      for (int i = 0; i < kPerThread; ++i)
        ASSERT_TRUE(sender.send(1).ok());
    });
  }
  { auto gone = std::move(tx); }
  int total = 0;
  while (auto v = rx.recv())
    total += *v;
  for (auto& p : producers)
    p.join();
  EXPECT_EQ(total, kThreads * kPerThread);
}

}  // namespace
}  // namespace velmora
