#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <system_error>

#include "hub/nucleo/ajustes.h"
#include "hub/nucleo/bitacora.h"
#include "hub/nucleo/texto.h"
#include "plataforma/archivo_de_lectura.h"
#include "plataforma/error_windows.h"
#include "plataforma/json_estricto.h"
#include "plataforma/procesos.h"
#include "plataforma/recorrido.h"
#include "plataforma/registro.h"
#include "plataforma/utf8.h"

namespace hub::nucleo::ajustes {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view NOMBRE_VIEJO = "ia.json";

// Names equal without regard to letter case, as Windows compares file and variable names.
bool igual_sin_mayusculas(std::string_view a, std::string_view b) {
    return plataforma::utf8::plegar(a) == plataforma::utf8::plegar(b);
}

// Sets the variable, replacing an inherited one whose name differs only in letter case, as the
// environment of a Windows process has it.
// A value the environment cannot hold (a hand-edited setting of megabytes) would keep the tool
// from starting at all: it stays out, and the log says which variable and why.
void poner(plataforma::Entorno& entorno, std::string_view nombre, std::string valor) {
    if (!plataforma::cabe_en_el_entorno(nombre, valor)) {
        bitacora::anotar(std::string(nombre) + " no se pasa a la herramienta: su valor mide " +
                             std::to_string(valor.size()) +
                             " bytes, más de lo que cabe en el entorno de un programa",
                         "AVISO");
        return;
    }
    std::erase_if(entorno,
                  [nombre](const auto& par) { return igual_sin_mayusculas(par.first, nombre); });
    entorno.emplace(std::string(nombre), std::move(valor));
}

// The path's folder names folded for comparing without letter case.
std::vector<std::string> plegada(const fs::path& ruta) {
    std::vector<std::string> partes;
    for (const auto& parte : ruta) {
        partes.push_back(plataforma::utf8::plegar(parte.string()));
    }
    return partes;
}

// An old key file's content, when it is small enough to be one.
std::optional<std::string> contenido_viejo(const fs::path& ruta) {
    try {
        const plataforma::ArchivoDeLectura archivo(ruta);
        if (archivo.tamano() > TOPE_IA_JSON_BYTES) {
            return std::nullopt;
        }
        return archivo.todo();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Members in the order of the file: of two that name one secret, the first one counts.
std::optional<nlohmann::ordered_json> objeto_viejo(const fs::path& ruta) {
    const auto texto = contenido_viejo(ruta);
    if (!texto) {
        return std::nullopt;
    }
    try {
        constexpr plataforma::LecturaJson A_MANO{.admite_repetidos = true};
        auto datos = plataforma::leer_json_ordenado(*texto, A_MANO);
        if (datos.is_object()) {
            return datos;
        }
    } catch (const plataforma::NoEsJson&) {
        // Not JSON: not a key file this hub can read.
    }
    return std::nullopt;
}

}  // namespace

plataforma::Entorno entorno_para_lanzar() {
    const auto llavero = plataforma::credenciales::del_sistema();
    return entorno_para_lanzar(plataforma::entorno_actual(), llavero.get());
}

plataforma::Entorno entorno_para_lanzar(const plataforma::Entorno& propio, Llavero* llavero) {
    plataforma::Entorno entorno = propio;
    std::map<std::string, std::string, std::less<>> claves;
    for (const auto& [nombre, fila] : SECRETOS()) {
        std::string clave = leer_secreto(nombre, llavero);
        if (!clave.empty()) {
            poner(entorno, fila.variable, clave);
            claves.emplace(nombre, std::move(clave));
        }
    }
    const Ajustes ajustes = leer();
    const std::string elegido = texto_de(ajustes, PROVEEDOR_IA);
    if (elegido.empty()) {
        return entorno;
    }
    poner(entorno, "VENDRASIL_IA", elegido);
    const Proveedor* fila = proveedor(elegido);
    if (fila != nullptr && fila->clave) {
        if (const auto it = claves.find(elegido); it != claves.end()) {
            poner(entorno, "VENDRASIL_IA_CLAVE", it->second);
        }
    }
    std::string url = texto_de(ajustes, IA_URL);
    std::string modelo = texto_de(ajustes, IA_MODELO);
    if (url.empty() && fila != nullptr) {
        url = fila->url;
    }
    if (modelo.empty() && fila != nullptr) {
        modelo = fila->modelo;
    }
    if (!url.empty()) {
        poner(entorno, "VENDRASIL_IA_URL", url);
    }
    if (!modelo.empty()) {
        poner(entorno, "VENDRASIL_IA_MODELO", modelo);
    }
    if (fila != nullptr && fila->local) {
        poner(entorno, "VENDRASIL_IA_LOCAL", "1");
    }
    return entorno;
}

std::vector<fs::path> archivos_viejos() {
    fs::path raiz;
    try {
        raiz = carpeta().parent_path();
    } catch (const std::exception&) {
        return {};
    }
    std::vector<fs::path> archivos;
    // At any depth, links never followed; a folder that cannot be listed is passed over.
    plataforma::recorrer(raiz, {}, [&archivos](const fs::directory_entry& entrada, std::size_t) {
        std::error_code error;
        if (igual_sin_mayusculas(entrada.path().filename().string(), NOMBRE_VIEJO) &&
            entrada.is_regular_file(error) && !entrada.is_symlink(error)) {
            archivos.push_back(entrada.path());
        }
        return plataforma::Paso::seguir;
    });
    // Folder by folder without letter case; two paths that differ only in case keep the order
    // of their bytes, so the result never depends on the order of the listing.
    std::vector<std::pair<std::vector<std::string>, fs::path>> ordenados;
    ordenados.reserve(archivos.size());
    for (auto& ruta : archivos) {
        ordenados.emplace_back(plegada(ruta), std::move(ruta));
    }
    std::sort(ordenados.begin(), ordenados.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) {
            return a.first < b.first;
        }
        return a.second.native() < b.second.native();
    });
    archivos.clear();
    for (auto& [clave, ruta] : ordenados) {
        archivos.push_back(std::move(ruta));
    }
    return archivos;
}

