// gtk_fixture.hpp — a GTK main thread for tests: initialises GTK once, adopts the test's thread
// as the main one and pumps the default main context until a condition holds.
#pragma once

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "platform/linux/main_thread.hpp"

namespace vault::platform::gtk::test {

class GtkFixture : public testing::Test {
 protected:
  void SetUp() override {
    static const bool initialised = gtk_init_check(nullptr, nullptr);
    ASSERT_TRUE(initialised) << "no display (run through with_display.sh)";
    adopt_main_thread();
    end_shutdown_for_tests();
  }
  void TearDown() override { end_shutdown_for_tests(); }

  // Runs the main loop until `done` holds; false after `limit`.
  static bool pump_until(const std::function<bool()>& done,
                         std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      g_main_context_iteration(nullptr, FALSE);
      g_usleep(1000);
    }
    return true;
  }
};

}  // namespace vault::platform::gtk::test
