#include "hub/nucleo/ajustes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <system_error>

#include "plataforma/archivo_de_lectura.h"
#include "plataforma/entorno.h"
#include "plataforma/escritura_atomica.h"
#include "plataforma/json_estricto.h"
#include "vendrasil_comun/rutas.h"
#include "vendrasil_comun/sobre.h"

namespace hub::nucleo::ajustes {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view FIN_DE_LINEA = "\r\n";

bool es_ajuste(std::string_view clave) {
    for (const auto& [nombre, valor] : POR_OMISION()) {
        if (nombre == clave) {
            return true;
        }
    }
    return false;
}

fs::path raiz() {
    try {
        return vendrasil_comun::rutas::raiz_de_datos();
    } catch (const std::exception&) {
        const auto appdata = plataforma::variable("APPDATA");
        const fs::path base = appdata ? fs::path(*appdata) : plataforma::carpeta_personal();
        return base / vendrasil_comun::rutas::RAIZ;
    }
}

// The shortest digits that read back as the same number, in fixed notation; a whole number keeps
// ".0". An infinity or NaN has no JSON form: a file holding one would not read, and every setting
// would silently fall back to its default.
std::string decimal(double numero) {
    if (!std::isfinite(numero)) {
        throw std::domain_error("un ajuste no finito no tiene forma en el archivo");
    }
    std::array<char, 400> memoria{};
    const auto fin = std::to_chars(memoria.data(), memoria.data() + memoria.size(), numero,
                                   std::chars_format::fixed)
                         .ptr;
    std::string texto(memoria.data(), fin);
    if (texto.find('.') == std::string::npos) {
        texto += ".0";
    }
    return texto;
}

// Whether the file can hold the value back: a number beyond the double range reads as an
// infinity, which has no form in the file, so that one member counts as absent and takes its
// default while every other member keeps what the user chose.
bool cabe_en_el_archivo(const Valor& valor) {
    if (valor.is_number_float()) {
        return std::isfinite(valor.get<double>());
    }
    if (valor.is_structured()) {
        return std::all_of(valor.begin(), valor.end(), cabe_en_el_archivo);
    }
    return true;
}

// A value as the file writes it: a scalar in its JSON form, a list or an object (only a
// hand-edited file holds one) spread over lines with one more level of indent.
void escribir_valor(const Valor& valor, std::size_t nivel, std::string& salida) {
    if (!valor.is_structured() || valor.empty()) {
        salida += valor.is_array()          ? "[]"
                  : valor.is_object()       ? "{}"
                  : valor.is_number_float() ? decimal(valor.get<double>())
                                            : vendrasil_comun::sobre::serializar(valor);
        return;
    }
    const std::string sangria(2 * (nivel + 1), ' ');
    salida += valor.is_array() ? '[' : '{';
    bool primero = true;
    for (auto it = valor.begin(); it != valor.end(); ++it) {
        salida += primero ? "" : ",";
        salida += FIN_DE_LINEA;
        salida += sangria;
        if (valor.is_object()) {
            salida += vendrasil_comun::sobre::serializar(Valor(it.key()));
            salida += ": ";
        }
        escribir_valor(it.value(), nivel + 1, salida);
        primero = false;
    }
    salida += FIN_DE_LINEA;
    salida.append(2 * nivel, ' ');
    salida += valor.is_array() ? ']' : '}';
}

}  // namespace

const std::vector<std::pair<std::string, Valor>>& POR_OMISION() {
    static const std::vector<std::pair<std::string, Valor>> tabla{
        {std::string(PROVEEDOR_IA), ""},     {std::string(BUSCAR_ACTUALIZACIONES), true},
        {std::string(IA_URL), ""},           {std::string(IA_MODELO), ""},
        {std::string(TAMANO_DE_LETRA), 1.0},
    };
    return tabla;
}

fs::path carpeta() {
    fs::path hub = raiz() / CARPETA;
    fs::create_directories(hub);
    return hub;
}

Ajustes leer() {
    Ajustes ajustes(POR_OMISION().begin(), POR_OMISION().end());
    try {
        const std::string texto = plataforma::ArchivoDeLectura(detalle::archivo()).todo();
        // A name written twice takes its last value, as a hand-edited file means it.
        constexpr plataforma::LecturaJson A_MANO{.admite_repetidos = true};
        const Valor datos = plataforma::leer_json(texto, A_MANO);
        if (!datos.is_object()) {
            return ajustes;
        }
        for (auto& [clave, valor] : ajustes) {
            if (const auto it = datos.find(clave); it != datos.end() && cabe_en_el_archivo(*it)) {
                valor = *it;
            }
        }
    } catch (const std::exception&) {
        // An absent or damaged file is no error: the defaults hold until the next save.
    }
    return ajustes;
}

bool escribir_varias(const Ajustes& cambios) {
    std::string desconocidas;
    for (const auto& [clave, valor] : cambios) {
        if (!es_ajuste(clave)) {
            desconocidas += (desconocidas.empty() ? "'" : ", '") + clave + "'";
        }
    }
    if (!desconocidas.empty()) {
        throw AjusteDesconocido("ajuste desconocido: [" + desconocidas + "]");
    }
    Ajustes ajustes = leer();
    for (const auto& [clave, valor] : cambios) {
        ajustes.insert_or_assign(clave, valor);
    }
    try {
        const std::string texto = detalle::serializar(ajustes);
        plataforma::escribir_atomico(detalle::archivo(), texto);
        return true;
    } catch (const std::system_error&) {
        return false;
    } catch (const std::domain_error&) {
        // A value the file cannot hold (a non-finite number): refused before anything is touched.
        return false;
    } catch (const vendrasil_comun::sobre::SinFormaCanonica&) {
        // A text that is not UTF-8: refused likewise.
        return false;
    }
}

bool escribir(std::string_view clave, Valor valor) {
    return escribir_varias(Ajustes{{std::string(clave), std::move(valor)}});
}

std::string texto_de(const Ajustes& ajustes, std::string_view clave) {
    const auto it = ajustes.find(clave);
    return it != ajustes.end() && it->second.is_string() ? it->second.get<std::string>() : "";
}

namespace detalle {

fs::path archivo() {
    return carpeta() / ARCHIVO;
}

std::string serializar(const Ajustes& ajustes) {
    std::string texto = "{";
    bool primero = true;
    for (const auto& [clave, por_omision] : POR_OMISION()) {
        const auto it = ajustes.find(clave);
        texto += primero ? "" : ",";
        texto += FIN_DE_LINEA;
        texto += "  ";
        texto += vendrasil_comun::sobre::serializar(Valor(clave));
        texto += ": ";
        escribir_valor(it != ajustes.end() ? it->second : por_omision, 1, texto);
        primero = false;
    }
    texto += FIN_DE_LINEA;
    texto += "}";
    return texto;
}

}  // namespace detalle

}  // namespace hub::nucleo::ajustes
