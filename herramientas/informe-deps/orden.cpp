/*
 * Reports as XML which files a build consumed, taken from Ninja's dependency log. ejecutar() has
 * Ninja write the log to a temporary file, consumidos() picks the paths out of it, and informe()
 * writes them as elements. The report is put in place in the last step, so a failure in an earlier
 * one, an empty list included, writes no report and returns FALLO.
 */
#include "herramientas/informe-deps/orden.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <system_error>

#include "plataforma/archivo.h"
#include "plataforma/descriptor.h"
#include "plataforma/escritura_atomica.h"
#include "plataforma/procesos.h"
#include "plataforma/utf8.h"

namespace herramientas::informe_deps {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view USO_TEXTO = "Uso: informe-deps CARPETA_DE_COMPILACION INFORME.xml\n";
constexpr std::chrono::minutes LIMITE_DE_NINJA{2};

// Makes a path fit for a double-quoted attribute. Tab, newline and carriage return become numeric
// references because an XML reader would turn the raw characters into spaces. What cannot be
// written exactly is refused, as an altered path would name another file.
std::string atributo(std::string_view valor) {
    if (!plataforma::utf8::es_valido(valor)) {
        throw std::invalid_argument(
            "una ruta consumida no es UTF-8 y el informe no puede nombrarla");
    }
    std::string texto;
    for (const char c : valor) {
        switch (c) {
            case '&':
                texto += "&amp;";
                break;
            case '<':
                texto += "&lt;";
                break;
            case '>':
                texto += "&gt;";
                break;
            case '"':
                texto += "&quot;";
                break;
            case '\t':
                texto += "&#9;";
                break;
            case '\n':
                texto += "&#10;";
                break;
            case '\r':
                texto += "&#13;";
                break;
            default:
                // Where char is signed, the bytes of accented letters are negative and would count
                // as below 0x20 without the cast.
                if (static_cast<unsigned char>(c) < 0x20) {
                    throw std::invalid_argument(
                        "una ruta consumida lleva un carácter de control que XML no admite");
                }
                texto += c;
        }
    }
    return texto;
}

// A private file beside the report for Ninja's output, removed when the object goes.
class Volcado {
  public:
    explicit Volcado(const fs::path& informe) {
        std::string plantilla = informe.string() + ".ninja-XXXXXX";
        // mkostemp() creates the file and writes the chosen name over the X's, so it needs a
        // string it can change.
        const plataforma::Descriptor archivo(::mkostemp(plantilla.data(), O_CLOEXEC));
        if (!archivo.abierto()) {
            throw std::system_error(errno, std::generic_category(),
                                    "no se pudo crear un archivo junto a " + informe.string());
        }
        // Reached only once the file exists; if the constructor throws, the destructor does not
        // run and nothing is removed.
        ruta_ = plantilla;
    }
    ~Volcado() { ::unlink(ruta_.c_str()); }
    // A copy would remove the same file when it goes, while the other still uses it.
    Volcado(const Volcado&) = delete;
    Volcado& operator=(const Volcado&) = delete;

    [[nodiscard]] const fs::path& ruta() const { return ruta_; }

  private:
    fs::path ruta_;
};

}  // namespace

// Ninja lists each output at the left margin with its dependencies indented by four spaces below,
// so only indented lines count. The set keeps one entry for a header that many outputs share.
std::set<std::string> consumidos(std::string_view salida_de_ninja, const fs::path& carpeta) {
    const fs::path base = fs::absolute(carpeta);
    std::set<std::string> archivos;
    while (!salida_de_ninja.empty()) {
        // A last line without a newline gives npos; substr() then takes all that is left, and the
        // text becomes empty, which ends the loop.
        const auto fin = salida_de_ninja.find('\n');
        std::string_view linea = salida_de_ninja.substr(0, fin);
        salida_de_ninja.remove_prefix(fin == std::string_view::npos ? salida_de_ninja.size()
                                                                    : fin + 1);
        if (linea.ends_with('\r')) {
            linea.remove_suffix(1);
        }
        if (!linea.starts_with("    ") || linea.find_first_not_of(' ') == std::string_view::npos) {
            continue;
        }
        linea.remove_prefix(linea.find_first_not_of(' '));
        // An absolute path replaces the base when joined, and a relative one is resolved against
        // it: ../src/a.cpp in /p/build becomes /p/src/a.cpp. This works on the text alone and does
        // not follow symbolic links.
        archivos.insert((base / fs::path(linea)).lexically_normal().string());
    }
    return archivos;
}

std::string informe(const std::set<std::string>& archivos) {
    std::string texto = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<informe>\n";
    // The set is sorted, so the same files give the same report.
    for (const std::string& archivo : archivos) {
        texto += "  <module source_path=\"" + atributo(archivo) + "\"/>\n";
    }
    return texto + "</informe>\n";
}

int ejecutar(const std::vector<std::string>& argumentos, std::ostream& /*salida*/,
             std::ostream& error) {
    if (argumentos.size() != 2) {
        error << USO_TEXTO;
        return USO;
    }
    const fs::path carpeta = argumentos[0];
    try {
        // The log of a large build outgrows any bound on captured output: it goes to a file.
        const Volcado volcado(argumentos[1]);
        const auto ninja = plataforma::ejecutar(
            {"ninja", "-C", carpeta.string(), "-t", "deps"},
            {.limite = LIMITE_DE_NINJA, .capturar = true, .salida_a = volcado.ruta()});
        if (ninja.codigo != 0) {
            error << "ninja no pudo leer el registro de dependencias de " << carpeta.string()
                  << ":\n"
                  << ninja.errores;
            return FALLO;
        }
        const std::string registro = plataforma::Archivo::para_leer(volcado.ruta()).leer_todo();
        const auto archivos = consumidos(registro, carpeta);
        // An empty report would tell the guard that the build consumed nothing, and let every
        // change through; without a report it compares everything instead.
        if (archivos.empty()) {
            error << "el registro de dependencias de Ninja en " << carpeta.string()
                  << " no nombra ningún archivo: compile antes de pedir el informe\n";
            return FALLO;
        }
        plataforma::escribir_atomico(argumentos[1], informe(archivos));
        return BIEN;
    } catch (const std::exception& fallo) {
        // The temporary file is already gone at this point, since leaving the try block destroyed
        // its owner.
        error << fallo.what() << '\n';
        return FALLO;
    }
}

}  // namespace herramientas::informe_deps
