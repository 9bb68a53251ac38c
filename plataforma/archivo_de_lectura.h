#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "plataforma/descriptor.h"

namespace plataforma {

// Bytes a reader takes piece by piece, from a file or from memory.
class Fuente {
  public:
    Fuente() = default;
    virtual ~Fuente() = default;
    Fuente(const Fuente&) = delete;
    Fuente& operator=(const Fuente&) = delete;
    Fuente(Fuente&&) = delete;
    Fuente& operator=(Fuente&&) = delete;

    [[nodiscard]] virtual std::uint64_t tamano() const = 0;
    // Fills `destino` with the bytes from `desde` on; the range lies within tamano().
    virtual void leer(std::uint64_t desde, std::span<std::byte> destino) const = 0;

    // A copy of the `cuantos` bytes from `desde` on; the range lies within tamano().
    [[nodiscard]] std::vector<std::byte> copia(std::uint64_t desde, std::size_t cuantos) const;

    // Every byte, as a text of bytes.
    [[nodiscard]] std::string todo() const;
};

class BytesEnMemoria final : public Fuente {
  public:
    explicit BytesEnMemoria(std::span<const std::byte> bytes) : bytes_(bytes) {}
    [[nodiscard]] std::uint64_t tamano() const override { return bytes_.size(); }
    void leer(std::uint64_t desde, std::span<std::byte> destino) const override;

  private:
    std::span<const std::byte> bytes_;
};

// A regular file read with pread, never mapped: a file that shrinks or fails while it is read
// (another program truncates it, a network share or a removable disk goes away) gives an
// error instead of a fault that ends the whole process. Errors are ErrorWindows carrying the
// Windows code: "no se pudo abrir " + path + ": " + code when it cannot be opened (2, 5, ...),
// "no se pudo leer " + path + ": " + code when a read fails (38 when it ended early).
class ArchivoDeLectura final : public Fuente {
  public:
    explicit ArchivoDeLectura(const std::filesystem::path& ruta);
    [[nodiscard]] std::uint64_t tamano() const override { return tamano_; }
    void leer(std::uint64_t desde, std::span<std::byte> destino) const override;

  private:
    std::string ruta_;
    Descriptor archivo_;
    std::uint64_t tamano_ = 0;
};

}  // namespace plataforma
