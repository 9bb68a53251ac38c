#include "plataforma/procesos.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <span>
#include <sstream>
#include <string_view>
#include <system_error>
#include <utility>

#include "plataforma/descriptor.h"
#include "plataforma/entorno.h"

namespace plataforma {
namespace {

[[noreturn]] void fallar_sistema(int error, const std::string& que) {
    throw std::system_error(error, std::generic_category(), que);
}

struct Tubo {
    Descriptor lectura;
    Descriptor escritura;
};

Tubo tubo() {
    std::array<int, 2> extremos{};
    if (::pipe2(extremos.data(), O_CLOEXEC) != 0) {
        fallar_sistema(errno, "No se pudo crear un tubo entre procesos");
    }
    return {Descriptor(extremos[0]), Descriptor(extremos[1])};
}

void sin_bloqueo(const Descriptor& descriptor) {
    const int banderas = ::fcntl(descriptor.fd(), F_GETFL);
    ::fcntl(descriptor.fd(), F_SETFL, banderas | O_NONBLOCK);
}

std::string minusculas(std::string texto) {
    std::transform(texto.begin(), texto.end(), texto.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return texto;
}

bool es_programa_de_windows(const std::filesystem::path& ruta) {
    if (minusculas(ruta.extension().string()) != ".exe") {
        return false;
    }
    std::ifstream archivo(ruta, std::ios::binary);
    std::array<char, 2> firma{};
    return archivo.read(firma.data(), firma.size()) && firma[0] == 'M' && firma[1] == 'Z';
}

bool ejecutable(const std::filesystem::path& ruta) {
    struct stat datos {};
    return ::stat(ruta.c_str(), &datos) == 0 && S_ISREG(datos.st_mode) &&
           ::access(ruta.c_str(), X_OK) == 0;
}

// A bare program name is looked up in the absolute folders of PATH; a relative PATH entry
// would make the program depend on the working folder.
std::string ruta_del_programa(const std::string& nombre) {
    if (nombre.find('/') != std::string::npos) {
        return nombre;
    }
    std::istringstream carpetas(variable_del_proceso("PATH").value_or("/usr/bin:/bin"));
    for (std::string carpeta; std::getline(carpetas, carpeta, ':');) {
        const std::filesystem::path candidato = std::filesystem::path(carpeta) / nombre;
        if (candidato.is_absolute() && ejecutable(candidato)) {
            return candidato.string();
        }
    }
    fallar_sistema(ENOENT, "No se encontró el programa «" + nombre + "»");
}

std::vector<std::string> orden_efectiva(const std::vector<std::string>& orden) {
    if (orden.empty() || orden.front().empty()) {
        throw std::invalid_argument("No se indicó ningún programa que ejecutar.");
    }
    if (!es_programa_de_windows(orden.front())) {
        return orden;
    }
    const auto lanzador = variable_del_proceso(VARIABLE_LANZADOR);
    if (!lanzador || lanzador->empty()) {
        throw SinLanzador(orden.front());
    }
    std::vector<std::string> con_lanzador{*lanzador};
    con_lanzador.insert(con_lanzador.end(), orden.begin(), orden.end());
    return con_lanzador;
}

// Everything the child needs, made before the process is created: after a fork only
// async-signal-safe calls are allowed.
class Preparada {
  public:
    Preparada(const std::vector<std::string>& orden, const std::optional<Entorno>& entorno)
        : argumentos_(orden_efectiva(orden)),
          nombre_(orden.front()),
          programa_(ruta_del_programa(argumentos_.front())) {
        for (auto& argumento : argumentos_) {
            punteros_argumentos_.push_back(argumento.data());
        }
        punteros_argumentos_.push_back(nullptr);
        if (entorno) {
            for (const auto& [nombre, valor] : *entorno) {
                variables_.push_back(nombre);
                variables_.back().append("=").append(valor);
            }
            for (auto& variable : variables_) {
                punteros_entorno_.push_back(variable.data());
            }
            punteros_entorno_.push_back(nullptr);
        }
    }
    Preparada(const Preparada&) = delete;
    Preparada& operator=(const Preparada&) = delete;

    [[nodiscard]] const std::string& programa() const { return programa_; }
    // The program asked for, also when a launcher runs it.
    [[nodiscard]] const std::string& nombre() const { return nombre_; }
    [[nodiscard]] char* const* argv() const { return punteros_argumentos_.data(); }
    [[nodiscard]] char* const* envp() const {
        return punteros_entorno_.empty() ? environ : punteros_entorno_.data();
    }

  private:
    std::vector<std::string> argumentos_;
    std::string nombre_;
    std::string programa_;
    std::vector<std::string> variables_;
    std::vector<char*> punteros_argumentos_;
    std::vector<char*> punteros_entorno_;
};

ssize_t escribir_sin_sigpipe(int fd, std::string_view bytes);

[[noreturn]] void fallar_inicio(int error, const Preparada& preparada) {
    fallar_sistema(error, "No se pudo iniciar «" + preparada.nombre() + "»");
}

// A started child process and the group it runs in (its own, unless a watcher leads it). Until
// it has been waited for, letting go of it ends its whole group and reaps it, so no error path
// leaves a process running or a zombie behind.
class Hijo {
  public:
    Hijo(pid_t pid, pid_t grupo) : pid_(pid), grupo_(grupo) {}
    ~Hijo() {
        if (pid_ > 0) {
            ::kill(-grupo_, SIGKILL);
            int estado = 0;
            while (::waitpid(pid_, &estado, 0) < 0 && errno == EINTR) {
            }
        }
    }
    Hijo(const Hijo&) = delete;
    Hijo& operator=(const Hijo&) = delete;

    [[nodiscard]] pid_t pid() const { return pid_; }
    [[nodiscard]] pid_t grupo() const { return grupo_; }

    int esperar() {
        int estado = 0;
        pid_t esperado = 0;
        do {
            esperado = ::waitpid(pid_, &estado, 0);
        } while (esperado < 0 && errno == EINTR);
        // Waited for or not, the id is no longer ours to signal: it may belong to another
        // process by now.
        pid_ = -1;
        if (esperado < 0) {
            fallar_sistema(errno, "No se pudo esperar al proceso");
        }
        return WIFSIGNALED(estado) ? -WTERMSIG(estado) : WEXITSTATUS(estado);
    }

  private:
    pid_t pid_;
    pid_t grupo_;
};

// Runs in the watcher: the decimal number that follows `blancos` blanks from `desde` (0 when none).
long numero_tras(const char* desde, const char* fin, int blancos) {
    const char* c = desde;
    for (int saltos = 0; saltos < blancos && c < fin; ++c) {
        saltos += *c == ' ' ? 1 : 0;
    }
    long numero = 0;
    for (; c < fin && *c >= '0' && *c <= '9'; ++c) {
        numero = numero * 10 + (*c - '0');
    }
    return numero;
}

// Runs in the watcher, after fork: only async-signal-safe calls. Whether a process other than
// this one is left in this one's group; ends each it finds. A process that has ended and waits
// to be reaped counts as gone, but not one whose first thread alone has ended: it shows as ended
// while its other threads still run.
bool quedan_en_el_grupo() {
    const pid_t propio = ::getpid();
    const int carpeta = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (carpeta < 0) {
        return false;
    }
    bool quedan = false;
    alignas(8) std::array<char, 8192> entradas{};
    for (;;) {
        const long leidos = ::syscall(SYS_getdents64, carpeta, entradas.data(), entradas.size());
        if (leidos <= 0) {
            break;
        }
        for (long i = 0; i < leidos;) {
            const auto* entrada = reinterpret_cast<const char*>(entradas.data() + i);
            unsigned short largo = 0;
            std::memcpy(&largo, entrada + 16, sizeof largo);  // d_reclen
            const char* nombre = entrada + 19;                // d_name
            i += largo;
            pid_t pid = 0;
            for (const char* c = nombre; *c != '\0'; ++c) {
                pid = *c >= '0' && *c <= '9' ? pid * 10 + (*c - '0') : -1;
                if (pid < 0) {
                    break;
                }
            }
            if (pid <= 0 || pid == propio) {
                continue;
            }
            // "/proc/", the id (at most 10 digits) and "/stat".
            std::array<char, 32> ruta{};
            std::array<char, 512> estado{};
            const std::size_t cifras = std::min<std::size_t>(std::strlen(nombre), 10);
            std::memcpy(ruta.data(), "/proc/", 6);
            std::memcpy(ruta.data() + 6, nombre, cifras);
            std::memcpy(ruta.data() + 6 + cifras, "/stat", 6);
            const int archivo = ::open(ruta.data(), O_RDONLY | O_CLOEXEC);
            if (archivo < 0) {
                continue;
            }
            const ssize_t bytes = ::read(archivo, estado.data(), estado.size() - 1);
            ::close(archivo);
            if (bytes <= 0) {
                continue;
            }
            // "pid (name) state ppid pgrp ...": the name may hold anything, so read after its
            // last parenthesis.
            const char* cierre = nullptr;
            for (const char* c = estado.data(); c < estado.data() + bytes; ++c) {
                cierre = *c == ')' ? c : cierre;
            }
            if (cierre == nullptr || cierre + 2 >= estado.data() + bytes) {
                continue;
            }
            // From the state on: the group is two fields further, the number of threads 17.
            const char* fin = estado.data() + bytes;
            const char situacion = cierre[2];
            if (numero_tras(cierre + 2, fin, 2) != propio) {
                continue;
            }
            const bool acabado =
                (situacion == 'Z' || situacion == 'X') && numero_tras(cierre + 2, fin, 17) <= 1;
            if (!acabado) {
                ::kill(pid, SIGKILL);
                quedan = true;
            }
        }
    }
    ::close(carpeta);
    return quedan;
}

// Runs in the watcher, after fork. The descriptor, or a copy above the standard streams when it is
// one of their numbers (a caller started with them closed), since those are put on /dev/null.
int encima_de_los_flujos(int fd) {
    return fd >= 0 && fd <= STDERR_FILENO ? ::fcntl(fd, F_DUPFD, STDERR_FILENO + 1) : fd;
}

// Runs in the watcher, after fork: only async-signal-safe calls. Leads a group of its own, keeps
// only `aviso` and `retener` open, and waits: a byte means the caller ended as it should; the end
// of the pipe without one, that it was killed, and then the group goes too.
[[noreturn]] void vigilar(int aviso, int retener) {
    ::setpgid(0, 0);
    struct sigaction ignorar {};
    ignorar.sa_handler = SIG_IGN;
    // What reaches the group on its way to the program is not for the watcher.
    for (const int senal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU,
                            SIGUSR1, SIGUSR2, SIGALRM}) {
        ::sigaction(senal, &ignorar, nullptr);
    }
    sigset_t ninguna;
    sigemptyset(&ninguna);
    ::sigprocmask(SIG_SETMASK, &ninguna, nullptr);
    aviso = encima_de_los_flujos(aviso);
    retener = encima_de_los_flujos(retener);
    const int nulo = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3 && nulo >= 0; ++fd) {
        ::dup2(nulo, fd);
    }
    std::array<int, 2> guardar{std::min(aviso, retener), std::max(aviso, retener)};
    unsigned desde = 3;
    for (const int fd : guardar) {
        if (fd >= static_cast<int>(desde)) {
            if (fd > static_cast<int>(desde)) {
                ::close_range(desde, static_cast<unsigned>(fd) - 1, 0);
            }
            desde = static_cast<unsigned>(fd) + 1;
        }
    }
    ::close_range(desde, ~0U, 0);
    char byte = 0;
    ssize_t leidos = 0;
    do {
        leidos = ::read(aviso, &byte, 1);
    } while (leidos < 0 && errno == EINTR);
    if (leidos == 1) {
        ::_exit(0);
    }
    const timespec pausa{0, 10'000'000};
    while (quedan_en_el_grupo()) {
        ::nanosleep(&pausa, nullptr);
    }
    ::_exit(0);
}

// The watcher of a program tied to this process (OpcionesEjecucion::atado): its id is the group
// the program joins. Let go of normally, it is told to end and reaped.
class Vigia {
  public:
    explicit Vigia(int retener) {
        std::array<int, 2> extremos{};
        if (::pipe2(extremos.data(), O_CLOEXEC) != 0) {
            fallar_sistema(errno, "No se pudo crear un tubo entre procesos");
        }
        Descriptor lectura(extremos[0]);
        aviso_ = Descriptor(extremos[1]);
        // Every signal waits until the watcher has set its own handling.
        sigset_t todas;
        sigfillset(&todas);
        sigset_t anterior;
        ::pthread_sigmask(SIG_BLOCK, &todas, &anterior);
        pid_ = ::fork();
        if (pid_ == 0) {
            vigilar(lectura.fd(), retener);
        }
        const int error = errno;
        ::pthread_sigmask(SIG_SETMASK, &anterior, nullptr);
        if (pid_ < 0) {
            fallar_sistema(error, "No se pudo iniciar el vigía del proceso");
        }
        // Both sides set the group, so that it exists before either goes on.
        ::setpgid(pid_, pid_);
    }
    ~Vigia() {
        escribir_sin_sigpipe(aviso_.fd(), "F");
        aviso_.cerrar();
        int estado = 0;
        while (::waitpid(pid_, &estado, 0) < 0 && errno == EINTR) {
        }
    }
    Vigia(const Vigia&) = delete;
    Vigia& operator=(const Vigia&) = delete;

