/*
 * Gives tests a private folder, temporary environment variables and whole-file helpers. The two
 * guard classes undo their work in their destructors, and the isolated environment is built from
 * them: one folder, then three variables that point below it. The environment belongs to the whole
 * process, so these changes also reach the programs a test starts.
 */
#include "pruebas/apoyo/apoyo.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "plataforma/entorno.h"

namespace pruebas {

void sin_proxies() {
    for (const char* nombre :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        ::unsetenv(nombre);
    }
}

CarpetaTemporal::CarpetaTemporal() {
    // mkdtemp writes the final name over the six X in place, so the buffer must be writable and
    // ruta_ is taken from it only afterwards.
    std::string plantilla = (plataforma::carpeta_temporal() / "vendrasil-prueba-XXXXXX").string();
    if (::mkdtemp(plantilla.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    ruta_ = plantilla;
}

CarpetaTemporal::~CarpetaTemporal() {
    // The error_code overloads keep file system failures from throwing out of the destructor.
    std::error_code ignorado;
    // Tests may leave read-only folders behind; give write access back before removing.
    for (auto it = std::filesystem::recursive_directory_iterator(ruta_, ignorado);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignorado)) {
        // A folder gets its permissions back when it is visited, before the increment tries to
        // open it and go down into it.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignorado);
    }
    std::filesystem::remove_all(ruta_, ignorado);
}

// The old value is saved in the initialiser list, before the body overwrites it. It is looked up
// through nombre_, already initialised, because the parameter has been moved from.
VariableTemporal::VariableTemporal(std::string nombre, const std::optional<std::string>& valor)
    : nombre_(std::move(nombre)), anterior_(plataforma::variable_del_proceso(nombre_)) {
    if (valor) {
        ::setenv(nombre_.c_str(), valor->c_str(), 1);
    } else {
        ::unsetenv(nombre_.c_str());
    }
}

// Objects for the same variable must end in reverse order of creation, or an older value would be
// restored too early.
VariableTemporal::~VariableTemporal() {
    if (anterior_) {
        ::setenv(nombre_.c_str(), anterior_->c_str(), 1);
    } else {
        ::unsetenv(nombre_.c_str());
    }
}

std::string leer_archivo(const std::filesystem::path& ruta) {
    std::ifstream entrada(ruta, std::ios::binary);
    if (!entrada) {
        throw std::runtime_error("no se pudo leer " + ruta.string());
    }
    std::ostringstream contenido;
    contenido << entrada.rdbuf();
    return contenido.str();
}

std::vector<std::filesystem::path> archivos_que_contienen(
    const std::vector<std::filesystem::path>& carpetas, const std::vector<std::string>& formas) {
    namespace fs = std::filesystem;
    std::vector<fs::path> hallados;
    for (const auto& carpeta : carpetas) {
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(carpeta, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (!it->is_regular_file(error)) {
                continue;
            }
            std::ifstream archivo(it->path(), std::ios::binary);
            std::ostringstream contenido;
            contenido << archivo.rdbuf();
            const std::string texto = contenido.str();
            // The search stops at the first form found, so a file that holds several is listed
            // once.
            if (std::any_of(formas.begin(), formas.end(), [&](const std::string& forma) {
                    return texto.find(forma) != std::string::npos;
                })) {
                hallados.push_back(it->path());
            }
        }
    }
    return hallados;
}

// The child leaves through _exit, which skips the exit handlers and stream buffers inherited from
// the parent. Waiting for it matters: an unreaped child would still hold its id as a zombie.
int pid_terminado() {
    const pid_t hijo = ::fork();
    if (hijo == 0) {
        ::_exit(0);
    }
    ::waitpid(hijo, nullptr, 0);
    return hijo;
}

void escribir_archivo(const std::filesystem::path& ruta, const std::string& contenido) {
    std::filesystem::create_directories(ruta.parent_path());
    std::ofstream salida(ruta, std::ios::binary | std::ios::trunc);
    salida << contenido;
    if (!salida) {
        throw std::runtime_error("no se pudo escribir " + ruta.string());
    }
}

// carpeta_ is declared first, so it exists when the variables take their paths from it, and it is
// removed only after they are restored. The dropped proxies are not put back.
EntornoAislado::EntornoAislado()
    : raiz_("VENDRASIL_HOME", (carpeta_ / "Vendrasil").string()),
      appdata_("APPDATA", (carpeta_ / "AppData").string()),
      registro_("VENDRASIL_REGISTRO", (carpeta_ / "registro").string()) {
    sin_proxies();
}

}  // namespace pruebas
