#include "vendrasil_comun/actualizacion.h"

#include <cerrno>
#include <fstream>
#include <system_error>
#include <utility>

#include "plataforma/archivo.h"
#include "plataforma/entorno.h"
#include "plataforma/utf8.h"
#include "vendrasil/ajustes_compilacion.h"
#include "vendrasil_comun/red.h"
#include "vendrasil_comun/registro.h"
#include "vendrasil_comun/resumen.h"
#include "vendrasil_comun/sobre.h"

namespace vendrasil_comun::actualizacion {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr std::string_view SUFIJO_DE_CLAVE = "_is1";
constexpr std::string_view BLANCOS = " \t\n\r\f\v";

// The body whole, or none when it grows past the bound (it is not read further).
std::optional<std::string> cuerpo_acotado(red::Respuesta& respuesta) {
    std::string cuerpo;
    for (auto pieza = respuesta.leer(BLOQUE); !pieza.empty(); pieza = respuesta.leer(BLOQUE)) {
        if (cuerpo.size() + pieza.size() > TAMANO_MAXIMO) {
            return std::nullopt;
        }
        cuerpo += pieza;
    }
    return cuerpo;
}

red::Respuesta abrir_con(const detalle::Medios& medios, const std::string& url) {
    return medios.abrir ? medios.abrir(url, medios.espera) : red::abrir(url, medios.espera);
}

// The parsed manifest; none for anything that keeps it from being had: no connection, an error
// status, a body too large.
std::optional<json> traer(const std::string& url, const detalle::Medios& medios) {
    try {
        std::optional<std::string> cuerpo;
        {
            auto respuesta = abrir_con(medios, url);
            cuerpo = cuerpo_acotado(respuesta);
        }
        return cuerpo ? detalle::documento(*cuerpo) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string nombre_del_tipo(const json& valor) {
    switch (valor.type()) {
        case json::value_t::null:
            return "nulo";
        case json::value_t::object:
            return "objeto";
        case json::value_t::array:
            return "lista";
        case json::value_t::string:
            return "texto";
        case json::value_t::boolean:
            return "booleano";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float:
        case json::value_t::binary:  // an integer beyond 64 bits
            return "número";
        case json::value_t::discarded:
            break;
    }
    return "desconocido";
}

// A text as it is; any other value as its canonical JSON text. The entry comes from a verified
// `contenido`, which has a canonical form, so every part of it has one too.
std::string texto_de(const json& valor) {
    return valor.is_string() ? valor.get<std::string>() : sobre::serializar(valor);
}

// A part of a file name that could name another place: a folder separator, a character below
// U+0020 (NUL included) or DEL, or a whole "." or "..".
bool nombra_otro_lugar(std::string_view parte) {
    for (const char c : parte) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20U || byte == 0x7FU) {
            return true;
        }
    }
    return parte == "." || parte == "..";
}

std::string sha256_del_archivo(const fs::path& ruta) {
    std::ifstream archivo(ruta, std::ios::binary);
    resumen::Resumen resumen;
    std::string bloque(BLOQUE, '\0');
    while (archivo.read(bloque.data(), static_cast<std::streamsize>(bloque.size())) ||
           archivo.gcount() > 0) {
        resumen.agregar(
            std::string_view(bloque).substr(0, static_cast<std::size_t>(archivo.gcount())));
    }
    if (archivo.bad() || !archivo.eof()) {
        throw std::system_error(errno, std::generic_category(), "no se pudo leer " + ruta.string());
    }
    return resumen.hexadecimal();
}

// The body into a file made for this download alone; the stream is opened first, so an
// unreachable server leaves nothing behind.
void bajar(const std::string& url, const fs::path& parcial, const detalle::Medios& medios) {
    auto respuesta = abrir_con(medios, url);
    auto archivo = plataforma::Archivo::para_crear(parcial);
    for (auto pieza = respuesta.leer(BLOQUE); !pieza.empty(); pieza = respuesta.leer(BLOQUE)) {
        archivo.anexar(pieza);
    }
    archivo.cerrar();
}

// Moves the verified download onto its final name, unless that name is held by anything but a
// regular file (a link or a folder put there by someone else).
bool colocar(const fs::path& parcial, const fs::path& final) {
    const auto estado = fs::symlink_status(final);
    if (fs::exists(estado) && !fs::is_regular_file(estado)) {
        return false;
    }
    fs::rename(parcial, final);
    return true;
}

std::optional<fs::path> verificar_y_colocar(const Novedad& novedad, const fs::path& parcial,
                                            const fs::path& final, const detalle::Medios& medios) {
    bajar(novedad.url, parcial, medios);
    if (sha256_del_archivo(parcial) != plataforma::utf8::minusculas(novedad.sha256)) {
        return std::nullopt;
    }
    if (!colocar(parcial, final)) {
        return std::nullopt;
    }
    return final;
}

std::optional<std::string> version_de(const plataforma::registro::Clave& clave) {
    std::error_code error;
    const auto valor = clave.valor("DisplayVersion", error);
    if (!valor) {
        return std::nullopt;
    }
    switch (valor->tipo) {
        case plataforma::registro::Tipo::cadena:
        case plataforma::registro::Tipo::cadena_expandible:
            return valor->texto;
        case plataforma::registro::Tipo::dword:
        case plataforma::registro::Tipo::qword:
            return std::to_string(valor->numero);
    }
    return std::nullopt;
}

}  // namespace

