/*
 * Streams a download into a partial file while hashing it, and makes and clears the temporary
 * folders such files live in. bajar drives a transfer: it opens the flow, clears a leftover, lets
 * escribir pull pieces until an empty one marks the end, and returns a Bajada holding the path and
 * the digest. That object owns the file until colocar or descartar empties parcial_; an empty path
 * means there is nothing left to delete. Folder names carry the process id, which dueno reads back
 * so that the sweeps can tell whose folder each one is.
 */
#include "vendrasil_comun/descarga.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "plataforma/archivo.h"
#include "plataforma/entorno.h"
#include "plataforma/procesos.h"
#include "vendrasil_comun/resumen.h"

namespace vendrasil_comun::descarga {
namespace fs = std::filesystem;

namespace {

// Removes a file that may not exist; a name too long to create is also too long to remove, and
// there is then nothing to remove.
void quitar_o_lanzar(const fs::path& ruta) {
    std::error_code error;
    fs::remove(ruta, error);
    // fs::remove reports a missing file by returning false without an error, so only a real
    // failure gets this far.
    if (error && error != std::errc::filename_too_long) {
        throw fs::filesystem_error("no se pudo borrar la descarga descartada", ruta, error);
    }
}

std::string excedida(const Tope& tope) {
    const std::string llegaron = "llegaron más de " + std::to_string(tope.bytes) + " bytes, ";
    if (tope.publicado) {
        return llegaron +
               "más de lo que el manifiesto publica para este instalador: se detuvo la descarga.";
    }
    return llegaron + "el tope de una descarga cuyo tamaño no se publica: se detuvo la descarga.";
}

std::string escribir(https::Flujo& flujo, const fs::path& parcial, const Tope& tope) {
    std::uint64_t recibidos = 0;
    resumen::Resumen resumen;
    auto archivo = plataforma::Archivo::para_crear(parcial);
    for (auto pieza = flujo.leer(PIEZA); !pieza.empty(); pieza = flujo.leer(PIEZA)) {
        recibidos += pieza.size();
        // Checked before the piece is hashed or written, so the file never outgrows the bound.
        // With a bound of 300000, a first piece of 262144 bytes is written; a second of that size
        // makes 524288 and throws unwritten.
        if (recibidos > tope.bytes) {
            throw Excedida(excedida(tope));
        }
        resumen.agregar(pieza);
        archivo.anexar(pieza);
    }
    // Closed before the digest is returned, so that whatever closing raises still goes through the
    // cleanup in bajar.
    archivo.cerrar();
    return resumen.hexadecimal();
}

// The process id in a folder name "PREFIJO-PID-XXXXXX"; none for any other name.
std::optional<int> dueno(std::string_view nombre, std::string_view prefijo) {
    constexpr std::size_t SUFIJO = 7;  // "-XXXXXX"
    // The length test leaves room for at least one digit. With prefix "kit", "kit-4321-AbC123" has
    // 15 characters, more than 3 + 1 + 7, with dashes at 3 and 8; the four characters from
    // position 4 are the id.
    if (!nombre.starts_with(prefijo) || nombre.size() <= prefijo.size() + 1 + SUFIJO ||
        nombre[prefijo.size()] != '-' || nombre[nombre.size() - SUFIJO] != '-') {
        return std::nullopt;
    }
    const auto cifras =
        nombre.substr(prefijo.size() + 1, nombre.size() - SUFIJO - prefijo.size() - 1);
    // Nine digits reach 999999999 at most, which fits an int, so stoi cannot overflow; a sign or a
    // space is refused.
    if (cifras.empty() || cifras.size() > 9 ||
        cifras.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    return std::stoi(std::string(cifras));
}

bool es_del_usuario(const fs::path& carpeta) {
    struct stat datos {};
    // lstat judges a link itself and not its target, so a link to a folder does not pass. A failed
    // call counts as not the user's.
    return ::lstat(carpeta.c_str(), &datos) == 0 && S_ISDIR(datos.st_mode) &&
           datos.st_uid == ::getuid();
}

}  // namespace

https::Limites limites_del_manifiesto(double espera) {
    return {.espera = espera, .plazo_total = PLAZO_DEL_MANIFIESTO};
}

https::Limites limites_del_instalador(double espera) {
    // Bounds the pace instead of setting a total time, so a large body may take long while data
    // keeps coming.
    return {.espera = espera, .ritmo_minimo = RITMO_MINIMO, .ventana = VENTANA_DEL_RITMO};
}

Tope tope(std::int64_t tamano) {
    if (tamano > 0) {
        return {.bytes = static_cast<std::uint64_t>(tamano), .publicado = true};
    }
    // Zero and negative sizes get the defaults of Tope: the fixed ceiling, marked as not
    // published.
    return {};
}

Bajada::Bajada(fs::path parcial, std::string sha256)
    : parcial_(std::move(parcial)), sha256_(std::move(sha256)) {}

Bajada::~Bajada() {
    if (!parcial_.empty()) {
        // A destructor must not throw, so a failed removal is dropped here; descartar is the way
        // to hear of it.
        std::error_code ignorado;
        fs::remove(parcial_, ignorado);
    }
}

// The source path is emptied explicitly: otherwise the destructor of the moved-from object could
// delete the file that this one now owns.
Bajada::Bajada(Bajada&& otra) noexcept
    : parcial_(std::exchange(otra.parcial_, {})), sha256_(std::move(otra.sha256_)) {}

bool Bajada::colocar(const fs::path& final) {
    // symlink_status does not follow links, so a link at the destination is seen as a link. A free
    // name does not exist and goes on to the rename.
    const auto estado = fs::symlink_status(final);
    if (fs::exists(estado) && !fs::is_regular_file(estado)) {
        descartar();
        return false;
    }
    fs::rename(parcial_, final);
    // Reached only when the rename worked; if it throws, the path stays set and the destructor
    // removes the partial file.
    parcial_.clear();
    return true;
}

void Bajada::descartar() {
    quitar_o_lanzar(parcial_);
    parcial_.clear();
}

Bajada bajar(const AbrirFlujo& abrir, const fs::path& parcial, const Tope& tope) {
    auto flujo = abrir();
    if (!flujo) {
        throw std::logic_error("el abridor no devolvió ningún flujo");
    }
    quitar_o_lanzar(parcial);
    try {
        auto sha256 = escribir(*flujo, parcial, tope);
        flujo.reset();
        return {parcial, std::move(sha256)};
    } catch (const std::system_error& error) {
        // The name was taken between the removal and the creation: that file is not ours.
        if (error.code() == std::errc::file_exists) {
            throw;
        }
        quitar_o_lanzar(parcial);
        throw;
    } catch (...) {
        // Unwinding has already destroyed the Archivo of escribir, so nothing here still holds the
        // file when it is removed.
        quitar_o_lanzar(parcial);
        throw;
    }
}

fs::path carpeta_privada(std::string_view prefijo) {
    const auto temporal = plataforma::carpeta_temporal();
    fs::create_directories(temporal);
    // mkdtemp makes the folder readable by its owner alone.
    std::string plantilla =
        (temporal / (std::string(prefijo) + "-" + std::to_string(::getpid()) + "-XXXXXX")).string();
    // mkdtemp overwrites the six X in place, so the same string holds the real folder name
    // afterwards.
    if (::mkdtemp(plantilla.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(),
                                "no se pudo crear una carpeta en " + temporal.string());
    }
    return plantilla;
}

bool es_carpeta_privada(const fs::path& carpeta, std::string_view prefijo) {
    // Looks at the name alone: the folder need not exist or belong to this user.
    return dueno(carpeta.filename().string(), prefijo).has_value();
}

void barrer_abandonadas(std::string_view prefijo) noexcept {
    try {
        detalle::barrer_abandonadas_en(plataforma::carpeta_temporal(), prefijo);
    } catch (...) {
        // A folder that cannot be looked into keeps what it holds.
    }
}

void quitar_propias(std::string_view prefijo) noexcept {
    try {
        std::error_code error;
        for (fs::directory_iterator it(plataforma::carpeta_temporal(), error), fin;
             !error && it != fin; it.increment(error)) {
            // The name alone proves nothing: anyone can make a folder named after this process.
            if (dueno(it->path().filename().string(), prefijo) == ::getpid() &&
                es_del_usuario(it->path())) {
                std::error_code ignorado;
                fs::remove_all(it->path(), ignorado);
            }
        }
    } catch (...) {
        // Nothing more can be done for a process on its way out.
    }
}

namespace detalle {

void barrer_abandonadas_en(const fs::path& temporal, std::string_view prefijo) {
    std::error_code error;
    for (fs::directory_iterator it(temporal, error), fin; !error && it != fin;
         it.increment(error)) {
        const auto pid = dueno(it->path().filename().string(), prefijo);
        // The name, the process and the owner must all agree before anything is deleted. If the id
        // of an ended process now belongs to another live one, the folder counts as busy and
        // stays.
        if (!pid || *pid == ::getpid() || plataforma::vivo(*pid) || !es_del_usuario(it->path())) {
            continue;
        }
        std::error_code ignorado;
        fs::remove_all(it->path(), ignorado);
    }
}

}  // namespace detalle
}  // namespace vendrasil_comun::descarga