    [[nodiscard]] pid_t grupo() const { return pid_; }

  private:
    pid_t pid_ = -1;
    Descriptor aviso_;
};

class AccionesDeInicio {
  public:
    AccionesDeInicio() { ::posix_spawn_file_actions_init(&acciones_); }
    ~AccionesDeInicio() { ::posix_spawn_file_actions_destroy(&acciones_); }
    AccionesDeInicio(const AccionesDeInicio&) = delete;
    AccionesDeInicio& operator=(const AccionesDeInicio&) = delete;
    posix_spawn_file_actions_t* get() { return &acciones_; }

  private:
    posix_spawn_file_actions_t acciones_{};
};

class AtributosDeInicio {
  public:
    AtributosDeInicio() { ::posix_spawnattr_init(&atributos_); }
    ~AtributosDeInicio() { ::posix_spawnattr_destroy(&atributos_); }
    AtributosDeInicio(const AtributosDeInicio&) = delete;
    AtributosDeInicio& operator=(const AtributosDeInicio&) = delete;
    posix_spawnattr_t* get() { return &atributos_; }

  private:
    posix_spawnattr_t atributos_{};
};

constexpr std::array SENALES_A_RESTABLECER{SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD};

sigset_t senales_a_restablecer() {
    sigset_t conjunto;
    sigemptyset(&conjunto);
    for (const int senal : SENALES_A_RESTABLECER) {
        sigaddset(&conjunto, senal);
    }
    return conjunto;
}

// The collected output of one stream, kept up to TOPE_CAPTURA_BYTES; done once the writer
// closed it.
struct Recogida {
    Descriptor descriptor;
    std::string* destino = nullptr;

