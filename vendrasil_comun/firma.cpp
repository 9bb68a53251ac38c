#include "vendrasil_comun/firma.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QList>
#include <QString>
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <system_error>

#include "plataforma/entorno.h"

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX gives no header for it.

namespace vendrasil_comun::firma {
namespace {

constexpr std::size_t TOPE_DE_DETALLE = 400;
// The password travels on this descriptor of the tool, read through /dev/fd.
constexpr int DESCRIPTOR_DE_CLAVE = 3;

[[noreturn]] void fallar(const std::string& que) {
    throw std::system_error(errno, std::generic_category(), que);
}

class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { cerrar(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& otro) noexcept : fd_(std::exchange(otro.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& otro) noexcept {
        if (this != &otro) {
            cerrar();
            fd_ = std::exchange(otro.fd_, -1);
        }
        return *this;
    }
    [[nodiscard]] int fd() const { return fd_; }
    void cerrar() {
        if (fd_ >= 0) {
            ::close(std::exchange(fd_, -1));
        }
    }

  private:
    int fd_ = -1;
};

struct Tuberia {
    Descriptor lectura;
    Descriptor escritura;
};

Tuberia tuberia() {
    std::array<int, 2> extremos{};
    if (::pipe2(extremos.data(), O_CLOEXEC) != 0) {
        fallar("no se pudo crear una tubería");
    }
    return {Descriptor(extremos[0]), Descriptor(extremos[1])};
}

class Acciones {
  public:
    Acciones() {
        if (::posix_spawn_file_actions_init(&acciones_) != 0) {
            throw std::system_error(ENOMEM, std::generic_category(), "posix_spawn");
        }
    }
    ~Acciones() { ::posix_spawn_file_actions_destroy(&acciones_); }
    Acciones(const Acciones&) = delete;
    Acciones& operator=(const Acciones&) = delete;
    void duplicar(int desde, int hacia) {
        comprobar(::posix_spawn_file_actions_adddup2(&acciones_, desde, hacia));
    }
    void abrir(int fd, const char* ruta, int modo) {
        comprobar(::posix_spawn_file_actions_addopen(&acciones_, fd, ruta, modo, 0));
    }
    [[nodiscard]] const posix_spawn_file_actions_t* get() const { return &acciones_; }

