/*
 * Turns a published entry, or an installer file the user picked, into an installed tool and a
 * verdict on the result. poner chains the download with its digest check, the review, the silent
 * run and the reading of the uninstall registry; poner_desde_archivo puts a private copy in place
 * of the download and compares the registry before and after. poner_varias repeats poner and turns
 * each exception of it into a row. Refusals travel as NoSeInstalo, while a run that did not bring
 * the wanted version comes back as a Resultado with instalado false. The network opener and the
 * runner can be replaced through the options, and empty ones select the defaults defined here.
 */
#include "hub/nucleo/instalador.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

#include "hub/nucleo/catalogo.h"
#include "hub/nucleo/instalado.h"
#include "hub/nucleo/red.h"
#include "plataforma/archivo.h"
#include "plataforma/entorno.h"
#include "plataforma/procesos.h"
#include "plataforma/utf8.h"
#include "vendrasil_comun/descarga.h"
#include "vendrasil_comun/entregable.h"
#include "vendrasil_comun/nombre_de_archivo.h"

namespace hub::nucleo::instalador {
namespace {

// How much of each digest the mismatch message quotes: enough to compare by eye without filling
// the line.
constexpr std::size_t CARACTERES_CITADOS = 16;

// The prefix of the private folders of the hub's downloads in the temporary folder.
constexpr std::string_view PREFIJO_DE_CARPETA = "vendrasil";

// The opener descargar uses when the options bring none; the time-out goes into the limits set for
// installer transfers.
std::unique_ptr<vendrasil_comun::https::Flujo> abrir_con_la_red(const std::string& url,
                                                                double timeout) {
    return std::make_unique<red::Respuesta>(
        red::abrir(url, vendrasil_comun::descarga::limites_del_instalador(timeout)));
}

// The key and version become a file name: one that Windows cannot hold, or that would name a
// folder, a stream or a device, is refused before any file or folder is made.
void exigir_nombres(const manifiesto::Publicada& publicada) {
    namespace nombre = vendrasil_comun::nombre_de_archivo;
    try {
        nombre::exigir(publicada.clave, "La clave");
        nombre::exigir(publicada.version, "La versión");
        // The partial name is the longest one made from the pair, so checking it covers the final
        // name too: ".brelo-2.0.parcial" has 18 characters, "brelo-2.0.exe" has 13.
        nombre::exigir_largo("." + publicada.clave + "-" + publicada.version + ".parcial");
    } catch (const nombre::NoValido& error) {
        // Changes the type and keeps the text, so callers see one kind of refusal, and
        // poner_varias shows it without a lead-in.
        throw NoSeInstalo(error.what());
    }
}

// The installer into its partial file, then under its name once the digest is the manifest's: a
// refused or half-written file never has the installer's name, and none is left behind.
void bajar(const AbrirUrl& abrir_url, const manifiesto::Publicada& publicada,
           const std::filesystem::path& ruta) {
    namespace descarga = vendrasil_comun::descarga;
    // The partial file lies in the folder of the final one, so giving it the final name never
    // crosses to another volume.
    const auto parcial =
        ruta.parent_path() / ("." + publicada.clave + "-" + publicada.version + ".parcial");
    // The lambda is called on the spot so that bajada can be initialised from inside a try. An
    // exceeded size becomes a refusal; other errors pass through with their own type.
    auto bajada = [&] {
        try {
            return descarga::bajar(
                [&] {
                    return abrir_url(publicada.url,
                                     static_cast<double>(manifiesto::ESPERA_SEGUNDOS));
                },
                parcial, descarga::tope(publicada.tamano));
        } catch (const descarga::Excedida& error) {
            throw NoSeInstalo(std::string(error.what()) + " No se ejecuta.");
        }
    }();
    const auto& llegado = bajada.sha256();
    // The digests are compared as text, so the manifest's has to be written in the same form and
    // letter case as the computed one.
    if (llegado != publicada.sha256) {
        // The partial file must go here: the clean-up in descargar removes just the final name,
        // and a leftover would also keep the private folder from being removed, as it would not be
        // empty.
        bajada.descartar();
        throw NoSeInstalo(
            "lo que se bajó no es lo que el manifiesto dice: se esperaba " +
            std::string(plataforma::utf8::primeros(publicada.sha256, CARACTERES_CITADOS)) +
            "… y llegó " + std::string(plataforma::utf8::primeros(llegado, CARACTERES_CITADOS)) +
            "…. No se ejecuta.");
    }
    if (!bajada.colocar(ruta)) {
        throw NoSeInstalo("El nombre " + ruta.string() +
                          " ya lo ocupa algo que no es un archivo. No se ejecuta.");
    }
}

// The folder this call made, when a download fails: an empty "vendrasil-…" folder per failed
// attempt would pile up in the temporary folder.
void quitar_carpeta(const std::filesystem::path& carpeta) {
    std::error_code ignorado;
    // remove, unlike remove_all, takes a folder only when it is empty, so unexpected contents
    // survive.
    std::filesystem::remove(carpeta, ignorado);
}

}  // namespace

// The file first, then its folder, each on its own: a file still held by a process stays, and
// so does its folder, which is then not empty.
void quitar(const std::filesystem::path& archivo, bool con_su_carpeta) {
    std::error_code ignorado;
    std::filesystem::remove(archivo, ignorado);
    if (con_su_carpeta) {
        std::filesystem::remove(archivo.parent_path(), ignorado);
    }
}

namespace detalle {

std::uint64_t tope_de_bytes(std::int64_t tamano) {
    return vendrasil_comun::descarga::tope(tamano).bytes;
}

std::filesystem::path carpeta_temporal_nueva() {
    return vendrasil_comun::descarga::carpeta_privada(PREFIJO_DE_CARPETA);
}

void barrer_descargas_abandonadas() {
    vendrasil_comun::descarga::barrer_abandonadas(PREFIJO_DE_CARPETA);
}

void quitar_descargas_propias() noexcept {
    vendrasil_comun::descarga::quitar_propias(PREFIJO_DE_CARPETA);
}

}  // namespace detalle

std::filesystem::path descargar(const manifiesto::Publicada& publicada,
                                const OpcionesDescarga& opciones) {
    // Has to come before the folder is made: this call is outside the try below, so if it threw
    // later, nothing would remove that folder.
    exigir_nombres(publicada);
    const AbrirUrl abrir_url = opciones.abrir_url ? opciones.abrir_url : abrir_con_la_red;
    // Decides who cleans up: a folder made by this call is removed on failure, one named by the
    // caller stays.
    const bool carpeta_propia = !opciones.destino;
    const auto carpeta = carpeta_propia ? detalle::carpeta_temporal_nueva() : *opciones.destino;
    auto ruta = carpeta / (publicada.clave + "-" + publicada.version + ".exe");
    try {
        // Makes the caller's folder with its parents; the private folder already exists, and for
        // it this changes nothing.
        std::filesystem::create_directories(carpeta);
        bajar(abrir_url, publicada, ruta);
        return ruta;
    } catch (...) {
        // An earlier file of that name in the caller's folder goes too: after a refused
        // download, nothing under the installer's name may invite a run by hand.
        std::error_code ignorado;
        std::filesystem::remove(ruta, ignorado);
        if (carpeta_propia) {
            quitar_carpeta(carpeta);
        }
        // Rethrows the original exception, so a refusal can still be told from a network or disk
        // error further up.
        throw;
    }
}

namespace {

// Puts each fault on its own line under the heading, indented by two blanks; without faults the
// heading comes back unchanged.
std::string con_faltas(std::string encabezado, const std::vector<std::string>& faltas) {
    for (const auto& falta : faltas) {
        encabezado.append("\n  ").append(falta);
    }
    return encabezado;
}

Corrida correr_con_el_sistema(const std::vector<std::string>& orden, std::chrono::seconds timeout,
                              bool check) {
    const auto terminado = plataforma::ejecutar(orden, {.limite = timeout});
    // Just a caller that asks for check gets an exception for a non-zero code; instalar passes
    // false and receives the code as a result.
    if (check && terminado.codigo != 0) {
        throw std::runtime_error("«" + orden.front() + "» terminó con el código " +
                                 std::to_string(terminado.codigo) + ".");
    }
    return {.returncode = terminado.codigo};
}

// The installer's path is one element of the list, blanks included, followed by the switches in
// the order of SILENCIO.
std::vector<std::string> orden_silenciosa(const std::filesystem::path& archivo) {
    std::vector<std::string> orden{archivo.string()};
    orden.insert(orden.end(), SILENCIO.begin(), SILENCIO.end());
    return orden;
}

// The user's installer copied into a private temporary folder. The copy is what is reviewed and
// run, so the file cannot change between the review and the run; it goes when the object goes.
class CopiaPrivada {
  public:
    explicit CopiaPrivada(const std::filesystem::path& original)
        : ruta_(detalle::carpeta_temporal_nueva() / original.filename()) {
        try {
            std::filesystem::copy_file(original, ruta_);
        } catch (...) {
            // A constructor that throws never gets its destructor run, so the new folder and any
            // half-made copy have to be removed here.
            quitar(ruta_, true);
            throw;
        }
    }
    ~CopiaPrivada() { quitar(ruta_, true); }
    // Not copyable, because two objects with one path would both remove it, and the first to go
    // would take the file from under the other.
    CopiaPrivada(const CopiaPrivada&) = delete;
    CopiaPrivada& operator=(const CopiaPrivada&) = delete;

