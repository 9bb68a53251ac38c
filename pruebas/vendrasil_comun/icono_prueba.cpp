/*
 * Reads icons out of test executables and .ico files and compares the images with known ones.
 * Broken input comes from a healthy fixture whose bytes are patched and saved in a temporary
 * folder, or from .ico bytes put together by hand. Three outcomes are kept apart: an executable
 * where no group is found gives an empty list, badly formed icon data throws IconoMalFormado, and
 * a file that cannot be opened or read throws a std::system_error with a Windows code.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "plataforma/error_windows.h"
#include "pruebas/apoyo/apoyo.h"
#include "pruebas/vendrasil_comun/fixturas_pe.h"
#include "vendrasil_comun/icono.h"
#include "vendrasil_marca/manual.h"

namespace {

using vendrasil_comun::icono::Datos;
using vendrasil_comun::icono::IconoMalFormado;
using vendrasil_comun::icono::Imagen;
using vendrasil_comun::icono::imagenes;
using vendrasil_comun::icono::imagenes_del_ico;
namespace pe = pruebas::pe;

Datos datos_de(const std::string& texto) {
    const auto* inicio = reinterpret_cast<const std::byte*>(texto.data());
    return {inicio, inicio + texto.size()};
}

std::vector<std::pair<int, int>> lados(const std::vector<Imagen>& lista) {
    std::vector<std::pair<int, int>> resultado;
    resultado.reserve(lista.size());
    for (const Imagen& imagen : lista) {
        resultado.emplace_back(imagen.ancho, imagen.alto);
    }
    return resultado;
}

// Each TEST_P runs once per suffix, which fixtura adds to the name: "marca" stands for
// marca-64.exe and then for marca-32.exe.
class IconoDeEjecutable : public testing::TestWithParam<const char*> {
  protected:
    [[nodiscard]] std::filesystem::path fixtura(const std::string& nombre) const {
        return pe::fixtura(nombre + GetParam());
    }
};

INSTANTIATE_TEST_SUITE_P(PE32yPE32mas, IconoDeEjecutable, testing::ValuesIn(pe::ARQUITECTURAS));

TEST_P(IconoDeEjecutable, ElGrupoDeLaMarcaTraeLasMismasImagenesQueSuArchivoIco) {
    const auto dentro = imagenes(fixtura("marca"));
    const auto del_ico = imagenes_del_ico(vendrasil_marca::manual::ICONO());
    EXPECT_EQ(lados(dentro), (std::vector<std::pair<int, int>>{
                                 {16, 16}, {24, 24}, {32, 32}, {48, 48}, {256, 256}}));
    EXPECT_EQ(dentro, del_ico);
}

TEST_P(IconoDeEjecutable, SoloCuentaElPrimerGrupoQueDaLaEnumeracion) {
    const auto marca = imagenes_del_ico(vendrasil_marca::manual::ICONO());
    const auto ajeno = imagenes_del_ico(pe::icono_de_prueba("ajeno.ico"));
    // Numbered groups in order: group 1 holds the brand icon, group 2 another one.
    EXPECT_EQ(imagenes(fixtura("dos_grupos")), marca);
    // A group named by text comes before every numbered one.
    const auto nombrado = imagenes(fixtura("iguales_ajena_primero"));
    ASSERT_EQ(nombrado.size(), 2U);
    EXPECT_EQ(nombrado[0], ajeno.back());
    EXPECT_EQ(nombrado[1], marca.back());
}

TEST_P(IconoDeEjecutable, UnTamanoGuardadoComoCeroEs256YLosBitsSeDanTalCual) {
    const auto lista = imagenes(fixtura("ceros"));
    ASSERT_EQ(lista.size(), 2U);
    // Zero stands for 256, which does not fit in the one byte of the field. The data expected is a
    // whole .ico file, header included: the reader hands over the resource's bytes without
    // interpreting them.
    EXPECT_EQ(
        lista[0],
        (Imagen{256, 256, 32, datos_de(pruebas::leer_archivo(vendrasil_marca::manual::ICONO()))}));
    EXPECT_EQ(
        lista[1],
        (Imagen{48, 48, 8, datos_de(pruebas::leer_archivo(pe::icono_de_prueba("ajeno.ico")))}));
}

TEST_P(IconoDeEjecutable, SinGrupoEsUnaListaVaciaYUnIconoQueFaltaNoTraeDatos) {
    EXPECT_TRUE(imagenes(fixtura("sin_icono")).empty());
    const auto lista = imagenes(fixtura("sin_imagen"));
    ASSERT_EQ(lista.size(), 1U);
    // The group names an icon that is not in the executable: the entry stays, with nullopt. That
    // differs from the empty Datos of an .ico entry that points past the end of its file.
    EXPECT_EQ(lista[0], (Imagen{48, 48, 32, std::nullopt}));
}

TEST_P(IconoDeEjecutable, UnGrupoQueAnunciaMasImagenesDeLasQueTieneEsUnErrorDeFormato) {
    const pruebas::CarpetaTemporal carpeta;
    std::string bytes = pruebas::leer_archivo(fixtura("ceros"));
    // The group of two images as the .rc writes it; its count becomes 3.
    const std::string grupo("\0\0\1\0\2\0\0\0\0\0\1\0\x20\0\0\0\0\0\1\0\x30\x30", 22);
    // The pattern needs its explicit length because it starts with a zero byte, where the
    // constructor would otherwise stop. Its 22 bytes are the six of the header, the 14 of the
    // first entry and the 48x48 that opens the second.
    const auto donde = bytes.find(grupo);
    // The low byte of the count is at offset 4 of the group. Without a match, donde + 4 would wrap
    // round to 3 and patch the start of the file.
    ASSERT_NE(donde, std::string::npos);
    bytes[donde + 4] = 3;
    pruebas::escribir_archivo(carpeta / "de_mas.exe", bytes);
    EXPECT_THROW((void)imagenes(carpeta / "de_mas.exe"), IconoMalFormado);
}

TEST_P(IconoDeEjecutable, LoQueNoEsUnEjecutableDaElErrorDelSistemaConSuCodigo) {
    const pruebas::CarpetaTemporal carpeta;
    const std::string sano = pruebas::leer_archivo(fixtura("marca"));
    const std::size_t opcional = pe::cabecera_opcional(sano);
    struct Caso {
        const char* nombre;
        std::function<std::string(std::string)> parche;
    };
    // Offsets go back from the optional header: the signature is 24 bytes before it and the
    // section count 18. The odd magic reads as 0x030B, neither PE32 (0x010B) nor PE32+ (0x020B).
    // poner_u32 returns nothing, hence the comma that hands back b. The patches that edit b have
    // their own copy, so sano stays whole.
    const std::vector<Caso> casos{
        {"texto", [](const std::string&) { return std::string("Esto es un texto.\r\n"); }},
        {"vacio", [](const std::string&) { return std::string(); }},
        {"sin_mz", [](std::string b) { return b.replace(0, 2, "MX"); }},
        {"cabecera_fuera", [](std::string b) { return pe::poner_u32(b, 0x3C, 0xFFFFFFF0U), b; }},
        {"sin_firma_pe", [&](std::string b) { return b.replace(opcional - 24, 2, "NE"), b; }},
        {"magia_rara", [&](std::string b) { return b.replace(opcional, 2, "\x0B\x03", 2), b; }},
        {"secciones_fuera",
         [&](std::string b) { return b.replace(opcional - 18, 2, "\xFF\xFF", 2), b; }},
        {"cortado", [&](const std::string& b) { return b.substr(0, opcional + 8); }},
    };
    for (const Caso& caso : casos) {
        const auto ruta = carpeta / caso.nombre;
        pruebas::escribir_archivo(ruta, caso.parche(sano));
        try {
            (void)imagenes(ruta);
            ADD_FAILURE() << caso.nombre << " no dio error";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code().value(), plataforma::ERROR_NO_ES_EJECUTABLE) << caso.nombre;
            EXPECT_STREQ(error.what(), ("no se pudo abrir " + ruta.string() + ": 193").c_str());
        }
    }
}

TEST_P(IconoDeEjecutable, UnDirectorioDeRecursosFueraDelArchivoSeLeeComoAusente) {
    const pruebas::CarpetaTemporal carpeta;
    std::string bytes = pruebas::leer_archivo(fixtura("marca"));
    // Only the address of the directory changes; the headers stay sound, so the file still counts
    // as an executable, one with no icon.
    pe::poner_u32(bytes, pe::entrada_de_recursos(bytes), 0x7FFFFFF0U);
    pruebas::escribir_archivo(carpeta / "recursos_fuera.exe", bytes);
    EXPECT_TRUE(imagenes(carpeta / "recursos_fuera.exe").empty());
}

TEST(IconoDeEjecutable, UnArchivoQueNoSePuedeAbrirDaElCodigoDeWindows) {
    const pruebas::CarpetaTemporal carpeta;
    // 2 is the Windows code for a file that is not found and 5 the one for access denied, expected
    // here when a folder is opened as a file.
    for (const auto& [ruta, codigo] :
         {std::pair{carpeta / "no-existe.exe", 2}, std::pair{carpeta.ruta(), 5}}) {
        try {
            (void)imagenes(ruta);
            ADD_FAILURE() << ruta;
        } catch (const std::system_error& error) {
            EXPECT_STREQ(
                error.what(),
                ("no se pudo abrir " + ruta.string() + ": " + std::to_string(codigo)).c_str());
        }
    }
}

TEST(IconoDeEjecutable, UnEjecutableQueEncogeMientrasSeLeeDaElErrorDelSistema) {
    const pruebas::CarpetaTemporal carpeta;
    const auto copia = carpeta / "descargado.exe";
    std::filesystem::copy_file(pe::fixtura("marca-64"), copia);
    // The module is opened while the file is whole and read after the cut. Cutting first would
    // test the opening instead.
    const plataforma::recursos_pe::Modulo modulo(copia);
    // Another program cuts the file down to its headers while it is open.
    std::filesystem::resize_file(copia, pe::cabecera_opcional(pruebas::leer_archivo(copia)));
    try {
        (void)vendrasil_comun::icono::detalle::imagenes_del_lector(modulo.lector());
        ADD_FAILURE() << "leyó un archivo que ya no tiene esos bytes";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), plataforma::ERROR_FIN_DE_ARCHIVO);
    }
}

// One 16-byte entry: sizes in bytes 0 and 1, depth at 6, data length at 8 and its offset at 12,
// the rest zero. Just the low byte of ancho, alto and bits is stored, so a side of 256 is passed
// as 0.
std::string entrada_ico(unsigned ancho, unsigned alto, unsigned bits, std::uint32_t tam,
                        std::uint32_t desde) {
    std::string entrada(16, '\0');
    entrada[0] = static_cast<char>(ancho);
    entrada[1] = static_cast<char>(alto);
    entrada[6] = static_cast<char>(bits);
    pe::poner_u32(entrada, 8, tam);
    pe::poner_u32(entrada, 12, desde);
    return entrada;
}

std::string cabecera_ico(unsigned cuantas) {
    return std::string("\0\0\1\0", 4) + static_cast<char>(cuantas) + '\0';
}

TEST(IconoDeArchivo, LeeCadaEntradaYRecortaLoQueSeSaleDelArchivo) {
    const pruebas::CarpetaTemporal carpeta;
    const std::string cabecera = cabecera_ico(3);
    // Images start after the header and three entries, at offset 54.
    const std::string archivo = cabecera + entrada_ico(0, 0, 0, 4, 54) +
                                entrada_ico(48, 32, 32, 10, 56) + entrada_ico(16, 16, 8, 4, 900) +
                                "ABCDEF";
    pruebas::escribir_archivo(carpeta / "a.ico", archivo);
    // The file is 60 bytes long. The first entry takes 4 from offset 54; the second asks for 10
    // from 56 and gets the 4 that are left; the third starts at 900, beyond the end, and gets
    // none.
    EXPECT_EQ(imagenes_del_ico(carpeta / "a.ico"),
              (std::vector<Imagen>{{256, 256, 0, datos_de("ABCD")},
                                   {48, 32, 32, datos_de("CDEF")},
                                   {16, 16, 8, Datos{}}}));
}

TEST(IconoDeArchivo, UnaCabeceraOUnasEntradasQueNoCabenSonUnErrorDeFormato) {
    const pruebas::CarpetaTemporal carpeta;
    pruebas::escribir_archivo(carpeta / "vacio.ico", cabecera_ico(0));
    EXPECT_TRUE(imagenes_del_ico(carpeta / "vacio.ico").empty());
    // In turn: a header one byte short, two entries announced and one present, and a 38-byte file
    // whose entries claim 76 bytes in all.
    const std::vector<std::string> malos{
        cabecera_ico(0).substr(0, 5),
        cabecera_ico(2) + entrada_ico(16, 16, 32, 0, 0),
        // Two entries naming the whole file each: more image bytes than the file holds.
        cabecera_ico(2) + entrada_ico(16, 16, 32, 38, 0) + entrada_ico(16, 16, 32, 38, 0),
    };
    for (const std::string& malo : malos) {
        pruebas::escribir_archivo(carpeta / "malo.ico", malo);
        EXPECT_THROW((void)imagenes_del_ico(carpeta / "malo.ico"), IconoMalFormado) << malo.size();
    }
    EXPECT_THROW((void)imagenes_del_ico(carpeta / "no-existe.ico"), std::system_error);
}

TEST(IconoDeArchivo, SuFormaDeTexto) {
    EXPECT_EQ(vendrasil_comun::icono::texto({16, 16, 32, Datos(680)}), "<Imagen 16x16 680 bytes>");
    EXPECT_EQ(vendrasil_comun::icono::texto({256, 256, 32, std::nullopt}),
              "<Imagen 256x256 sin datos>");
}

}  // namespace
