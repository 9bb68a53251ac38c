#include "hub/nucleo/bitacora.h"

#include <QString>
#include <mutex>
#include <vector>

#include "plataforma/archivo.h"
#include "plataforma/entorno.h"
#include "plataforma/escritura_atomica.h"
#include "plataforma/texto_plano.h"
#include "plataforma/utf8.h"
#include "vendrasil_comun/errores.h"

namespace hub::nucleo::bitacora {
namespace {

constexpr std::size_t ANCHO_DEL_NIVEL = 5;
constexpr std::size_t CANDIDATA_COMPARTIDA = 1;

// One lock for the whole process: an append never lands in the middle of a trim.
std::mutex& cerrojo() {
    static std::mutex unico;
    return unico;
}

std::string entrada(std::string_view mensaje, std::string_view nivel) {
    std::string texto = plataforma::hora_local("%Y-%m-%dT%H:%M:%S") + ' ' +
                        plataforma::rellenado(nivel, ANCHO_DEL_NIVEL) + ' ';
    texto += mensaje;
    texto += '\n';
    return plataforma::con_fines_de_linea_de_windows(texto);
}

constexpr int APERTURAS = 3;

// The kept half goes to a sibling that then replaces the log in one step: a process killed in
// the middle leaves the whole log or its newer half, never an empty one, and the newer half is
// what support reads after a failure. Called under the lock of the open file.
void recortar_abierto(const plataforma::Archivo& archivo, const std::filesystem::path& ruta,
                      plataforma::ModoDeAnexo modo) {
    if (archivo.tamano() <= TOPE_BYTES) {
        return;
    }
    const std::string bytes = archivo.leer_todo();
    std::string_view mitad(bytes);
    mitad.remove_prefix(bytes.size() / 2);
    if (const auto salto = mitad.find('\n'); salto != std::string_view::npos) {
        mitad.remove_prefix(salto + 1);
    }
    plataforma::escribir_atomico(ruta, mitad, modo.solo_propio ? 0600 : 0644);
}

plataforma::ModoDeAnexo modo_de(std::size_t candidata) {
    return {.solo_propio = candidata == CANDIDATA_COMPARTIDA};
}

// The file open and locked. A trim replaces the file under its lock, so a process that waited
// for the lock may hold a file that is no longer the log: it opens the log again.
template <typename Abrir>
plataforma::Archivo abierto_y_bloqueado(Abrir abrir) {
    for (int intento = 1;; ++intento) {
        auto archivo = abrir();
        try {
            archivo.bloquear();
        } catch (const std::system_error&) {
            // Without the lock between processes the entry is still worth writing.
            return archivo;
        }
        if (intento == APERTURAS || archivo.sigue_en_su_ruta()) {
            return archivo;
        }
    }
}

bool escribir_en(const std::filesystem::path& destino, plataforma::ModoDeAnexo modo,
                 std::string_view texto) {
    try {
        std::filesystem::create_directories(destino.parent_path());
        auto archivo =
            abierto_y_bloqueado([&] { return plataforma::Archivo::para_anexar(destino, modo); });
        archivo.anexar(texto);
        try {
            recortar_abierto(archivo, destino, modo);
        } catch (const std::exception&) {
            // The entry is written; a failed trim leaves the file as it stands.
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool es_archivo_regular(const std::filesystem::path& camino, plataforma::ModoDeAnexo modo) {
    std::error_code error;
    const auto estado = modo.solo_propio ? std::filesystem::symlink_status(camino, error)
                                         : std::filesystem::status(camino, error);
    return !error && std::filesystem::is_regular_file(estado);
}

std::vector<QString> lineas_de(const QString& texto) {
    std::vector<QString> lineas;
    QString actual;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        const bool fin = c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
        if (!fin) {
            actual += c;
            continue;
        }
        if (c == u'\r' && i + 1 < texto.size() && texto[i + 1] == u'\n') {
            ++i;
        }
        lineas.push_back(std::exchange(actual, QString()));
    }
    if (!actual.isEmpty()) {
        lineas.push_back(actual);
    }
    return lineas;
}

struct Lugar {
    std::filesystem::path ruta;
    plataforma::ModoDeAnexo modo;
};

// The first candidate that exists as a regular file.
std::optional<Lugar> lugar_existente() {
    const auto candidatas = bitacora::candidatas();
    for (std::size_t i = 0; i < candidatas.size(); ++i) {
        if (es_archivo_regular(candidatas.at(i), modo_de(i))) {
            return Lugar{candidatas.at(i), modo_de(i)};
        }
    }
    return std::nullopt;
}

}  // namespace

std::array<std::filesystem::path, 2> candidatas() {
    std::filesystem::path base;
    if (auto appdata = plataforma::variable("APPDATA"); appdata && !appdata->empty()) {
        base = *appdata;
    } else {
        base = plataforma::carpeta_personal();
    }
    // The temporary folder may be shared between users: the file carries the user in its name.
    const std::string propio = "vendrasil-hub-" + plataforma::identificador_de_usuario() + ".log";
    return {base / "Vendrasil" / "Hub" / ARCHIVO, plataforma::carpeta_temporal() / propio};
}

namespace detalle {

void recortar(const std::filesystem::path& archivo) noexcept {
    try {
        const std::lock_guard bloqueo(cerrojo());
        const auto abierto =
            abierto_y_bloqueado([&] { return plataforma::Archivo::para_reescribir(archivo); });
        recortar_abierto(abierto, archivo, {});
    } catch (...) {
        // A trim that cannot be done leaves the file as the failed step left it.
    }
}

}  // namespace detalle

void anotar(std::string_view mensaje, std::string_view nivel) noexcept {
    try {
        const std::string texto = entrada(mensaje, nivel);
        const auto candidatas = bitacora::candidatas();
        const std::lock_guard bloqueo(cerrojo());
        for (std::size_t i = 0; i < candidatas.size(); ++i) {
            if (escribir_en(candidatas.at(i), modo_de(i), texto)) {
                return;
            }
        }
    } catch (...) {
        // A log must never bring the program down: the entry is lost.
    }
}

void anotar_error(std::string_view contexto, const std::exception& excepcion) noexcept {
    try {
        std::string mensaje(contexto);
        mensaje += ": " + vendrasil_comun::nombre_de_tipo(excepcion) + ": " + excepcion.what();
        mensaje += '\n';
        mensaje += vendrasil_comun::texto_de_error(excepcion);
        anotar(mensaje, "ERROR");
    } catch (...) {
        // Nothing to do: the entry is lost.
    }
}

void anotar_error(std::string_view contexto, const std::exception_ptr& excepcion) noexcept {
    if (!excepcion) {
        return;
    }
    try {
        std::rethrow_exception(excepcion);
    } catch (const std::exception& e) {
        anotar_error(contexto, e);
    } catch (...) {
        std::string mensaje(contexto);
        mensaje += ": excepción de tipo desconocido\nexcepción de tipo desconocido\n";
        anotar(mensaje, "ERROR");
    }
}

std::optional<std::filesystem::path> ruta() noexcept {
    try {
        if (auto lugar = lugar_existente()) {
            return std::move(lugar->ruta);
        }
    } catch (...) {
        // No place can be told: there is no log to point at.
    }
    return std::nullopt;
}

std::string ultimas(int lineas) noexcept {
    try {
        std::string bytes;
        {
            const std::lock_guard bloqueo(cerrojo());
            const auto lugar = lugar_existente();
            if (!lugar) {
                return {};
            }
            bytes = plataforma::Archivo::para_leer(lugar->ruta, lugar->modo).leer_todo();
        }
        // Each ill-formed sequence becomes one U+FFFD, a character cut in two included.
        const std::string texto_valido = plataforma::utf8::reparado(bytes);
        const auto todas =
            lineas_de(QString::fromUtf8(texto_valido.data(), std::ssize(texto_valido)));
        const auto total = std::ssize(todas);
        const auto desde = lineas > 0 ? std::max<std::ptrdiff_t>(0, total - lineas)
                                      : std::min<std::ptrdiff_t>(total, -std::ptrdiff_t{lineas});
        QString texto;
        for (auto i = desde; i < total; ++i) {
            if (i > desde) {
                texto += u'\n';
            }
            texto += todas.at(static_cast<std::size_t>(i));
        }
        return texto.toStdString();
    } catch (...) {
        return {};
    }
}

}  // namespace hub::nucleo::bitacora
