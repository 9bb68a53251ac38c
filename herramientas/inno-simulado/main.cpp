// inno-simulado INSTALADOR.exe [/VERYSILENT] [/SUPPRESSMSGBOXES] [/NORESTART]
//               [/RESTARTAPPLICATIONS]
//
// Plays the Inno Setup installer INSTALADOR.exe as its script (the RCDATA resource "SIMULACION")
// tells: waits, installs its files under APPDATA/Programs, writes its uninstall entry under
// HKEY_CURRENT_USER, may leave a child process behind, and ends with the script's exit code.
// Without /VERYSILENT or /SILENT its wizard is visible: it says so on standard error, where the
// message boxes also go unless suppressed. While the program's running guard is held, it
// installs nothing and ends with 1, as an installer with an AppMutex does. It
// is what VENDRASIL_LANZADOR_EXE names in tests. When VENDRASIL_DIARIO_SIMULADO names a file, a
// JSON line with what this run received (arguments, open descriptors, own session) is appended
// to it at the end.
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "herramientas/inno-simulado/guion.h"
#include "plataforma/entorno.h"
#include "plataforma/escritura_atomica.h"
#include "plataforma/procesos.h"
#include "plataforma/recursos_pe.h"
#include "plataforma/registro.h"

namespace {

namespace fs = std::filesystem;
using inno_simulado::Guion;

constexpr int CODIGO_SIN_INICIAR = 1;  // Inno Setup: setup failed to initialise
constexpr const char* RAMA_DE_DESINSTALACION =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

std::vector<int> descriptores_abiertos() {
    const fs::path propia = fs::path("/proc") / std::to_string(::getpid()) / "fd";
    std::vector<int> abiertos;
    for (const auto& entrada : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // The listing holds a descriptor of its own while it runs.
        if (fs::read_symlink(entrada.path(), error) != propia) {
            abiertos.push_back(std::stoi(entrada.path().filename().string()));
        }
    }
    std::sort(abiertos.begin(), abiertos.end());
    return abiertos;
}

Guion guion_del_instalador(const fs::path& instalador) {
    constexpr std::uint16_t RT_RCDATA = 10;
    const plataforma::recursos_pe::Modulo modulo(instalador);
    const auto datos = modulo.lector().datos(RT_RCDATA, std::u16string(u"SIMULACION"));
    if (!datos) {
        throw inno_simulado::GuionInvalido("El instalador «" + instalador.string() +
                                           "» no lleva el recurso SIMULACION.");
    }
    return inno_simulado::leer_guion(
        std::string_view(reinterpret_cast<const char*>(datos->data()), datos->size()));
}

void instalar_archivos(const Guion& guion, const fs::path& app) {
    fs::create_directories(app);
    for (const auto& archivo : guion.archivos) {
        const auto destino = app / archivo.nombre;
        plataforma::escribir_atomico(destino, archivo.texto);
        if (archivo.programa) {
            fs::permissions(destino,
                            fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                            fs::perm_options::add);
        }
    }
    plataforma::escribir_atomico(app / inno_simulado::DESINSTALADOR, "MZ desinstalador simulado");
}

void registrar(const Guion& guion, const fs::path& app) {
    namespace registro = plataforma::registro;
    std::vector<std::pair<std::string, registro::Valor>> valores;
    for (const auto& [nombre, dato] : inno_simulado::valores_de_la_entrada(guion, app)) {
        if (const auto* texto = std::get_if<std::string>(&dato)) {
            valores.emplace_back(nombre, registro::Valor::cadena(*texto));
        } else {
            valores.emplace_back(nombre, registro::Valor::dword(std::get<std::uint32_t>(dato)));
        }
    }
    registro::del_sistema()->poner_valores(registro::Raiz::usuario_actual,
                                           RAMA_DE_DESINSTALACION + *guion.entrada, valores);
}

// The child stays in the installer's process group and outlives it, as the helpers of a real
// installer may; it is not waited for.
void dejar_hijo(double segundos) {
    const std::string duracion = std::to_string(segundos);
    std::vector<std::string> argumentos{"/bin/sleep", duracion};
    std::vector<char*> argv{argumentos[0].data(), argumentos[1].data(), nullptr};
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        throw std::system_error(error, std::generic_category(), "No se pudo dejar el hijo");
    }
}