const std::string& URL_POR_OMISION() {
    static const std::string url = [] {
        std::string host = vendrasil::compilacion::HOST_ACTUALIZACIONES;
        if (host.find(':') != std::string::npos && !host.starts_with('[')) {
            host = "[" + host + "]";
        }
        const std::string puerto = vendrasil::compilacion::PUERTO_ACTUALIZACIONES;
        return "https://" + host + (puerto.empty() ? "" : ":" + puerto) + "/manifiesto";
    }();
    return url;
}

std::optional<Novedad> consultar(std::string_view producto, const Opciones& opciones) {
    return detalle::consultar(producto, opciones, {});
}

std::optional<Novedad> hay_novedad(std::string_view producto, std::string_view version_actual,
                                   const Opciones& opciones) {
    return detalle::hay_novedad(producto, version_actual, opciones, {});
}

std::optional<fs::path> descargar(const Novedad& novedad, const std::optional<fs::path>& carpeta) {
    return detalle::descargar(novedad, carpeta, {});
}

std::vector<std::string> orden_de_instalacion(const fs::path& instalador) {
    return {instalador.string(), std::string(SIN_REINICIO)};
}

std::string_view explicar_salida(int codigo) {
    switch (codigo) {
        case 0:
            return INSTALADA;
        case 1:
            return PROGRAMA_ABIERTO;
        default:
            return FALLO;
    }
}

std::string_view instalar(const fs::path& instalador) {
    try {
        return explicar_salida(plataforma::ejecutar(orden_de_instalacion(instalador)).codigo);
    } catch (...) {
        return FALLO;
    }
}

