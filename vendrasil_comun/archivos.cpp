#include "vendrasil_comun/archivos.h"

#include <exception>
#include <string>
#include <system_error>
#include <vector>

namespace vendrasil_comun::archivos {

ArchivoTomado::ArchivoTomado(const std::string& mensaje)
    : std::system_error(std::make_error_code(std::errc::permission_denied), mensaje),
      mensaje_(std::make_shared<const std::string>(mensaje)) {}

const char* ArchivoTomado::what() const noexcept {
    return mensaje_->c_str();
}

namespace {

namespace fs = std::filesystem;
using Operacion = std::function<void(const fs::path&)>;
using Manejador = std::function<void(const Operacion&, const fs::path&)>;

bool no_encontrado(const std::system_error& error) {
    return error.code() == std::errc::no_such_file_or_directory;
}

std::string mensaje_de_tomado(const fs::path& destino) {
    return "No se pudo guardar " + destino.filename().string() +
           ": otro programa lo tiene tomado. Suele ser el antivirus o la sincronización del "
           "Escritorio; espere unos segundos y vuelva a intentarlo.";
}

// A rename must not make a file visible whose bytes may still be only in memory.
void asentar(const fs::path& temporal, const plataforma::OperacionesDeArchivos& operaciones) {
    try {
        operaciones.asentar(temporal);
    } catch (const std::system_error& error) {
        // A missing or locked file is for the move to report; anything else is a real fault.
        if (!no_encontrado(error) && !plataforma::es_de_permiso(error.code())) {
            throw;
        }
    }
}

[[noreturn]] void lanzar_tomado(const fs::path& destino, const std::exception_ptr& ultimo) {
    if (!ultimo) {
        throw ArchivoTomado(mensaje_de_tomado(destino));
    }
    try {
        std::rethrow_exception(ultimo);
    } catch (...) {
        std::throw_with_nested(ArchivoTomado(mensaje_de_tomado(destino)));
    }
}

void hacer_escribible_si_existe(const fs::path& destino,
                                const plataforma::OperacionesDeArchivos& operaciones) {
    try {
        if (plataforma::existe(destino)) {
            operaciones.hacer_escribible(destino);
        }
    } catch (const std::system_error&) {
        // The next attempt will tell whether it mattered.
    }
}

// Runs one step of the tree removal; a missing item is skipped, any other failure of the file
// system goes to the handler.
void paso(const Operacion& operacion, const fs::path& ruta, const Manejador& manejar) {
    try {
        operacion(ruta);
    } catch (const std::system_error& error) {
        if (!no_encontrado(error)) {
            manejar(operacion, ruta);
        }
    }
}

// Bottom-up removal of a folder; links (and anything that is not a folder) are deleted as files.
void quitar_contenido_y_carpeta(const fs::path& carpeta, const Manejador& manejar,
                                const plataforma::OperacionesDeArchivos& operaciones) {
    std::vector<fs::path> entradas;
    paso([&](const fs::path& ruta) { entradas = operaciones.listar(ruta); }, carpeta, manejar);
    for (const auto& entrada : entradas) {
        bool es_carpeta = false;
        try {
            es_carpeta = operaciones.es_carpeta_sin_seguir(entrada);
        } catch (const std::system_error&) {
            // Deleting it as a file will report what is wrong with it.
        }
        if (es_carpeta) {
            quitar_contenido_y_carpeta(entrada, manejar, operaciones);
        } else {
            paso(operaciones.borrar_archivo, entrada, manejar);
        }
    }
    paso(operaciones.borrar_carpeta, carpeta, manejar);
}

void quitar_arbol(const fs::path& carpeta, const Manejador& manejar,
                  const plataforma::OperacionesDeArchivos& operaciones) {
    bool es_carpeta = false;
    try {
        es_carpeta = operaciones.es_carpeta_sin_seguir(carpeta);
    } catch (const std::system_error&) {
        // Treated like anything that is not a folder of its own.
    }
    if (!es_carpeta) {
        // A link is never entered: the handler hears of it and nothing is removed.
        manejar([](const fs::path&) {}, carpeta);
        return;
    }
    quitar_contenido_y_carpeta(carpeta, manejar, operaciones);
}

void borrar_entrada(const fs::path& entrada, const plataforma::OperacionesDeArchivos& operaciones) {
    try {
        operaciones.borrar_archivo(entrada);
    } catch (const std::system_error& error) {
        if (!plataforma::es_de_permiso(error.code())) {
            throw;
        }
        operaciones.hacer_escribible(entrada);
        operaciones.borrar_archivo(entrada);
    }
}

}  // namespace

bool poner_en_su_sitio(const fs::path& temporal, const fs::path& destino, int intentos,
                       const plataforma::OperacionesDeArchivos& operaciones) {
    const auto ops = plataforma::reales(operaciones);
    asentar(temporal, ops);
    std::exception_ptr ultimo;
    for (int i = 0; i < intentos; ++i) {
        try {
            ops.renombrar(temporal, destino);
            return true;
        } catch (const std::system_error& error) {
            if (!plataforma::es_de_permiso(error.code())) {
                throw;
            }
            ultimo = std::current_exception();
        }
        hacer_escribible_si_existe(destino, ops);
        ops.esperar(std::chrono::duration<double>(ESPERA_AL_PONER * (i + 1)));
    }
    try {
        const std::string bytes = ops.leer(temporal);
        ops.escribir(destino, bytes);
    } catch (const std::system_error&) {
        lanzar_tomado(destino, ultimo);
    }
    try {
        ops.borrar_archivo(temporal);
    } catch (const std::system_error&) {
        // The target holds the new content; a leftover temporary file harms nobody.
    }
    return false;
}

bool borrar_arbol(const fs::path& carpeta, int intentos,
                  const plataforma::OperacionesDeArchivos& operaciones) {
    const auto ops = plataforma::reales(operaciones);
    const Manejador manejar = [&ops](const Operacion& funcion, const fs::path& ruta) {
        detalle::forzar_y_reintentar(funcion, ruta, ops);
    };
    for (int i = 0; i < intentos; ++i) {
        if (!plataforma::existe(carpeta)) {
            return true;
        }
        try {
            quitar_arbol(carpeta, manejar, ops);
        } catch (const std::system_error&) {
            ops.esperar(std::chrono::duration<double>(ESPERA_AL_BORRAR * (i + 1)));
        }
    }
    return !plataforma::existe(carpeta);
}

int vaciar(const fs::path& carpeta, const plataforma::OperacionesDeArchivos& operaciones) {
    const auto ops = plataforma::reales(operaciones);
    if (!plataforma::es_carpeta(carpeta)) {
        return 0;
    }
    const auto entradas = ops.listar(carpeta);
    int quitadas = 0;
    for (const auto& entrada : entradas) {
        try {
            if (plataforma::es_carpeta(entrada)) {
                quitadas += borrar_arbol(entrada, PASADAS_AL_BORRAR, ops) ? 1 : 0;
            } else {
                borrar_entrada(entrada, ops);
                ++quitadas;
            }
        } catch (const std::system_error&) {
            // This entry stays; the count tells the caller.
        }
    }
    return quitadas;
}

namespace detalle {

void forzar_y_reintentar(const std::function<void(const fs::path&)>& funcion, const fs::path& ruta,
                         const plataforma::OperacionesDeArchivos& operaciones) {
    const auto ops = plataforma::reales(operaciones);
    try {
        ops.hacer_escribible(ruta);
    } catch (const std::system_error&) {
        return;
    }
    try {
        funcion(ruta);
    } catch (const std::system_error&) {
        // Whatever remains is found by the next pass.
    }
}

}  // namespace detalle

}  // namespace vendrasil_comun::archivos