void reabrir(const Guion& guion, const fs::path& app) {
    for (const auto& archivo : guion.archivos) {
        if (archivo.programa) {
            (void)plataforma::iniciar_desprendido({(app / archivo.nombre).string()});
            return;
        }
    }
}

void anotar_en_diario(const std::vector<std::string>& argumentos,
                      const std::vector<int>& descriptores) {
    const auto diario = plataforma::variable_del_proceso("VENDRASIL_DIARIO_SIMULADO");
    if (!diario || diario->empty()) {
        return;
    }
    const nlohmann::json linea{{"argumentos", argumentos},
                               {"descriptores", descriptores},
                               {"pid", ::getpid()},
                               {"sesion_propia", ::getsid(0) == ::getpid()}};
    const std::string texto = linea.dump() + "\n";
    const int fd = ::open(diario->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        [[maybe_unused]] const auto escritos = ::write(fd, texto.data(), texto.size());
        ::close(fd);
    }
}

// Whether another process holds the guard's lock; a file nobody made is a guard nobody holds.
bool guardia_tomada(const std::string& guardia) {
    const auto archivo = inno_simulado::archivo_de_guardia(guardia, plataforma::carpeta_temporal());
    const int fd = ::open(archivo.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    const bool tomada = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return tomada;
}

int simular(const std::vector<std::string>& argumentos) {
    const auto descriptores = descriptores_abiertos();
    if (argumentos.empty()) {
        std::cerr << "Uso: inno-simulado INSTALADOR.exe [/VERYSILENT] [/SUPPRESSMSGBOXES] "
                     "[/NORESTART] [/RESTARTAPPLICATIONS]\n";
        return CODIGO_SIN_INICIAR;
    }
    const Guion guion = guion_del_instalador(argumentos.front());
    const auto ordenes = inno_simulado::leer_ordenes({argumentos.begin() + 1, argumentos.end()});
    const bool visible = !ordenes.muy_silencioso && !ordenes.silencioso;
    if (visible) {
        std::cerr << "[Asistente] Instalación de " << guion.nombre << ".\n";
    }
    if (!guion.guardia.empty() && guardia_tomada(guion.guardia)) {
        if (!ordenes.sin_mensajes) {
            std::cerr << "[Mensaje del instalador] " << guion.nombre
                      << " está abierto. Ciérrelo y vuelva a abrir el instalador.\n";
        }
        anotar_en_diario(argumentos, descriptores);
        return CODIGO_SIN_INICIAR;
    }
    if (guion.hijo > 0) {
        dejar_hijo(guion.hijo);
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(guion.demora));
    const fs::path app = inno_simulado::carpeta_de_instalacion(
        guion, plataforma::variable("APPDATA").value_or(plataforma::carpeta_personal().string()));
    instalar_archivos(guion, app);
    if (guion.entrada) {
        registrar(guion, app);
    }
    if (!guion.mensaje.empty() && !ordenes.sin_mensajes) {
        std::cerr << "[Mensaje del instalador] " << guion.mensaje << "\n";
    }
    if (ordenes.reabrir) {
        reabrir(guion, app);
    }
    anotar_en_diario(argumentos, descriptores);
    return guion.codigo;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return simular({argv + 1, argv + argc});  // NOLINT(cppcoreguidelines-pointer-arithmetic)
    } catch (const std::exception& error) {
        std::cerr << "inno-simulado: " << error.what() << "\n";
        return CODIGO_SIN_INICIAR;
    }
}
