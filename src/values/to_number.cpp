// Text-to-number conversion: the decimal form or the prefix forms, chosen
// by the first byte read that is not a blank or a tab.
#include "values/to_number.h"

namespace plyswap::values {

bool NumberReader::take(char byte) {
    if (stopped_) {
        return false;
    }
    if (prefix_) {
        stopped_ = !prefix_reader_.take(byte);
        return !stopped_;
    }
    if (byte == ' ' || byte == '\t') {
        return true;
    }
    // '&' opens the prefix form only as the first byte that is read.
    if (byte == '&' && decimal_.state() == Phase::start) {
        prefix_ = true;
        return true;
    }
    stopped_ = !decimal_.read(byte);
    return !stopped_;
}

extended NumberReader::finish(runtime::ErrorReporter& errors) const {
    return prefix_ ? prefix_reader_.finish(errors) : decimal_.value();
}

void NumberReader::reset() {
    decimal_.reset();
    prefix_ = false;
    prefix_reader_ = PrefixReader{};
    stopped_ = false;
}

extended to_number(std::string_view text, runtime::ErrorReporter& errors) {
    NumberReader reader;
    for (const char byte : text) {
        if (!reader.take(byte)) {
            break;
        }
    }
    return reader.finish(errors);
}

}  // namespace plyswap::values
