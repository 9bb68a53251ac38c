#pragma once

#include <cstddef>
#include <filesystem>
#include <span>

namespace plataforma {

// A whole file mapped read-only into memory for as long as the object lives. Pages are read
// only when touched, so a large file costs nothing until it is looked at. An empty file maps to
// an empty span. Failures are std::system_error carrying errno (generic category).
class ArchivoMapeado {
  public:
    explicit ArchivoMapeado(const std::filesystem::path& ruta);
    ~ArchivoMapeado();
    ArchivoMapeado(const ArchivoMapeado&) = delete;
    ArchivoMapeado& operator=(const ArchivoMapeado&) = delete;
    ArchivoMapeado(ArchivoMapeado&& otro) noexcept;
    ArchivoMapeado& operator=(ArchivoMapeado&&) = delete;

    [[nodiscard]] std::span<const std::byte> bytes() const { return {inicio_, tamano_}; }

  private:
    const std::byte* inicio_ = nullptr;
    std::size_t tamano_ = 0;
};

}  // namespace plataforma
