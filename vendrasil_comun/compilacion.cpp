/*
 * Hashes the source files of each package, hashes them again when the compiler has finished, and
 * raises when the two sets differ. `fotografiar` builds each record from git and from the source
 * walk; `exigir_que_no_cambio` calls it a second time and hands each pair of records to
 * `cambios_de`. Only the hashes and a vanished folder decide; the commits merely label the
 * message. Both snapshots and the compiler's report take their keys from `detalle::normal`, which
 * is what lets paths be matched as plain strings.
 */
#include "vendrasil_comun/compilacion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <QXmlStreamReader>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <set>
#include <stdexcept>

#include "plataforma/archivo.h"
#include "plataforma/descriptor.h"
#include "plataforma/entorno.h"
#include "plataforma/procesos.h"
#include "plataforma/recorrido.h"
#include "plataforma/utf8.h"
#include "vendrasil_comun/resumen.h"

namespace vendrasil_comun::compilacion {
namespace {

namespace fs = std::filesystem;
// Blanks are Unicode white space.
using plataforma::utf8::recortar;

constexpr std::chrono::seconds LIMITE_DE_GIT{30};
// Long enough to leave the seven characters of SIN_GIT whole when a commit text is cut.
constexpr std::size_t CORTO = 7;

constexpr std::string_view MENSAJE =
    "Un archivo compartido que este binario consumió cambió mientras se compilaba; puede llevar "
    "mitad de una versión y mitad de otra. No se entrega: recompile.";
constexpr std::string_view NOTA_GRUESA =
    "(Sin el informe del compilador se comparó cada paquete entero, más de lo que este binario "
    "usa. Para comparar solo lo que consumió, haga que el compilador escriba su informe en una "
    "ruta «<ruta>.xml» y pase esa ruta a exigir_que_no_cambio como informe=<esa ruta>.)";

// Git run for a snapshot answers about the folder it is pointed at, whatever repository the
// build script itself runs in, and never takes the index lock a build of the package may want.
plataforma::Entorno entorno_de_git() {
    auto entorno = plataforma::entorno_actual();
    // Git hands these to the hooks it runs, and GIT_DIR outranks the folder given with -C; left
    // in, every package could report the same foreign HEAD.
    for (const char* variable : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_COMMON_DIR"}) {
        entorno.erase(variable);
    }
    entorno["GIT_OPTIONAL_LOCKS"] = "0";
    return entorno;
}

bool es_fuente(const std::string& nombre) {
    // Each ending needs its own entry: "boton.hpp" ends in ".hpp" but not in ".h".
    return std::any_of(SUFIJOS.begin(), SUFIJOS.end(),
                       [&](std::string_view sufijo) { return nombre.ends_with(sufijo); });
}

bool excluida(const std::string& nombre) {
    // The whole name must match: "build" is excluded, "build2" is entered.
    return std::find(EXCLUIDAS.begin(), EXCLUIDAS.end(), nombre) != EXCLUIDAS.end();
}

bool es_carpeta(const fs::path& carpeta) {
    std::error_code error;
    return fs::is_directory(carpeta, error);
}

// The entry itself is looked at, not what it leads to, so the plain file ".git" of a worktree or
// submodule counts as well as a folder.
bool tiene_git(const fs::path& carpeta) {
    std::error_code error;
    return fs::exists(fs::symlink_status(carpeta / ".git", error));
}

// With package "_ui", file "Boton.cpp" and the verb "cambió", the line reads "_ui: cambió
// boton.cpp (0123456 -> 89abcde)".
std::string linea_de_cambio(const Estado& antes, const Estado& despues, const std::string& clave,
                            const std::string& verbo) {
    return antes.paquete + ": " + verbo + " " +
           plataforma::utf8::minusculas(fs::path(clave).filename().string()) + " (" +
           std::string(plataforma::utf8::primeros(antes.commit, CORTO)) + " -> " +
           std::string(plataforma::utf8::primeros(despues.commit, CORTO)) + ")";
}

// The change lines of one package, in path order; with a consumed set, only its files count.
void cambios_de(const Estado& antes, const Estado& despues,
                const std::optional<std::unordered_set<std::string>>& consumidos,
                std::vector<std::string>& lineas) {
    // The union of both key sets: looking through one alone would miss either the new files or the
    // deleted ones. A file present in both still gives a single line.
    std::set<std::string> candidatas;
    for (const auto* huellas : {&antes.huellas, &despues.huellas}) {
        for (const auto& [clave, huella] : *huellas) {
            if (!consumidos || consumidos->contains(clave)) {
                candidatas.insert(clave);
            }
        }
    }
    for (const std::string& clave : candidatas) {
        const auto previa = antes.huellas.find(clave);
        const auto posterior = despues.huellas.find(clave);
        if (previa == antes.huellas.end()) {
            lineas.push_back(linea_de_cambio(antes, despues, clave, "nuevo"));
        } else if (posterior == despues.huellas.end()) {
            lineas.push_back(linea_de_cambio(antes, despues, clave, "borrado"));
        } else if (previa->second != posterior->second) {
            lineas.push_back(linea_de_cambio(antes, despues, clave, "cambió"));
        }
    }
}

}  // namespace

fs::path raiz_del_portafolio(const std::optional<fs::path>& desde) {
    std::error_code error;
    const fs::path absoluto = fs::absolute(desde.value_or(fs::current_path()));
    fs::path inicio = fs::weakly_canonical(absoluto, error);
    if (error) {
        // On failure `weakly_canonical` hands back an empty path, so the climb starts from the
        // absolute path, tidied without touching the disk.
        inicio = absoluto.lexically_normal();
    }
    // From "/p/app/src", with "/p/_marca" present, this tries "/p/app/src", then "/p/app", and
    // returns "/p".
    for (fs::path candidata = inicio;; candidata = candidata.parent_path()) {
        if (fs::is_directory(candidata / "_marca", error)) {
            return candidata;
        }
        // The root folder is its own parent; without this test the climb would not end.
        if (candidata == candidata.parent_path()) {
            break;
        }
    }
    return inicio.parent_path();
}

Foto fotografiar(const std::optional<fs::path>& raiz, const std::vector<std::string>& paquetes) {
    const fs::path portafolio = raiz_del_portafolio(raiz);
    Foto fotos;
    for (const std::string& paquete : paquetes) {
        // A listed package is fingerprinted whatever it holds: one caught without its project
        // file (half-way through a checkout, say) would otherwise let its changes through.
        const fs::path carpeta = portafolio / paquete;
        // An absent package gets no record instead of an error; if the earlier snapshot had it,
        // `exigir_que_no_cambio` reports it as gone.
        if (!es_carpeta(carpeta)) {
            continue;
        }
        Estado estado;
        estado.paquete = paquete;
        // Git is asked only where the package has its own ".git": otherwise it would search the
        // parent folders and answer for a repository that encloses the package.
        estado.commit = tiene_git(carpeta) ? detalle::git(carpeta, {"rev-parse", "HEAD"}) : "";
        // The porcelain listing has one line per changed file, so any output means dirty.
        // Untracked files are left out here, yet their hashes are still recorded below.
        estado.sucio =
            !estado.commit.empty() &&
            !detalle::git(carpeta, {"status", "--porcelain", "--untracked-files=no"}).empty();
        // Must follow the dirty check, which takes an empty commit to mean that there is no
        // repository to ask.
        if (estado.commit.empty()) {
            estado.commit = SIN_GIT;
        }
        detalle::archivos_de(carpeta, [&](const fs::path& archivo) {
            estado.huellas[detalle::normal(archivo)] = detalle::huella(archivo);
            return true;
        });
        fotos.push_back(std::move(estado));
    }
    return fotos;
}

std::string texto(const Estado& estado) {
    return estado.paquete + "@" + std::string(plataforma::utf8::primeros(estado.commit, CORTO)) +
           (estado.sucio ? " (con cambios sin confirmar)" : "");
}

// Two records give, for example, "_ui@0123456, _comun@sin-git".
std::string describir(const Foto& fotos) {
    std::string linea;
    for (const Estado& estado : fotos) {
        linea += (linea.empty() ? "" : ", ") + texto(estado);
    }
    return linea.empty() ? "ningún paquete compartido" : linea;
}

// No set and an empty set mean opposite things to `cambios_de`: without a set every file is
// compared, with an empty one none is. A read failure therefore gives no set, which widens the
// comparison.
std::optional<std::unordered_set<std::string>> consumidos_segun(const fs::path& informe) {
    try {
        return detalle::consumidos_en(plataforma::Archivo::para_leer(informe).leer_todo());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Foto exigir_que_no_cambio(const Foto& antes, const std::optional<fs::path>& raiz,
                          const std::optional<fs::path>& informe) {
    std::vector<std::string> paquetes;
    for (const Estado& estado : antes) {
        paquetes.push_back(estado.paquete);
    }
    // With nothing to compare against, the loop over `antes` does not run and the call simply
    // returns a fresh snapshot.
    if (antes.empty()) {
        paquetes.assign(COMPARTIDOS.begin(), COMPARTIDOS.end());
    }
    Foto despues = fotografiar(raiz, paquetes);
    // The pointers lead into `despues`, which must not grow or be moved until the comparison is
    // over.
    std::map<std::string, const Estado*> por_paquete;
    for (const Estado& estado : despues) {
        por_paquete[estado.paquete] = &estado;
    }
    const auto consumidos =
        informe && !informe->empty() ? consumidos_segun(*informe) : std::nullopt;
    std::vector<std::string> lineas;
    for (const Estado& previo : antes) {
        const auto posterior = por_paquete.find(previo.paquete);
        // A vanished package is reported whatever the consumed set says.
        if (posterior == por_paquete.end()) {
            lineas.push_back(previo.paquete + ": desapareció");
            continue;
        }
        cambios_de(previo, *posterior->second, consumidos, lineas);
    }
    if (lineas.empty()) {
        return despues;
    }
    std::string mensaje(MENSAJE);
    for (const std::string& linea : lineas) {
        mensaje += "\n  " + linea;
    }
    if (!consumidos) {
        mensaje += "\n  " + std::string(NOTA_GRUESA);
    }
    throw CambioDuranteLaCompilacion(mensaje);
}

namespace detalle {

std::optional<std::unordered_set<std::string>> consumidos_en(std::string_view bytes) {
    // The report is read as UTF-8 whatever its declaration says.
    if (!plataforma::utf8::es_valido(bytes)) {
        return std::nullopt;
    }
    constexpr std::string_view BOM = "\xEF\xBB\xBF";
    const std::string_view cuerpo = bytes.starts_with(BOM) ? bytes.substr(BOM.size()) : bytes;
    QXmlStreamReader lector(
        QString::fromUtf8(cuerpo.data(), static_cast<qsizetype>(cuerpo.size())));
    std::unordered_set<std::string> consumidos;
    // A report is understood when it lists its modules the way the compiler writes them: at
    // least one element `module` and none in a namespace. Any other shape would read as a report
    // that lists nothing and let every change through; not understood, it makes the comparison
    // coarse instead.
    bool con_modulos = false;
    // A single `module` in a namespace spoils the whole report, even beside well-formed ones.
    bool en_otro_espacio = false;
    // The reader also counts as at its end after a syntax error, so a broken report leaves the
    // loop and is turned down below.
    while (!lector.atEnd()) {
        if (lector.readNext() != QXmlStreamReader::StartElement ||
            lector.name() != QLatin1String("module")) {
            continue;
        }
        if (!lector.namespaceUri().isEmpty()) {
            en_otro_espacio = true;
            continue;
        }
        // Set before the path is looked at: a module without a usable path still shows that the
        // report has the expected shape.
        con_modulos = true;
        const std::string valor = lector.attributes().value("source_path").toString().toStdString();
        // A path with an unfilled "${" names no real file; `normal` would take "${x}/a.cpp" for
        // something under the current folder.
        if (!valor.empty() && valor.find("${") == std::string::npos) {
            consumidos.insert(detalle::normal(valor));
        }
    }
    // Paths gathered before an error are thrown away: a report cut short would give a partial set,
    // and changes to the files it lacks would pass unseen.
    if (lector.hasError() || !con_modulos || en_otro_espacio) {
        return std::nullopt;
    }
    return consumidos;
}

std::string git(const fs::path& carpeta, const std::vector<std::string>& argumentos) {
    std::vector<std::string> orden{"git", "-C", carpeta.string()};
    orden.insert(orden.end(), argumentos.begin(), argumentos.end());
    try {
        const auto terminado = plataforma::ejecutar(
            orden, {.limite = LIMITE_DE_GIT, .entorno = entorno_de_git(), .capturar = true});
        // The trimming matters to the callers: `rev-parse` ends its answer with a line break, and
        // `fotografiar` tests both answers for emptiness.
        return terminado.codigo == 0
                   ? std::string(recortar(plataforma::utf8::reparado(terminado.salida)))
                   : "";
    } catch (const std::exception&) {
        return "";
    }
}

std::string normal(const fs::path& ruta) {
    std::string texto = ruta.string();
    // "~/a.h" with USERPROFILE "/u" becomes "/u/a.h", since `substr(1)` keeps the slash;
    // "~ana/a.h" is left as it stands.
    if (texto == "~" || texto.starts_with("~/")) {
        texto = plataforma::variable("USERPROFILE").value_or("") + texto.substr(1);
    }
    // Relative paths hang from the current folder of this process, so it must be the same for both
    // snapshots and for the report's paths.
    const fs::path absoluta = fs::absolute(texto);
    std::error_code error;
    // Links are resolved, so a file reached by two routes has one key; the path need not exist.
    const fs::path resuelta = fs::weakly_canonical(absoluta, error);
    return error ? absoluta.lexically_normal().string() : resuelta.string();
}

std::string huella(const fs::path& ruta) {
    // Not blocking on open: a pipe under a source name is no file to read.
    const plataforma::Descriptor archivo(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat datos {};
    // The open descriptor is examined, not the path, so the file that is checked is the very one
    // read below.
    if (!archivo.abierto() || ::fstat(archivo.fd(), &datos) != 0 || !S_ISREG(datos.st_mode)) {
        return "";
    }
    try {
        resumen::Resumen resumen;
        plataforma::leer_por_trozos(archivo.fd(),
                                    [&resumen](std::string_view pieza) { resumen.agregar(pieza); });
        return resumen.hexadecimal();
    } catch (const std::runtime_error&) {
        // std::system_error of a failed read among them.
        return "";
    }
}

void archivos_de(const fs::path& carpeta, const std::function<bool(const fs::path&)>& visita) {
    plataforma::recorrer(carpeta, {}, [&](const fs::directory_entry& entrada, std::size_t) {
        const std::string nombre = entrada.path().filename().string();
        std::error_code ignorado;
        // Folders are settled first, so one called "iconos.h" is not handed over as a source file.
        if (entrada.is_directory(ignorado)) {
            return excluida(nombre) ? plataforma::Paso::no_entrar : plataforma::Paso::seguir;
        }
        if (es_fuente(nombre) && !visita(entrada.path())) {
            return plataforma::Paso::parar;
        }
        return plataforma::Paso::seguir;
    });
}

}  // namespace detalle

}  // namespace vendrasil_comun::compilacion
