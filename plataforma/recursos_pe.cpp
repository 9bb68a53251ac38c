#include "plataforma/recursos_pe.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "plataforma/error_windows.h"

namespace plataforma::recursos_pe {
namespace {

constexpr std::uint16_t MAGIA_PE32 = 0x10B;
constexpr std::uint16_t MAGIA_PE32_MAS = 0x20B;
constexpr std::uint32_t INDICE_DE_RECURSOS = 2;
constexpr std::uint32_t ES_SUBDIRECTORIO = 0x80000000U;
constexpr std::uint32_t TAM_DIRECTORIO = 16;
constexpr std::uint32_t TAM_ENTRADA = 8;
constexpr std::uint32_t TAM_DATOS = 16;
constexpr std::uint32_t TAM_SECCION = 40;

std::optional<std::uint16_t> u16(Bytes bytes, std::uint64_t desde) {
    if (desde > bytes.size() || bytes.size() - desde < 2) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(std::to_integer<unsigned>(bytes[desde]) |
                                      (std::to_integer<unsigned>(bytes[desde + 1]) << 8U));
}

std::optional<std::uint32_t> u32(Bytes bytes, std::uint64_t desde) {
    const auto bajo = u16(bytes, desde);
    const auto alto = u16(bytes, desde + 2);
    if (!bajo || !alto) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*bajo) | (static_cast<std::uint32_t>(*alto) << 16U);
}

[[noreturn]] void no_es_ejecutable(const std::string& descripcion) {
    throw ErrorWindows(ERROR_NO_ES_EJECUTABLE, "no se pudo abrir " + descripcion + ": " +
                                                   std::to_string(ERROR_NO_ES_EJECUTABLE));
}

char16_t en_mayuscula(char16_t letra) {
    return letra >= u'a' && letra <= u'z' ? static_cast<char16_t>(letra - (u'a' - u'A')) : letra;
}

bool mismo_nombre(const Nombre& uno, const Nombre& otro) {
    if (uno.index() != otro.index()) {
        return false;
    }
    if (const auto* id = std::get_if<std::uint16_t>(&uno)) {
        return *id == std::get<std::uint16_t>(otro);
    }
    const auto& a = std::get<std::u16string>(uno);
    const auto& b = std::get<std::u16string>(otro);
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char16_t x, char16_t y) { return en_mayuscula(x) == en_mayuscula(y); });
}

}  // namespace

LectorPE::LectorPE(Bytes archivo, const std::string& descripcion) : archivo_(archivo) {
    constexpr std::uint16_t MZ = 0x5A4D;
    constexpr std::uint32_t FIRMA_PE = 0x00004550;
    if (u16(archivo_, 0) != MZ) {
        no_es_ejecutable(descripcion);
    }
    const auto nuevo = u32(archivo_, 0x3C);
    if (!nuevo || u32(archivo_, *nuevo) != FIRMA_PE) {
        no_es_ejecutable(descripcion);
    }
    const std::uint64_t cabecera = std::uint64_t{*nuevo} + 4;
    const auto cuantas_secciones = u16(archivo_, cabecera + 2);
    const auto tam_opcional = u16(archivo_, cabecera + 16);
    const std::uint64_t opcional = cabecera + 20;
    const auto magia = u16(archivo_, opcional);
    if (!cuantas_secciones || !tam_opcional || (magia != MAGIA_PE32 && magia != MAGIA_PE32_MAS)) {
        no_es_ejecutable(descripcion);
    }
    // The data directories follow the fixed fields, which are 16 bytes longer in PE32+.
    const std::uint64_t fijos = magia == MAGIA_PE32 ? 96 : 112;
    const auto cuantos_directorios = u32(archivo_, opcional + fijos - 4);
    if (!cuantos_directorios || *tam_opcional < fijos ||
        opcional + *tam_opcional > archivo_.size()) {
        no_es_ejecutable(descripcion);
    }
    const std::uint64_t tabla = opcional + *tam_opcional;
    if (tabla + std::uint64_t{*cuantas_secciones} * TAM_SECCION > archivo_.size()) {
        no_es_ejecutable(descripcion);
    }
    for (std::uint32_t i = 0; i < *cuantas_secciones; ++i) {
        const std::uint64_t seccion = tabla + std::uint64_t{i} * TAM_SECCION;
        secciones_.push_back({*u32(archivo_, seccion + 12), *u32(archivo_, seccion + 16),
                              *u32(archivo_, seccion + 20)});
    }
    const std::uint64_t entrada_de_recursos =
        opcional + fijos + std::uint64_t{INDICE_DE_RECURSOS} * 8;
    if (*cuantos_directorios > INDICE_DE_RECURSOS &&
        entrada_de_recursos + 8 <= opcional + *tam_opcional) {
        rva_recursos_ = *u32(archivo_, entrada_de_recursos);
    }
}

std::optional<Bytes> LectorPE::en_archivo(std::uint64_t rva, std::uint64_t tamano) const {
    for (const Seccion& seccion : secciones_) {
        if (rva < seccion.direccion_virtual) {
            continue;
        }
        const std::uint64_t dentro = rva - seccion.direccion_virtual;
        if (dentro > seccion.tamano_en_archivo || seccion.tamano_en_archivo - dentro < tamano) {
            continue;
        }
        const std::uint64_t desde = std::uint64_t{seccion.desde_en_archivo} + dentro;
        if (desde > archivo_.size() || archivo_.size() - desde < tamano) {
            return std::nullopt;
        }
        return archivo_.subspan(desde, tamano);
    }
    return std::nullopt;
}