    // Takes one piece of what is there, at most `maximo` bytes, so that a program that floods
    // its output never keeps the caller from watching the clock. Gives how many bytes were read;
    // 0 when nothing is there now, or when the stream is exhausted or failed (then it closes).
    std::size_t leer(std::size_t maximo = PIEZA) {
        std::array<char, PIEZA> trozo{};
        ssize_t leidos = 0;
        do {
            leidos = ::read(descriptor.fd(), trozo.data(), std::min(maximo, trozo.size()));
        } while (leidos < 0 && errno == EINTR);
        if (leidos < 0 && errno == EAGAIN) {
            return 0;
        }
        if (leidos <= 0) {
            descriptor.cerrar();
            return 0;
        }
        const auto llegados = static_cast<std::size_t>(leidos);
        // Beyond the bound the bytes are read all the same, or the program would block on a
        // full pipe, and dropped.
        destino->append(trozo.data(), std::min(llegados, TOPE_CAPTURA_BYTES - destino->size()));
        return llegados;
    }

    // What the pipe holds now and no more: a process the program left behind may keep it open
    // and go on writing.
    void vaciar() {
        int quedan = 0;
        if (!descriptor.abierto() || ::ioctl(descriptor.fd(), FIONREAD, &quedan) != 0) {
            return;
        }
        for (auto resta = static_cast<std::size_t>(std::max(quedan, 0)); resta > 0;) {
            const std::size_t leidos = leer(resta);
            if (leidos == 0) {
                return;
            }
            resta -= std::min(leidos, resta);
        }
    }

