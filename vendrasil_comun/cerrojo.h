#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "plataforma/descriptor.h"
#include "plataforma/entorno.h"
#include "vendrasil_comun/errores.h"

// A lock between the maker's builds on one computer, so that two builds never run at once
// (several at once run the compiler out of memory and all of them fail). The lock is a file in
// the user's application-data folder that records the holder's process id and description; a
// lock whose holder has ended, or that is older than CADUCA_EN_HORAS, is abandoned and removed.
// A courtesy between builds of one user, not a security measure.
namespace vendrasil_comun::cerrojo {

// A lock older than this many hours is abandoned, whatever its process.
inline constexpr int CADUCA_EN_HORAS = 2;
// Seconds between two attempts while waiting.
inline constexpr int ESPERA = 20;

// The wait outlasted `espera_max`; nothing was taken and the holder's file was left alone.
class TimeoutError : public Error {
  public:
    using Error::Error;
};

struct Opciones {
    // The lock's name: the file name without ".lock". Different names are independent locks.
    std::string nombre = "compilacion";
    // The longest wait, in seconds.
    std::int64_t espera_max = 3600;
    // Receives the notes of a wait and of a removal; empty: one line on standard output.
    std::function<void(const std::string&)> avisar{};

    // Seams, empty meaning the real facility: the environment (for the lock folder), the
    // steady clock the deadline is measured on, the system clock a lock's age is measured on,
    // the pause between attempts, and whether a holder's process is alive.
    plataforma::BuscarVariable entorno{};
    std::function<std::chrono::steady_clock::time_point()> reloj{};
    std::function<std::chrono::system_clock::time_point()> hora{};
    std::function<void(std::chrono::seconds)> dormir{};
    std::function<bool(std::int64_t)> vivo{};
};

// The lock folder: APPDATA when it is set and not empty, else the user's home folder, and below
// it "Vendrasil". Creates nothing.
[[nodiscard]] std::filesystem::path carpeta(const plataforma::BuscarVariable& entorno = {});

// A taken lock, released when the object goes, whatever way the guarded code is left. Only a
// lock that is still this one's own is removed: after an expired lock was taken over by another
// build, the release leaves the other build's file alone. The lock file stays open while held,
// so that its identity cannot pass to a new file.
class Tomado {
  public:
    Tomado(Tomado&& otro) noexcept = default;
    Tomado& operator=(Tomado&&) = delete;
    Tomado(const Tomado&) = delete;
    Tomado& operator=(const Tomado&) = delete;
    ~Tomado();

    // The lock file's path.
    [[nodiscard]] const std::filesystem::path& ruta() const { return ruta_; }
    // The open lock file. The lock counts as held while any process keeps it open, so a process
    // that must hold the lock after this one has gone (the watcher of a build's command) keeps a
    // copy.
    [[nodiscard]] int descriptor() const { return archivo_.fd(); }

  private:
    friend Tomado tomar(std::string_view quien, const Opciones& opciones);
    Tomado(std::filesystem::path ruta, plataforma::Descriptor archivo);

    std::filesystem::path ruta_;
    plataforma::Descriptor archivo_;
};

// Waits until the lock is free and takes it. `quien` is written into the lock file as it stands
// when it is UTF-8, else with each ill-formed sequence replaced by U+FFFD. Raises TimeoutError when
// the wait outlasts `espera_max`; errors of the folder, of the creation or of the write
// (std::system_error, std::filesystem::filesystem_error) reach the caller with nothing taken.
[[nodiscard]] Tomado tomar(std::string_view quien, const Opciones& opciones = {});

namespace detalle {

// Who holds a lock: the triple (0, "", 0.0) stands for a lock that cannot be read.
struct Titular {
    std::int64_t pid = 0;
    std::string nombre;
    double horas = 0.0;

    bool operator==(const Titular&) const = default;
};

// The holder of the lock file at `archivo`, its age measured against `ahora`. Never raises.
[[nodiscard]] Titular quien(const std::filesystem::path& archivo,
                            std::chrono::system_clock::time_point ahora);

// The same, read from a lock file already open.
[[nodiscard]] Titular quien(int descriptor, std::chrono::system_clock::time_point ahora);

// Whether a lock with this holder may be removed: unreadable, expired, or its process gone while no
// process keeps its file open (`retenido`).
[[nodiscard]] bool abandonado(const Titular& titular, const std::function<bool(std::int64_t)>& vivo,
                              bool retenido = false);

}  // namespace detalle

}  // namespace vendrasil_comun::cerrojo