  private:
    static void comprobar(int error) {
        if (error != 0) {
            throw std::system_error(error, std::generic_category(), "posix_spawn");
        }
    }
    posix_spawn_file_actions_t acciones_{};
};

// A started child that is always reaped: if the caller leaves early, it is killed first.
class Hijo {
  public:
    explicit Hijo(pid_t pid) : pid_(pid) {}
    ~Hijo() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            esperar();
        }
    }
    Hijo(const Hijo&) = delete;
    Hijo& operator=(const Hijo&) = delete;
    int esperar() {
        int estado = 0;
        while (::waitpid(pid_, &estado, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        if (WIFEXITED(estado)) {
            return WEXITSTATUS(estado);
        }
        return 128 + WTERMSIG(estado);
    }

  private:
    pid_t pid_;
};

struct Resultado {
    int codigo = 0;
    std::string salida;
    std::string errores;
};

void leer_hasta_el_final(Descriptor& salida, std::string& a, Descriptor& errores, std::string& b) {
    std::array<char, 65536> trozo{};
    while (salida.fd() >= 0 || errores.fd() >= 0) {
        std::array<pollfd, 2> vigilados{pollfd{salida.fd(), POLLIN, 0},
                                        pollfd{errores.fd(), POLLIN, 0}};
        if (::poll(vigilados.data(), vigilados.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            fallar("no se pudo leer la salida de la herramienta de firma");
        }
        for (auto [vigilado, destino, descriptor] :
             {std::tuple{vigilados[0], &a, &salida}, std::tuple{vigilados[1], &b, &errores}}) {
            if (vigilado.fd < 0 || vigilado.revents == 0) {
                continue;
            }
            const ssize_t leidos = ::read(vigilado.fd, trozo.data(), trozo.size());
            if (leidos > 0) {
                destino->append(trozo.data(), static_cast<std::size_t>(leidos));
            } else if (leidos == 0 || errno != EINTR) {
                descriptor->cerrar();
            }
        }
    }
}

// Runs the tool with its standard input on the null device and both outputs captured, without a
// time limit. With `clave`, the password waits in a pipe that the tool reads as /dev/fd/3.
Resultado correr(const std::vector<std::string>& orden, const std::optional<std::string>& clave) {
    Tuberia salida = tuberia();
    Tuberia errores = tuberia();
    Tuberia secreto;
    Acciones acciones;
    acciones.abrir(STDIN_FILENO, "/dev/null", O_RDONLY);
    acciones.duplicar(salida.escritura.fd(), STDOUT_FILENO);
    acciones.duplicar(errores.escritura.fd(), STDERR_FILENO);
    if (clave) {
        secreto = tuberia();
        // Written whole before the start: a password is far smaller than a pipe's buffer, and
        // the read end stays open here, so the write never blocks nor raises SIGPIPE.
        if (::fcntl(secreto.escritura.fd(), F_SETFL, O_NONBLOCK) != 0 ||
            ::write(secreto.escritura.fd(), clave->data(), clave->size()) !=
                static_cast<ssize_t>(clave->size())) {
            fallar("no se pudo entregar la contraseña a la herramienta de firma");
        }
        secreto.escritura.cerrar();
        acciones.duplicar(secreto.lectura.fd(), DESCRIPTOR_DE_CLAVE);
    }
    std::vector<char*> argumentos;
    argumentos.reserve(orden.size() + 1);
    for (const std::string& argumento : orden) {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): posix_spawn's signature.
        argumentos.push_back(const_cast<char*>(argumento.c_str()));
    }
    argumentos.push_back(nullptr);
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, orden.front().c_str(), acciones.get(), nullptr,
                                    argumentos.data(), environ);
    if (error != 0) {
        throw std::system_error(error, std::generic_category(),
                                "no se pudo iniciar " + orden.front());
    }
    Hijo hijo(pid);
    salida.escritura.cerrar();
    errores.escritura.cerrar();
    secreto.lectura.cerrar();
    Resultado resultado;
    leer_hasta_el_final(salida.lectura, resultado.salida, errores.lectura, resultado.errores);
    resultado.codigo = hijo.esperar();
    return resultado;
}

std::optional<std::filesystem::path> herramienta(const Opciones& opciones) {
    if (opciones.herramienta) {
        return opciones.herramienta();
    }
    return detalle::herramienta_en_path(plataforma::variable_del_proceso("PATH").value_or(""));
}

std::string valor(std::string_view nombre) {
    return plataforma::variable_del_proceso(nombre).value_or("");
}

bool es_archivo(const std::filesystem::path& ruta) {
    std::error_code error;
    return std::filesystem::is_regular_file(ruta, error);
}

// The signed copy is written into a private folder beside the target (the tool will not write
// over an existing file) and then replaces the target in one step, so the target is never left
// half-written.
class CopiaFirmada {
  public:
    explicit CopiaFirmada(const std::filesystem::path& objetivo) {
        std::error_code error;
        auto carpeta =
            objetivo.parent_path().empty() ? std::filesystem::path(".") : objetivo.parent_path();
        if (!std::filesystem::is_directory(carpeta, error)) {
            carpeta = plataforma::carpeta_temporal();
        }
        std::string plantilla = carpeta / (objetivo.filename().string() + ".firmando-XXXXXX");
        if (::mkdtemp(plantilla.data()) == nullptr) {
            fallar("no se pudo crear la carpeta de la copia firmada junto a " + objetivo.string());
        }
        carpeta_ = plantilla;
        ruta_ = carpeta_ / objetivo.filename();
    }
    ~CopiaFirmada() {
        std::error_code ignorado;
        std::filesystem::remove_all(carpeta_, ignorado);
    }
    CopiaFirmada(const CopiaFirmada&) = delete;
    CopiaFirmada& operator=(const CopiaFirmada&) = delete;
    [[nodiscard]] const std::filesystem::path& ruta() const { return ruta_; }

    void reemplazar(const std::filesystem::path& objetivo) const {
        const auto permisos = std::filesystem::status(objetivo).permissions();
        std::filesystem::permissions(ruta_, permisos);
        const Descriptor archivo(::open(ruta_.c_str(), O_RDONLY | O_CLOEXEC));
        if (archivo.fd() < 0 || ::fsync(archivo.fd()) != 0) {
            fallar("no se pudo asentar " + ruta_.string());
        }
        std::filesystem::rename(ruta_, objetivo);
    }

