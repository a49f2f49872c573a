// A fixture for tests that talk to the real relay binary over its socket: starts it on a free
// port of 127.0.0.1 and opens connections to it.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include <test_support/relay_process.hpp>

#include "support/http_test_client.hpp"

namespace relay {

class ListeningRelayTest : public ::testing::Test {
 protected:
  void SetUp() override { start({}); }

  // Starts the relay with `options`, replacing one the fixture started before.
  void start(test_support::RelayOptions options) {
    auto started = test_support::start_listening_relay(std::move(options));
    ASSERT_TRUE(started.has_value()) << started.error();
    relay_.emplace(std::move(*started));
  }

  HttpTestConnection connect() {
    auto connection = HttpTestConnection::open(relay_->port);
    EXPECT_TRUE(connection.has_value()) << connection.error();
    return std::move(connection.value());
  }

  std::optional<test_support::ListeningRelay> relay_;
};

}  // namespace relay
