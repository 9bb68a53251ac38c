#include "vendrasil_comun/cerrojo.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <iostream>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "plataforma/archivo.h"
#include "plataforma/descriptor.h"
#include "plataforma/procesos.h"
#include "plataforma/utf8.h"
#include "vendrasil_comun/rutas.h"

namespace vendrasil_comun::cerrojo {
namespace {

namespace fs = std::filesystem;
// Blanks are Unicode white space.
using plataforma::Descriptor;
using plataforma::utf8::recortar;

[[noreturn]] void fallar(int error, const std::string& que, const fs::path& ruta) {
    throw std::system_error(error, std::generic_category(), que + " " + ruta.string());
}

struct Identidad {
    dev_t dispositivo = 0;
    ino_t nodo = 0;

    bool operator==(const Identidad&) const = default;
};

std::optional<Identidad> identidad_de(const fs::path& ruta) {
    struct stat datos {};
    if (::lstat(ruta.c_str(), &datos) != 0) {
        return std::nullopt;
    }
    return Identidad{datos.st_dev, datos.st_ino};
}

// Judging a lock and removing it, and a holder's release, happen while this side file is held,
// so that of two builds that judged one abandoned lock the second cannot remove the first's
// fresh one: under it, the lock's name can only go from absent to present. Closing the file
// lets go of the turn.
plataforma::Archivo turno(const fs::path& cerrojo) {
    auto archivo =
        plataforma::Archivo::para_anexar(fs::path(cerrojo).concat(".turno"), {.solo_propio = true});
    archivo.bloquear();
    return archivo;
}

// Removes the temporary sibling whatever happens.
class Borrador {
  public:
    explicit Borrador(fs::path ruta) : ruta_(std::move(ruta)) {}
    ~Borrador() { ::unlink(ruta_.c_str()); }
    Borrador(const Borrador&) = delete;
    Borrador& operator=(const Borrador&) = delete;