  private:
    std::filesystem::path carpeta_;
    std::filesystem::path ruta_;
};

std::u32string puntos_de_codigo(const QString& texto) {
    const QList<uint> puntos = texto.toUcs4();
    return {puntos.begin(), puntos.end()};
}

}  // namespace

bool hay_certificado() {
    return !valor(VARIABLE_PFX).empty();
}

std::pair<bool, std::string> firmar(const std::filesystem::path& objetivo,
                                    const Opciones& opciones) {
    const std::string pfx_nombre(VARIABLE_PFX);
    if (!hay_certificado()) {
        return {false, "Sin firmar: no está " + pfx_nombre +
                           ". El cliente verá el aviso de «editor desconocido» de Windows al "
                           "abrirlo."};
    }
    const std::filesystem::path pfx = valor(VARIABLE_PFX);
    if (!es_archivo(pfx)) {
        return {false, "Sin firmar: no existe el certificado " + pfx.string() + "."};
    }
    const std::string clave = valor(VARIABLE_CLAVE);
    if (clave.empty()) {
        return {false, "Sin firmar: está " + pfx_nombre + " pero falta " +
                           std::string(VARIABLE_CLAVE) + "."};
    }
    const auto ruta_herramienta = herramienta(opciones);
    if (!ruta_herramienta) {
        return {false, "Sin firmar: no se encontró signtool.exe. Viene con el SDK de Windows 10."};
    }
    const CopiaFirmada copia(objetivo);
    std::vector<std::string> orden{ruta_herramienta->string(),
                                   "sign",
                                   "-h",
                                   "sha256",
                                   "-pkcs12",
                                   pfx.string(),
                                   "-readpass",
                                   "/dev/fd/" + std::to_string(DESCRIPTOR_DE_CLAVE)};
    if (opciones.sello.empty()) {
        orden.insert(orden.end(), {"-ts", std::string(SELLO)});
    } else {
        orden.insert(orden.end(), opciones.sello.begin(), opciones.sello.end());
    }
    orden.insert(orden.end(), {"-in", objetivo.string(), "-out", copia.ruta().string()});
    const Resultado resultado = correr(orden, clave);
    if (resultado.codigo != 0) {
        return {false, "signtool falló:\n" +
                           detalle::salida_limpia(resultado.salida + resultado.errores, clave)};
    }
    copia.reemplazar(objetivo);
    return {true,
            "Firmado con " + pfx.filename().string() + " y sellado en " + std::string(SELLO) + "."};
}

bool esta_firmado(const std::filesystem::path& objetivo, const Opciones& opciones) {
    const auto ruta_herramienta = herramienta(opciones);
    if (!ruta_herramienta || !es_archivo(objetivo)) {
        return false;
    }
    std::vector<std::string> orden{ruta_herramienta->string(), "verify"};
    orden.insert(orden.end(), opciones.confianza.begin(), opciones.confianza.end());
    orden.insert(orden.end(), {"-in", objetivo.string()});
    return correr(orden, std::nullopt).codigo == 0;
}

namespace detalle {

std::optional<std::filesystem::path> herramienta_en_path(std::string_view path) {
    std::size_t desde = 0;
    while (desde <= path.size()) {
        const std::size_t hasta = std::min(path.find(':', desde), path.size());
        const std::filesystem::path carpeta(path.substr(desde, hasta - desde));
        desde = hasta + 1;
        // A relative entry would make the tool depend on the current folder.
        if (!carpeta.is_absolute()) {
            continue;
        }
        const auto candidata = carpeta / "osslsigncode";
        if (es_archivo(candidata) && ::access(candidata.c_str(), X_OK) == 0) {
            return candidata;
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> signtool_en_kits(const std::filesystem::path& kits) {
    std::error_code error;
    if (!std::filesystem::is_directory(kits, error)) {
        return std::nullopt;
    }
    std::vector<std::pair<std::u32string, std::filesystem::path>> carpetas;
    for (const auto& entrada : std::filesystem::directory_iterator(kits, error)) {
        const QString nombre = QString::fromStdString(entrada.path().filename().string());
        carpetas.emplace_back(puntos_de_codigo(nombre.toCaseFolded()), entrada.path());
    }
    std::sort(carpetas.begin(), carpetas.end(),
              [](const auto& una, const auto& otra) { return una.first > otra.first; });
    for (const auto& [clave, carpeta] : carpetas) {
        const auto candidata = carpeta / "x64" / "signtool.exe";
        if (es_archivo(candidata)) {
            return candidata;
        }
    }
    return std::nullopt;
}

std::string salida_limpia(std::string_view salida, std::string_view clave) {
    QString texto = QString::fromLocal8Bit(salida.data(), static_cast<qsizetype>(salida.size()));
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QString secreto =
        QString::fromLocal8Bit(clave.data(), static_cast<qsizetype>(clave.size()));
    if (!secreto.isEmpty()) {
        texto.replace(secreto, QStringLiteral("…"));
    }
    std::u32string puntos = puntos_de_codigo(texto.trimmed());
    if (puntos.size() > TOPE_DE_DETALLE) {
        puntos.resize(TOPE_DE_DETALLE);
    }
    return QString::fromUcs4(puntos.data(), static_cast<qsizetype>(puntos.size())).toStdString();
}

}  // namespace detalle

}  // namespace vendrasil_comun::firma
