/*
 * Decides which paths get examined, reads their bytes and lists folders in a repeatable order. A
 * path is first split into components without empty or "." parts, then cut down to what hangs
 * below an optional base; its folder names and its extension settle whether it qualifies. Listing
 * and walking share one sibling sort, so both give the same order whatever the file system
 * returns. Read failures surface as std::system_error carrying the path, which lets a caller skip
 * a single file.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "plataforma/descriptor.h"
#include "plataforma/recorrido.h"
#include "vendrasil_marca/vigilante.h"

namespace vendrasil_marca::vigilante {

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> componentes(const fs::path& ruta) {
    const fs::path limpia = detalle::sin_puntos(ruta);
    return {limpia.begin(), limpia.end()};
}

bool en(const auto& lista, const QString& texto) {
    return std::any_of(lista.begin(), lista.end(), [&](std::string_view elemento) {
        return texto == QString::fromUtf8(elemento.data(), static_cast<qsizetype>(elemento.size()));
    });
}

// Lower-cased once, on first use; callers must lower-case the name they look up.
const QStringList& no_mirar_llano() {
    static const QStringList llano = [] {
        QStringList nombres;
        for (const auto nombre : NO_MIRAR) {
            nombres << QString::fromUtf8(nombre.data(), static_cast<qsizetype>(nombre.size()))
                           .toLower();
        }
        return nombres;
    }();
    return llano;
}

[[noreturn]] void fallar(const fs::path& ruta, int codigo) {
    throw std::system_error(codigo, std::generic_category(), "no se pudo leer " + ruta.string());
}

// Sort key of a name: its lower case as UTF-8 (byte order is code-point order), then its bytes.
std::pair<std::string, std::string> clave(const fs::path& nombre) {
    return {texto_de_ruta(nombre).toLower().toStdString(), nombre.native()};
}

// Siblings in the order of their names in lower case, a byte tie-break between names that differ
// only in case.
void ordenar(std::vector<fs::directory_entry>& entradas) {
    // Keys are computed once per entry, not at each comparison.
    std::vector<std::pair<std::pair<std::string, std::string>, fs::directory_entry>> claves;
    claves.reserve(entradas.size());
    for (auto& entrada : entradas) {
        // The key is complete before the entry is moved from, because std::move is only a cast and
        // the move happens inside emplace_back.
        claves.emplace_back(clave(entrada.path().filename()), std::move(entrada));
    }
    std::sort(claves.begin(), claves.end(),
              [](const auto& una, const auto& otra) { return una.first < otra.first; });
    entradas.clear();
    for (auto& [_, entrada] : claves) {
        entradas.push_back(std::move(entrada));
    }
}

}  // namespace

namespace detalle {

std::string leer_bytes(const fs::path& ruta) {
    // Non-blocking open: a pipe with no writer must not hold the run.
    const plataforma::Descriptor archivo(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (archivo.fd() < 0) {
        fallar(ruta, errno);
    }
    // Checking the open descriptor, not the path, ensures that the file tested is the one read. A
    // pipe that opened without blocking is turned away here with EINVAL, a folder with EISDIR.
    struct stat datos {};
    if (::fstat(archivo.fd(), &datos) != 0) {
        fallar(ruta, errno);
    }
    if (!S_ISREG(datos.st_mode)) {
        fallar(ruta, S_ISDIR(datos.st_mode) ? EISDIR : EINVAL);
    }
    try {
        // Read to the end: the file may have grown since.
        return plataforma::leer_hasta_el_final(archivo.fd());
    } catch (const std::system_error& error) {
        // Thrown again with the same code so that the message names the path.
        fallar(ruta, error.code().value());
    }
}

// Rebuilds the path part by part: "./src//a/" becomes "src/a". A ".." part is kept, not resolved.
fs::path sin_puntos(const fs::path& ruta) {
    fs::path limpia;
    for (const auto& parte : ruta) {
        if (!parte.empty() && parte != ".") {
            limpia /= parte;
        }
    }
    return limpia;
}

// UTF-8 bytes sort by code point, whereas UTF-16 units would put U+1F600 (first unit D83D) before
// U+FF5E.
bool menor_por_codigo(const QString& uno, const QString& otro) {
    return uno.toUtf8() < otro.toUtf8();
}

std::vector<fs::directory_entry> entradas_ordenadas(const fs::path& carpeta) {
    std::vector<fs::directory_entry> entradas(fs::directory_iterator(carpeta), {});
    ordenar(entradas);
    return entradas;
}

void recorrer(const fs::path& carpeta,
              const std::function<void(const fs::directory_entry&)>& visitar) {
    // Every visit answers seguir, so visitar cannot prune or end the walk through a result.
    const plataforma::Recorrido recorrido{.ordenar = ordenar};
    plataforma::recorrer(carpeta, recorrido,
                         [&visitar](const fs::directory_entry& entrada, std::size_t) {
                             visitar(entrada);
                             return plataforma::Paso::seguir;
                         });
}

}  // namespace detalle

QString texto_de_ruta(const fs::path& ruta) {
    const std::string& bytes = ruta.native();
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// With base "/p/app", "/p/app/src/a.cpp" gives "src" and "a.cpp". Whole components are compared,
// so "/p/app2" is not under that base. A path outside the base keeps all its parts.
QStringList colgando_de(const fs::path& ruta, const std::optional<fs::path>& base) {
    const auto partes = componentes(ruta);
    auto desde = partes.begin();
    if (base) {
        const auto de_base = componentes(*base);
        // The size test must come first: std::equal reads as many parts of the path as the base
        // has.
        if (de_base.size() <= partes.size() &&
            std::equal(de_base.begin(), de_base.end(), partes.begin())) {
            desde += static_cast<std::ptrdiff_t>(de_base.size());
        }
    }
    QStringList nombres;
    for (auto parte = desde; parte != partes.end(); ++parte) {
        nombres << texto_de_ruta(*parte);
    }
    return nombres;
}

bool es_codigo_propio(const fs::path& ruta, const std::optional<fs::path>& base) {
    QStringList carpetas = colgando_de(ruta, base);
    if (!carpetas.isEmpty()) {
        // The last part is taken as the file name, so only the folders above it are judged.
        carpetas.removeLast();
    }
    for (const auto& carpeta : carpetas) {
        // The dot test also rejects a ".." left in the path.
        if (carpeta.startsWith(u'.') || no_mirar_llano().contains(carpeta.toLower())) {
            return false;
        }
    }
    // Joining with "/" lets a listed piece span several folders. The path is lower-cased but the
    // pieces are not, so a piece with capitals would never match.
    const QString camino = carpetas.join(u'/').toLower();
    return std::none_of(
        NO_MIRAR_SI_CONTIENE.begin(), NO_MIRAR_SI_CONTIENE.end(), [&](std::string_view pieza) {
            return camino.contains(
                QString::fromUtf8(pieza.data(), static_cast<qsizetype>(pieza.size())));
        });
}

QString extension(const QString& nombre) {
    const qsizetype punto = nombre.lastIndexOf(u'.');
    // A leading dot alone is no extension, nor is a trailing one: ".bashrc" and "a." give an empty
    // result, while "A.tar.GZ" gives ".gz".
    if (punto <= 0 || punto == nombre.size() - 1) {
        return {};
    }
    return nombre.mid(punto).toLower();
}

bool mirable(const fs::path& ruta, const std::optional<fs::path>& base) {
    return en(EXTENSIONES, extension(texto_de_ruta(ruta.filename()))) &&
           es_codigo_propio(ruta, base);
}

}  // namespace vendrasil_marca::vigilante
