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
#include "plataforma/procesos.h"
#include "plataforma/registro.h"
#include "vendrasil_comun/utf8.h"

namespace hub::nucleo::ajustes {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view NOMBRE_VIEJO = "ia.json";

// Names equal without regard to letter case, as Windows compares file and variable names.
bool igual_sin_mayusculas(std::string_view a, std::string_view b) {
    return plataforma::registro::detalle::plegar(a) == plataforma::registro::detalle::plegar(b);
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

// The folders below `raiz`, at any depth, without following links; a folder that cannot be
// listed is passed over.
void recorrer(const fs::path& raiz, const std::function<void(const fs::directory_entry&)>& ver) {
    std::vector<fs::path> pendientes{raiz};
    while (!pendientes.empty()) {
        const fs::path carpeta = std::move(pendientes.back());
        pendientes.pop_back();
        std::error_code error;
        fs::directory_iterator it(carpeta, fs::directory_options::skip_permission_denied, error);
        for (; !error && it != fs::directory_iterator(); it.increment(error)) {
            const auto estado = it->symlink_status(error);
            if (error) {
                error.clear();
                continue;
            }
            if (fs::is_directory(estado)) {
                pendientes.push_back(it->path());
            } else {
                ver(*it);
            }
        }
    }
}

// The path's folder names folded for comparing without letter case.
std::vector<std::string> plegada(const fs::path& ruta) {
    std::vector<std::string> partes;
    for (const auto& parte : ruta) {
        partes.push_back(plataforma::registro::detalle::plegar(parte.string()));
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
    if (!texto || !vendrasil_comun::utf8::es_valido(*texto) || texto->starts_with("\xEF\xBB\xBF")) {
        return std::nullopt;
    }
    try {
        auto datos = nlohmann::ordered_json::parse(*texto);
        if (datos.is_object()) {
            return datos;
        }
    } catch (const std::exception&) {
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
    recorrer(raiz, [&archivos](const fs::directory_entry& entrada) {
        std::error_code error;
        if (igual_sin_mayusculas(entrada.path().filename().string(), NOMBRE_VIEJO) &&
            entrada.is_regular_file(error) && !entrada.is_symlink(error)) {
            archivos.push_back(entrada.path());
        }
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
                texto::como_qstring(texto::recortado(miembro)).toUpper().toStdString());
            if (it == por_variable.end() || !valor.is_string() ||
                texto::recortado(valor.get<std::string>()).empty()) {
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
