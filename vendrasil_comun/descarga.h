#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "vendrasil_comun/errores.h"
#include "vendrasil_comun/https.h"

// The one way an installer comes down, for the hub and for the update kit: the body streamed into
// a private partial file with its SHA-256 computed on the way, stopped once it outgrows what was
// published, and nothing left behind when anything fails. Also the limits every transfer of the
// family runs under, and the private folders downloads are made in.
namespace vendrasil_comun::descarga {

// Most bytes a download takes when no size is published: far above any real installer, so that a
// body that never ends cannot fill the disk.
inline constexpr std::uint64_t TOPE_SIN_TAMANO = std::uint64_t{4} << 30U;

// Bytes asked of the network, hashed and written at a time.
inline constexpr std::size_t PIEZA = 262144;

// The manifest is small: the whole answer must be in within this many seconds.
inline constexpr double PLAZO_DEL_MANIFIESTO = 30;

// An installer is large and may come over a slow link, but not slower than this many bytes per
// second, averaged over VENTANA_DEL_RITMO seconds.
inline constexpr double RITMO_MINIMO = 1024;
inline constexpr double VENTANA_DEL_RITMO = 30;

// The limits of a manifest fetch and of an installer download, with `espera` seconds for each
// wait for data.
[[nodiscard]] https::Limites limites_del_manifiesto(double espera);
[[nodiscard]] https::Limites limites_del_instalador(double espera);

// More bytes arrived than the bound of the download; the message says which bound.
class Excedida : public Error {
  public:
    using Error::Error;
};

// The most bytes a download may receive, and whether that is a published size or the fixed
// ceiling (the stop message names which).
struct Tope {
    std::uint64_t bytes = TOPE_SIN_TAMANO;
    bool publicado = false;
};

// The bound of an entry published with `tamano`: that size, or the ceiling when it is not
// positive.
[[nodiscard]] Tope tope(std::int64_t tamano);

// Opens the address of a download; called once.
using AbrirFlujo = std::function<std::unique_ptr<https::Flujo>()>;

// A finished download in its partial file. The file goes with the object unless it was placed.
class Bajada {
  public:
    Bajada(std::filesystem::path parcial, std::string sha256);
    ~Bajada();
    Bajada(Bajada&& otra) noexcept;
    Bajada& operator=(Bajada&&) = delete;
    Bajada(const Bajada&) = delete;
    Bajada& operator=(const Bajada&) = delete;

    // The SHA-256 of every byte written, in lower-case hexadecimal.
    [[nodiscard]] const std::string& sha256() const { return sha256_; }

    // Moves the file onto `final`, replacing a file of that name; false, with the file removed,
    // when that name is held by anything but a regular file (a link or a folder put there).
    bool colocar(const std::filesystem::path& final);

    // Removes the file now; a failure to remove it is raised.
    void descartar();

  private:
    std::filesystem::path parcial_;
    std::string sha256_;
};

// Opens the address first, so an unreachable server leaves no file, then streams the body into
// `parcial`, a new file of the owner alone (a leftover of that name is removed first, and the
// creation refuses whatever takes the name in between). Excedida once more than `tope` bytes
// have arrived. On any failure the partial file is removed and the error goes on, unless removing
// it fails: then that error is raised instead.
[[nodiscard]] Bajada bajar(const AbrirFlujo& abrir, const std::filesystem::path& parcial,
                           const Tope& tope);

// A new folder "PREFIJO-PID-XXXXXX" in the temporary folder, readable by its owner alone; PID is
// this process's id, so that a later run can tell an abandoned folder from a busy one.
[[nodiscard]] std::filesystem::path carpeta_privada(std::string_view prefijo);

// Whether `carpeta` has the form carpeta_privada gives with `prefijo`.
[[nodiscard]] bool es_carpeta_privada(const std::filesystem::path& carpeta,
                                      std::string_view prefijo);

// Removes, with what they hold, the private folders of `prefijo` in the temporary folder whose
// process has ended: what a download killed halfway left. Folders of a live process, of another
// user or of another form stay. Failures are ignored.
void barrer_abandonadas(std::string_view prefijo) noexcept;

// Removes, with what they hold, this process's own private folders of `prefijo`: for a process
// that is about to end in the middle of a download. Folders of another user, or links, stay even
// when their name is this process's. Failures are ignored.
void quitar_propias(std::string_view prefijo) noexcept;

namespace detalle {

// barrer_abandonadas in `temporal`.
void barrer_abandonadas_en(const std::filesystem::path& temporal, std::string_view prefijo);

}  // namespace detalle
}  // namespace vendrasil_comun::descarga