  private:
    fs::path ruta_;
};

// One attempt at taking the lock. The content goes into a temporary sibling first and the lock
// comes into being by a hard link, which fails when the name exists: no other build ever sees
// the lock without its content. The lock file, still open; none when the lock exists.
std::optional<Descriptor> intentar(const fs::path& ruta, std::string_view quien) {
    std::string plantilla = ruta.string() + ".nuevo-XXXXXX";
    Descriptor archivo(::mkostemp(plantilla.data(), O_CLOEXEC));
    if (!archivo.abierto()) {
        fallar(errno, "no se pudo crear el cerrojo", ruta);
    }
    const Borrador temporal(plantilla);
    // Other builds read the file as UTF-8 and remove one they cannot read as abandoned: a
    // description that is not UTF-8 goes in repaired, or the lock would not hold.
    plataforma::escribir_todo(
        archivo.fd(), std::to_string(::getpid()) + "\n" + plataforma::utf8::reparado(quien) + "\n",
        "no se pudo escribir " + ruta.string());
    // Held before the lock is seen: the lock counts as held while any process keeps this open.
    if (::flock(archivo.fd(), LOCK_EX | LOCK_NB) != 0) {
        fallar(errno, "no se pudo crear el cerrojo", ruta);
    }
    if (::link(plantilla.c_str(), ruta.c_str()) != 0) {
        if (errno == EEXIST) {
            return std::nullopt;
        }
        fallar(errno, "no se pudo crear el cerrojo", ruta);
    }
    return archivo;
}

std::optional<Identidad> identidad_abierta(const Descriptor& archivo) {
    struct stat datos {};
    if (!archivo.abierto() || ::fstat(archivo.fd(), &datos) != 0) {
        return std::nullopt;
    }
    return Identidad{datos.st_dev, datos.st_ino};
}

// The text split at line feeds, carriage returns with a line feed and lone carriage returns.
std::vector<std::string_view> lineas(std::string_view texto) {
    std::vector<std::string_view> partes;
    while (!texto.empty()) {
        const auto fin = texto.find_first_of("\r\n");
        partes.push_back(texto.substr(0, fin));
        if (fin == std::string_view::npos) {
            break;
        }
        const bool crlf = texto[fin] == '\r' && fin + 1 < texto.size() && texto[fin + 1] == '\n';
        texto.remove_prefix(fin + (crlf ? 2 : 1));
    }
    return partes;
}

// A decimal integer with blanks around it and an optional sign.
std::optional<std::int64_t> entero(std::string_view texto) {
    texto = recortar(texto);
    bool negativo = false;
    if (!texto.empty() && (texto.front() == '+' || texto.front() == '-')) {
        negativo = texto.front() == '-';
        texto.remove_prefix(1);
    }
    if (texto.empty() || texto.front() < '0' || texto.front() > '9') {
        return std::nullopt;
    }
    std::int64_t valor = 0;
    const auto [fin, error] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
    if (error != std::errc() || fin != texto.data() + texto.size()) {
        return std::nullopt;
    }
    return negativo ? -valor : valor;
}

enum class Juicio { retirado, ocupado };

// Whether some process keeps the lock file open with its hold on it: the holder, or what it left
// to outlive it (the watcher that ends a build's command when its wrapper is killed).
bool retenido(const Descriptor& archivo) {
    if (::flock(archivo.fd(), LOCK_SH | LOCK_NB) == 0) {
        ::flock(archivo.fd(), LOCK_UN);
        return false;
    }
    return errno == EWOULDBLOCK;
}

// What is in the lock's place when its holder cannot be read; none when it reads, or when the
// entry has gone (then the holder's name is the empty text).
std::optional<std::string> estorbo(const fs::path& ruta, const Opciones& opciones) {
    if (detalle::quien(ruta, opciones.hora()).pid != 0) {
        return std::nullopt;
    }
    std::error_code error;
    const auto estado = fs::symlink_status(ruta, error);
    if (error || !fs::exists(estado)) {
        return std::nullopt;
    }
    return (fs::is_directory(estado) ? "en el lugar del cerrojo hay una carpeta"
                                     : "el cerrojo no se puede leer") +
           std::string(" y no se puede retirar: ") + ruta.string();
}

// The waiting note: who holds the lock, or what stands in its place.
std::string nota_de_espera(const fs::path& ruta, const Opciones& opciones) {
    if (const auto que = estorbo(ruta, opciones)) {
        return "  esperando: " + *que;
    }
    return "  esperando: «" + detalle::quien(ruta, opciones.hora()).nombre + "» está compilando";
}

std::string mensaje_de_espera_agotada(const fs::path& ruta, const Opciones& opciones) {
    const std::string minutos = std::to_string(opciones.espera_max / 60);
    if (auto que = estorbo(ruta, opciones)) {
        que->front() = que->front() == 'e' ? 'E' : que->front();
        return *que + ". Se esperó más de " + minutos + " minutos a que se retirara.";
    }
    return "«" + detalle::quien(ruta, opciones.hora()).nombre + "» lleva compilando más de " +
           minutos + " minutos. No se compila encima para no perder las dos.";
}

// Judges the existing lock and removes it when it is abandoned. A lock that cannot be removed
// counts as taken, so the caller waits its pause instead of trying again at once.
Juicio retirar_si_abandonado(const fs::path& ruta, const Opciones& opciones) {
    const auto en_turno = turno(ruta);
    // Under the turn a name that holds an entry keeps it until this judge removes it; a name
    // without one may get a fresh lock at any moment, made without the turn.
    const auto juzgada = identidad_de(ruta);
    const Descriptor archivo(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    const detalle::Titular titular =
        archivo.abierto() ? detalle::quien(archivo.fd(), opciones.hora()) : detalle::Titular{};
    if (!detalle::abandonado(titular, opciones.vivo, archivo.abierto() && retenido(archivo))) {
        return Juicio::ocupado;
    }
    opciones.avisar("  el cerrojo de " + ruta.filename().string() +
                    " estaba abandonado: se retira");
    if (!juzgada || identidad_de(ruta) != juzgada ||
        (archivo.abierto() && identidad_abierta(archivo) != juzgada)) {
        return Juicio::retirado;  // not the entry judged: try again
    }
    return ::unlink(ruta.c_str()) == 0 || errno == ENOENT ? Juicio::retirado : Juicio::ocupado;
}

// A wait of more seconds than the clock can count (a build script's "as long as it takes") is
// held at a century and a half instead of wrapping round to a deadline in the past.
std::chrono::steady_clock::time_point plazo_desde(std::chrono::steady_clock::time_point ahora,
                                                  std::int64_t espera_max) {
    constexpr std::int64_t TOPE =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::duration::max())
            .count() /
        2;
    return ahora + std::chrono::seconds(std::clamp(espera_max, -TOPE, TOPE));
}

Opciones completas(Opciones opciones) {
    if (!opciones.avisar) {
        opciones.avisar = [](const std::string& texto) { std::cout << texto << std::endl; };
    }
    if (!opciones.reloj) {
        opciones.reloj = [] { return std::chrono::steady_clock::now(); };
    }
    if (!opciones.hora) {
        opciones.hora = [] { return std::chrono::system_clock::now(); };
    }
    if (!opciones.dormir) {
        opciones.dormir = [](std::chrono::seconds pausa) { std::this_thread::sleep_for(pausa); };
    }
    if (!opciones.vivo) {
        opciones.vivo = plataforma::vivo_y_al_alcance;
    }
    return opciones;
}

}  // namespace

fs::path carpeta(const plataforma::BuscarVariable& entorno) {
    const auto buscar =
        entorno ? entorno : plataforma::BuscarVariable(plataforma::variable_del_proceso);
    const auto appdata = buscar("APPDATA");
    if (appdata && !appdata->empty()) {
        return fs::path(*appdata) / rutas::RAIZ;
    }
    const auto perfil = entorno ? buscar("USERPROFILE") : plataforma::variable("USERPROFILE");
    const fs::path personal =
        perfil && !perfil->empty() ? fs::path(*perfil) : plataforma::carpeta_personal();
    return personal / rutas::RAIZ;
}

Tomado::Tomado(fs::path ruta, Descriptor archivo)
    : ruta_(std::move(ruta)), archivo_(std::move(archivo)) {}

Tomado::~Tomado() {
    if (!archivo_.abierto()) {
        return;
    }
    try {
        const auto en_turno = turno(ruta_);
        const auto propia = identidad_abierta(archivo_);
        if (propia && identidad_de(ruta_) == propia) {
            ::unlink(ruta_.c_str());
        }
    } catch (...) {
        // Left behind, the file names this process: other builds remove it once it has ended.
    }
}

Tomado tomar(std::string_view quien, const Opciones& dadas) {
    const Opciones opciones = completas(dadas);
    const fs::path lugar = carpeta(opciones.entorno);
    fs::create_directories(lugar);
    const fs::path ruta = lugar / (opciones.nombre + ".lock");
    const auto plazo = plazo_desde(opciones.reloj(), opciones.espera_max);
    bool avisado = false;
    for (;;) {
        if (auto archivo = intentar(ruta, quien)) {
            return {ruta, std::move(*archivo)};
        }
        if (retirar_si_abandonado(ruta, opciones) == Juicio::retirado) {
            continue;
        }
        if (!avisado) {
            opciones.avisar(nota_de_espera(ruta, opciones));
            avisado = true;
        }
        if (opciones.reloj() > plazo) {
            throw TimeoutError(mensaje_de_espera_agotada(ruta, opciones));
        }
        opciones.dormir(std::chrono::seconds(ESPERA));
    }
}

namespace detalle {

Titular quien(int descriptor, std::chrono::system_clock::time_point ahora) {
    try {
        struct stat datos {};
        if (::fstat(descriptor, &datos) != 0) {
            return {};
        }
        const std::string texto = plataforma::leer_hasta_el_final(descriptor);
        if (!plataforma::utf8::es_valido(texto)) {
            return {};
        }
        const auto partes = lineas(recortar(texto));
        const auto pid = partes.empty() ? std::nullopt : entero(partes.front());
        if (!pid) {
            return {};
        }
        const auto modificado = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(datos.st_mtim.tv_sec) +
                std::chrono::nanoseconds(datos.st_mtim.tv_nsec)));
        const std::chrono::duration<double> edad = ahora - modificado;
        return {*pid, partes.size() >= 2 ? std::string(partes[1]) : "?", edad.count() / 3600.0};
    } catch (const std::exception&) {
        return {};
    }
}

Titular quien(const fs::path& archivo, std::chrono::system_clock::time_point ahora) {
    const Descriptor abierto(::open(archivo.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    return abierto.abierto() ? quien(abierto.fd(), ahora) : Titular{};
}

bool abandonado(const Titular& titular, const std::function<bool(std::int64_t)>& vivo,
                bool retenido) {
    if (titular.pid == 0 || titular.horas > CADUCA_EN_HORAS) {
        return true;
    }
    return !retenido && !(vivo ? vivo(titular.pid) : plataforma::vivo_y_al_alcance(titular.pid));
}

}  // namespace detalle

}  // namespace vendrasil_comun::cerrojo
