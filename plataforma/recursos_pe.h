#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "plataforma/archivo_de_lectura.h"

// The resources of a Windows executable (PE32 or PE32+), read as data: nothing of the file runs.
// Every offset, size and count is checked against the file; what does not fit reads as absent.
// Only the pieces looked at are read, so a large installer costs a few small reads, and a
// directory that many entries share is read once per entry, never once per pair of entries.
namespace plataforma::recursos_pe {

// A resource name: an integer id or a text name (UTF-16, as the file stores it).
using Nombre = std::variant<std::uint16_t, std::u16string>;

// Where a resource's bytes lie in the file.
struct Trozo {
    std::uint64_t desde = 0;
    std::uint64_t tamano = 0;
};

// The resource directory of an executable. The source must outlive the reader, and a reader
// serves one thread. Errors of the source (a file that fails or shrinks while it is read) pass
// to the caller; a file that makes the reader search its sections without end (tens of
// thousands of them, against as many directory entries) is not an executable either.
class LectorPE {
  public:
    // Checks the headers; ErrorWindows with ERROR_NO_ES_EJECUTABLE when they are not those of a
    // PE32 or PE32+ file, with the message "no se pudo abrir " + descripcion + ": 193".
    LectorPE(const Fuente& archivo, std::string descripcion);

    // Visits the names of every resource of the type, in the order of the resource directory
    // (text names first, then ids), until `visita` answers false. Nothing when the type is
    // absent or its directory does not fit.
    void nombres(std::uint16_t tipo, const std::function<bool(const Nombre&)>& visita) const;

    // Where the resource of that type and name (its first language) lies, or none when the file
    // has no such resource or its data lies outside the file. Text names compare without regard
    // to ASCII letter case, as Windows does.
    [[nodiscard]] std::optional<Trozo> buscar(std::uint16_t tipo, const Nombre& nombre) const;

    // Every resource of the type named by an integer id, in directory order, with where it lies
    // (or none, as above). Resources named by text are left out unread.
    [[nodiscard]] std::vector<std::pair<std::uint16_t, std::optional<Trozo>>> numerados(
        std::uint16_t tipo) const;

    [[nodiscard]] std::vector<std::byte> leer(const Trozo& trozo) const;

    // The bytes of the resource, as buscar finds it.
    [[nodiscard]] std::optional<std::vector<std::byte>> datos(std::uint16_t tipo,
                                                              const Nombre& nombre) const;

    [[nodiscard]] std::uint64_t tamano() const { return archivo_.tamano(); }

  private:
    struct Seccion {
        std::uint32_t direccion_virtual;
        std::uint32_t tamano_en_archivo;
        std::uint32_t desde_en_archivo;
    };
    struct Entrada {
        std::uint32_t nombre;   // an id, or (high bit) where its text name lies
        std::uint32_t destino;  // offset within the resource directory, high bit: a sub-directory
    };

    [[noreturn]] void no_es_ejecutable() const;
    [[nodiscard]] std::optional<std::vector<std::byte>> en_archivo(std::uint64_t desde,
                                                                   std::uint64_t tamano) const;
    [[nodiscard]] std::optional<Trozo> ubicar(std::uint64_t rva, std::uint64_t tamano) const;
    [[nodiscard]] std::optional<std::vector<std::byte>> en_recursos(std::uint64_t desde,
                                                                    std::uint64_t tamano) const;
    [[nodiscard]] std::vector<Entrada> entradas(std::uint32_t desde) const;
    [[nodiscard]] std::optional<Nombre> nombre_de(const Entrada& entrada) const;
    [[nodiscard]] bool se_llama(const Entrada& entrada, const Nombre& nombre) const;
    [[nodiscard]] std::optional<std::uint32_t> subdirectorio(std::uint32_t desde,
                                                             const Nombre& nombre) const;
    [[nodiscard]] std::optional<Trozo> primer_idioma(std::uint32_t desde) const;

    const Fuente& archivo_;
    std::string descripcion_;
    std::vector<Seccion> secciones_;
    std::uint32_t rva_recursos_ = 0;
    // Work done finding sections; past a bound the file is taken for what it is, not a program.
    mutable std::uint64_t secciones_examinadas_ = 0;
};

// An executable opened as a data file, for as long as the object lives.
class Modulo {
  public:
    // ErrorWindows with the message "no se pudo abrir " + path + ": " + the Windows code when the
    // file cannot be opened (2, 5, ...) or is not an executable (193).
    explicit Modulo(const std::filesystem::path& ejecutable);

    [[nodiscard]] const LectorPE& lector() const { return lector_; }

  private:
    ArchivoDeLectura archivo_;
    LectorPE lector_;
};

}  // namespace plataforma::recursos_pe