std::optional<std::string> version_instalada(std::string_view app_id) {
    try {
        return version_instalada(app_id, *plataforma::registro::del_sistema());
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

std::optional<std::string> version_instalada(std::string_view app_id,
                                             const plataforma::registro::Registro& registro) {
    using plataforma::registro::Raiz;
    const std::string ruta = std::string(RAMA_DE_DESINSTALACION) + detalle::nombre_de_clave(app_id);
    for (const Raiz raiz : {Raiz::usuario_actual, Raiz::maquina_local}) {
        try {
            if (auto version = version_de(*registro.abrir(raiz, ruta))) {
                return version;
            }
        } catch (const std::system_error&) {
            // A missing key or a branch that cannot be read leaves the other branch to answer.
        }
    }
    return std::nullopt;
}

namespace detalle {

std::string url_del_catalogo(const Opciones& opciones) {
    std::optional<std::string> valor;
    if (!opciones.entorno) {
        valor = plataforma::variable_del_proceso(VARIABLE_URL);
    } else if (const auto hallado = opciones.entorno->find(VARIABLE_URL);
               hallado != opciones.entorno->end()) {
        valor = hallado->second;
    }
    return valor && !valor->empty() ? *valor : URL_POR_OMISION();
}

const json& abrir_sobre(const json& datos, std::string_view clave_publica_b64) {
    const auto contenido = datos.is_object() ? datos.find("contenido") : datos.end();
    const auto firma = datos.is_object() ? datos.find("firma") : datos.end();
    if (!datos.is_object() || contenido == datos.end() || !contenido->is_object() ||
        firma == datos.end() || sobre::es_vacio(*firma)) {
        throw ManifiestoNoFiable(
            "El manifiesto no trae «contenido» y «firma». ¿Es el catálogo viejo, sin firmar?");
    }
    // A signature that is not a text cannot verify, and fails as any other bad signature.
    const std::string_view texto_de_firma =
        firma->is_string() ? std::string_view(firma->get_ref<const std::string&>()) : "";
    if (!firma->is_string() || !sobre::verificar(*contenido, texto_de_firma, clave_publica_b64)) {
        throw ManifiestoNoFiable(
            "La firma del manifiesto no es de Vendrasil. No se descarga nada.");
    }
    const auto aplicaciones = contenido->find("aplicaciones");
    static const json nulo;
    const json& lista = aplicaciones == contenido->end() ? nulo : *aplicaciones;
    if (!lista.is_array()) {
        throw ManifiestoNoFiable("«aplicaciones» debería ser una lista y es " +
                                 nombre_del_tipo(lista) + ".");
    }
    return lista;
}

std::vector<versiones::Numero> numeros(std::string_view version) {
    std::vector<versiones::Numero> hallados;
    std::size_t inicio = version.find_first_of("0123456789");
    while (inicio != std::string_view::npos) {
        const std::size_t fin = version.find_first_not_of("0123456789", inicio);
        hallados.push_back(versiones::Numero::de_digitos(version.substr(inicio, fin - inicio)));
        inicio = fin == std::string_view::npos ? fin : version.find_first_of("0123456789", fin);
    }
    if (hallados.empty()) {
        hallados.emplace_back(0);
    }
    return hallados;
}

std::optional<Novedad> novedad_en(const json& aplicaciones, std::string_view producto) {
    for (const auto& entrada : aplicaciones) {
        if (!entrada.is_object()) {
            continue;
        }
        const auto clave = entrada.find("clave");
        if (clave == entrada.end() || !clave->is_string() ||
            clave->get_ref<const std::string&>() != producto) {
            continue;
        }
        if (!entrada.contains("version") || !entrada.contains("url") ||
            !entrada.contains("sha256")) {
            return std::nullopt;
        }
        const auto notas = entrada.find("novedades");
        return Novedad{.producto = std::string(producto),
                       .version = texto_de(entrada.at("version")),
                       .url = texto_de(entrada.at("url")),
                       .sha256 = texto_de(entrada.at("sha256")),
                       .notas = notas == entrada.end() ? "" : texto_de(*notas)};
    }
    return std::nullopt;
}

std::optional<json> documento(std::string_view cuerpo) {
    if (cuerpo.size() > TAMANO_MAXIMO || !plataforma::utf8::es_valido(cuerpo)) {
        return std::nullopt;
    }
    try {
        return sobre::leer_json(cuerpo);
    } catch (const sobre::NoEsJson&) {
        return std::nullopt;
    }
}

std::string nombre_de_clave(std::string_view app_id) {
    const auto primero = app_id.find_first_not_of(BLANCOS);
    std::string nombre;
    if (primero != std::string_view::npos) {
        nombre = app_id.substr(primero, app_id.find_last_not_of(BLANCOS) - primero + 1);
    }
    if (nombre.ends_with(SUFIJO_DE_CLAVE)) {
        return nombre;
    }
    if (!nombre.starts_with('{')) {
        nombre = "{" + nombre + "}";
    }
    return nombre + std::string(SUFIJO_DE_CLAVE);
}

std::optional<Novedad> consultar(std::string_view producto, const Opciones& opciones,
                                 const Medios& medios) {
    const auto datos = traer(url_del_catalogo(opciones), medios);
    if (!datos) {
        return std::nullopt;
    }
    return novedad_en(abrir_sobre(*datos, medios.clave_publica_b64), producto);
}

std::optional<Novedad> hay_novedad(std::string_view producto, std::string_view version_actual,
                                   const Opciones& opciones, const Medios& medios) {
    std::optional<Novedad> publicada;
    try {
        publicada = consultar(producto, opciones, medios);
    } catch (const ManifiestoNoFiable&) {
        registro::avisar(red::SECCION, "Manifiesto de actualizaciones no fiable; se ignora.");
        return std::nullopt;
    }
    if (publicada && numeros(publicada->version) > numeros(version_actual)) {
        return publicada;
    }
    return std::nullopt;
}

std::optional<fs::path> descargar(const Novedad& novedad, const std::optional<fs::path>& carpeta,
                                  const Medios& medios) {
    if (nombra_otro_lugar(novedad.producto) || nombra_otro_lugar(novedad.version)) {
        return std::nullopt;
    }
    const fs::path destino =
        carpeta && !carpeta->empty() ? *carpeta : plataforma::carpeta_temporal();
    fs::create_directories(destino);
    const fs::path parcial =
        destino / ("." + novedad.producto + "-" + novedad.version + ".parcial");
    const fs::path final = destino / (novedad.producto + "-" + novedad.version + "-instalador.exe");
    // A partial file left by an earlier call, or a link put in its place, is not written through.
    fs::remove(parcial);
    std::optional<fs::path> verificado;
    try {
        verificado = verificar_y_colocar(novedad, parcial, final, medios);
    } catch (const std::exception&) {
        verificado.reset();
    }
    if (!verificado) {
        fs::remove(parcial);
    }
    return verificado;
}

}  // namespace detalle
}  // namespace vendrasil_comun::actualizacion
