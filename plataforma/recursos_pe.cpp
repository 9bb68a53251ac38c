/*
 * Parses the headers of a PE image once, then answers resource queries by walking the type, name
 * and language levels of its resource directory. The constructor leaves behind the section list
 * and the RVA of the resources, and each later lookup rests on those two. Offsets inside the
 * directory go through en_recursos, which adds that RVA and has ubicar turn the sum into a file
 * position by way of the sections. Header failures throw, while a directory piece that doesn't fit
 * comes back as an empty optional or an empty list.
 */
#include "plataforma/recursos_pe.h"

#include <algorithm>
#include <span>
#include <utility>

#include "plataforma/bytes_le.h"
#include "plataforma/error_windows.h"

namespace plataforma::recursos_pe {
namespace {

using Bytes = std::span<const std::byte>;

constexpr std::uint16_t MZ = 0x5A4D;
constexpr std::uint32_t FIRMA_PE = 0x00004550;
constexpr std::uint16_t MAGIA_PE32 = 0x10B;
constexpr std::uint16_t MAGIA_PE32_MAS = 0x20B;
constexpr std::uint64_t TAM_CABECERA_DOS = 0x40;
// Four signature bytes plus the 20-byte file header, read as one block, so the field offsets used
// on it (6 and 20) count from the signature.
constexpr std::uint64_t TAM_FIRMA_Y_CABECERA = 24;
constexpr std::uint32_t INDICE_DE_RECURSOS = 2;
// The same high bit serves both words of an entry: in `nombre` it marks a text name, in `destino`
// a sub-directory. The other 31 bits are then an offset from the start of the resource directory.
constexpr std::uint32_t ES_SUBDIRECTORIO = 0x80000000U;
constexpr std::uint32_t TAM_DIRECTORIO = 16;
constexpr std::uint32_t TAM_ENTRADA = 8;
constexpr std::uint32_t TAM_DATOS = 16;
constexpr std::uint32_t TAM_SECCION = 40;
// Each piece of the resource directory is looked for among the sections in table order. A sound
// executable has a few dozen sections and its resources take a few thousand lookups; a file of
// tens of thousands of sections and as many directory entries would take minutes.
constexpr std::uint64_t TOPE_DE_SECCIONES_EXAMINADAS = std::uint64_t{1} << 25U;

using bytes_le::u16;
using bytes_le::u32;

char16_t en_mayuscula(char16_t letra) {
    return letra >= u'a' && letra <= u'z' ? static_cast<char16_t>(letra - (u'a' - u'A')) : letra;
}

}  // namespace

LectorPE::LectorPE(const Fuente& archivo, std::string descripcion)
    : archivo_(archivo), descripcion_(std::move(descripcion)) {
    const auto dos = en_archivo(0, TAM_CABECERA_DOS);
    if (!dos || u16(*dos, 0) != MZ) {
        no_es_ejecutable();
    }
    // The last four bytes of the 0x40-byte DOS header hold the position of the PE signature.
    const std::uint64_t nuevo = u32(*dos, 0x3C);
    const auto cabecera = en_archivo(nuevo, TAM_FIRMA_Y_CABECERA);
    if (!cabecera || u32(*cabecera, 0) != FIRMA_PE) {
        no_es_ejecutable();
    }
    const std::uint16_t cuantas_secciones = u16(*cabecera, 6);
    const std::uint16_t tam_opcional = u16(*cabecera, 20);
    const std::uint64_t desde_opcional = nuevo + TAM_FIRMA_Y_CABECERA;
    // A declared size of 0 or 1 can fit in the file and still lack the two-byte magic; magia then
    // stays 0 and is refused below. That refusal also covers an absent `opcional`, which is why it
    // can be dereferenced afterwards.
    const auto opcional = en_archivo(desde_opcional, tam_opcional);
    // The data directories follow the fixed fields, which are 16 bytes longer in PE32+.
    const std::uint16_t magia = opcional && tam_opcional >= 2 ? u16(*opcional, 0) : 0;
    const std::size_t fijos = magia == MAGIA_PE32 ? 96 : 112;
    if ((magia != MAGIA_PE32 && magia != MAGIA_PE32_MAS) || tam_opcional < fijos) {
        no_es_ejecutable();
    }
    // The section table starts where the declared optional header ends, not after the fixed
    // fields, since that size varies with the number of data directories.
    const auto tabla =
        en_archivo(desde_opcional + tam_opcional, std::uint64_t{cuantas_secciones} * TAM_SECCION);
    if (!tabla) {
        no_es_ejecutable();
    }
    secciones_.reserve(cuantas_secciones);
    for (std::size_t seccion = 0; seccion < tabla->size(); seccion += TAM_SECCION) {
        secciones_.push_back(
            {u32(*tabla, seccion + 12), u32(*tabla, seccion + 16), u32(*tabla, seccion + 20)});
    }
    // The directory count is the last fixed field, at 92 in PE32 and 108 in PE32+. Each directory
    // takes 8 bytes, so the resource one lies at 96 + 16 = 112 or 112 + 16 = 128.
    const std::uint32_t cuantos_directorios = u32(*opcional, fijos - 4);
    const std::size_t entrada_de_recursos = fijos + std::size_t{INDICE_DE_RECURSOS} * 8;
    // Both the count and the header size must cover the entry. Otherwise rva_recursos_ stays 0,
    // which entradas takes as having no resources.
    if (cuantos_directorios > INDICE_DE_RECURSOS && entrada_de_recursos + 8 <= tam_opcional) {
        rva_recursos_ = u32(*opcional, entrada_de_recursos);
    }
}

void LectorPE::no_es_ejecutable() const {
    throw ErrorWindows(ERROR_NO_ES_EJECUTABLE, "no se pudo abrir " + descripcion_ + ": " +
                                                   std::to_string(ERROR_NO_ES_EJECUTABLE));
}

std::optional<std::vector<std::byte>> LectorPE::en_archivo(std::uint64_t desde,
                                                           std::uint64_t tamano) const {
    // Subtracting after the first test avoids a sum that could wrap. With a 100-byte file, 20
    // bytes from 90 fail because only 10 remain.
    if (desde > archivo_.tamano() || archivo_.tamano() - desde < tamano) {
        return std::nullopt;
    }
    return archivo_.copia(desde, static_cast<std::size_t>(tamano));
}

// Sections are found as in a file loaded as data: by the bytes they hold in the file, so the
// part of a section that exists only once loaded (virtual size beyond raw size) holds nothing.
std::optional<Trozo> LectorPE::ubicar(std::uint64_t rva, std::uint64_t tamano) const {
    for (const Seccion& seccion : secciones_) {
        // The count runs over the reader's whole life, not per call. With 65,535 sections, 512
        // full scans stay within the bound of 33,554,432 and the next one throws.
        if (++secciones_examinadas_ > TOPE_DE_SECCIONES_EXAMINADAS) {
            no_es_ejecutable();
        }
        // Needed before the unsigned subtraction below, which would wrap for an address under the
        // section's start.
        if (rva < seccion.direccion_virtual) {
            continue;
        }
        const std::uint64_t dentro = rva - seccion.direccion_virtual;
        // The whole piece must lie in one section. For a section at 0x1000 holding 0x200 bytes,
        // RVA 0x11F0 gives 0x1F0 inside and 0x10 left, so a request for 0x20 moves on to the next
        // section.
        if (dentro > seccion.tamano_en_archivo || seccion.tamano_en_archivo - dentro < tamano) {
            continue;
        }
        const std::uint64_t desde = std::uint64_t{seccion.desde_en_archivo} + dentro;
        // The first section that holds the piece decides: if its bytes run past the end of the
        // file, later sections aren't tried.
        if (desde > archivo_.tamano() || archivo_.tamano() - desde < tamano) {
            return std::nullopt;
        }
        return Trozo{desde, tamano};
    }
    return std::nullopt;
}

std::optional<std::vector<std::byte>> LectorPE::en_recursos(std::uint64_t desde,
                                                            std::uint64_t tamano) const {
    const auto trozo = ubicar(rva_recursos_ + desde, tamano);
    return trozo ? std::optional(leer(*trozo)) : std::nullopt;
}

std::vector<LectorPE::Entrada> LectorPE::entradas(std::uint32_t desde) const {
    if (rva_recursos_ == 0) {
        return {};
    }
    const auto cabecera = en_recursos(desde, TAM_DIRECTORIO);
    if (!cabecera) {
        return {};
    }
    // Text-named and id entries are counted separately but stored in one run. Summing in 64 bits
    // keeps two full 16-bit counts exact: at most 131,070 entries, or 1,048,560 bytes.
    const std::uint64_t total = std::uint64_t{u16(*cabecera, 12)} + u16(*cabecera, 14);
    const auto tabla = en_recursos(std::uint64_t{desde} + TAM_DIRECTORIO, total * TAM_ENTRADA);
    if (!tabla) {
        return {};
    }
    std::vector<Entrada> halladas;
    halladas.reserve(total);
    for (std::size_t entrada = 0; entrada < tabla->size(); entrada += TAM_ENTRADA) {
        halladas.push_back({u32(*tabla, entrada), u32(*tabla, entrada + 4)});
    }
    return halladas;
}

// None for a text name that lies outside the file: such an entry is passed over.
std::optional<Nombre> LectorPE::nombre_de(const Entrada& entrada) const {
    if ((entrada.nombre & ES_SUBDIRECTORIO) == 0) {
        return Nombre{static_cast<std::uint16_t>(entrada.nombre & 0xFFFFU)};
    }
    const std::uint64_t desde = entrada.nombre & ~ES_SUBDIRECTORIO;
    // A text name is a 16-bit length in UTF-16 units followed by the units, without the length
    // counting itself: a length of 5 means 10 bytes from desde + 2.
    const auto largo = en_recursos(desde, 2);
    const auto texto =
        largo ? en_recursos(desde + 2, std::uint64_t{u16(*largo, 0)} * 2) : std::nullopt;
    if (!texto) {
        return std::nullopt;
    }
    std::u16string nombre(texto->size() / 2, u'\0');
    for (std::size_t i = 0; i < nombre.size(); ++i) {
        nombre[i] = static_cast<char16_t>(u16(*texto, i * 2));
    }
    return nombre;
}

bool LectorPE::se_llama(const Entrada& entrada, const Nombre& nombre) const {
    const bool de_texto = (entrada.nombre & ES_SUBDIRECTORIO) != 0;
    if (const auto* id = std::get_if<std::uint16_t>(&nombre)) {
        return !de_texto && (entrada.nombre & 0xFFFFU) == *id;
    }
    if (!de_texto) {
        return false;
    }
    // The length first: a text name is read whole only when it may be the one looked for.
    const auto& buscado = std::get<std::u16string>(nombre);
    const auto largo = en_recursos(entrada.nombre & ~ES_SUBDIRECTORIO, 2);
    if (!largo || u16(*largo, 0) != buscado.size()) {
        return false;
    }
    // The length may be readable while the text after it falls outside, so this can still be none.
    const auto leido = nombre_de(entrada);
    if (!leido) {
        return false;
    }
    const auto& texto = std::get<std::u16string>(*leido);
    return std::equal(texto.begin(), texto.end(), buscado.begin(), buscado.end(),
                      [](char16_t x, char16_t y) { return en_mayuscula(x) == en_mayuscula(y); });
}

std::optional<std::uint32_t> LectorPE::subdirectorio(std::uint32_t desde,
                                                     const Nombre& nombre) const {
    for (const Entrada& entrada : entradas(desde)) {
        if (se_llama(entrada, nombre)) {
            // The first entry with the name settles the search; when it points at data instead of
            // a sub-directory, later duplicates aren't considered.
            if ((entrada.destino & ES_SUBDIRECTORIO) == 0) {
                return std::nullopt;
            }
            return entrada.destino & ~ES_SUBDIRECTORIO;
        }
    }
    return std::nullopt;
}

// Only the first entry of the languages is used, but the whole directory must fit in the file.
std::optional<Trozo> LectorPE::primer_idioma(std::uint32_t desde) const {
    const auto cabecera = en_recursos(desde, TAM_DIRECTORIO);
    if (!cabecera) {
        return std::nullopt;
    }
    const std::uint64_t total = std::uint64_t{u16(*cabecera, 12)} + u16(*cabecera, 14);
    const std::uint64_t tabla = std::uint64_t{desde} + TAM_DIRECTORIO;
    // ubicar checks that the full table fits without reading it; only the first 8 bytes are read
    // next.
    if (total == 0 || !ubicar(rva_recursos_ + tabla, total * TAM_ENTRADA)) {
        return std::nullopt;
    }
    const auto primera = en_recursos(tabla, TAM_ENTRADA);
    if (!primera) {
        return std::nullopt;
    }
    const std::uint32_t destino = u32(*primera, 4);
    if ((destino & ES_SUBDIRECTORIO) != 0) {
        return std::nullopt;
    }
    const auto descriptor = en_recursos(destino, TAM_DATOS);
    if (!descriptor) {
        return std::nullopt;
    }
    // The descriptor gives an RVA of the image, unlike the offsets around it, so it goes straight
    // to ubicar without adding rva_recursos_.
    return ubicar(u32(*descriptor, 0), u32(*descriptor, 4));
}

void LectorPE::nombres(std::uint16_t tipo, const std::function<bool(const Nombre&)>& visita) const {
    const auto de_tipo = subdirectorio(0, Nombre{tipo});
    if (!de_tipo) {
        return;
    }
    for (const Entrada& entrada : entradas(*de_tipo)) {
        const auto nombre = nombre_de(entrada);
        // An unreadable name is skipped without calling `visita`, and doesn't stop the walk.
        if (nombre && !visita(*nombre)) {
            return;
        }
    }
}

// Descends one level per step from the root at offset 0; a missing level makes the remaining ones
// none.
std::optional<Trozo> LectorPE::buscar(std::uint16_t tipo, const Nombre& nombre) const {
    const auto de_tipo = subdirectorio(0, Nombre{tipo});
    const auto de_nombre = de_tipo ? subdirectorio(*de_tipo, nombre) : std::nullopt;
    return de_nombre ? primer_idioma(*de_nombre) : std::nullopt;
}

std::vector<std::pair<std::uint16_t, std::optional<Trozo>>> LectorPE::numerados(
    std::uint16_t tipo) const {
    const auto de_tipo = subdirectorio(0, Nombre{tipo});
    std::vector<std::pair<std::uint16_t, std::optional<Trozo>>> resultado;
    if (!de_tipo) {
        return resultado;
    }
    for (const Entrada& entrada : entradas(*de_tipo)) {
        if ((entrada.nombre & ES_SUBDIRECTORIO) != 0) {
            continue;
        }
        // Each entry's own offset is followed, instead of calling buscar per id, which would list
        // the directory again each time. Repeated ids thus keep their separate results.
        const bool es_subdirectorio = (entrada.destino & ES_SUBDIRECTORIO) != 0;
        resultado.emplace_back(
            static_cast<std::uint16_t>(entrada.nombre & 0xFFFFU),
            es_subdirectorio ? primer_idioma(entrada.destino & ~ES_SUBDIRECTORIO) : std::nullopt);
    }
    return resultado;
}

// Bounds are tested when ubicar makes the piece, not here.
std::vector<std::byte> LectorPE::leer(const Trozo& trozo) const {
    return archivo_.copia(trozo.desde, static_cast<std::size_t>(trozo.tamano));
}

std::optional<std::vector<std::byte>> LectorPE::datos(std::uint16_t tipo,
                                                      const Nombre& nombre) const {
    const auto trozo = buscar(tipo, nombre);
    return trozo ? std::optional(leer(*trozo)) : std::nullopt;
}

// archivo_ is declared before lector_ and so is built first: the reader keeps a reference to it
// and reads the headers during its own construction.
Modulo::Modulo(const std::filesystem::path& ejecutable)
    : archivo_(ejecutable), lector_(archivo_, ejecutable.string()) {}

}  // namespace plataforma::recursos_pe
