// Bytes waiting for a descriptor that takes them as it can: added at the
// end, taken from the front. Taking from the front moves nothing; the
// bytes already gone are dropped in one move once they are the larger part
// of the buffer, so a reader who takes a little at a time never costs a
// copy of everything still waiting per write.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

class OutQueue {
public:
    OutQueue& operator=(std::string bytes) {
        buf_ = std::move(bytes);
        at_ = 0;
        return *this;
    }
    OutQueue& operator+=(std::string_view bytes) {
        buf_ += bytes;
        return *this;
    }
    // What waits, front first.
    std::string_view view() const { return std::string_view(buf_).substr(at_); }
    std::size_t size() const { return buf_.size() - at_; }
    bool empty() const { return at_ == buf_.size(); }
    void clear() {
        buf_.clear();
        at_ = 0;
    }
    // The first n bytes have gone.
    void consume(std::size_t n) {
        at_ += n;
        if (at_ >= buf_.size()) {
            clear();
        } else if (at_ > buf_.size() / 2) {
            buf_.erase(0, at_);
            at_ = 0;
        }
    }
    // The end, for a writer that adds to a string (a transport's output).
    std::string& end() { return buf_; }

    friend bool operator==(const OutQueue& q, std::string_view s) { return q.view() == s; }

private:
    std::string buf_;
    std::size_t at_ = 0;
};

}  // namespace host
