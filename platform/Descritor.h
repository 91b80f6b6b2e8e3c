// A file descriptor with one owner, closed when the owner goes.
#pragma once

#include <unistd.h>

#include <utility>

namespace perif {

class TDescritor {
public:
    TDescritor() = default;
    explicit TDescritor(int fd) : fd_(fd) {}
    ~TDescritor() { Fechar(); }
    // The moved-from object is set to -1, so its destructor does not close the descriptor now
    // owned here.
    TDescritor(TDescritor&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    TDescritor& operator=(TDescritor&& o) noexcept {
        if (this != &o) {
            // The descriptor already held is closed before the other one is taken; the self check
            // keeps a self-move from closing its own descriptor.
            Fechar();
            fd_ = std::exchange(o.fd_, -1);
        }
        return *this;
    }
    TDescritor(const TDescritor&) = delete;
    TDescritor& operator=(const TDescritor&) = delete;

    int Fd() const { return fd_; }
    void Fechar() {
        if (fd_ >= 0) ::close(fd_);
        // After the reset to -1, a second call and the destructor's call do nothing.
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

}  // namespace perif
