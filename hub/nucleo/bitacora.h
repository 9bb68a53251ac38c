#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The hub's own log: one entry per fact, each with its local time, readable in any text editor.
// Writing never disturbs the program: when the hub's folder cannot take an entry it goes to the
// temporary folder, and when that fails too it is dropped. Safe to call from any thread.
namespace hub::nucleo::bitacora {

inline constexpr std::string_view ARCHIVO = "hub.log";
inline constexpr std::uintmax_t TOPE_BYTES = 524288;

// Writes one entry at `nivel` ("INFO", "AVISO" or "ERROR"). Never reports a failure.
void anotar(std::string_view mensaje, std::string_view nivel = "INFO") noexcept;

// Writes the exception with its type, message and full trace as one "ERROR" entry; `contexto`
// says what was being done ("hilo de fondo").
void anotar_error(std::string_view contexto, const std::exception& excepcion) noexcept;
// The same for an exception carried by a worker; one that is not a std::exception is named as
// unknown.
void anotar_error(std::string_view contexto, const std::exception_ptr& excepcion) noexcept;

// The first candidate place that exists as a regular file; none when neither does.
[[nodiscard]] std::optional<std::filesystem::path> ruta() noexcept;

// The last `lineas` lines of the log joined with LF, without a final line end; empty when there
// is no log or it cannot be read. Zero gives every line; a negative count drops that many lines
// from the start.
[[nodiscard]] std::string ultimas(int lineas = 40) noexcept;

// The hub's folder's file, then the user's own file in the temporary folder, worked out from the
// environment of this moment.
[[nodiscard]] std::array<std::filesystem::path, 2> candidatas();

namespace detalle {

// Cuts the file to the newer half of its bytes, from the first line start in that half, once it
// has passed TOPE_BYTES; the cut file replaces the log in one step. Failures are ignored.
void recortar(const std::filesystem::path& archivo) noexcept;

}  // namespace detalle

}  // namespace hub::nucleo::bitacora
