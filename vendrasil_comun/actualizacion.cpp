/*
 * Looks up the published version of a product, downloads its installer, runs it and reads which
 * version is installed. A query fetches the manifest, checks its signature before reading any
 * entry, and copies the matching one into a `Novedad`. A download goes to a partial file and takes
 * its final name only when its digest equals the one in that signed entry. The public functions
 * forward to `detalle` with default `Medios`, through which another way of opening addresses,
 * other limits or another key can be supplied. Failed transfers are logged and come back as an
 * empty result, while `consultar` lets an untrustworthy manifest out as an exception.
 */
#include "vendrasil_comun/actualizacion.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <system_error>
#include <utility>

#include "plataforma/entorno.h"
#include "plataforma/utf8.h"
#include "vendrasil/ajustes_compilacion.h"
#include "vendrasil_comun/nombre_de_archivo.h"
#include "vendrasil_comun/red.h"
#include "vendrasil_comun/registro.h"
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
    // An empty piece marks the end of the body.
    for (auto pieza = respuesta.leer(BLOQUE); !pieza.empty(); pieza = respuesta.leer(BLOQUE)) {
        // Tested before appending, so the text in memory never exceeds the bound. A body of
        // exactly `TAMANO_MAXIMO` bytes is accepted; one byte more gives none.
        if (cuerpo.size() + pieza.size() > TAMANO_MAXIMO) {
            return std::nullopt;
        }
        cuerpo += pieza;
    }
    return cuerpo;
}

red::Respuesta abrir_con(const detalle::Medios& medios, const std::string& url,
                         const red::Limites& limites) {
    // An `abrir` supplied in `medios` replaces the network client; an empty one falls back to
    // `red::abrir`.
    return medios.abrir ? medios.abrir(url, limites) : red::abrir(url, limites);
}

// The caller hears nothing of a failed transfer, but the log keeps why, with the client's own
// words. A server that is not trusted is not an ordinary lack of network (someone may be in the
// way), so that one is a warning.
// The log hides whatever looks like a path up to the end of its line, so the address is named
// without one and the reason after it stays readable.
void anotar_fallo(std::string_view que, const std::string& url, const std::exception& error) {
    std::string texto = https::con_causas(error);
    constexpr std::string_view EN_LUGAR = "la dirección";
    // An empty address must skip the loop: it would be found at every position, and the text would
    // grow without end. Each search resumes after the inserted words, so they are not scanned
    // again.
    for (auto en = url.empty() ? std::string::npos : texto.find(url); en != std::string::npos;
         en = texto.find(url, en + EN_LUGAR.size())) {
        texto.replace(en, url.size(), EN_LUGAR);
    }
    if (red::es_fallo_tls(error)) {
        registro::avisar(red::SECCION,
                         "No se confía en el servidor de actualizaciones; se ignora. %s", texto);
    } else {
        registro::anotar(red::SECCION, "%s: %s", std::string(que), texto);
    }
}