    [[nodiscard]] const std::filesystem::path& ruta() const { return ruta_; }

  private:
    std::filesystem::path ruta_;
};

// What the uninstall registry says of each installed tool, to tell which entries a run touched.
using Huella = std::map<std::string, instalado::Instalada, std::less<>>;

Huella huella() {
    Huella vistas;
    for (auto& instalada : instalado::instaladas()) {
        // The key is copied before the move, since instalada.clave() refers to a string inside the
        // object being moved.
        const std::string clave = instalada.clave();
        vistas.emplace(clave, std::move(instalada));
    }
    return vistas;
}

// Compares what the registry said and, of the catalogue data, just the key. A run that writes back
// the same values therefore counts as no change.
bool igual(const instalado::Instalada& a, const instalado::Instalada& b) {
    return a.clave() == b.clave() && a.version == b.version && a.carpeta == b.carpeta &&
           a.desinstalar == b.desinstalar && a.icono == b.icono;
}

bool cambio(const Huella& antes, const Huella& despues, const std::string& clave) {
    const auto era = antes.find(clave);
    const auto es = despues.find(clave);
    if (era == antes.end() || es == despues.end()) {
        // With one side missing, the tool changed if it appeared or disappeared; missing from both
        // sides is no change.
        return (era == antes.end()) != (es == despues.end());
    }
    return !igual(era->second, es->second);
}

// The tools other than `clave` whose entry the run wrote, in catalogue order. An entry gone
// after the run was not written by it (an uninstaller, or a registry that failed the second
// read): no tool is said to have been installed on its account.
std::vector<std::string> otras_cambiadas(const Huella& antes, const Huella& despues,
                                         const std::string& clave) {
    std::vector<std::string> otras;
    for (const auto& app : catalogo::APLICACIONES()) {
        if (app.clave != clave && despues.contains(app.clave) &&
            cambio(antes, despues, app.clave)) {
            otras.push_back(app.clave);
        }
    }
    return otras;
}

// A key the catalogue does not know is shown as it is, so the message always has something to
// name.
std::string nombre_de(const std::string& clave) {
    const auto* app = catalogo::por_clave(clave);
    return app != nullptr ? app->nombre : clave;
}

// "ese archivo instaló Miravol 1.4.0; Brelo 2.0 quedó como estaba"
std::string de_otra_herramienta(const std::vector<std::string>& otras, const Huella& despues,
                                const std::string& clave) {
    std::string cuales;
    for (std::size_t i = 0; i < otras.size(); ++i) {
        if (i > 0) {
            // The last item is joined with " y " and the ones before it with a comma: three tools
            // read "A, B y C", two read "A y B".
            cuales += i + 1 == otras.size() ? " y " : ", ";
        }
        cuales += nombre_de(otras[i]);
        if (const auto it = despues.find(otras[i]);
            it != despues.end() && !it->second.version.empty()) {
            cuales += " " + it->second.version;
        }
    }
    return "ese archivo instaló " + cuales + "; " + nombre_de(clave) + " quedó como estaba";
}

// The row for a tool that was not installed. version_final starts empty, and instalar fills it in
// when the registry holds an older version.
Resultado sin_instalar(const manifiesto::Publicada& publicada, std::string detalle) {
    return {.clave = publicada.clave,
            .version_pedida = publicada.version,
            .version_final = std::nullopt,
            .instalado = false,
            .detalle = std::move(detalle)};
}

}  // namespace

// Collects all the faults of the review into one message, so the user sees them together and not
// one per attempt.
void revisar_binario(const std::filesystem::path& archivo, bool exigir_firma) {
    const auto revision =
        vendrasil_comun::entregable::revisar(archivo, {.exigir_firma = exigir_firma});
    if (!revision.faltas.empty()) {
        throw NoSeInstalo(
            con_faltas("el instalador bajado no parece de Vendrasil:", revision.faltas));
    }
}

Resultado instalar(const manifiesto::Publicada& publicada, const std::filesystem::path& archivo,
                   const Correr& correr) {
    // An empty runner selects the system one; a replacement gets the same command, time limit and
    // check value.
    const Correr& corredor = correr ? correr : Correr(correr_con_el_sistema);
    const auto corrida =
        corredor(orden_silenciosa(archivo), std::chrono::seconds(ESPERA_INSTALACION), false);
    // The code serves just the message below; the verdict rests on the registry. A run without a
    // code is shown as 1.
    const int codigo = corrida.returncode.value_or(1);

    // Read after the runner has returned, so that it shows what the run left behind.
    const auto instaladas = instalado::instaladas();
    const auto hallada = std::find_if(instaladas.begin(), instaladas.end(), [&](const auto& una) {
        return una.clave() == publicada.clave;
    });
    // Even an exit code of 0 ends here when the registry has no entry for the tool.
    if (hallada == instaladas.end()) {
        return sin_instalar(publicada, "el instalador salió con " + std::to_string(codigo) +
                                           " y Windows no lo registra: no quedó instalado");
    }
    const std::string& registrada = hallada->version;
    // True when the version asked for is newer than the registered one: with 1.3.0 registered and
    // 1.4.0 asked for, the run did not take effect. An equal or newer registered version counts as
    // installed.
    if (manifiesto::hay_novedad(registrada, publicada.version)) {
        auto resultado =
            sin_instalar(publicada, "quedó la " + registrada + " y se pedía la " +
                                        publicada.version + ": la instalación no se aplicó");
        resultado.version_final = registrada;
        return resultado;
    }
    return {.clave = publicada.clave,
            .version_pedida = publicada.version,
            .version_final = registrada,
            .instalado = true,
            .detalle = "instalada la " + registrada};
}

Resultado poner(const manifiesto::Publicada& publicada, const OpcionesPoner& opciones) {
    const bool carpeta_propia = !opciones.destino;
    // Stands outside the try because descargar removes its own file and folder when it fails, and
    // until it returns there is no path to clean up.
    const auto archivo =
        descargar(publicada, {.destino = opciones.destino, .abrir_url = opciones.abrir_url});
    try {
        // The review must precede the run: a fault throws NoSeInstalo, and instalar is never
        // reached.
        revisar_binario(archivo, opciones.exigir_firma);
        auto resultado = instalar(publicada, archivo, opciones.correr);
        // The installer has ended by now, so its file can go. In a folder the caller named, the
        // file stays.
        if (carpeta_propia) {
            quitar(archivo, true);
        }
        return resultado;
    } catch (...) {
        // The same clean-up for a failed review or run, after which the error goes on unchanged.
        if (carpeta_propia) {
            quitar(archivo, true);
        }
        throw;
    }
}

Resultado poner_desde_archivo(const std::string& clave, const std::filesystem::path& archivo,
                              const OpcionesDesdeArchivo& opciones) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(archivo, error)) {
        throw NoSeInstalo("No existe el archivo " + archivo.string() + ".");
    }
    if (plataforma::utf8::minusculas(archivo.extension().string()) != ".exe") {
        throw NoSeInstalo("El instalador de Vendrasil es un archivo .exe.");
    }
    // Lives until the function returns or throws, so the copy outlasts both the review and the
    // run, and its destructor removes it on every way out.
    const CopiaPrivada copia(archivo);
    // Calls the review directly instead of through revisar_binario, because the version it finds
    // is needed below and the message speaks of the user's file.
    const auto revision =
        vendrasil_comun::entregable::revisar(copia.ruta(), {.exigir_firma = opciones.exigir_firma});
    if (!revision.faltas.empty()) {
        throw NoSeInstalo(
            con_faltas("Ese archivo no parece un instalador de Vendrasil:", revision.faltas));
    }
    // Built by hand so that instalar can be reused. Nothing is downloaded, so address, digest and
    // size stay blank; instalar reads just the key and the version.
    const manifiesto::Publicada publicada{.clave = clave,
                                          .version = revision.version.value_or(""),
                                          .url = "",
                                          .sha256 = "",
                                          .tamano = 0,
                                          .novedades = ""};
    // The two readings must enclose the run and nothing else, or changes from elsewhere would be
    // put down to this installer.
    const Huella antes = huella();
    auto resultado = instalar(publicada, copia.ruta(), opciones.correr);
    const Huella despues = huella();
    auto otras = otras_cambiadas(antes, despues, clave);
    // The verdict of instalar stands when no other tool changed, or when this one did, even if
    // others changed along with it.
    if (otras.empty() || cambio(antes, despues, clave)) {
        return resultado;
    }
    // Overrides instalar, which may have found an entry of this tool from earlier. If Miravol's
    // installer is picked for Brelo, Brelo's old entry would otherwise pass as a success.
    resultado.instalado = false;
    // The message has to be built before the next line moves otras away.
    resultado.detalle = de_otra_herramienta(otras, despues, clave);
    resultado.otras = std::move(otras);
    return resultado;
}

