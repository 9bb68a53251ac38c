/*
 * Turns the icon directory of an executable or of a .ico file into one list of Imagen, in
 * directory order. Both routes work alike: exigir_que_quepa proves that the header and the
 * announced entries are there, then a loop reads each entry at fixed offsets, charges its image to
 * a Presupuesto and copies the bytes. That check has to come before any entry is read, since the
 * loops do no bounds checks of their own. The routes differ in how an entry finds its image: by
 * resource id in an executable, by file offset in a .ico.
 */
#include "vendrasil_comun/icono.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <variant>

#include "plataforma/archivo_de_lectura.h"
#include "plataforma/bytes_le.h"

namespace vendrasil_comun::icono {
namespace {

using Bytes = std::span<const std::byte>;

constexpr std::size_t TAM_CABECERA = 6;
// Both kinds of entry agree in their first 12 bytes (width at 0, height at 1, bits at 6). At 12 a
// group entry ends with a 2-byte resource id and a .ico entry with a 4-byte file offset, hence 14
// and 16.
constexpr std::size_t TAM_ENTRADA_DE_GRUPO = 14;
constexpr std::size_t TAM_ENTRADA_DE_ICO = 16;

using plataforma::bytes_le::u16;
using plataforma::bytes_le::u32;
using plataforma::bytes_le::u8;

// The side is stored in one byte, which cannot hold 256, so 0 stands for it; 48 stays 48.
int lado(unsigned guardado) {
    return guardado == 0 ? 256 : static_cast<int>(guardado);
}

// The header and the first `cuantas` entries must fit; says which does not.
void exigir_que_quepa(Bytes bytes, std::size_t tam_entrada, const std::string& que) {
    if (bytes.size() < TAM_CABECERA) {
        throw IconoMalFormado(que + " está cortado: mide " + std::to_string(bytes.size()) +
                              " bytes y su cabecera ocupa " + std::to_string(TAM_CABECERA));
    }
    // The count lies inside the header, so it can be read only once the header is known to fit.
    const std::size_t cuantas = u16(bytes, 4);
    // Whole entries that fit after the header: 40 bytes with 16-byte entries give (40 - 6) / 16 =
    // 2, so an announced count of 3 is refused. Bytes left over are accepted.
    const std::size_t caben = (bytes.size() - TAM_CABECERA) / tam_entrada;
    if (caben < cuantas) {
        throw IconoMalFormado(que + " está cortado: anuncia " + std::to_string(cuantas) +
                              " imágenes y en sus " + std::to_string(bytes.size()) +
                              " bytes solo caben " + std::to_string(caben));
    }
}

// Images are copies; a file whose entries point at the same bytes over and over must not make
// the copies outgrow memory, and a sound file never stores more image bytes than it holds.
class Presupuesto {
  public:
    Presupuesto(std::uint64_t limite, std::string que) : restante_(limite), que_(std::move(que)) {}
    void gastar(std::uint64_t bytes) {
        // Compared before subtracting, because the unsigned remainder would wrap round. With a
        // limit of 1000, a first image of 600 leaves 400 and a second of 600 throws.
        if (bytes > restante_) {
            throw IconoMalFormado(que_ + " nombra más bytes de imagen de los que tiene el archivo");
        }
        restante_ -= bytes;
    }

