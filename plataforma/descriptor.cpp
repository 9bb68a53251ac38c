/*
 * Repeats read(2) and write(2) until the input ends or the last byte is out, starting a call again
 * when a signal interrupts it.
 */
#include "plataforma/descriptor.h"

#include <array>
#include <cerrno>
#include <system_error>

namespace plataforma {

void leer_por_trozos(int fd, const std::function<void(std::string_view)>& pieza) {
    std::array<char, 65536> trozo{};
    for (;;) {
        const ssize_t leidos = ::read(fd, trozo.data(), trozo.size());
        if (leidos < 0 && errno == EINTR) {
            continue;
        }
        if (leidos < 0) {
            throw std::system_error(errno, std::generic_category());
        }
        if (leidos == 0) {
            return;
        }
        // The view points into the buffer that the next read overwrites, so `pieza` must copy what
        // it wants to keep.
        pieza(std::string_view(trozo.data(), static_cast<std::size_t>(leidos)));
    }
}

std::string leer_hasta_el_final(int fd) {
    std::string texto;
    leer_por_trozos(fd, [&texto](std::string_view pieza) { texto.append(pieza); });
    return texto;
}

void escribir_todo(int fd, std::string_view bytes, const std::string& que) {
    while (!bytes.empty()) {
        const ssize_t escritos = ::write(fd, bytes.data(), bytes.size());
        if (escritos < 0 && errno == EINTR) {
            continue;
        }
        // A write of 0 bytes sets no errno, so EIO stands in; retrying it could loop forever.
        if (escritos <= 0) {
            throw std::system_error(escritos < 0 ? errno : EIO, std::generic_category(), que);
        }
        // After a short write of 4096 out of 10000 bytes, the next turn offers the other 5904.
        bytes.remove_prefix(static_cast<std::size_t>(escritos));
    }
}

}  // namespace plataforma