// The parsed manifest; none for anything that keeps it from being had: no connection, an error
// status, a body too large.
std::optional<json> traer(const std::string& url, const detalle::Medios& medios) {
    try {
        // Declared outside the inner block so that the response is destroyed, and its connection
        // let go, before the body is parsed.
        std::optional<std::string> cuerpo;
        {
            auto respuesta = abrir_con(medios, url, medios.manifiesto);
            cuerpo = cuerpo_acotado(respuesta);
        }
        // A body that is too large or does not parse gives none without a log line; only
        // exceptions reach `anotar_fallo`.
        return cuerpo ? detalle::documento(*cuerpo) : std::nullopt;
    } catch (const std::exception& error) {
        anotar_fallo("No se pudo traer el manifiesto de actualizaciones", url, error);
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

// The signed size of an entry: a whole number of bytes, or 0 (none published) for anything else.
std::int64_t tamano_de(const json& entrada) {
    // Needs `entrada` to be an object, which `novedad_en` has already checked.
    const auto tamano = entrada.find("tamano");
    if (tamano == entrada.end()) {
        return 0;
    }
    if (tamano->is_number_unsigned()) {
        // The parser stores non-negative integers as unsigned, so the upper half of that range
        // must be caught before the cast: 9223372036854775808 is one past the signed maximum and
        // gives 0.
        const auto valor = tamano->get<std::uint64_t>();
        return valor <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? static_cast<std::int64_t>(valor)
                   : 0;
    }
    // Negative integers give 0 as well: -5 becomes `max(0, -5)`. A fraction such as 12.5, or a
    // number written as text, is not an integer and also gives 0.
    return tamano->is_number_integer() ? std::max<std::int64_t>(0, tamano->get<std::int64_t>()) : 0;
}

// The product and version become file names; one that Windows cannot hold is refused, and said
// in the log, before anything is made.
bool nombres_validos(const Novedad& novedad) {
    namespace nombre = nombre_de_archivo;
    try {
        nombre::exigir(novedad.producto, "La clave del producto");
        nombre::exigir(novedad.version, "La versión");
        // Checks the longest name that `descargar` builds: "-instalador.exe" adds 15 characters to
        // product, hyphen and version, while the partial file's leading dot and ".parcial" add 9.
        nombre::exigir_largo(novedad.producto + "-" + novedad.version + "-instalador.exe");
        return true;
    } catch (const nombre::NoValido& error) {
        registro::avisar(red::SECCION, "%s", std::string(error.what()));
        return false;
    }
}

// The installer into the partial file and, once its digest is the manifest's, onto its final
// name; none otherwise, with no file left.
std::optional<fs::path> bajar_y_colocar(const Novedad& novedad, const fs::path& parcial,
                                        const fs::path& final, const detalle::Medios& medios) {
    // The address is opened inside the callback, so `descarga::bajar` decides when that happens.
    // Exceptions from here are caught by `descargar`, which also clears the partial file.
    auto bajada = descarga::bajar(
        [&] {
            return std::make_unique<red::Respuesta>(
                abrir_con(medios, novedad.url, medios.instalador));
        },
        parcial, descarga::tope(novedad.tamano));
    // Only the published digest is folded to lower case, so this comparison relies on `sha256()`
    // giving lower-case hexadecimal. Colocation must stay after it, or an unverified file could
    // take the installer's name.
    if (bajada.sha256() != plataforma::utf8::minusculas(novedad.sha256)) {
        bajada.descartar();
        return std::nullopt;
    }
    return bajada.colocar(final) ? std::optional(final) : std::nullopt;
}

// The partial file, when a failure left it; a name too long to create was never made.
void quitar_si_queda(const fs::path& parcial) {
    std::error_code error;
    // A file that does not exist is no error for `fs::remove`, so a failure before the partial
    // file was made passes quietly. Any other failure is thrown to the caller of `descargar`.
    fs::remove(parcial, error);
    if (error && error != std::errc::filename_too_long) {
        throw fs::filesystem_error("no se pudo borrar la descarga parcial", parcial, error);
    }
}

// The installer and its folder, when `descargar` made that folder for it.
void quitar_instalador_propio(const fs::path& instalador) {
    // An installer in a folder the caller chose is left alone, and so is that folder.
    if (!descarga::es_carpeta_privada(instalador.parent_path(), PREFIJO_DE_CARPETA)) {
        return;
    }
    std::error_code ignorado;
    // The file goes first because `fs::remove` deletes a directory only when it is empty; if
    // anything else is inside, the folder stays. Errors are ignored so that cleaning up does not
    // change the result of the installation.
    fs::remove(instalador, ignorado);
    fs::remove(instalador.parent_path(), ignorado);
}

std::optional<std::string> version_de(const plataforma::registro::Clave& clave) {
    std::error_code error;
    const auto valor = clave.valor("DisplayVersion", error);
    // A missing value and a failed read count alike, so `error` is not looked at.
    if (!valor) {
        return std::nullopt;
    }
    switch (valor->tipo) {
        case plataforma::registro::Tipo::cadena:
        case plataforma::registro::Tipo::cadena_expandible:
            return valor->texto;
        // A numeric value is given as decimal text: a stored 7 becomes "7".
        case plataforma::registro::Tipo::dword:
        case plataforma::registro::Tipo::qword:
            return std::to_string(valor->numero);
    }
    return std::nullopt;
}

}  // namespace

const std::string& URL_POR_OMISION() {
    // Built on the first call and kept for the life of the process, which is what lets the
    // function return a reference.
    static const std::string url = [] {
        std::string host = vendrasil::compilacion::HOST_ACTUALIZACIONES;
        // An IPv6 literal contains colons, so it needs brackets to be told apart from the port;
        // one already bracketed is left as it is.
        if (host.find(':') != std::string::npos && !host.starts_with('[')) {
            host = "[" + host + "]";
        }
        const std::string puerto = vendrasil::compilacion::PUERTO_ACTUALIZACIONES;
        // An empty port also drops its colon, leaving the default one for https.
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

// The program comes first and its argument after it, the order in which `instalar` hands them to
// `plataforma::ejecutar`.
std::vector<std::string> orden_de_instalacion(const fs::path& instalador) {
    return {instalador.string(), std::string(SIN_REINICIO)};
}

// Only 0 and 1 have a meaning of their own; any other code, negative ones included, is reported as
// a failure.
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
    std::string_view resultado = FALLO;
    // Whatever is thrown while starting or waiting for the installer becomes `FALLO`, so the
    // clean-up below still runs. It must come after the run, since it deletes the very file being
    // executed.
    try {
        resultado = explicar_salida(plataforma::ejecutar(orden_de_instalacion(instalador)).codigo);
    } catch (...) {
        resultado = FALLO;
    }
    quitar_instalador_propio(instalador);
    return resultado;
}

std::optional<std::string> version_instalada(std::string_view app_id) {
    try {
        // Opening the system registry can itself throw, which the inner overload does not cover;
        // that case also reads as not installed.
        return version_instalada(app_id, *plataforma::registro::del_sistema());
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

std::optional<std::string> version_instalada(std::string_view app_id,
                                             const plataforma::registro::Registro& registro) {
    using plataforma::registro::Raiz;
    // The two parts are joined with nothing between them, so `RAMA_DE_DESINSTALACION` has to end
    // in its own separator.
    const std::string ruta = std::string(RAMA_DE_DESINSTALACION) + detalle::nombre_de_clave(app_id);
    // The user's branch is asked first and wins when both hold a version. A key that exists
    // without a usable `DisplayVersion` does not stop the search either.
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
    // A supplied environment replaces that of the process entirely: if the variable is absent from
    // it, the process is not consulted.
    if (!opciones.entorno) {
        valor = plataforma::variable_del_proceso(VARIABLE_URL);
    } else if (const auto hallado = opciones.entorno->find(VARIABLE_URL);
               hallado != opciones.entorno->end()) {
        valor = hallado->second;
    }
    // A variable set to an empty text counts as not set.
    return valor && !valor->empty() ? *valor : URL_POR_OMISION();
}

// The result refers to data inside `datos`, so it is valid only while that document lives and
// stays unchanged. Every kind of rejection is thrown as `ManifiestoNoFiable`.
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
    // Nothing inside `contenido` is read before this check passes. The type test comes first, so
    // `verificar` is called only with a signature that really is a text.
    if (!firma->is_string() || !sobre::verificar(*contenido, texto_de_firma, clave_publica_b64)) {
        throw ManifiestoNoFiable(
            "La firma del manifiesto no es de Vendrasil. No se descarga nada.");
    }
    const auto aplicaciones = contenido->find("aplicaciones");
    // A missing list is treated as a JSON null, so it takes the same path as one of the wrong type
    // and the message says it is "nulo".
    static const json nulo;
    const json& lista = aplicaciones == contenido->end() ? nulo : *aplicaciones;
    if (!lista.is_array()) {
        throw ManifiestoNoFiable("«aplicaciones» debería ser una lista y es " +
                                 nombre_del_tipo(lista) + ".");
    }
    return lista;
}

// Takes each run of digits as one number and ignores the rest: "2.10.3" gives 2, 10, 3 and
// "v1.4-rc2" gives 1, 4, 2.
std::vector<versiones::Numero> numeros(std::string_view version) {
    std::vector<versiones::Numero> hallados;
    std::size_t inicio = version.find_first_of("0123456789");
    while (inicio != std::string_view::npos) {
        // When the digits reach the end of the text this is `npos`; `substr` clips the huge
        // length, and the search below stops.
        const std::size_t fin = version.find_first_not_of("0123456789", inicio);
        hallados.push_back(versiones::Numero::de_digitos(version.substr(inicio, fin - inicio)));
        inicio = fin == std::string_view::npos ? fin : version.find_first_of("0123456789", fin);
    }
    // A version without digits counts as 0, so the result is never empty and compares below any
    // version that starts with a higher number.
    if (hallados.empty()) {
        hallados.emplace_back(0);
    }
    return hallados;
}

std::optional<Novedad> novedad_en(const json& aplicaciones, std::string_view producto) {
    // The first entry whose key equals the product decides. If it lacks version, address or digest
    // the answer is none, and later entries with the same key are not tried. Entries that are not
    // objects, or whose key is not a text, are skipped.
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
                       .notas = notas == entrada.end() ? "" : texto_de(*notas),
                       .tamano = tamano_de(entrada)};
    }
    return std::nullopt;
}

std::optional<json> documento(std::string_view cuerpo) {
    // `traer` already bounds what it reads; this keeps the same bound for a body passed in
    // directly. The encoding is checked before the parser sees the text.
    if (cuerpo.size() > TAMANO_MAXIMO || !plataforma::utf8::es_valido(cuerpo)) {
        return std::nullopt;
    }
    try {
        return sobre::leer_json(cuerpo);
    } catch (const sobre::NoEsJson&) {
        return std::nullopt;
    }
}

// Trims the blanks, adds braces unless the text already starts with one, then appends the suffix:
// " ABC " and "{ABC}" both give "{ABC}_is1". A name already ending in "_is1" is returned as
// trimmed, without braces. A blank identifier gives "{}_is1".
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
    // None here means that the manifest could not be had; the same result also covers a product
    // that is not listed, so callers cannot tell the two apart.
    if (!datos) {
        return std::nullopt;
    }
    // `abrir_sobre` returns a reference into `*datos`, which outlives the call; the `Novedad`
    // holds its own copies of the texts.
    return novedad_en(abrir_sobre(*datos, medios.clave_publica_b64), producto);
}

