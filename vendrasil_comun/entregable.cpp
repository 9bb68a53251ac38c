/*
 * Reviews a finished Windows executable by reading its bytes and resources, without running it,
 * and lists the executables of a delivery folder that deserve such a review. revisar runs the
 * icon, version and signature checks in turn, and each adds its sentence to the faults, so one
 * pass reports them together; only a missing file ends it early. The version is not parsed from
 * the resource tables: buscar finds the UTF-16 key in the raw bytes and valor_declarado decodes
 * the text after it. propios walks the folder, filters by lower-cased name and sorts the result.
 */
#include "vendrasil_comun/entregable.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <system_error>

#include "plataforma/archivo_de_lectura.h"
#include "plataforma/recorrido.h"
#include "plataforma/registro.h"
#include "plataforma/utf8.h"
#include "vendrasil_marca/manual.h"

namespace vendrasil_comun::entregable {
namespace {

// Bytes read after the key: 200 bytes are 100 UTF-16 units, padding included, so a longer value is
// cut there.
constexpr std::size_t VENTANA_DE_VERSION = 200;
constexpr std::size_t TROZO_DE_BUSQUEDA = std::size_t{1} << 20U;

bool es_archivo(const std::filesystem::path& ruta) {
    // With an error code, a path that cannot be examined counts as no file instead of throwing.
    std::error_code error;
    return std::filesystem::is_regular_file(ruta, error);
}

// A sort key compared folder by folder. As plain text "a b/x.exe" would come before "a/z.exe",
// because a space sorts before the slash; as components, "a" comes before "a b".
std::vector<std::string> componentes_en_minusculas(const std::filesystem::path& relativa) {
    std::vector<std::string> componentes;
    for (const auto& componente : relativa) {
        componentes.push_back(plataforma::utf8::minusculas(componente.string()));
    }
    return componentes;
}

// A Windows code alone ("…: 193") tells the reader nothing: the code's text goes with it.
std::string con_su_texto(const std::system_error& error) {
    std::string texto = error.what();
    if (error.code().category() == plataforma::registro::categoria_windows()) {
        const std::string significado = error.code().message();
        // The message may already include the code's text, which is then not repeated.
        if (texto.find(significado) == std::string::npos) {
            texto += " «" + significado + "»";
        }
    }
    return texto;
}

std::size_t bytes_de(const icono::Imagen& imagen) {
    return imagen.datos ? imagen.datos->size() : 0;
}

// UTF-16 little-endian to text, dropping what cannot be decoded (a lone surrogate, a last odd
// byte).
QString decodificar_utf16(std::span<const std::byte> bytes) {
    QString texto;
    const std::size_t unidades = bytes.size() / 2;
    auto unidad = [&](std::size_t i) {
        // The low byte comes first: 0x41 0x00 gives 0x0041, the letter A.
        return static_cast<char16_t>(std::to_integer<unsigned>(bytes[2 * i]) |
                                     (std::to_integer<unsigned>(bytes[2 * i + 1]) << 8U));
    };
    for (std::size_t i = 0; i < unidades; ++i) {
        const char16_t actual = unidad(i);
        // A valid pair is appended whole and the index moves past its second half. A surrogate
        // without its partner matches neither branch and is skipped.
        if (QChar::isHighSurrogate(actual) && i + 1 < unidades &&
            QChar::isLowSurrogate(unidad(i + 1))) {
            texto.append(QChar(actual));
            texto.append(QChar(unidad(++i)));
        } else if (!QChar::isSurrogate(actual)) {
            texto.append(QChar(actual));
        }
    }
    return texto;
}

// Where `patron` first occurs, looked for piece by piece so that a large installer passes through
// one small buffer; the tail of each piece is kept in case the pattern straddles two.
std::optional<std::uint64_t> buscar(const plataforma::Fuente& fuente,
                                    std::span<const std::byte> patron) {
    // Room for one piece plus the tail carried over from the one before, which is at most one byte
    // shorter than the pattern. A small source gets a smaller buffer.
    std::vector<std::byte> ventana(
        static_cast<std::size_t>(std::min<std::uint64_t>(TROZO_DE_BUSQUEDA, fuente.tamano())) +
        patron.size());
    std::uint64_t inicio = 0;  // where ventana[0] lies in the source
    std::size_t arrastre = 0;  // bytes kept from the piece before
    // inicio + arrastre is the offset of the first byte not read yet; the loop ends when it
    // reaches the size of the source.
    while (inicio + arrastre < fuente.tamano()) {
        const auto cuantos = static_cast<std::size_t>(
            std::min<std::uint64_t>(TROZO_DE_BUSQUEDA, fuente.tamano() - inicio - arrastre));
        fuente.leer(inicio + arrastre, std::span(ventana).subspan(arrastre, cuantos));
        const std::size_t lleno = arrastre + cuantos;
        // memmem: a single fast pass over each piece.
        const void* donde = ::memmem(ventana.data(), lleno, patron.data(), patron.size());
        if (donde != nullptr) {
            return inicio + static_cast<std::uint64_t>(static_cast<const std::byte*>(donde) -
                                                       ventana.data());
        }
        // One byte less than the pattern is kept, enough for a match that straddles two pieces but
        // too little to hold a whole one. With a pattern of 28 bytes, a first piece of 1048576
        // leaves 27, inicio becomes 1048549 and the next read starts at 1048576.
        arrastre = std::min(lleno, patron.size() - 1);
        std::copy(ventana.begin() + static_cast<std::ptrdiff_t>(lleno - arrastre),
                  ventana.begin() + static_cast<std::ptrdiff_t>(lleno), ventana.begin());
        inicio += lleno - arrastre;
    }
    return std::nullopt;
}

}  // namespace

namespace detalle {

std::span<const std::byte> product_version() {
    // Static, because the returned span points into it and must outlive the call.
    static const auto bytes = [] {
        constexpr std::string_view NOMBRE = "ProductVersion";
        std::array<std::byte, NOMBRE.size() * 2> codificado{};
        for (std::size_t i = 0; i < NOMBRE.size(); ++i) {
            // Only the low bytes are set; the array starts at zero, which is the right high byte
            // for ASCII letters. P becomes 0x50 0x00.
            codificado[2 * i] = static_cast<std::byte>(NOMBRE[i]);
        }
        return codificado;
    }();
    return bytes;
}

// The result points into the caller's vector, so it is valid only while that vector lives
// unchanged.
const icono::Imagen* mayor(const std::vector<icono::Imagen>& imagenes) {
    const icono::Imagen* elegida = nullptr;
    for (const icono::Imagen& imagen : imagenes) {
        if (elegida == nullptr || imagen.ancho * imagen.alto > elegida->ancho * elegida->alto) {
            elegida = &imagen;
        }
    }
    return elegida;
}

// Compares the largest image of each side, byte for byte; smaller sizes are not looked at. An
// unusable brand icon throws, since that is no fault of the executable.
std::pair<bool, std::string> lleva_el_icono_de_la_marca(
    const std::filesystem::path& ejecutable, const std::filesystem::path& icono_de_la_marca) {
    if (!es_archivo(icono_de_la_marca)) {
        return {false, "no está el icono de la marca en " + icono_de_la_marca.string()};
    }
    std::vector<icono::Imagen> dentro;
    try {
        dentro = icono::imagenes(ejecutable);
    } catch (const std::system_error& error) {
        return {false, "no se pudo leer su recurso de icono (" + con_su_texto(error) + ")"};
    }
    if (dentro.empty()) {
        return {false,
                "no tiene recurso de icono: en el Explorador y en el acceso directo sale con el "
                "genérico de Windows"};
    }
    const icono::Imagen& propia = *mayor(dentro);
    // Kept in a named variable because suya points into it until the end of the function.
    const auto de_la_marca = icono::imagenes_del_ico(icono_de_la_marca);
    const icono::Imagen* suya = mayor(de_la_marca);
    if (suya == nullptr) {
        throw icono::IconoMalFormado("el icono de la marca " + icono_de_la_marca.string() +
                                     " no tiene ninguna imagen");
    }
    // An image whose icon resource is missing has no bytes to compare: it is not the brand's.
    if (!propia.datos || propia.datos != suya->datos) {
        return {false, "lleva un icono que no es el de la marca (" + std::to_string(propia.ancho) +
                           "×" + std::to_string(propia.alto) + ", " +
                           std::to_string(bytes_de(propia)) + " bytes, frente a " +
                           std::to_string(bytes_de(*suya)) + " de la marca)"};
    }
    return {true, ""};
}

std::optional<std::string> valor_declarado(const plataforma::Fuente& crudo,
                                           std::span<const std::byte> clave) {
    const auto donde = buscar(crudo, clave);
    if (!donde) {
        return std::nullopt;
    }
    const std::uint64_t desde = *donde + clave.size();
    // The match lies inside the source, so this subtraction cannot go below zero; a key near the
    // end just gives a shorter window.
    const auto resto = crudo.copia(desde, static_cast<std::size_t>(std::min<std::uint64_t>(
                                              VENTANA_DE_VERSION, crudo.tamano() - desde)));
    QString texto = decodificar_utf16(resto);
    // The key's terminator and the padding that aligns the value decode as null characters and
    // come before the text.
    while (texto.startsWith(QChar(u'\0'))) {
        texto.remove(0, 1);
    }
    // The value ends at the next null. After the nulls are stripped, "1.2.3", a null and further
    // text give "1.2.3".
    const QString valor = texto.section(QChar(u'\0'), 0, 0).trimmed();
    // A blank value counts as undeclared; later occurrences of the key are not tried.
    if (valor.isEmpty()) {
        return std::nullopt;
    }
    return valor.toStdString();
}

std::optional<std::string> version_declarada(const plataforma::Fuente& crudo) {
    return valor_declarado(crudo, product_version());
}

std::optional<std::string> version_declarada(std::span<const std::byte> crudo) {
    return version_declarada(plataforma::BytesEnMemoria(crudo));
}

}  // namespace detalle

Revision revisar(const std::filesystem::path& ejecutable, const Opciones& opciones) {
    Revision revision;
    revision.ejecutable = ejecutable;
    // The other checks need a file to read, so this fault stands alone in the result.
    if (!es_archivo(ejecutable)) {
        revision.faltas.push_back("no existe " + ejecutable.string());
        return revision;
    }
    // Opened, not copied: an installer can be large, and the version search reads it in pieces.
    const plataforma::ArchivoDeLectura crudo(ejecutable);
    const auto& icono_de_la_marca = opciones.icono_de_la_marca.empty()
                                        ? vendrasil_marca::manual::ICONO()
                                        : opciones.icono_de_la_marca;
    auto [icono, porque_no] = detalle::lleva_el_icono_de_la_marca(ejecutable, icono_de_la_marca);
    revision.icono = icono;
    // porque_no is moved out only on failure; on success it is empty.
    if (!icono) {
        revision.faltas.push_back(std::move(porque_no));
    }
    revision.version = detalle::version_declarada(crudo);
    if (!revision.version) {
        revision.faltas.emplace_back(
            "no declara nada a Windows: las propiedades del archivo salen en blanco, sin versión "
            "ni empresa");
    }
    revision.firmado = firma::esta_firmado(ejecutable, opciones.firma);
    // firmado keeps the finding either way, so an unsigned file can still be apto when no
    // signature is demanded.
    if (!revision.firmado && opciones.exigir_firma) {
        revision.faltas.emplace_back(
            "no va firmado: Windows recibirá al cliente con «editor desconocido» y le esconderá el "
            "botón de ejecutar");
    }
    return revision;
}

std::vector<std::filesystem::path> propios(const std::filesystem::path& carpeta) {
    std::error_code error;
    if (!std::filesystem::is_directory(carpeta, error)) {
        return {};
    }
    std::vector<std::pair<std::vector<std::string>, std::filesystem::path>> hallados;
    // The folder's own programs and those one folder down; links are never entered.
    const plataforma::Recorrido recorrido{.profundidad_maxima = 1};
    plataforma::recorrer(
        carpeta, recorrido, [&](const std::filesystem::directory_entry& entrada, std::size_t) {
            // Relative to the folder reviewed, so that the place where the folder lies does not
            // influence the order.
            const std::filesystem::path relativa = entrada.path().lexically_relative(carpeta);
            const std::string nombre = plataforma::utf8::minusculas(relativa.filename().string());
            const bool de_terceros =
                std::find(DE_TERCEROS.begin(), DE_TERCEROS.end(), nombre) != DE_TERCEROS.end();
            // The name is already in lower case, as the table is: "Python.EXE" is left out and
            // "Hub.EXE" is taken.
            if (nombre.ends_with(".exe") && !de_terceros) {
                hallados.emplace_back(componentes_en_minusculas(relativa), carpeta / relativa);
            }
            return plataforma::Paso::seguir;
        });
    // Sorts by the lower-cased components, then by the real path when two keys are equal, so the
    // order does not depend on how the directory was listed.
    std::sort(hallados.begin(), hallados.end());
    std::vector<std::filesystem::path> resultado;
    resultado.reserve(hallados.size());
    for (auto& [clave, ruta] : hallados) {
        resultado.push_back(std::move(ruta));
    }
    return resultado;
}

}  // namespace vendrasil_comun::entregable
