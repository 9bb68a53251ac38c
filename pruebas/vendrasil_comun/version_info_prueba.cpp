/*
 * Checks the version text that version_info writes: how a version string becomes four numbers, the
 * exact bytes that reach the disk, which inputs are refused before the destination is touched, and
 * what a built executable reports when it is read back. The writing tests work in temporary
 * folders and compare whole files or fragments of them. The last test writes nothing: it opens an
 * existing executable and looks up each string by the UTF-16 form of its key.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "plataforma/archivo_de_lectura.h"
#include "pruebas/apoyo/apoyo.h"
#include "vendrasil_comun/entregable.h"
#include "vendrasil_comun/version_info.h"
#include "vendrasil_marca/manual.h"

namespace {

namespace fs = std::filesystem;
namespace version_info = vendrasil_comun::version_info;
using pruebas::CarpetaTemporal;

// Missing parts count as zero and parts after the fourth are ignored even when they are not
// numbers, so "1.2.3.4.beta" is valid. A sign and Unicode white space around a part are accepted,
// and "-0" reads as 0.
TEST(VersionInfo, LaCuaternaTomaLasCuatroPrimerasPartes) {
    struct Caso {
        std::string version;
        std::array<int, 4> numeros;
    };
    const std::vector<Caso> casos = {
        {"1.1.0", {1, 1, 0, 0}},
        {"2", {2, 0, 0, 0}},
        {"1.2.3.4.5", {1, 2, 3, 4}},
        {"1.2.3.4.beta", {1, 2, 3, 4}},
        {" 1 .\u00a0+2 .3\u3000", {1, 2, 3, 0}},
        {"65535.0.0.65535", {65535, 0, 0, 65535}},
        {"-0.1", {0, 1, 0, 0}},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(version_info::cuaterna(caso.version), caso.numeros) << caso.version;
    }
    // The rejected texts cover empty parts, letters, a negative number, a space inside a part, a
    // hexadecimal prefix, 65536 (one above the largest accepted part) and a number too large for a
    // 32-bit integer.
    for (const std::string version : {"", "1..2", "1.2.3-beta", "1.2.3rc1", "v1", "1.-1", "1.65536",
                                      "1. 2 3", "0x10", "99999999999"}) {
        EXPECT_THROW(static_cast<void>(version_info::cuaterna(version)), std::invalid_argument)
            << version;
    }
}

TEST(VersionInfo, ElTextoEsElDeLaPlantillaByteAByte) {
    const CarpetaTemporal carpeta;
    const auto destino = carpeta / "version_info.txt";
    // The old content is there to be replaced: if it were not truncated, its tail would follow a
    // shorter text and break the byte comparison.
    pruebas::escribir_archivo(destino, std::string(5000, 'x'));
    EXPECT_EQ(version_info::escribir(destino, "Quima, cálculo de áreas", "1.1.0", "Quima.exe"),
              destino);
    EXPECT_EQ(
        pruebas::leer_archivo(destino),
        pruebas::leer_archivo(fs::path(VENDRASIL_FIXTURES) / "version_info" / "version_info.txt"));
}

TEST(VersionInfo, ElNombreInternoEsElDelArchivoSinSuUltimaExtension) {
    const CarpetaTemporal carpeta;
    const auto destino = carpeta / "v.txt";
    // The internal name drops the folder and only the last extension, giving "Quima.tar", while
    // the original file name keeps the argument as passed.
    static_cast<void>(version_info::escribir(destino, "m", "2", "dist/Quima.tar.exe"));
    const std::string texto = pruebas::leer_archivo(destino);
    // Including \r\n in the search also fixes the line ending of the written text.
    EXPECT_NE(texto.find("filevers=(2, 0, 0, 0),\r\n"), std::string::npos);
    EXPECT_NE(texto.find("StringStruct('InternalName', 'Quima.tar'),"), std::string::npos);
    EXPECT_NE(texto.find("StringStruct('OriginalFilename', 'dist/Quima.tar.exe'),"),
              std::string::npos);
    EXPECT_NE(texto.find("StringStruct('FileVersion', '2'),"), std::string::npos);
    // A value that holds a placeholder's name stays as it is.
    static_cast<void>(version_info::escribir(destino, "{version} \"b\"", "1.0.0.0.1", "a.exe"));
    EXPECT_NE(pruebas::leer_archivo(destino).find("'Vendrasil — {version} \"b\"'"),
              std::string::npos);
    // The textual version keeps all five parts, although the quartet holds only the first four.
    EXPECT_NE(pruebas::leer_archivo(destino).find("'1.0.0.0.1'"), std::string::npos);
}

TEST(VersionInfo, LoQueRomperiaElTextoSeRechazaSinEscribirNada) {
    const CarpetaTemporal carpeta;
    const auto destino = carpeta / "v.txt";
    // This content lets the check after the loop detect any write or truncation by a refused call.
    pruebas::escribir_archivo(destino, "anterior");
    struct Caso {
        std::string modulo;
        std::string version;
        std::string archivo;
    };
    // Besides a bad version, the cases hold a single quote, a backslash, a newline, DEL, U+0085 (a
    // control character written as C2 85) and FF, a byte that no UTF-8 text contains.
    const std::vector<Caso> casos = {
        {"m", "1.x", "a.exe"},         {"l'aire", "1.0", "a.exe"}, {"m", "1.0", "a\\b.exe"},
        {"m\nx", "1.0", "a.exe"},      {"m", "1.0'", "a.exe"},     {"m\x7F", "1.0", "a.exe"},
        {"m\xC2\x85", "1.0", "a.exe"}, {"m\xFF", "1.0", "a.exe"},
    };
    for (const auto& caso : casos) {
        // Both writers have the same signature, which lets one list hold them and one loop hold
        // them to the same rules.
        for (const auto escribir : {version_info::escribir, version_info::escribir_rc}) {
            EXPECT_THROW(
                static_cast<void>(escribir(destino, caso.modulo, caso.version, caso.archivo)),
                std::invalid_argument)
                << caso.modulo << caso.version << caso.archivo;
        }
    }
    EXPECT_EQ(pruebas::leer_archivo(destino), "anterior");
    // The arguments are valid here, so the failure comes from the file system: a missing parent
    // folder is an error and is not created.
    EXPECT_THROW(static_cast<void>(version_info::escribir(carpeta / "no" / "v.txt", "m", "1", "a")),
                 std::system_error);
    EXPECT_FALSE(fs::exists(carpeta / "no"));
}

// The UTF-16 little-endian bytes of an ASCII key.
std::vector<std::byte> utf16(std::string_view clave) {
    std::vector<std::byte> bytes;
    for (const char c : clave) {
        // The zero high byte is right only for ASCII: 'F' becomes 46 00. No terminator is added.
        bytes.push_back(static_cast<std::byte>(c));
        bytes.push_back(std::byte{0});
    }
    return bytes;
}

TEST(VersionInfo, ElRecursoCompiladoDelScriptSeLeeDeVueltaEnElEjecutable) {
    namespace manual = vendrasil_marca::manual;
    const fs::path ejecutable = VENDRASIL_PE_VERSION_INFO;
    const auto revision = vendrasil_comun::entregable::revisar(ejecutable);
    EXPECT_EQ(revision.version, "1.1.0");

    const plataforma::ArchivoDeLectura crudo(ejecutable);
    const std::string descripcion = std::string(manual::APP_NOMBRE) + " — Quima, cálculo de áreas";
    // Some values contain non-ASCII characters, so the comparison with UTF-8 literals also covers
    // the conversion on reading.
    const std::vector<std::pair<std::string, std::string>> cadenas = {
        {"CompanyName", std::string(manual::APP_EMPRESA)},
        {"FileDescription", descripcion},
        {"FileVersion", "1.1.0"},
        {"InternalName", "Quima"},
        {"LegalCopyright", "© " + std::string(manual::APP_AUTOR)},
        {"OriginalFilename", "Quima.exe"},
        {"ProductName", descripcion},
    };
    for (const auto& [clave, valor] : cadenas) {
        EXPECT_EQ(vendrasil_comun::entregable::detalle::valor_declarado(crudo, utf16(clave)), valor)
            << clave;
    }
}

}  // namespace