std::map<std::string, std::string> importar_lo_viejo() {
    const auto llavero = plataforma::credenciales::del_sistema();
    return importar_lo_viejo(llavero.get());
}

std::map<std::string, std::string> importar_lo_viejo(Llavero* llavero) {
    std::map<std::string, std::string, std::less<>> por_variable;
    for (const auto& [nombre, fila] : SECRETOS()) {
        por_variable.emplace(fila.variable, nombre);
    }
    std::map<std::string, std::string> importados;
    for (const auto& ruta : archivos_viejos()) {
        const auto datos = objeto_viejo(ruta);
        if (!datos) {
            continue;
        }
        for (const auto& [miembro, valor] : datos->items()) {
            const auto it = por_variable.find(
                texto::como_qstring(plataforma::utf8::recortar(miembro)).toUpper().toStdString());
            if (it == por_variable.end() || !valor.is_string() ||
                plataforma::utf8::recortar(valor.get<std::string>()).empty()) {
                continue;
            }
            const std::string& nombre = it->second;
            if (llavero == nullptr || hay_secreto(nombre, llavero)) {
                continue;
            }
            try {
                detalle::escribir_secreto(nombre, valor.get<std::string>(), *llavero);
                importados.emplace(nombre, ruta.string());
            } catch (const plataforma::ErrorWindows& error) {
                // The user dismissed the keyring's prompt: asking again for every other key
                // would only repeat the question the user has answered.
                if (error.code().value() == plataforma::credenciales::CANCELADA) {
                    return importados;
                }
            } catch (const std::exception&) {
                // This key stays in its file; the others may still go in.
            }
        }
    }
    return importados;
}

}  // namespace hub::nucleo::ajustes
