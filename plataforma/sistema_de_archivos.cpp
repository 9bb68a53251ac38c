/*
 * Supplies the real file operations and puts them into whichever members of the operations struct
 * the caller left empty. The deletions call the system directly and turn errno into an exception,
 * while other operations go through the standard library or Archivo. The existence tests share one
 * status query that separates a path that cannot exist, answered with no, from one whose state
 * cannot be read, which raises.
 */
#include "plataforma/sistema_de_archivos.h"

#include <unistd.h>

#include <cerrno>
#include <thread>

#include "plataforma/archivo.h"

namespace plataforma {
namespace {

// A path that cannot exist, as opposed to one whose state cannot be read.
bool no_puede_existir(const std::error_code& error) {
    // Comparing with std::errc goes through portable error conditions, so the codes match
    // whichever category reported them.
    for (const auto motivo :
         {std::errc::no_such_file_or_directory, std::errc::not_a_directory,
          std::errc::filename_too_long, std::errc::too_many_symbolic_link_levels,
          std::errc::invalid_argument}) {
        if (error == motivo) {
            return true;
        }
    }
    return false;
}

std::filesystem::file_status estado(const std::filesystem::path& ruta) {
    std::error_code error;
    const auto resultado = std::filesystem::status(ruta, error);
    // For the tolerated errors the status is either not found or none, and both exists and
    // is_directory answer no to these.
    if (error && !no_puede_existir(error)) {
        throw std::filesystem::filesystem_error("no se pudo consultar", ruta, error);
    }
    return resultado;
}

// Must be called straight after the failing system call, before another call can overwrite errno.
[[noreturn]] void fallar(const char* que, const std::filesystem::path& ruta) {
    throw std::filesystem::filesystem_error(que, ruta,
                                            std::error_code(errno, std::generic_category()));
}

void renombrar(const std::filesystem::path& desde, const std::filesystem::path& hacia) {
    std::filesystem::rename(desde, hacia);
}

// Adds a single bit and keeps the others: mode 0444 becomes 0644.
void hacer_escribible(const std::filesystem::path& ruta) {
    // A link keeps its target's permissions: only the path itself is touched.
    std::filesystem::permissions(
        ruta, std::filesystem::perms::owner_write,
        std::filesystem::perm_options::add | std::filesystem::perm_options::nofollow);
}

std::string leer(const std::filesystem::path& ruta) {
    return Archivo::para_leer(ruta).leer_todo();
}

void escribir(const std::filesystem::path& ruta, std::string_view bytes) {
    auto archivo = Archivo::para_escribir(ruta);
    archivo.anexar(bytes);
    // Flushing comes after the last byte is added and while the file is still open.
    archivo.asentar();
    archivo.cerrar();
}

void asentar(const std::filesystem::path& ruta) {
    // Opened for reading because opening for writing would truncate the contents about to be
    // flushed.
    Archivo::para_leer(ruta).asentar();
}

void borrar_archivo(const std::filesystem::path& ruta) {
    if (::unlink(ruta.c_str()) != 0) {
        fallar("no se pudo borrar", ruta);
    }
}

void borrar_carpeta(const std::filesystem::path& ruta) {
    // rmdir refuses a folder that still has entries, so the contents must be deleted first.
    if (::rmdir(ruta.c_str()) != 0) {
        fallar("no se pudo quitar la carpeta", ruta);
    }
}

// Collects the paths before returning, so the caller can delete entries while going through them.
// Their order is unspecified.
std::vector<std::filesystem::path> listar(const std::filesystem::path& carpeta) {
    std::vector<std::filesystem::path> entradas;
    for (const auto& entrada : std::filesystem::directory_iterator(carpeta)) {
        entradas.push_back(entrada.path());
    }
    return entradas;
}

bool es_carpeta_sin_seguir(const std::filesystem::path& ruta) {
    // A link to a folder answers no here but yes in es_carpeta; a missing path answers no without
    // raising.
    return std::filesystem::is_directory(std::filesystem::symlink_status(ruta));
}

void esperar(std::chrono::duration<double> cuanto) {
    std::this_thread::sleep_for(cuanto);
}

template <class Funcion>
void completar(Funcion& miembro, const Funcion& real) {
    if (!miembro) {
        miembro = real;
    }
}

}  // namespace

bool existe(const std::filesystem::path& ruta) {
    return std::filesystem::exists(estado(ruta));
}

bool es_carpeta(const std::filesystem::path& ruta) {
    return std::filesystem::is_directory(estado(ruta));
}

// Covers both EACCES and EPERM on POSIX systems.
bool es_de_permiso(const std::error_code& error) {
    return error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
}

OperacionesDeArchivos reales(OperacionesDeArchivos operaciones) {
    // The braces keep the second argument out of template deduction: the type comes from the
    // member alone, and the plain function converts to it. A caller that sets only renombrar keeps
    // its own and gets the real operation in the other members.
    completar(operaciones.renombrar, {renombrar});
    completar(operaciones.hacer_escribible, {hacer_escribible});
    completar(operaciones.leer, {leer});
    completar(operaciones.escribir, {escribir});
    completar(operaciones.borrar_archivo, {borrar_archivo});
    completar(operaciones.borrar_carpeta, {borrar_carpeta});
    completar(operaciones.listar, {listar});
    completar(operaciones.es_carpeta_sin_seguir, {es_carpeta_sin_seguir});
    completar(operaciones.asentar, {asentar});
    completar(operaciones.esperar, {esperar});
    return operaciones;
}

}  // namespace plataforma