  private:
    std::uint64_t restante_;
    std::string que_;
};

}  // namespace

std::string texto(const Imagen& imagen) {
    std::string resultado =
        "<Imagen " + std::to_string(imagen.ancho) + "x" + std::to_string(imagen.alto) + " ";
    // Data that is present but empty reads "0 bytes", which keeps it apart from an image with no
    // data at all.
    if (imagen.datos) {
        return resultado + std::to_string(imagen.datos->size()) + " bytes>";
    }
    return resultado + "sin datos>";
}

namespace detalle {

std::vector<Imagen> imagenes_del_lector(const plataforma::recursos_pe::LectorPE& pe) {
    using plataforma::recursos_pe::Nombre;
    using plataforma::recursos_pe::Trozo;
    std::optional<Nombre> primero;
    pe.nombres(RT_GROUP_ICON, [&](const Nombre& nombre) {
        primero = nombre;
        return false;
    });
    // No icon group is a normal result, not an error; a group that exists but cannot hold its
    // header throws further down.
    if (!primero) {
        return {};
    }
    const std::string que = "el grupo de iconos";
    // A group the directory names but whose bytes lie outside the file reads as empty data. No
    // more than a header and the greatest count of entries is ever looked at.
    const auto donde = pe.buscar(RT_GROUP_ICON, *primero).value_or(Trozo{});
    // The cap is 6 + 14 * 65535 = 917496 bytes, the most a 16-bit count can ask for, so a huge
    // size in the directory costs no more memory than that.
    const Datos grupo =
        pe.leer({donde.desde, std::min<std::uint64_t>(
                                  donde.tamano, TAM_CABECERA + TAM_ENTRADA_DE_GRUPO * 0xFFFFU)});
    exigir_que_quepa(grupo, TAM_ENTRADA_DE_GRUPO, que);
    Presupuesto presupuesto(pe.tamano(), que);
    // The icons' directory is read once; the first entry of an id counts, as a lookup finds it.
    std::unordered_map<std::uint16_t, std::optional<Trozo>> iconos;
    for (const auto& [id, trozo] : pe.numerados(RT_ICON)) {
        // try_emplace keeps the entry already there, even one without a location, so a later
        // duplicate of the id never replaces it.
        iconos.try_emplace(id, trozo);
    }
    const std::size_t cuantas = u16(grupo, 4);
    std::vector<Imagen> encontradas;
    encontradas.reserve(cuantas);
    for (std::size_t i = 0; i < cuantas; ++i) {
        const std::size_t base = TAM_CABECERA + TAM_ENTRADA_DE_GRUPO * i;
        Imagen imagen{.ancho = lado(u8(grupo, base)),
                      .alto = lado(u8(grupo, base + 1)),
                      .bits = static_cast<int>(u16(grupo, base + 6)),
                      .datos = std::nullopt};
        const auto ident = static_cast<std::uint16_t>(u16(grupo, base + 12));
        const auto icono = iconos.find(ident);
        // An id that is missing or has no location leaves `datos` unset, but the image still joins
        // the list, so the result has as many images as the group announces.
        if (icono != iconos.end() && icono->second) {
            // Charged before reading, so an image over the budget is never copied. The size is the
            // resource's own, not the one written in the group entry.
            presupuesto.gastar(icono->second->tamano);
            imagen.datos = pe.leer(*icono->second);
        }
        encontradas.push_back(std::move(imagen));
    }
    return encontradas;
}

std::vector<Imagen> imagenes_de_bytes_ico(Bytes archivo) {
    const std::string que = "el archivo de icono";
    exigir_que_quepa(archivo, TAM_ENTRADA_DE_ICO, que);
    Presupuesto presupuesto(archivo.size(), que);
    const std::size_t cuantas = u16(archivo, 4);
    std::vector<Imagen> encontradas;
    encontradas.reserve(cuantas);
    for (std::size_t i = 0; i < cuantas; ++i) {
        const std::size_t base = TAM_CABECERA + TAM_ENTRADA_DE_ICO * i;
        // The offset is clamped first so that the subtraction below cannot go under zero. In a
        // 1000-byte file, offset 900 with size 300 yields 100 bytes; offset 2000 becomes 1000 and
        // yields empty data, not absent data.
        const std::size_t desde = std::min<std::size_t>(u32(archivo, base + 12), archivo.size());
        const std::size_t tam =
            std::min<std::size_t>(u32(archivo, base + 8), archivo.size() - desde);
        presupuesto.gastar(tam);
        const Bytes imagen = archivo.subspan(desde, tam);
        encontradas.push_back({.ancho = lado(u8(archivo, base)),
                               .alto = lado(u8(archivo, base + 1)),
                               .bits = static_cast<int>(u16(archivo, base + 6)),
                               .datos = Datos(imagen.begin(), imagen.end())});
    }
    return encontradas;
}

}  // namespace detalle

std::vector<Imagen> imagenes(const std::filesystem::path& ejecutable) {
    const plataforma::recursos_pe::Modulo modulo(ejecutable);
    return detalle::imagenes_del_lector(modulo.lector());
}

std::vector<Imagen> imagenes_del_ico(const std::filesystem::path& ruta) {
    const plataforma::ArchivoDeLectura archivo(ruta);
    const Datos bytes = archivo.copia(0, static_cast<std::size_t>(archivo.tamano()));
    return detalle::imagenes_de_bytes_ico(bytes);
}

}  // namespace vendrasil_comun::icono
