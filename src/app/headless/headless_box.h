// The message box of headless runs: each box is printed to standard error as
// "DIALOG caption|text" (line feeds in the text as \n); OK boxes are answered
// at once, Yes/No boxes with the next answer the script queues.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/message_box.h"

namespace plyswap::headless {

class HeadlessBox final : public platform::MessageBox {
public:
    platform::BoxAnswer show(const std::string& caption, const std::string& text,
                             platform::BoxButtons buttons) override;
    void queue_answer(bool yes);

private:
    std::mutex lock_;
    std::condition_variable answered_;
    std::deque<bool> answers_;
};

}  // namespace plyswap::headless
