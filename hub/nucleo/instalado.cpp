/*
 * Walks the uninstall branches, turns every readable entry into plain texts, matches them against
 * the catalogue and answers which tools are present, which are missing and how each branch looked.
 * Each entry goes from leer through recorrer to a consumer callback, which keeps the walk going by
 * answering true. The installed list and the diagnosis share that walk and reconocer, and the
 * missing tools are the catalogue minus the installed list. No result is kept between calls, so a
 * caller that needs one consistent picture should hold on to the answer.
 */
#include "hub/nucleo/instalado.h"

#include <algorithm>
#include <map>
#include <memory>
#include <system_error>

#include "hub/nucleo/texto.h"
#include "plataforma/entorno.h"
#include "plataforma/sistema.h"
#include "plataforma/utf8.h"

namespace hub::nucleo::instalado {
namespace fs = std::filesystem;
namespace reg = plataforma::registro;

namespace {

// One value as text: strings up to their first null character, numbers in decimal, trimmed.
// A failure of the system, an absent value included, gives the empty text.
std::string valor(const reg::Clave& entrada, std::string_view nombre) {
    std::error_code error;
    const auto leido = entrada.valor(nombre, error);
    if (!leido) {
        return {};
    }
    // A numeric value becomes its digits, so 5 gives "5" and callers handle text alone.
    if (leido->tipo == reg::Tipo::dword || leido->tipo == reg::Tipo::qword) {
        return std::to_string(leido->numero);
    }
    const std::string_view dato(leido->texto);
    // Without a null character find gives npos and the whole text is taken. The cut comes before
    // the trimming, so blanks that stood just before the null go as well.
    return std::string(plataforma::utf8::recortar(dato.substr(0, dato.find('\0'))));
}

// Turns the empty text that valor gives for an absent value into nullopt, the form the optional
// fields of Instalada use.
std::optional<std::string> no_vacio(const std::string& texto) {
    return texto.empty() ? std::nullopt : std::optional(texto);
}

// Looks at the name alone, in lower case, so "Tool.EXE" passes; whether the file exists is for
// es_programa to check.
bool termina_en_exe(const fs::path& ruta) {
    return plataforma::utf8::minusculas(ruta.filename().string()).ends_with(".exe");
}

bool es_programa(const fs::path& ruta) {
    // With the error code, a path that cannot be queried counts as no program instead of throwing.
    std::error_code codigo;
    return fs::is_regular_file(ruta, codigo) && termina_en_exe(ruta);
}

// The path that DisplayIcon names: its text up to the first comma (an icon index follows it),
// trimmed, without the double quotes at either end.
fs::path ruta_del_icono(const std::string& icono) {
    std::string ruta(
        plataforma::utf8::recortar(std::string_view(icono).substr(0, icono.find(','))));
    // A text that is empty or made of quotes alone has no first character to keep. Leaving here
    // keeps npos out of substr below, which would throw.
    const auto primera = ruta.find_first_not_of('"');
    if (primera == std::string::npos) {
        return {};
    }
    // For "a.exe" in quotes, primera is 1 and the last kept position is 5, so 5 characters remain.
    ruta = ruta.substr(primera, ruta.find_last_not_of('"') - primera + 1);
    return ruta;
}

// The programs directly inside a folder, by lower-cased name, the uninstaller left out.
std::vector<std::pair<std::string, fs::path>> programas_en(const fs::path& carpeta) {
    std::vector<std::pair<std::string, fs::path>> programas;
    std::error_code codigo;
    // A folder that cannot be opened gives an empty list, and an error midway ends the loop with
    // the programs gathered so far.
    for (fs::directory_iterator it(carpeta, codigo), fin; !codigo && it != fin;
         it.increment(codigo)) {
        const std::string nombre = plataforma::utf8::minusculas(it->path().filename().string());
        // The name is already in lower case here, so the prefix also catches "Unins000.exe", the
        // usual name of an Inno Setup uninstaller.
        if (nombre.starts_with("unins") || !es_programa(it->path())) {
            continue;
        }
        programas.emplace_back(nombre, it->path());
    }
    // Directory order is unspecified; sorting by name makes ejecutable settle a tie in size the
    // same way each time.
    std::sort(programas.begin(), programas.end());
    return programas;
}

// Reads the entry at `indice` of an open branch; none when the system fails at any step. The
// entry key is closed before this returns.
std::optional<detalle::DatosDeEntrada> entrada_en(const reg::Clave& rama, std::uint32_t indice) {
    // A std::system_error while opening or reading costs this one entry, not the rest of the
    // branch.
    try {
        const auto entrada = rama.abrir(rama.nombre_de_subclave(indice));
        return detalle::leer(*entrada);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

// Hands each entry of an open branch that can be read to `consumidor`, until it answers false;
// whether the walk went to the end.
bool recorrer(const reg::Clave& rama, std::uint32_t cuantas,
              const std::function<bool(const detalle::DatosDeEntrada&)>& consumidor) {
    for (std::uint32_t i = 0; i < cuantas; ++i) {
        const auto datos = entrada_en(rama, i);
        // An unreadable entry is passed over and does not count as a refusal; the walk ends early
        // just when the consumer answers false.
        if (datos && !consumidor(*datos)) {
            return false;
        }
    }
    return true;
}

std::unique_ptr<reg::Clave> abrir_rama(const reg::Registro& registro, const Rama& rama) {
    return registro.abrir(reg::raiz_por_nombre(rama.raiz), rama.ruta);
}

std::string variable(const char* nombre) {
    return plataforma::variable(nombre).value_or("");
}

// Fills the row step by step, so it shows how far the branch got: a failed opening leaves abierta
// false, while a failed count leaves it true with 0 entries and the error text.
RamaDiagnosticada diagnosticar(const reg::Registro& registro, const Rama& rama) {
    RamaDiagnosticada fila{std::string(rama.raiz), false, 0, 0, {}};
    std::unique_ptr<reg::Clave> clave;
    try {
        clave = abrir_rama(registro, rama);
        fila.abierta = true;
        fila.entradas = clave->contar_subclaves();
    } catch (const std::system_error& error) {
        fila.error = reg::nombre_del_error(error.code()) + ": " + error.what();
        return fila;
    }
    // The lambda never stops the walk, so the result is ignored. Repeats are counted, unlike in
    // instaladas, and unreadable entries are in entradas but cannot reach de_la_casa.
    recorrer(*clave, fila.entradas, [&](const detalle::DatosDeEntrada& datos) {
        if (detalle::reconocer(datos) != nullptr) {
            ++fila.de_la_casa;
        }
        return true;
    });
    return fila;
}

}  // namespace

std::optional<fs::path> Instalada::ejecutable() const {
    if (icono && !icono->empty()) {
        const fs::path ruta = ruta_del_icono(*icono);
        // An icon that names an .ico file, or a program no longer there, falls through to the
        // folder search.
        if (!ruta.empty() && es_programa(ruta)) {
            return ruta;
        }
    }
    std::error_code codigo;
    if (!carpeta || !fs::is_directory(*carpeta, codigo)) {
        return std::nullopt;
    }
    std::optional<fs::path> elegido;
    std::uintmax_t mayor = 0;
    for (const auto& [nombre, ruta] : programas_en(*carpeta)) {
        const std::uintmax_t tamano = fs::file_size(ruta);
        // The first candidate is taken even at 0 bytes. The strict comparison keeps the earlier
        // name on a tie: a.exe and b.exe of equal size give a.exe.
        if (!elegido || tamano > mayor) {
            elegido = ruta;
            mayor = tamano;
        }
    }
    return elegido;
}

nlohmann::ordered_json como_json(const Diagnostico& diagnostico) {
    // Starting from an explicit array makes a report without branches show an empty list, not
    // null.
    nlohmann::ordered_json ramas = nlohmann::ordered_json::array();
    for (const auto& fila : diagnostico.ramas) {
        ramas.push_back({{"rama", fila.rama},
                         {"abierta", fila.abierta},
                         {"entradas", fila.entradas},
                         {"de_la_casa", fila.de_la_casa},
                         {"error", fila.error}});
    }
    return {{"plataforma", diagnostico.plataforma},
            {"congelado", diagnostico.congelado},
            {"usuario", diagnostico.usuario},
            {"APPDATA", diagnostico.APPDATA},
            {"ramas", ramas}};
}

std::vector<Instalada> instaladas() {
    return instaladas(*reg::del_sistema());
}

std::vector<Instalada> instaladas(const reg::Registro& registro) {
    std::map<std::string, Instalada> encontradas;
    detalle::entradas(registro, [&](const detalle::DatosDeEntrada& datos) {
        const catalogo::Aplicacion* aplicacion = detalle::reconocer(datos);
        // The first entry of a tool wins. RAMAS lists the per-user branch first, so with 1.4 there
        // and 1.5 in the machine branch, 1.4 is reported.
        if (aplicacion == nullptr || encontradas.contains(aplicacion->clave)) {
            return true;
        }
        encontradas.emplace(
            aplicacion->clave,
            Instalada{*aplicacion, datos.version,
                      datos.carpeta.empty() ? std::nullopt : std::optional<fs::path>(datos.carpeta),
                      no_vacio(datos.desinstalar), no_vacio(datos.icono)});
        return true;
    });
    std::vector<Instalada> en_orden;
    // The map is sorted by key, so the catalogue is walked again to give the result its order.
    for (const auto& aplicacion : catalogo::APLICACIONES()) {
        if (auto it = encontradas.find(aplicacion.clave); it != encontradas.end()) {
            en_orden.push_back(std::move(it->second));
        }
    }
    return en_orden;
}

std::vector<const catalogo::Aplicacion*> faltantes() {
    return faltantes(*reg::del_sistema());
}

std::vector<const catalogo::Aplicacion*> faltantes(const reg::Registro& registro) {
    const auto presentes = instaladas(registro);
    std::vector<const catalogo::Aplicacion*> faltan;
    for (const auto& aplicacion : catalogo::APLICACIONES()) {
        const bool esta = std::any_of(presentes.begin(), presentes.end(), [&](const auto& una) {
            return una.clave() == aplicacion.clave;
        });
        if (!esta) {
            // Hands out a pointer to the catalogue's own entry, not a copy.
            faltan.push_back(&aplicacion);
        }
    }
    return faltan;
}

Diagnostico diagnostico() {
    return diagnostico(*reg::del_sistema());
}

Diagnostico diagnostico(const reg::Registro& registro) {
    // A C++ program always runs as its built executable.
    Diagnostico informe{std::string(plataforma::familia_del_sistema()),
                        true,
                        variable("USERNAME"),
                        variable("APPDATA"),
                        {}};
    for (const auto& rama : RAMAS) {
        informe.ramas.push_back(diagnosticar(registro, rama));
    }
    return informe;
}

namespace detalle {

DatosDeEntrada leer(const reg::Clave& entrada) {
    DatosDeEntrada datos;
    datos.nombre = valor(entrada, "DisplayName");
    datos.version = valor(entrada, "DisplayVersion");
    datos.carpeta = valor(entrada, "InstallLocation");
    datos.icono = valor(entrada, "DisplayIcon");
    datos.desinstalar = valor(entrada, "QuietUninstallString");
    // The quiet command is preferred; the ordinary one is read when the quiet one is absent,
    // unreadable or blank, since valor gives the empty text for all three.
    if (datos.desinstalar.empty()) {
        datos.desinstalar = valor(entrada, "UninstallString");
    }
    datos.producto = plataforma::utf8::minusculas(valor(entrada, "VendrasilProducto"));
    return datos;
}

void entradas(const reg::Registro& registro,
              const std::function<bool(const DatosDeEntrada&)>& consumidor) {
    for (const auto& rama : RAMAS) {
        std::unique_ptr<reg::Clave> clave;
        std::uint32_t cuantas = 0;
        // Opening and counting share one try, so a branch that fails at either is skipped and the
        // next is still read.
        try {
            clave = abrir_rama(registro, rama);
            cuantas = clave->contar_subclaves();
        } catch (const std::system_error&) {
            continue;
        }
        // A consumer's false ends the whole walk, the remaining branches included.
        if (!recorrer(*clave, cuantas, consumidor)) {
            return;
        }
    }
}

const catalogo::Aplicacion* reconocer(const DatosDeEntrada& datos) {
    // The display name is consulted just when the product value matches no catalogue key, so a
    // renamed entry is still recognised by its product.
    if (const auto* por_producto = catalogo::por_clave(datos.producto)) {
        return por_producto;
    }
    return catalogo::reconocer(datos.nombre);
}

}  // namespace detalle
}  // namespace hub::nucleo::instalado
