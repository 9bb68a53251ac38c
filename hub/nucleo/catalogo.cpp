/*
 * Holds a fixed table of tools and finds an entry in it by key or by the display name Windows
 * shows. The table is built on the first call to APLICACIONES and then shared by both searches,
 * which walk it in order and return a pointer into it, or null when nothing fits. Both turn their
 * input into a QString first, so trimming and case folding follow Unicode.
 */
#include "hub/nucleo/catalogo.h"

#include "hub/nucleo/texto.h"

namespace hub::nucleo::catalogo {
namespace {

using texto::como_qstring;

// Each row fills Aplicacion by position, so a new field in the struct must be matched here. A row
// too few still compiles: the last entry would then have an empty pattern, which matches every
// name. Two rows share one repository, so the repository does not tell tools apart.
std::array<Aplicacion, 9> construir() {
    return {{
        {"brelo", "Brelo 2.0",
         "Arma el expediente de mensura para dividir un inmueble en condominio, según la norma "
         "técnica nacional.",
         detalle::patron(R"(^Brelo\b.*Vendrasil)"), "Brelo_APP", true},
        {"quima", "Quima",
         "Redacta el informe de tasación del inmueble con sus comparables, fotografías y mapa de "
         "ubicación.",
         detalle::patron(R"(^Quima\b.*Vendrasil)"), "Quima_APP", true},
        {"tesmo", "Tesmo",
         "Lleva el estado de cada expediente, sus documentos y los recordatorios de sus "
         "vencimientos.",
         detalle::patron(R"(^Vendrasil Tesmo)"), "Tesmo_APP", false},
        {"velma", "Velma",
         "Produce los documentos de un expediente técnico a partir de plantillas y de la "
         "normativa.",
         detalle::patron(R"(^Vendrasil Velma)"), "Tesmo_APP", true},
        {"dunio", "Dunio",
         "Convierte un levantamiento de campo y su archivo de puntos en láminas de dibujo y en "
         "la memoria descriptiva.",
         detalle::patron(R"(^D[uú]nio\b.*Vendrasil)"), "Dunio_APP", true},
        {"trasko", "Trasko",
         "Convierte un plano escaneado en un dibujo DXF con sus líneas y coordenadas.",
         detalle::patron(R"(^Trasko\b.*Vendrasil)"), "Trasko_APP", true},
        {"pelvo", "Pelvo",
         "Descarga los documentos públicos del registro de tierras de una parcela o de toda una "
         "lista de parcelas.",
         detalle::patron(R"(^Pelvo Pl[uú]s)"), "pelvo-app", true},
        {"miravol", "Miravol",
         "Muestra planos, archivos KMZ y shapefiles sobre un mapa, con imágenes históricas y una "
         "línea de tiempo.",
         detalle::patron(R"(^Miravol\b.*Vendrasil)"), "Miravol_APP", true},
        {"zarvel", "Zarvel",
         "Comprueba cada plano de un expediente contra el documento XML presentado al registro "
         "de tierras.",
         detalle::patron(R"(^Vendrasil Zarvel)"), "Zarvel", true},
    }};
}

}  // namespace

const std::array<Aplicacion, 9>& APLICACIONES() {
    // A function-local static is initialised once even when several threads arrive together, and
    // it lives until the program ends, so pointers from the searches stay valid.
    static const std::array<Aplicacion, 9> aplicaciones = construir();
    return aplicaciones;
}

const Aplicacion* por_clave(std::string_view clave) {
    // Just the input is folded: " Quima " becomes "quima". A table key with a capital in it could
    // never be found.
    const std::string buscada = como_qstring(clave).trimmed().toLower().toStdString();
    for (const auto& aplicacion : APLICACIONES()) {
        if (aplicacion.clave == buscada) {
            return &aplicacion;
        }
    }
    return nullptr;
}

const Aplicacion* reconocer(std::optional<std::string_view> nombre_en_windows) {
    // The patterns are anchored at the start, so a leading space would prevent a match. A missing
    // name becomes empty text, which no pattern accepts.
    const QString nombre = como_qstring(nombre_en_windows.value_or("")).trimmed();
    for (const auto& aplicacion : APLICACIONES()) {
        if (aplicacion.patron.match(nombre).hasMatch()) {
            return &aplicacion;
        }
    }
    return nullptr;
}

namespace detalle {

// A malformed pattern raises no error here; it simply never matches.
QRegularExpression patron(std::string_view texto) {
    QRegularExpression compilado(
        como_qstring(texto),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    // Compiled now, once: later searches from several threads only read it.
    compilado.optimize();
    return compilado;
}

}  // namespace detalle
}  // namespace hub::nucleo::catalogo
