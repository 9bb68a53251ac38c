#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "plataforma/archivo_mapeado.h"

// The resources of a Windows executable (PE32 or PE32+), read as data: nothing of the file runs.
// Every offset, size and count is checked against the file; what does not fit reads as absent.
namespace plataforma::recursos_pe {

using Bytes = std::span<const std::byte>;

// A resource name: an integer id or a text name (UTF-16, as the file stores it).
using Nombre = std::variant<std::uint16_t, std::u16string>;

// The resource directory of an executable held in memory. The bytes must outlive the reader.
class LectorPE {
  public:
    // Checks the headers; ErrorWindows with ERROR_NO_ES_EJECUTABLE when they are not those of a
    // PE32 or PE32+ file, with the message "no se pudo abrir " + descripcion + ": 193".
    LectorPE(Bytes archivo, const std::string& descripcion);

    // The names of every resource of the type, in the order of the resource directory (text
    // names first, then ids). Empty when the type is absent or its directory does not fit.
    [[nodiscard]] std::vector<Nombre> nombres(std::uint16_t tipo) const;

    // The bytes of the resource of that type and name (its first language), or none when the
    // file has no such resource or its data lies outside the file. Text names compare without
    // regard to ASCII letter case, as Windows does.
    [[nodiscard]] std::optional<Bytes> datos(std::uint16_t tipo, const Nombre& nombre) const;

    // Every resource of the type in one pass: its name and its bytes (or none, as above).
    [[nodiscard]] std::vector<std::pair<Nombre, std::optional<Bytes>>> recursos(
        std::uint16_t tipo) const;

    [[nodiscard]] Bytes archivo() const { return archivo_; }

  private:
    struct Seccion {
        std::uint32_t direccion_virtual;
        std::uint32_t tamano_en_archivo;
        std::uint32_t desde_en_archivo;
    };
    struct Entrada {
        Nombre nombre;
        std::uint32_t destino;  // offset within the resource directory, high bit: a sub-directory
    };

    [[nodiscard]] std::optional<Bytes> en_archivo(std::uint64_t rva, std::uint64_t tamano) const;
    [[nodiscard]] std::optional<std::vector<Entrada>> entradas(std::uint32_t desde) const;
    [[nodiscard]] std::optional<std::u16string> nombre_de_texto(std::uint32_t desde) const;
    [[nodiscard]] std::optional<std::uint32_t> subdirectorio(std::uint32_t desde,
                                                             const Nombre& nombre) const;
    [[nodiscard]] std::optional<Bytes> datos_de_idiomas(std::uint32_t desde) const;

    Bytes archivo_;
    std::vector<Seccion> secciones_;
    std::uint32_t rva_recursos_ = 0;
};

// An executable mapped as a data file, for as long as the object lives.
class Modulo {
  public:
    // ErrorWindows with the message "no se pudo abrir " + path + ": " + the Windows code when the
    // file cannot be opened (2, 5, ...) or is not an executable (193).
    explicit Modulo(const std::filesystem::path& ejecutable);

    [[nodiscard]] const LectorPE& lector() const { return lector_; }

  private:
    ArchivoMapeado mapa_;
    LectorPE lector_;
};

}  // namespace plataforma::recursos_pe
