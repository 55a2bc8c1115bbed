// The fixture every window test derives from: it starts the test process's
// X server (shared_xvfb) before the test, failing the test if it cannot.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "window/support/xvfb_server.h"

namespace plyswap::window_test {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        try {
            display_ = shared_xvfb().display();
        } catch (const std::exception& error) {
            GTEST_FAIL() << error.what();
        }
    }
    // The display name of the test's X server, such as ":90".
    const std::string& display() const { return display_; }

private:
    std::string display_;
};

}  // namespace plyswap::window_test