std::vector<Resultado> poner_varias(const std::vector<manifiesto::Publicada>& publicadas,
                                    const Avisar& avisar) {
    std::vector<Resultado> resultados;
    const std::size_t total = publicadas.size();
    for (std::size_t i = 0; i < total; ++i) {
        const auto& publicada = publicadas[i];
        if (avisar) {
            // Runs outside the try, so an exception thrown by the callback ends the batch and does
            // not become a row.
            avisar(i + 1, total, publicada);
        }
        try {
            resultados.push_back(poner(publicada));
        } catch (const NoSeInstalo& error) {
            // A refusal already carries a message meant for the user and is kept as it stands;
            // other errors get a lead-in.
            resultados.push_back(sin_instalar(publicada, error.what()));
        } catch (const std::exception& error) {
            resultados.push_back(
                sin_instalar(publicada, std::string("no se pudo instalar: ") + error.what()));
        }
    }
    return resultados;
}

std::vector<manifiesto::Publicada> pendientes(
    const std::vector<manifiesto::Publicada>& publicadas) {
    std::map<std::string, std::string, std::less<>> registradas;
    for (const auto& instalada : instalado::instaladas()) {
        registradas.emplace(instalada.clave(), instalada.version);
    }
    std::vector<manifiesto::Publicada> pendientes;
    for (const auto& publicada : publicadas) {
        const auto hallada = registradas.find(publicada.clave);
        // A tool that is not installed is left out, since it has nothing to update. The version
        // test is the one instalar uses, so an entry whose installation it accepted is no longer
        // pending: 1.3.0 against 1.4.0 is listed, 1.4.0 against 1.4.0 is not.
        if (hallada != registradas.end() &&
            manifiesto::hay_novedad(hallada->second, publicada.version)) {
            pendientes.push_back(publicada);
        }
    }
    return pendientes;
}

}  // namespace hub::nucleo::instalador
