/*
 * Checks the inspection of a finished executable, mostly by passing fixture files, or altered
 * copies of them, to `revisar` and comparing the `Revision` it returns. Faults are compared as
 * exact sentences in a fixed order, so a change of wording or order fails here too. Helpers at the
 * top build the expected sentences from the icon files themselves. The tests further down call the
 * `detalle` functions on byte strings and image lists made in memory, and the last one checks
 * which executables `propios` picks from a folder tree.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QString>
#include <vector>

#include "pruebas/apoyo/apoyo.h"
#include "pruebas/vendrasil_comun/fixturas_pe.h"
#include "vendrasil_comun/entregable.h"
#include "vendrasil_marca/manual.h"

namespace {

using vendrasil_comun::entregable::propios;
using vendrasil_comun::entregable::revisar;
using vendrasil_comun::entregable::Revision;
namespace detalle = vendrasil_comun::entregable::detalle;
namespace pe = pruebas::pe;

const char* const SIN_RECURSO =
    "no tiene recurso de icono: en el Explorador y en el acceso directo sale con el genérico de "
    "Windows";
const char* const SIN_VERSION =
    "no declara nada a Windows: las propiedades del archivo salen en blanco, sin versión ni "
    "empresa";
const char* const SIN_FIRMA =
    "no va firmado: Windows recibirá al cliente con «editor desconocido» y le esconderá el botón "
    "de ejecutar";

// Builds the expected sentence from the side and byte count of the icon found. The brand's own
// count is measured from its icon file at run time, so no number needs editing when that icon
// changes. Inside this function `propios` is the byte count and hides the function of the same
// name.
std::string no_es_el_de_la_marca(const std::string& lado, std::size_t propios) {
    const std::size_t de_la_marca = pe::bytes_de_la_ultima_imagen(vendrasil_marca::manual::ICONO());
    return "lleva un icono que no es el de la marca (" + lado + "×" + lado + ", " +
           std::to_string(propios) + " bytes, frente a " + std::to_string(de_la_marca) +
           " de la marca)";
}

std::size_t ultima_de(const std::string& ico) {
    return pe::bytes_de_la_ultima_imagen(pe::icono_de_prueba(ico));
}

// The parameter is a suffix added to the fixture's base name, so each TEST_P below runs once per
// entry of `ARQUITECTURAS`. Those runs register under the `PE32yPE32mas/` prefix, which keeps them
// a separate suite from the plain TESTs also called `Revisar`.
class Revisar : public testing::TestWithParam<const char*> {
  protected:
    [[nodiscard]] std::filesystem::path fixtura(const std::string& nombre) const {
        return pe::fixtura(nombre + GetParam());
    }
};

INSTANTIATE_TEST_SUITE_P(PE32yPE32mas, Revisar, testing::ValuesIn(pe::ARQUITECTURAS));

TEST_P(Revisar, CadaFixturaDaSusFaltasEnOrden) {
    const std::size_t ajeno = ultima_de("ajeno.ico");
    struct Caso {
        std::string fixtura;
        bool icono;
        std::vector<std::string> faltas;
    };
    // A foreign icon is reported with the byte count of its last image, but `ceros` is expected to
    // report the size of the whole brand icon file, and `sin_imagen` 0 bytes at a side of 48. The
    // two `iguales_` fixtures give opposite results, in line with the tie rule checked in the
    // `Mayor` test.
    const std::vector<Caso> casos{
        {"marca", true, {}},
        {"dos_grupos", true, {}},
        {"iguales_marca_primero", true, {}},
        {"ajeno", false, {no_es_el_de_la_marca("256", ajeno)}},
        {"iguales_ajena_primero", false, {no_es_el_de_la_marca("256", ajeno)}},
        {"instalador", false, {no_es_el_de_la_marca("256", ajeno)}},
        {"recodificado", false, {no_es_el_de_la_marca("256", ultima_de("recodificado.ico"))}},
        {"ceros",
         false,
         {no_es_el_de_la_marca("256",
                               std::filesystem::file_size(vendrasil_marca::manual::ICONO()))}},
        {"sin_imagen", false, {no_es_el_de_la_marca("48", 0)}},
        {"sin_icono", false, {SIN_RECURSO}},
    };
    // No signature is demanded here, so being unsigned shows in `firmado` without adding a fault.
    // `apto()` must hold exactly when the fault list is empty.
    for (const Caso& caso : casos) {
        const Revision revision = revisar(fixtura(caso.fixtura));
        EXPECT_EQ(revision.faltas, caso.faltas) << caso.fixtura;
        EXPECT_EQ(revision.icono, caso.icono) << caso.fixtura;
        EXPECT_EQ(revision.version, "1.2.3") << caso.fixtura;
        EXPECT_FALSE(revision.firmado) << caso.fixtura;
        EXPECT_EQ(revision.apto(), caso.faltas.empty()) << caso.fixtura;
    }
}

// A missing version is a fault of its own and leaves the icon result true. The `marca` fixture,
// which has no faults by default, gets exactly one once a signature is demanded.
TEST_P(Revisar, SinVersionYConFirmaExigida) {
    const Revision sin_version = revisar(fixtura("sin_version"));
    EXPECT_TRUE(sin_version.icono);
    EXPECT_EQ(sin_version.version, std::nullopt);
    EXPECT_EQ(sin_version.faltas, std::vector<std::string>{SIN_VERSION});

    const Revision exigida = revisar(fixtura("marca"), {.exigir_firma = true});
    EXPECT_EQ(exigida.faltas, std::vector<std::string>{SIN_FIRMA});
    EXPECT_FALSE(exigida.firmado);
    EXPECT_FALSE(exigida.apto());
}

TEST_P(Revisar, UnGrupoMalFormadoLlegaAlLlamador) {
    const pruebas::CarpetaTemporal carpeta;
    std::string bytes = pruebas::leer_archivo(fixtura("ceros"));
    // The explicit length of 6 is needed because the text starts with a NUL, where a plain C
    // string would end. This is an icon group header: reserved 0, type 1, count 2, each a
    // little-endian 16-bit number. Offset 4 is the low byte of the count, so writing 3 there
    // announces one image more than before. The fixture must contain this exact header.
    const std::string grupo("\0\0\1\0\2\0", 6);
    bytes[bytes.find(grupo) + 4] = 3;
    pruebas::escribir_archivo(carpeta / "de_mas.exe", bytes);
    EXPECT_THROW((void)revisar(carpeta / "de_mas.exe"), vendrasil_comun::icono::IconoMalFormado);
}

TEST(Revisar, UnTextoTieneLasTresFaltasEnOrden) {
    const pruebas::CarpetaTemporal carpeta;
    const auto texto = carpeta / "notas.exe";
    pruebas::escribir_archivo(texto, "Esto no es un programa.\n");
    const Revision revision = revisar(texto, {.exigir_firma = true});
    // A file that is not a program does not throw: the icon failure becomes the first fault, and
    // the version and signature checks still run after it. The outer parentheses keep the commas
    // inside the braces from splitting the macro's arguments.
    EXPECT_EQ(revision.faltas,
              (std::vector<std::string>{"no se pudo leer su recurso de icono (no se pudo abrir " +
                                            texto.string() +
                                            ": 193 «No es una aplicación Win32 válida.»)",
                                        SIN_VERSION, SIN_FIRMA}));
}

TEST(Revisar, LoQueNoEsUnArchivoTieneUnaSolaFalta) {
    const pruebas::CarpetaTemporal carpeta;
    // A folder counts as missing just like an absent path. The result stops at that one fault,
    // with no version or signature fault added even though a signature is demanded.
    for (const auto& ruta : {carpeta / "no-existe.exe", carpeta.ruta()}) {
        const Revision revision = revisar(ruta, {.exigir_firma = true});
        EXPECT_EQ(revision.ejecutable, ruta);
        EXPECT_EQ(revision.faltas, std::vector<std::string>{"no existe " + ruta.string()});
        EXPECT_FALSE(revision.icono);
        EXPECT_EQ(revision.version, std::nullopt);
        EXPECT_FALSE(revision.firmado);
    }
}

TEST(Revisar, ElIconoDeLaMarcaAusenteEsUnaFaltaYElInservibleUnError) {
    const pruebas::CarpetaTemporal carpeta;
    const auto marca = pe::fixtura("marca-64");
    const auto ausente = carpeta / "vendrasil.ico";
    // An absent brand icon is listed as a fault and the rest of the inspection goes on, which is
    // why the version is still read.
    const Revision revision = revisar(marca, {.icono_de_la_marca = ausente});
    EXPECT_EQ(revision.faltas,
              std::vector<std::string>{"no está el icono de la marca en " + ausente.string()});
    EXPECT_EQ(revision.version, "1.2.3");

    // The first value is a header cut off at 3 bytes; the second is a complete 6-byte header that
    // announces zero images. Both must throw, and the streamed size tells which one did not.
    for (const std::string& inservible :
         {std::string("\0\0\1", 3), std::string("\0\0\1\0\0\0", 6)}) {
        pruebas::escribir_archivo(ausente, inservible);
        EXPECT_THROW((void)revisar(marca, {.icono_de_la_marca = ausente}),
                     vendrasil_comun::icono::IconoMalFormado)
            << inservible.size();
    }
}

// A file that exists but cannot be opened raises an error, unlike a missing one, which becomes a
// fault in the list.
TEST(Revisar, UnArchivoIlegibleLlegaAlLlamador) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "el administrador lee cualquier archivo";
    }
    const pruebas::CarpetaTemporal carpeta;
    const auto ilegible = carpeta / "ilegible.exe";
    pruebas::escribir_archivo(ilegible, pruebas::leer_archivo(pe::fixtura("marca-64")));
    std::filesystem::permissions(ilegible, std::filesystem::perms::none);
    EXPECT_THROW((void)revisar(ilegible), std::system_error);
}

// Writes each unit low byte first, so `1` (0x0031) becomes the bytes 31 00. Units are copied
// without checking, which lets a test below include a lone surrogate.
std::string utf16(const std::u16string& texto) {
    std::string bytes;
    for (const char16_t unidad : texto) {
        bytes.push_back(static_cast<char>(unidad & 0xFFU));
        bytes.push_back(static_cast<char>(unidad >> 8U));
    }
    return bytes;
}

std::optional<std::string> version_de(const std::string& crudo) {
    return detalle::version_declarada(std::as_bytes(std::span(crudo.data(), crudo.size())));
}

TEST(VersionDeclarada, BuscaElNombreYLeeElValorQueLoSigue) {
    const std::string nombre = utf16(u"ProductVersion");
    const std::string veinte = "10.20.30.40-beta.123";
    const std::u16string NUL(1, u'\0');
    struct Caso {
        std::string crudo;
        std::optional<std::string> version;
    };
    // Worked sizes for the last cases: the 200-byte window holds 100 two-byte characters, so 150
    // sevens come back as 100. With a megabyte less 10 bytes of filler, the 28-byte name has 10
    // bytes in the first piece and 18 in the second. The final case ends after 27 of those 28
    // bytes, and a partial name is no match.
    const std::vector<Caso> casos{
        {"MZ" + utf16(u"FileVersion") + utf16(NUL + u"1.0"), std::nullopt},
        // The terminator and alignment padding that follow the name in a version resource.
        {"MZ" + nombre + utf16(NUL + NUL + u"1.2.3" + NUL + NUL) + "basura", "1.2.3"},
        {nombre + utf16(NUL + QString::fromStdString(veinte).toStdU16String() + NUL), veinte},
        {nombre + utf16(u"  2.0 \t") + std::string(1, '\0'), "2.0"},
        // Only the first occurrence counts, and a lone surrogate or a last odd byte is dropped.
        {nombre + utf16(std::u16string(1, u'\xD800') + u"3.1" + NUL) + nombre + utf16(u"9.9"),
         "3.1"},
        {nombre + utf16(u"4.0") + "\x01", "4.0"},
        {nombre, std::nullopt},
        {nombre + utf16(NUL + u" " + NUL), std::nullopt},
        // The window is 200 bytes after the name: a longer value is cut.
        {nombre + utf16(std::u16string(150, u'7')), std::string(100, '7')},
        // Large files are searched a megabyte at a time: a name across two pieces is found.
        {std::string((1U << 20U) - 10, 'x') + nombre + utf16(u"5.6"), "5.6"},
        {std::string((3U << 20U) + 5, 'x') + nombre.substr(0, 27), std::nullopt},
    };
    for (const Caso& caso : casos) {
        EXPECT_EQ(version_de(caso.crudo), caso.version) << caso.crudo.size();
    }
    // The 14 letters of the name take two bytes each, with no terminator counted.
    EXPECT_EQ(detalle::product_version().size(), 28U);
}

TEST(Mayor, LaDeMayorAreaYEntreIgualesLaPrimera) {
    using vendrasil_comun::icono::Imagen;
    // An empty list gives a null pointer, so callers have to test the result before using it.
    EXPECT_EQ(detalle::mayor({}), nullptr);
    // The areas are 256, 1024, 1024 and 1023. The second entry wins as the first of the two equal
    // ones, and the last loses by a single pixel although its third field is higher. The result
    // points into the list itself, so the list must outlive it.
    const std::vector<Imagen> lista{{16, 16, 32, std::nullopt},
                                    {64, 16, 8, std::nullopt},
                                    {16, 64, 4, std::nullopt},
                                    {31, 33, 32, std::nullopt}};
    EXPECT_EQ(detalle::mayor(lista), &lista[1]);
}

TEST(Propios, LosDeLaCasaHastaUnNivelOrdenadosSinDistinguirMayusculas) {
    const pruebas::CarpetaTemporal carpeta;
    // `App/lib/extra.exe` is left out for lying two levels down, and `QtWebEngineProcess.exe` and
    // `NODE.exe` by name, whatever the case. `b.exe` is a folder here and is still listed. Plain
    // byte order would put `Setup.EXE` before `b.exe`; ignoring case puts it last.
    for (const char* ruta : {"Setup.EXE", "App/App.exe", "App/QtWebEngineProcess.exe",
                             "App/NODE.exe", "App/lib/extra.exe", "App/leeme.txt", "b.exe/x"}) {
        std::filesystem::create_directories((carpeta / ruta).parent_path());
        pruebas::escribir_archivo(carpeta / ruta, "");
    }
    EXPECT_EQ(propios(carpeta.ruta()),
              (std::vector<std::filesystem::path>{carpeta / "App/App.exe", carpeta / "b.exe",
                                                  carpeta / "Setup.EXE"}));
    // A missing folder and a path that is really a file both give an empty list instead of an
    // error.
    EXPECT_TRUE(propios(carpeta / "no-existe").empty());
    EXPECT_TRUE(propios(carpeta / "Setup.EXE").empty());
}

}  // namespace
