#include "vendrasil_marca/manual.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <system_error>

namespace vendrasil_marca::manual {

// The palette is what the formulas give; these pin it, so a change of formula or of a fixed colour
// cannot pass unnoticed.
static_assert(ACENTO_VIVO == "#2E8282");
static_assert(ACENTO_OSCURO == "#004C4C");
static_assert(ACENTO_PROFUNDO == "#003333");
static_assert(ACENTO_BORDE == "#B2D1D1");
static_assert(ACENTO_CLARO == "#E6F0F0");
static_assert(SUPERFICIE == "#F5F9F9");
static_assert(BORDE == "#D9E8E8");
static_assert(TEXTO == "#1A1A1A");
static_assert(TEXTO_SUAVE == "#595959");
static_assert(TEXTO_TENUE == "#707070");
static_assert(DESACTIVADO == "#BFBFBF");
static_assert(OK == "#167248");
static_assert(AVISO == "#90620B");
static_assert(ERROR == "#912A24");
static_assert(OK_FONDO == "#E8F1ED");
static_assert(AVISO_FONDO == "#F4EFE7");
static_assert(ERROR_FONDO == "#F4EAE9");
static_assert(OK_PULSADO == "#13613D");
static_assert(AVISO_PULSADO == "#7A5309");
static_assert(ERROR_PULSADO == "#7B241F");
static_assert(SOBRE_ACENTO == "#FFFFFF");
static_assert(SOBRE_ACENTO_TENUE == "#CCE0E0");
static_assert(MARCADOR_FONDO == "#F0D988");
static_assert(MARCADOR_TEXTO == "#4D452C");
static_assert(ESPACIO == 12 && RADIO == 8);

namespace {

constexpr bool valores_distintos() {
    for (std::size_t i = 0; i < PALETA.size(); ++i) {
        for (std::size_t j = i + 1; j < PALETA.size(); ++j) {
            if (PALETA[i].valor == PALETA[j].valor) {
                return false;
            }
        }
    }
    return true;
}
static_assert(valores_distintos(), "cada color de la paleta es distinto de los demás");

// WCAG 2.0 linearisation of one 8-bit channel, with the threshold of that text.
double canal(int valor) {
    const double c = valor / 255.0;
    if (c <= 0.03928) {
        return c / 12.92;
    }
    return std::pow((c + 0.055) / 1.055, 2.4);
}

std::filesystem::path carpeta_del_ejecutable() {
    std::error_code error;
    const auto ejecutable = std::filesystem::canonical("/proc/self/exe", error);
    return error ? std::filesystem::current_path() : ejecutable.parent_path();
}

QString utf8(std::string_view texto) {
    return QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()));
}

QString separador() {
    return QStringLiteral(" \u00B7 ");
}

}  // namespace

namespace detalle {

void lanzar_color_no_valido(std::string_view argumento) {
    throw std::invalid_argument("«" + std::string(argumento) +
                                "» no es un color: se escribe #RGB o #RRGGBB");
}

double luminancia(std::string_view color) {
    const Componentes c = componentes(color);
    const double rojo = 0.2126 * canal(c.rojo);
    const double verde = 0.7152 * canal(c.verde);
    const double azul = 0.0722 * canal(c.azul);
    return rojo + verde + azul;
}

}  // namespace detalle

double contraste(std::string_view uno, std::string_view otro) {
    const double primera = detalle::luminancia(uno);
    const double segunda = detalle::luminancia(otro);
    const double clara = std::max(primera, segunda);
    const double oscura = std::min(primera, segunda);
    return (clara + 0.05) / (oscura + 0.05);
}

const QString& APP_SOPORTE() {
    static const QString soporte =
        utf8(APP_TELEFONO) + separador() + utf8(APP_CORREO) + separador() + utf8(APP_WEB);
    return soporte;
}

const QString& BLOQUE_CONTACTO() {
    static const QString bloque = QStringLiteral("Empresa: ") + utf8(APP_EMPRESA) +
                                  QStringLiteral(".\n") + QStringLiteral("Web: ") + utf8(APP_WEB) +
                                  QStringLiteral("\n") + QStringLiteral("Teléfono: ") +
                                  utf8(APP_TELEFONO) + QStringLiteral("\n") +
                                  QStringLiteral("Correo: ") + utf8(APP_CORREO);
    return bloque;
}

const QString& AVISO_PIE() {
    static const QString pie = utf8(APP_EMPRESA) + separador() + APP_SOPORTE();
    return pie;
}

const std::filesystem::path& CARPETA_ACTIVOS() {
    static const std::filesystem::path carpeta = [] {
        const auto escrita = carpeta_del_ejecutable() / "vendrasil_marca" / "activos";
        std::error_code error;
        auto resuelta = std::filesystem::weakly_canonical(escrita, error);
        return error ? escrita : resuelta;
    }();
    return carpeta;
}

const std::filesystem::path& LOGO() {
    static const std::filesystem::path logo = CARPETA_ACTIVOS() / "vendrasil-logo.png";
    return logo;
}

const std::filesystem::path& SIMBOLO() {
    static const std::filesystem::path simbolo = CARPETA_ACTIVOS() / "vendrasil-simbolo.png";
    return simbolo;
}

const std::filesystem::path& ICONO() {
    static const std::filesystem::path icono = CARPETA_ACTIVOS() / "vendrasil.ico";
    return icono;
}

bool activo_disponible(const std::optional<std::filesystem::path>& ruta) {
    if (!ruta || ruta->empty()) {
        return false;
    }
    std::error_code error;
    return std::filesystem::is_regular_file(*ruta, error);
}

QString marca_textual() {
    return utf8(APP_NOMBRE).toUpper();
}

}  // namespace vendrasil_marca::manual