std::optional<std::u16string> LectorPE::nombre_de_texto(std::uint32_t desde) const {
    const auto largo = en_archivo(std::uint64_t{rva_recursos_} + desde, 2);
    if (!largo) {
        return std::nullopt;
    }
    const auto unidades = *u16(*largo, 0);
    const auto texto =
        en_archivo(std::uint64_t{rva_recursos_} + desde + 2, std::uint64_t{unidades} * 2);
    if (!texto) {
        return std::nullopt;
    }
    std::u16string nombre(unidades, u'\0');
    for (std::size_t i = 0; i < unidades; ++i) {
        nombre[i] = static_cast<char16_t>(*u16(*texto, i * 2));
    }
    return nombre;
}

std::optional<std::vector<LectorPE::Entrada>> LectorPE::entradas(std::uint32_t desde) const {
    if (rva_recursos_ == 0) {
        return std::nullopt;
    }
    const auto cabecera = en_archivo(std::uint64_t{rva_recursos_} + desde, TAM_DIRECTORIO);
    if (!cabecera) {
        return std::nullopt;
    }
    const std::uint32_t con_nombre = *u16(*cabecera, 12);
    const std::uint32_t total = con_nombre + *u16(*cabecera, 14);
    const auto tabla = en_archivo(std::uint64_t{rva_recursos_} + desde + TAM_DIRECTORIO,
                                  std::uint64_t{total} * TAM_ENTRADA);
    if (!tabla) {
        return std::nullopt;
    }
    std::vector<Entrada> halladas;
    halladas.reserve(total);
    for (std::uint32_t i = 0; i < total; ++i) {
        const std::uint32_t nombre = *u32(*tabla, std::uint64_t{i} * TAM_ENTRADA);
        const std::uint32_t destino = *u32(*tabla, std::uint64_t{i} * TAM_ENTRADA + 4);
        Nombre leido;
        if ((nombre & ES_SUBDIRECTORIO) == 0) {
            leido.emplace<std::uint16_t>(static_cast<std::uint16_t>(nombre & 0xFFFFU));
        } else if (auto texto = nombre_de_texto(nombre & ~ES_SUBDIRECTORIO)) {
            leido.emplace<std::u16string>(std::move(*texto));
        } else {
            continue;
        }
        halladas.push_back(Entrada{std::move(leido), destino});
    }
    return halladas;
}

std::optional<std::uint32_t> LectorPE::subdirectorio(std::uint32_t desde,
                                                     const Nombre& nombre) const {
    const auto halladas = entradas(desde);
    if (!halladas) {
        return std::nullopt;
    }
    for (const Entrada& entrada : *halladas) {
        if (mismo_nombre(entrada.nombre, nombre)) {
            if ((entrada.destino & ES_SUBDIRECTORIO) == 0) {
                return std::nullopt;
            }
            return entrada.destino & ~ES_SUBDIRECTORIO;
        }
    }
    return std::nullopt;
}

std::vector<Nombre> LectorPE::nombres(std::uint16_t tipo) const {
    const auto de_tipo = subdirectorio(0, Nombre{tipo});
    if (!de_tipo) {
        return {};
    }
    auto halladas = entradas(*de_tipo);
    std::vector<Nombre> resultado;
    if (halladas) {
        for (Entrada& entrada : *halladas) {
            resultado.push_back(std::move(entrada.nombre));
        }
    }
    return resultado;
}

std::optional<Bytes> LectorPE::datos_de_idiomas(std::uint32_t desde) const {
    const auto idiomas = entradas(desde);
    if (!idiomas || idiomas->empty() || (idiomas->front().destino & ES_SUBDIRECTORIO) != 0) {
        return std::nullopt;
    }
    const auto descriptor =
        en_archivo(std::uint64_t{rva_recursos_} + idiomas->front().destino, TAM_DATOS);
    if (!descriptor) {
        return std::nullopt;
    }
    return en_archivo(*u32(*descriptor, 0), *u32(*descriptor, 4));
}

std::optional<Bytes> LectorPE::datos(std::uint16_t tipo, const Nombre& nombre) const {
    const auto de_tipo = subdirectorio(0, Nombre{tipo});
    const auto de_nombre = de_tipo ? subdirectorio(*de_tipo, nombre) : std::nullopt;
    return de_nombre ? datos_de_idiomas(*de_nombre) : std::nullopt;
}

std::vector<std::pair<Nombre, std::optional<Bytes>>> LectorPE::recursos(std::uint16_t tipo) const {
    const auto de_tipo = subdirectorio(0, Nombre{tipo});
    auto halladas = de_tipo ? entradas(*de_tipo) : std::nullopt;
    std::vector<std::pair<Nombre, std::optional<Bytes>>> resultado;
    if (!halladas) {
        return resultado;
    }
    resultado.reserve(halladas->size());
    for (Entrada& entrada : *halladas) {
        const bool es_subdirectorio = (entrada.destino & ES_SUBDIRECTORIO) != 0;
        resultado.emplace_back(std::move(entrada.nombre),
                               es_subdirectorio
                                   ? datos_de_idiomas(entrada.destino & ~ES_SUBDIRECTORIO)
                                   : std::nullopt);
    }
    return resultado;
}

namespace {

ArchivoMapeado mapear(const std::filesystem::path& ejecutable) {
    try {
        return ArchivoMapeado(ejecutable);
    } catch (const std::system_error& error) {
        const int codigo = codigo_windows_de_errno(error.code().value());
        throw ErrorWindows(
            codigo, "no se pudo abrir " + ejecutable.string() + ": " + std::to_string(codigo));
    }
}

}  // namespace

Modulo::Modulo(const std::filesystem::path& ejecutable)
    : mapa_(mapear(ejecutable)), lector_(mapa_.bytes(), ejecutable.string()) {}

}  // namespace plataforma::recursos_pe
