#pragma once

#include <unistd.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace plataforma {

// An open file descriptor, closed when the object goes.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { cerrar(); }
    Descriptor(Descriptor&& otro) noexcept : fd_(std::exchange(otro.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& otro) noexcept {
        if (this != &otro) {
            cerrar();
            fd_ = std::exchange(otro.fd_, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    [[nodiscard]] int fd() const { return fd_; }
    [[nodiscard]] bool abierto() const { return fd_ >= 0; }
    // Closes now; the result of close(2), or 0 when it was not open.
    int cerrar() { return fd_ >= 0 ? ::close(std::exchange(fd_, -1)) : 0; }

  private:
    int fd_ = -1;
};

// The one home of the read and write loops on a descriptor that retry a call interrupted by a
// signal. Failures are std::system_error with errno.

// Hands each piece read from the current position to the end to `pieza`, in order.
void leer_por_trozos(int fd, const std::function<void(std::string_view)>& pieza);
// Everything from the current position to the end.
[[nodiscard]] std::string leer_hasta_el_final(int fd);
// Writes every byte at the current position; the error's message is `que`.
void escribir_todo(int fd, std::string_view bytes, const std::string& que);

}  // namespace plataforma