std::optional<Novedad> hay_novedad(std::string_view producto, std::string_view version_actual,
                                   const Opciones& opciones, const Medios& medios) {
    std::optional<Novedad> publicada;
    try {
        // Only `ManifiestoNoFiable` is turned into "nothing new" here; any other exception that
        // gets out of `consultar` goes on to the caller.
        publicada = consultar(producto, opciones, medios);
    } catch (const ManifiestoNoFiable&) {
        registro::avisar(red::SECCION, "Manifiesto de actualizaciones no fiable; se ignora.");
        return std::nullopt;
    }
    // The lists compare element by element, so 2.10 is newer than 2.9 because 10 exceeds 9. With
    // an equal start the longer list is greater: 2.3.0 is newer than 2.3. An equal or older
    // published version is not offered.
    if (publicada && numeros(publicada->version) > numeros(version_actual)) {
        return publicada;
    }
    return std::nullopt;
}

std::optional<fs::path> descargar(const Novedad& novedad, const std::optional<fs::path>& carpeta,
                                  const Medios& medios) {
    if (!nombres_validos(novedad)) {
        return std::nullopt;
    }
    // An empty path is treated like no folder at all; otherwise the files would land in the
    // working directory.
    const bool propia = !carpeta || carpeta->empty();
    if (propia) {
        // Sweeping comes before this download makes its own folder, so the new one is not among
        // those looked at.
        descarga::barrer_abandonadas(PREFIJO_DE_CARPETA);
    }
    const fs::path destino = propia ? descarga::carpeta_privada(PREFIJO_DE_CARPETA) : *carpeta;
    // Stands outside the `try`, so a folder that cannot be made is thrown to the caller and not
    // reported as a failed download.
    fs::create_directories(destino);
    const fs::path parcial =
        destino / ("." + novedad.producto + "-" + novedad.version + ".parcial");
    const fs::path final = destino / (novedad.producto + "-" + novedad.version + "-instalador.exe");
    std::optional<fs::path> verificado;
    try {
        verificado = bajar_y_colocar(novedad, parcial, final, medios);
    } catch (const std::exception& error) {
        anotar_fallo("No se pudo descargar el instalador", novedad.url, error);
    }
    // Reached after an exception and after a digest that did not match, so both leave the same
    // state behind.
    if (!verificado) {
        // The partial file has to go before the folder, which can be removed only when empty. A
        // folder given by the caller is kept, even if it was created above.
        quitar_si_queda(parcial);
        if (propia) {
            std::error_code ignorado;
            fs::remove(destino, ignorado);
        }
    }
    return verificado;
}

}  // namespace detalle
}  // namespace vendrasil_comun::actualizacion
