/*
 * Builds malformed or oversized executables in memory and checks that the resource reader lists,
 * finds and reads their contents without leaving the file or going over a budget of reads. A case
 * lays out its resource tree with poner, directorio and datos, ejecutable puts PE32+ headers
 * before it, and the closing loop runs the case's checks on a reader over a counting source.
 * Offsets within the tree count from its start, while data entries name addresses in the loaded
 * image. Two more tests read real paths: a file that shrinks while open, and a pipe.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "plataforma/archivo_de_lectura.h"
#include "plataforma/error_windows.h"
#include "plataforma/recursos_pe.h"
#include "pruebas/apoyo/apoyo.h"
#include "pruebas/apoyo/fuente_contada.h"

namespace {

using plataforma::recursos_pe::LectorPE;
using plataforma::recursos_pe::Nombre;
using plataforma::recursos_pe::Trozo;

// The high bit of a directory entry's field: in the target it marks another directory and not a
// data entry, in the name it marks the offset of a text and not a number.
constexpr std::uint32_t SUB = 0x80000000U;
constexpr std::uint32_t RVA = 0x100000;
// The largest count that the 16-bit fields of a directory, or the section count in the headers,
// can hold.
constexpr std::uint16_t MUCHAS = 0xFFFF;

// Writes the low `ancho` bytes of `valor` in little-endian order, so 0x20B over 2 bytes becomes 0B
// 02. The text grows with zeros when the write ends past it, so callers may fill a layout in any
// order, and gaps stay zero.
void poner(std::string& bytes, std::size_t desde, std::uint32_t valor, int ancho) {
    if (bytes.size() < desde + ancho) {
        bytes.resize(desde + ancho, '\0');
    }
    for (int i = 0; i < ancho; ++i) {
        bytes[desde + i] = static_cast<char>((valor >> (8 * i)) & 0xFFU);
    }
}

// A resource directory at `desde`: its counts, then each entry (name field, target field).
void directorio(std::string& recursos, std::size_t desde, std::uint16_t con_nombre,
                const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entradas) {
    // Named entries must come first in `entradas`: this count covers them and the next one the
    // rest. The header takes 16 bytes and each entry 8, so a directory with one entry ends 0x18
    // bytes after its start.
    poner(recursos, desde + 12, con_nombre, 2);
    poner(recursos, desde + 14, static_cast<std::uint32_t>(entradas.size() - con_nombre), 2);
    for (std::size_t i = 0; i < entradas.size(); ++i) {
        poner(recursos, desde + 16 + 8 * i, entradas[i].first, 4);
        poner(recursos, desde + 16 + 8 * i + 4, entradas[i].second, 4);
    }
}

// A data entry at `desde` naming `tamano` bytes at `rva`.
void datos(std::string& recursos, std::size_t desde, std::uint32_t rva, std::uint32_t tamano) {
    poner(recursos, desde, rva, 4);
    poner(recursos, desde + 4, tamano, 4);
    // Writing this zero makes the text reach the full 16 bytes of the entry, so data appended with
    // += starts at `desde` + 16.
    poner(recursos, desde + 12, 0, 4);
}

struct Seccion {
    std::uint32_t direccion_virtual;
    std::uint32_t tamano_en_archivo;
    std::uint32_t desde_en_archivo;
};

// A PE32+ whose last section holds `recursos` at RVA 0x100000, right after the headers in the
// file, followed by `solo_virtual` bytes that exist only once loaded; `antes` come first in the
// section table.
std::string ejecutable(const std::string& recursos, std::uint32_t solo_virtual = 0,
                       const std::vector<Seccion>& antes = {}) {
    // The headers take 0x58 + 240 bytes before the section table, plus 40 for each section,
    // rounded up to a multiple of 512: with a single section, 368 becomes 512.
    const std::size_t cabeceras = (0x58 + 240 + 40 * (antes.size() + 1) + 0x1FF) & ~0x1FFU;
    std::string pe(cabeceras, '\0');
    pe.replace(0, 2, "MZ");
    poner(pe, 0x3C, 0x40, 4);
    pe.replace(0x40, 4, std::string("PE\0\0", 4));
    poner(pe, 0x46, static_cast<std::uint32_t>(antes.size() + 1), 2);
    poner(pe, 0x54, 240, 2);    // optional header of PE32+ with 16 data directories
    poner(pe, 0x58, 0x20B, 2);  // PE32+
    poner(pe, 0x58 + 108, 16, 4);
    poner(pe, 0x58 + 112 + 16, RVA, 4);
    poner(pe, 0x58 + 112 + 20, static_cast<std::uint32_t>(recursos.size()), 4);
    std::size_t seccion = 0x58 + 240;
    for (const Seccion& otra : antes) {
        poner(pe, seccion + 12, otra.direccion_virtual, 4);
        poner(pe, seccion + 16, otra.tamano_en_archivo, 4);
        poner(pe, seccion + 20, otra.desde_en_archivo, 4);
        seccion += 40;
    }
    // The virtual size, which exceeds the size in the file by `solo_virtual`. For the sections in
    // `antes` this field stays zero.
    poner(pe, seccion + 8, static_cast<std::uint32_t>(recursos.size()) + solo_virtual, 4);
    poner(pe, seccion + 12, RVA, 4);
    poner(pe, seccion + 16, static_cast<std::uint32_t>(recursos.size()), 4);
    poner(pe, seccion + 20, static_cast<std::uint32_t>(cabeceras), 4);
    return pe + recursos;
}

// A directory that many entries share must be read once per entry, never once per pair of
// entries: a reader may read the file four times over, no more.
constexpr std::uint64_t LECTURAS_DEL_ARCHIVO = 4;

// Absent data becomes a marker, so one list can compare found and missing entries together.
std::string texto(const LectorPE& lector, const std::optional<Trozo>& trozo) {
    if (!trozo) {
        return "(ausente)";
    }
    const auto bytes = lector.leer(*trozo);
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::vector<std::string> numerados(const LectorPE& lector, std::uint16_t tipo) {
    std::vector<std::string> resultado;
    for (const auto& [id, trozo] : lector.numerados(tipo)) {
        resultado.push_back(std::to_string(id) + "=" + texto(lector, trozo));
    }
    return resultado;
}

TEST(RecursosPE, DirectoriosHostilesSeLeenSinRepetirNiSalirseDelArchivo) {
    struct Caso {
        const char* nombre;
        std::string archivo;
        std::function<void(const LectorPE&)> comprobar;
    };
    std::vector<Caso> casos;
    {
        // Every one of 65535 icons shares one directory of 65535 languages.
        std::string r;
        // The root with its one entry fills 0x18 bytes, so the type's directory follows at once.
        // Walking the languages anew for each icon would take 65535 * 65535 entry reads, over four
        // thousand million, on a file of about 1 MB.
        const std::uint32_t tipo = 0x18;
        const std::uint32_t idiomas = tipo + 16 + 8 * MUCHAS;
        const std::uint32_t dato = idiomas + 16 + 8 * MUCHAS;
        directorio(r, 0, 0, {{3, SUB | tipo}});
        std::vector<std::pair<std::uint32_t, std::uint32_t>> iconos;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> lenguas;
        for (std::uint32_t i = 1; i <= MUCHAS; ++i) {
            iconos.emplace_back(i, SUB | idiomas);
            lenguas.emplace_back(i, dato);
        }
        directorio(r, tipo, 0, iconos);
        directorio(r, idiomas, 0, lenguas);
        datos(r, dato, RVA + dato + 16, 4);
        r += "ABCD";
        casos.push_back({"idiomas compartidos", ejecutable(r), [](const LectorPE& lector) {
                             const auto lista = numerados(lector, 3);
                             ASSERT_EQ(lista.size(), MUCHAS);
                             EXPECT_EQ(lista.front(), "1=ABCD");
                             EXPECT_EQ(lista.back(), "65535=ABCD");
                         }});
    }
    {
        // 65535 icon groups named by one text of 65535 characters: only the first is read.
        std::string r;
        const std::uint32_t tipo = 0x18;
        const std::uint32_t nombre = tipo + 16 + 8 * MUCHAS;
        const std::uint32_t idiomas = nombre + 2 + 2 * MUCHAS;
        directorio(r, 0, 0, {{14, SUB | tipo}});
        directorio(r, tipo, MUCHAS,
                   std::vector<std::pair<std::uint32_t, std::uint32_t>>(
                       MUCHAS, {SUB | nombre, SUB | idiomas}));
        poner(r, nombre, MUCHAS, 2);
        for (std::uint32_t i = 0; i < MUCHAS; ++i) {
            poner(r, nombre + 2 + 2 * i, u'g', 2);
        }
        directorio(r, idiomas, 0, {{0x409, idiomas + 24}});
        datos(r, idiomas + 24, RVA + idiomas + 40, 2);
        r += "G1";
        casos.push_back({"nombres largos", ejecutable(r), [](const LectorPE& lector) {
                             std::vector<Nombre> vistos;
                             // Returning false ends the listing, so one name is built and not
                             // 65535 copies of a text of 128 KB.
                             lector.nombres(14, [&](const Nombre& nombre) {
                                 vistos.push_back(nombre);
                                 return false;
                             });
                             const Nombre largo = std::u16string(MUCHAS, u'G');
                             EXPECT_EQ(vistos, std::vector<Nombre>{std::u16string(MUCHAS, u'g')});
                             // The stored text is in small letters and the one searched for in
                             // capitals: names match without regard to case.
                             EXPECT_EQ(texto(lector, lector.buscar(14, largo)), "G1");
                         }});
    }
    {
        // The type's directory is the root itself.
        std::string r;
        // The same entry answers as type, as icon and as language. At the last level it still
        // leads to a directory and not to data, so icon 3 is listed but absent, and the descent
        // stops there.
        directorio(r, 0, 0, {{3, SUB}});
        casos.push_back({"ciclo", ejecutable(r), [](const LectorPE& lector) {
                             EXPECT_EQ(numerados(lector, 3),
                                       std::vector<std::string>{"3=(ausente)"});
                             EXPECT_EQ(lector.buscar(3, Nombre{std::uint16_t{3}}), std::nullopt);
                         }});
    }
    {
        // Data in the file, in the part of the section that exists only once loaded, past the
        // end of the address space, and longer than the section.
        std::string r;
        directorio(r, 0, 0, {{3, SUB | 0x18}});
        directorio(r, 0x18, 0,
                   {{1, SUB | 0x48}, {2, SUB | 0x60}, {3, SUB | 0x78}, {4, SUB | 0x90}});
        const std::uint32_t fin = 0xA8 + 4 * 16;
        for (std::uint32_t i = 0; i < 4; ++i) {
            directorio(r, 0x48 + 0x18 * i, 0, {{0x409, 0xA8 + 16 * i}});
        }
        // `fin` is 0xE8, and the section has 0xEC bytes in the file and 0x1EC once loaded. The
        // first entry ends exactly at the last byte of the file; the second starts at 0xF0, in the
        // loaded part only. The ends of the other two pass 2^32: summed in 32 bits they would wrap
        // to 0x10 and to RVA + 0xE7, and seem to lie within bounds.
        datos(r, 0xA8, RVA + fin, 4);
        datos(r, 0xB8, RVA + fin + 8, 4);
        datos(r, 0xC8, 0xFFFFFFF0U, 0x20);
        datos(r, 0xD8, RVA + fin, 0xFFFFFFFFU);
        r.resize(fin);
        r += "ABCD";
        casos.push_back({"datos fuera", ejecutable(r, 0x100), [](const LectorPE& lector) {
                             EXPECT_EQ(numerados(lector, 3),
                                       (std::vector<std::string>{"1=ABCD", "2=(ausente)",
                                                                 "3=(ausente)", "4=(ausente)"}));
                         }});
    }
    {
        // The languages fit in the resource section, but an earlier section whose bytes lie
        // past the end of the file holds the first of them.
        std::string r;
        directorio(r, 0, 0, {{3, SUB | 0x18}});
        directorio(r, 0x18, 0, {{1, SUB | 0x30}});
        directorio(r, 0x30, 0, {{0x409, 0x58}, {0x40A, 0x58}});
        datos(r, 0x58, RVA + 0x68, 4);
        r.resize(0x68);
        r += "ABCD";
        // The directory at 0x30 has a 16-byte header, so the 8 bytes that the earlier section
        // covers from RVA + 0x40 are just the entry for 0x409. The icon is then absent: the reader
        // does not go on to 0x40A, whose entry lies in the file.
        casos.push_back({"idioma sin bytes", ejecutable(r, 0, {{RVA + 0x40, 8, 0x7FFFFF00U}}),
                         [](const LectorPE& lector) {
                             EXPECT_EQ(numerados(lector, 3),
                                       std::vector<std::string>{"1=(ausente)"});
                         }});
    }
    {
        // 65535 icons, each looked for past 65534 sections that hold nothing of them.
        std::string r;
        const std::uint32_t tipo = 0x18;
        const std::uint32_t idiomas = tipo + 16 + 8 * MUCHAS;
        directorio(r, 0, 0, {{3, SUB | tipo}});
        std::vector<std::pair<std::uint32_t, std::uint32_t>> iconos;
        for (std::uint32_t i = 1; i <= MUCHAS; ++i) {
            iconos.emplace_back(i, SUB | idiomas);
        }
        directorio(r, tipo, 0, iconos);
        directorio(r, idiomas, 0, {{0x409, idiomas + 24}});
        datos(r, idiomas + 24, RVA + idiomas + 40, 4);
        r += "ABCD";
        std::vector<Seccion> vacias;
        for (std::uint32_t i = 0; i + 1 < MUCHAS; ++i) {
            // The last of these ends at 0x7FFF0, below RVA, so none holds an address of the tree.
            // With the resource section they make 65535, the most the header can count.
            vacias.push_back({i * 8, 8, 0});
        }
        casos.push_back({"secciones sin fin", ejecutable(r, 0, vacias), [](const LectorPE& lector) {
                             // The reader is built before this check runs, so the refusal has to
                             // come from the listing and not from the constructor. Its message
                             // carries the name given to the reader and 193, the Windows code for
                             // an invalid executable.
                             try {
                                 (void)lector.numerados(3);
                                 ADD_FAILURE() << "buscó entre todas las secciones";
                             } catch (const plataforma::ErrorWindows& error) {
                                 EXPECT_STREQ(error.what(),
                                              "no se pudo abrir secciones sin fin: 193");
                             }
                         }});
    }
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Each case gets a new source, so the reads of one do not use up the budget of the next.
        const pruebas::FuenteContada fuente(caso.archivo, LECTURAS_DEL_ARCHIVO);
        const LectorPE lector(fuente, caso.nombre);
        caso.comprobar(lector);
    }
}

TEST(ArchivoDeLectura, UnArchivoQueEncogeMientrasEstaAbiertoDaUnErrorConSuCodigo) {
    const pruebas::CarpetaTemporal carpeta;
    const auto ruta = carpeta / "instalador.exe";
    pruebas::escribir_archivo(ruta, std::string(std::size_t{64} * 1024, 'x'));
    const plataforma::ArchivoDeLectura archivo(ruta);
    // Bytes 50 to 65 still exist after the cut, while 32 KiB lies within the old size and past the
    // new one. Read through a memory mapping, that position could end the process with SIGBUS and
    // give no error to catch.
    std::filesystem::resize_file(ruta, 100);
    std::vector<std::byte> destino(16);
    archivo.leer(50, destino);
    try {
        archivo.leer(std::uint64_t{32} * 1024, destino);
        ADD_FAILURE() << "leyó más allá del final";
    } catch (const plataforma::ErrorWindows& error) {
        EXPECT_EQ(error.code().value(), plataforma::ERROR_FIN_DE_ARCHIVO);
        EXPECT_STREQ(error.what(), ("no se pudo leer " + ruta.string() + ": 38").c_str());
    }
}

// Opening a pipe to read normally blocks until someone opens it to write, and nobody does here, so
// a plain open would hang the test. Mode 0600 lets the owner read it, so the refusal comes from
// the kind of file and not from permissions.
TEST(ArchivoDeLectura, UnaTuberiaEnLugarDelArchivoSeRechazaSinEsperarAQueLaAbran) {
    const pruebas::CarpetaTemporal carpeta;
    const auto tuberia = carpeta / "instalador.exe";
    ASSERT_EQ(::mkfifo(tuberia.c_str(), 0600), 0);
    try {
        const plataforma::ArchivoDeLectura archivo(tuberia);
        ADD_FAILURE() << "abrió una tubería";
    } catch (const plataforma::ErrorWindows& error) {
        EXPECT_STREQ(error.what(), ("no se pudo abrir " + tuberia.string() + ": 31").c_str());
    }
}

}  // namespace