  private:
    static constexpr std::size_t PIEZA = 65536;
};

// Writes to a pipe whose reader may have gone: the SIGPIPE that would end this process is
// blocked on this thread and taken back before returning.
ssize_t escribir_sin_sigpipe(int fd, std::string_view bytes) {
    sigset_t tuberia;
    sigemptyset(&tuberia);
    sigaddset(&tuberia, SIGPIPE);
    sigset_t anterior;
    ::pthread_sigmask(SIG_BLOCK, &tuberia, &anterior);
    const ssize_t escritos = ::write(fd, bytes.data(), bytes.size());
    if (escritos < 0 && errno == EPIPE) {
        const timespec nada{};
        while (::sigtimedwait(&tuberia, nullptr, &nada) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &anterior, nullptr);
    return escritos;
}

// Signals that, while the program runs, are passed on to its whole group instead of acting on
// this process: blocked on this thread from before the start, read from a descriptor while
// waiting. What arrives after the program ended is dropped before the mask is restored.
class Reenvio {
  public:
    explicit Reenvio(const std::vector<int>& senales) {
        if (senales.empty()) {
            return;
        }
        sigset_t conjunto;
        sigemptyset(&conjunto);
        for (const int senal : senales) {
            // A signal this process was started ignoring (a build under nohup, a job started in
            // the background) stays ignored: passed on, it would end what it was meant to spare.
            struct sigaction actual {};
            if (::sigaction(senal, nullptr, &actual) != 0 || actual.sa_handler != SIG_IGN) {
                sigaddset(&conjunto, senal);
            }
        }
        if (::pthread_sigmask(SIG_BLOCK, &conjunto, &anterior_) != 0) {
            fallar_sistema(EINVAL, "No se pudieron retener las señales");
        }
        activo_ = true;
        descriptor_ = Descriptor(::signalfd(-1, &conjunto, SFD_CLOEXEC | SFD_NONBLOCK));
        if (!descriptor_.abierto()) {
            const int error = errno;
            ::pthread_sigmask(SIG_SETMASK, &anterior_, nullptr);
            activo_ = false;
            fallar_sistema(error, "No se pudieron retener las señales");
        }
    }
    ~Reenvio() {
        if (activo_) {
            pasar(0);
            ::pthread_sigmask(SIG_SETMASK, &anterior_, nullptr);
        }
    }
    Reenvio(const Reenvio&) = delete;
    Reenvio& operator=(const Reenvio&) = delete;

    [[nodiscard]] int fd() const { return descriptor_.fd(); }

    // Sends what arrived to the group `grupo`; with 0, drops it.
    void pasar(pid_t grupo) const {
        signalfd_siginfo recibida{};
        while (::read(descriptor_.fd(), &recibida, sizeof recibida) ==
               static_cast<ssize_t>(sizeof recibida)) {
            if (grupo > 0) {
                ::kill(-grupo, static_cast<int>(recibida.ssi_signo));
            }
        }
    }

  private:
    bool activo_ = false;
    sigset_t anterior_{};
    Descriptor descriptor_;
};

class Vigilancia {
  public:
    Vigilancia(Hijo& hijo, const OpcionesEjecucion& opciones, const Preparada& preparada,
               const Reenvio& reenvio)
        : hijo_(hijo), opciones_(opciones), preparada_(preparada), reenvio_(reenvio) {
        const auto fd = static_cast<int>(::syscall(SYS_pidfd_open, hijo.pid(), 0));
        if (fd < 0) {
            fallar_sistema(errno, "No se pudo vigilar el proceso");
        }
        fin_ = Descriptor(fd);
        if (opciones.limite) {
            plazo_ = std::chrono::steady_clock::now() + *opciones.limite;
        }
    }

    Terminado seguir(Descriptor entrada, Descriptor salida, Descriptor errores) {
        Terminado terminado;
        std::string_view pendiente =
            opciones_.entrada ? std::string_view(*opciones_.entrada) : std::string_view();
        std::array<Recogida, 2> recogidas{Recogida{std::move(salida), &terminado.salida},
                                          Recogida{std::move(errores), &terminado.errores}};
        for (auto& recogida : recogidas) {
            if (recogida.descriptor.abierto()) {
                sin_bloqueo(recogida.descriptor);
            }
        }
        if (entrada.abierto()) {
            sin_bloqueo(entrada);
        }
        for (;;) {
            if (entrada.abierto() && pendiente.empty()) {
                entrada.cerrar();
            }
            std::array<pollfd, 5> vigilados{
                pollfd{fin_.fd(), POLLIN, 0},
                pollfd{recogidas[0].descriptor.fd(), POLLIN, 0},
                pollfd{recogidas[1].descriptor.fd(), POLLIN, 0},
                pollfd{entrada.fd(), POLLOUT, 0},
                pollfd{reenvio_.fd(), POLLIN, 0},
            };
            const int listos = ::poll(vigilados.data(), vigilados.size(), espera());
            if (listos < 0 && errno != EINTR) {
                fallar_sistema(errno, "No se pudo vigilar el proceso");
            }
            if (listos > 0) {
                atender(vigilados, recogidas, entrada, pendiente);
                if (vigilados[4].revents != 0) {
                    reenvio_.pasar(hijo_.grupo());
                }
            }
            if (listos > 0 && vigilados[0].revents != 0) {
                // The program ended: what it wrote is in the pipes now; a process it left
                // behind may keep them open, so take what is there and stop.
                for (auto& recogida : recogidas) {
                    recogida.vaciar();
                }
                terminado.codigo = hijo_.esperar();
                return terminado;
            }
            if (opciones_.limite && std::chrono::steady_clock::now() >= plazo_) {
                throw TiempoAgotado(preparada_.nombre(), *opciones_.limite);
            }
        }
    }

  private:
    static void atender(const std::array<pollfd, 5>& vigilados, std::array<Recogida, 2>& recogidas,
                        const Descriptor& entrada, std::string_view& pendiente) {
        for (std::size_t i = 0; i < recogidas.size(); ++i) {
            if (vigilados.at(i + 1).revents != 0) {
                recogidas.at(i).leer();
            }
        }
        if (vigilados[3].revents == 0) {
            return;
        }
        const ssize_t escritos = escribir_sin_sigpipe(entrada.fd(), pendiente);
        if (escritos > 0) {
            pendiente.remove_prefix(static_cast<std::size_t>(escritos));
        } else if (!(escritos < 0 && (errno == EAGAIN || errno == EINTR))) {
            pendiente = {};  // the program closed its input: the rest is not wanted
        }
    }

    [[nodiscard]] int espera() const {
        if (!opciones_.limite) {
            return -1;
        }
        const auto resta =
            std::chrono::ceil<std::chrono::milliseconds>(plazo_ - std::chrono::steady_clock::now());
        return static_cast<int>(
            std::clamp<std::chrono::milliseconds::rep>(resta.count(), 0, 60'000));
    }

    Hijo& hijo_;
    const OpcionesEjecucion& opciones_;
    const Preparada& preparada_;
    const Reenvio& reenvio_;
    Descriptor fin_;
    std::chrono::steady_clock::time_point plazo_;  // only with a limit
};

void comprobar_accion(int error) {
    if (error != 0) {
        fallar_sistema(error, "No se pudo preparar el inicio del proceso");
    }
}

}  // namespace

namespace {

std::string en_segundos(std::chrono::milliseconds limite) {
    const auto segundos = std::chrono::ceil<std::chrono::seconds>(limite).count();
    return std::to_string(segundos) + (segundos == 1 ? " segundo" : " segundos");
}

}  // namespace

TiempoAgotado::TiempoAgotado(const std::string& programa, std::chrono::milliseconds limite)
    : std::runtime_error("«" + programa + "» no terminó en " + en_segundos(limite) +
                         " y se detuvo junto con los procesos que había iniciado.") {}

SinLanzador::SinLanzador(const std::string& programa)
    : std::runtime_error("No se puede ejecutar el programa de Windows «" + programa +
                         "»: la variable de entorno " + VARIABLE_LANZADOR +
                         " no nombra el programa que lo ejecuta en este sistema.") {}

Terminado ejecutar(const std::vector<std::string>& orden, const OpcionesEjecucion& opciones) {
    const Preparada preparada(orden, opciones.entorno);
    AccionesDeInicio acciones;
    AtributosDeInicio atributos;
    Tubo entrada;
    Tubo salida;
    Tubo errores;
    if (opciones.entrada) {
        entrada = tubo();
        comprobar_accion(
            ::posix_spawn_file_actions_adddup2(acciones.get(), entrada.lectura.fd(), 0));
    } else {
        comprobar_accion(
            ::posix_spawn_file_actions_addopen(acciones.get(), 0, "/dev/null", O_RDONLY, 0));
    }
    if (opciones.capturar) {
        salida = tubo();
        errores = tubo();
        comprobar_accion(
            ::posix_spawn_file_actions_adddup2(acciones.get(), salida.escritura.fd(), 1));
        comprobar_accion(
            ::posix_spawn_file_actions_adddup2(acciones.get(), errores.escritura.fd(), 2));
    }
    if (opciones.salida_a) {
        comprobar_accion(::posix_spawn_file_actions_addopen(
            acciones.get(), 1, opciones.salida_a->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    }
    comprobar_accion(::posix_spawn_file_actions_addclosefrom_np(acciones.get(), 3));
    if (opciones.carpeta) {
        comprobar_accion(
            ::posix_spawn_file_actions_addchdir_np(acciones.get(), opciones.carpeta->c_str()));
    }
    const sigset_t por_omision = senales_a_restablecer();
    sigset_t ninguna;
    sigemptyset(&ninguna);
    std::optional<Vigia> vigia;
    if (opciones.atado) {
        vigia.emplace(opciones.retener);
    }
    comprobar_accion(::posix_spawnattr_setpgroup(atributos.get(), vigia ? vigia->grupo() : 0));
    comprobar_accion(::posix_spawnattr_setsigdefault(atributos.get(), &por_omision));
    comprobar_accion(::posix_spawnattr_setsigmask(atributos.get(), &ninguna));
    comprobar_accion(::posix_spawnattr_setflags(
        atributos.get(), POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK));

    const Reenvio reenvio(opciones.reenviar);
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, preparada.programa().c_str(), acciones.get(),
                                    atributos.get(), preparada.argv(), preparada.envp());
    if (error != 0) {
        fallar_inicio(error, preparada);
    }
    Hijo hijo(pid, vigia ? vigia->grupo() : pid);
    entrada.lectura.cerrar();
    salida.escritura.cerrar();
    errores.escritura.cerrar();
    Vigilancia vigilancia(hijo, opciones, preparada, reenvio);
    return vigilancia.seguir(std::move(entrada.escritura), std::move(salida.lectura),
                             std::move(errores.lectura));
}

namespace {

// What the intermediate process and the started program tell the caller through the start
// pipe: the program's id, or the error number of a failed step.
struct Aviso {
    char tipo;  // 'P': pid, 'E': error
    int valor;
};

[[noreturn]] void avisar_y_salir(int fd, char tipo, int valor) {
    const Aviso aviso{tipo, valor};
    [[maybe_unused]] const ssize_t escritos = ::write(fd, &aviso, sizeof aviso);
    ::_exit(127);
}

// Runs in the grandchild, after fork: only async-signal-safe calls.
[[noreturn]] void convertirse_en_programa(const Preparada& preparada,
                                          const OpcionesDesprendido& opciones, int nulo,
                                          int aviso) {
    if (::setsid() < 0) {
        avisar_y_salir(aviso, 'E', errno);
    }
    for (int fd = 0; fd < 3; ++fd) {
        // dup2 onto itself would keep the close-on-start mark.
        const int hecho = fd == nulo ? ::fcntl(fd, F_SETFD, 0) : ::dup2(nulo, fd);
        if (hecho < 0) {
            avisar_y_salir(aviso, 'E', errno);
        }
    }
    if (opciones.carpeta && ::chdir(opciones.carpeta->c_str()) != 0) {
        avisar_y_salir(aviso, 'E', errno);
    }
    struct sigaction por_omision {};
    por_omision.sa_handler = SIG_DFL;
    for (const int senal : SENALES_A_RESTABLECER) {
        ::sigaction(senal, &por_omision, nullptr);
    }
    sigset_t ninguna;
    sigemptyset(&ninguna);
    ::sigprocmask(SIG_SETMASK, &ninguna, nullptr);
    // Everything above 2 closes when the program starts; the start pipe stays open until then
    // so that a failure can still be told.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        avisar_y_salir(aviso, 'E', errno);
    }
    ::execve(preparada.programa().c_str(), preparada.argv(), preparada.envp());
    avisar_y_salir(aviso, 'E', errno);
}

}  // namespace

int iniciar_desprendido(const std::vector<std::string>& orden,
                        const OpcionesDesprendido& opciones) {
    const Preparada preparada(orden, opciones.entorno);
    const Descriptor nulo(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (!nulo.abierto()) {
        fallar_sistema(errno, "No se pudo abrir /dev/null");
    }
    Tubo aviso = tubo();
    // The intermediate process starts the program and ends at once, so the program is adopted
    // by the system and never waits as a zombie of ours.
    const pid_t intermedio = ::fork();
    if (intermedio < 0) {
        fallar_inicio(errno, preparada);
    }
    if (intermedio == 0) {
        const pid_t nieto = ::fork();
        if (nieto < 0) {
            avisar_y_salir(aviso.escritura.fd(), 'E', errno);
        }
        if (nieto == 0) {
            convertirse_en_programa(preparada, opciones, nulo.fd(), aviso.escritura.fd());
        }
        const Aviso pid{'P', nieto};
        [[maybe_unused]] const ssize_t escritos = ::write(aviso.escritura.fd(), &pid, sizeof pid);
        ::_exit(0);
    }
    aviso.escritura.cerrar();
    int estado = 0;
    while (::waitpid(intermedio, &estado, 0) < 0 && errno == EINTR) {
    }
    int pid = -1;
    int error = 0;
    for (;;) {
        Aviso leido{};
        const ssize_t leidos = ::read(aviso.lectura.fd(), &leido, sizeof leido);
        if (leidos < 0 && errno == EINTR) {
            continue;
        }
        if (leidos != static_cast<ssize_t>(sizeof leido)) {
            break;
        }
        if (leido.tipo == 'P') {
            pid = leido.valor;
        } else {
            error = leido.valor;
        }
    }
    if (error != 0 || pid < 0) {
        fallar_inicio(error != 0 ? error : ECHILD, preparada);
    }
    return pid;
}

namespace {

// A process that ended but was not yet waited for still answers kill: it is not running.
bool sin_terminar(int pid) {
    std::ifstream estado("/proc/" + std::to_string(pid) + "/stat");
    std::string linea;
    if (!std::getline(estado, linea)) {
        return true;
    }
    const auto cierre = linea.rfind(')');
    return cierre == std::string::npos || cierre + 2 >= linea.size() ||
           (linea[cierre + 2] != 'Z' && linea[cierre + 2] != 'X');
}

}  // namespace

bool vivo(int pid) {
    if (pid <= 0 || (::kill(pid, 0) != 0 && errno != EPERM)) {
        return false;
    }
    return sin_terminar(pid);
}

bool vivo_y_al_alcance(std::int64_t pid) {
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) {
        return false;
    }
    const auto propio = static_cast<pid_t>(pid);
    return ::kill(propio, 0) == 0 && sin_terminar(propio);
}

Entorno entorno_actual() {
    Entorno entorno;
    for (char** variable = environ; *variable != nullptr; ++variable) {  // NOLINT
        const std::string_view texto(*variable);
        const auto igual = texto.find('=');
        if (igual != std::string_view::npos) {
            entorno.emplace(std::string(texto.substr(0, igual)),
                            std::string(texto.substr(igual + 1)));
        }
    }
    return entorno;
}

}  // namespace plataforma
