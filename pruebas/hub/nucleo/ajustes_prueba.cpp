/*
 * Drives the settings store through its public calls and compares the bytes it leaves on disk, so
 * both the file format and the fallback to defaults are pinned. The fixture points VENDRASIL_HOME
 * at a temporary folder, and the store finds its file from there. A typical test plants a file or
 * saves a value, reads it back with leer, then looks for leftovers beside the file. Tests that
 * take away permissions or kill a writer need their steps in order: the folder must be writable
 * again, and the child reaped, before the results are examined.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/fsuid.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <limits>
#include <random>
#include <thread>

#include "hub/nucleo/ajustes.h"
#include "pruebas/apoyo/apoyo.h"
#include "pruebas/apoyo/claves.h"

namespace {

namespace fs = std::filesystem;
namespace ajustes = hub::nucleo::ajustes;
using ajustes::Ajustes;
using ajustes::Valor;

// Each test has a user-data root of its own.
class Ajustes_ : public testing::Test {
  protected:
    // Must stay above raiz_, whose initialiser uses it. Members are destroyed in reverse order, so
    // the folder also outlives the variable that points into it.
    pruebas::CarpetaTemporal carpeta_;
    pruebas::VariableTemporal raiz_{"VENDRASIL_HOME", (carpeta_ / "Raiz").string()};

    // Spelled out here instead of being asked of the store, so a changed folder or file name there
    // shows up as a failing test.
    [[nodiscard]] fs::path archivo() const { return carpeta_ / "Raiz" / "Hub" / "ajustes.json"; }
    void poner_archivo(const std::string& bytes) const {
        pruebas::escribir_archivo(archivo(), bytes);
    }
    [[nodiscard]] std::string bytes() const { return pruebas::leer_archivo(archivo()); }
    // Lists what lies beside the settings file, such as a temporary file left by a save. The
    // iterator throws if the folder does not exist, so call this only after a save or
    // poner_archivo.
    [[nodiscard]] std::vector<fs::path> restos() const {
        std::vector<fs::path> otros;
        for (const auto& entrada : fs::directory_iterator(archivo().parent_path())) {
            if (entrada.path() != archivo()) {
                otros.push_back(entrada.path());
            }
        }
        return otros;
    }
};

// Turns the ordered table into the keyed form that leer returns, so the two can be compared by
// content. Order is checked separately, on the table itself.
Ajustes por_omision() {
    return {ajustes::POR_OMISION().begin(), ajustes::POR_OMISION().end()};
}

// The samples are compared byte for byte with what the store writes, CRLF line ends included, so
// an editor that normalises line ends would break the tests.
std::string fixture(const std::string& nombre) {
    return pruebas::leer_archivo(pruebas::claves::fixtures() / "ajustes" / nombre);
}

// While it lives, the file system treats this thread as an ordinary user, so that a folder
// without write permission refuses writes even to a test run by root.
class SinPrivilegios {
  public:
    // setfsuid returns the previous id whether or not the change took effect. That makes antes_
    // right in both cases, but success has to be asked of vigente, which passes the invalid id -1:
    // nothing changes and the current id comes back. For a user other than root the call sets the
    // id already in force.
    SinPrivilegios() : antes_(::setfsuid(::geteuid() == 0 ? 65534 : ::geteuid())) {}
    ~SinPrivilegios() { ::setfsuid(static_cast<uid_t>(antes_)); }
    // Whether the file system now treats this thread as an ordinary user (a container may deny
    // root the change).
    [[nodiscard]] static bool vigente() { return ::setfsuid(static_cast<uid_t>(-1)) != 0; }
    // A copy would put the old id back at its own end, while the original still relies on the
    // lowered one.
    SinPrivilegios(const SinPrivilegios&) = delete;
    SinPrivilegios& operator=(const SinPrivilegios&) = delete;

  private:
    int antes_;
};

TEST_F(Ajustes_, TablaDeValoresPorOmisionEnSuOrden) {
    std::vector<std::string> claves;
    for (const auto& [clave, valor] : ajustes::POR_OMISION()) {
        claves.push_back(clave);
    }
    // Saving writes the members in this order, so moving a row changes the bytes of saved files.
    EXPECT_EQ(claves, (std::vector<std::string>{"proveedor_ia", "buscar_actualizaciones", "ia_url",
                                                "ia_modelo", "tamano_de_letra"}));
    EXPECT_EQ(ajustes::leer(), por_omision());
    // JSON numbers compare equal across types (1 == 1.0), so the comparison above would not notice
    // a default that had become an integer and would be written without its decimal.
    EXPECT_TRUE(ajustes::leer().at("tamano_de_letra").is_number_float());
}

TEST_F(Ajustes_, SinArchivoElPrimerEscribirCreaCarpetaYArchivoCompleto) {
    EXPECT_FALSE(fs::exists(archivo()));
    // The value saved is already the default, so the expected file is the whole table of defaults:
    // one changed member still writes all five.
    ASSERT_TRUE(ajustes::escribir("buscar_actualizaciones", true));
    EXPECT_EQ(bytes(), fixture("por_omision.json"));
    EXPECT_TRUE(restos().empty());
}

TEST_F(Ajustes_, EscribeLosBytesExactosDelFormato) {
    // The members are listed in the reverse of the table's order; the file follows the table, not
    // the caller.
    ASSERT_TRUE(ajustes::escribir_varias({{"tamano_de_letra", 1.25},
                                          {"ia_modelo", "Señal \"ñandú\" · 7"},
                                          {"ia_url", "https://ia.ejemplo.com/v1"},
                                          {"buscar_actualizaciones", false},
                                          {"proveedor_ia", "personalizado"}}));
    EXPECT_EQ(bytes(), fixture("ajustes.json"));
    poner_archivo(fixture("ajustes.json"));
    const Ajustes leidos = ajustes::leer();
    EXPECT_EQ(leidos.at("ia_modelo"), "Señal \"ñandú\" · 7");
    EXPECT_EQ(leidos.at("tamano_de_letra"), 1.25);
    EXPECT_EQ(leidos.at("buscar_actualizaciones"), false);
}

TEST_F(Ajustes_, NumerosEnSuTipoYEnLaFormaMasCortaQueSeReleeIgual) {
    // Doubles are written without an exponent and with at least one decimal, so they read back as
    // floating point: 1e16 gives 10000000000000000.0, while the integer 2 stays 2. 0.1 + 0.2 needs
    // all 17 digits, because 0.3 reads back as a different double. The largest unsigned 64-bit
    // integer would be rounded if it passed through a double.
    const std::pair<Valor, std::string> casos[] = {
        {1.0, "1.0"},
        {2.5, "2.5"},
        {1.1, "1.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {100.0, "100.0"},
        {-0.5, "-0.5"},
        {-0.0, "-0.0"},
        {1e16, "10000000000000000.0"},
        {1e-5, "0.00001"},
        {2, "2"},
        {-3, "-3"},
        {18446744073709551615U, "18446744073709551615"},
        {"1.5", "\"1.5\""},
        {nullptr, "null"},
        {"a\tb\u007f", "\"a\\tb\u007f\""},
    };
    for (const auto& [valor, texto] : casos) {
        ASSERT_TRUE(ajustes::escribir("tamano_de_letra", valor));
        // tamano_de_letra is the last member, so its text is followed by no comma, just the line
        // end and the closing brace, with no newline after it.
        const std::string esperado = "\"tamano_de_letra\": " + texto + "\r\n}";
        EXPECT_TRUE(bytes().ends_with(esperado)) << texto << " -> " << bytes();
        // Equality cannot tell -0.0 from 0.0 or 2 from 2.0; for those the text check above is the
        // one that counts.
        EXPECT_EQ(ajustes::leer().at("tamano_de_letra"), valor) << texto;
    }
}

// A value the file cannot hold would make the whole file unreadable, and every setting would
// fall back to its default: it is refused before anything is touched.
TEST_F(Ajustes_, UnValorSinFormaEnElArchivoSeRechaza) {
    ASSERT_TRUE(ajustes::escribir("ia_modelo", "antes"));
    const std::string antes = bytes();
    // The third case hides the infinity inside an array, so looking at the outer value alone is
    // not enough. The last one ends in a UTF-8 lead byte with no continuation.
    const Valor casos[] = {
        std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        Valor::array({1.0, -std::numeric_limits<double>::infinity()}), "no es UTF-8 \xC3"};
    for (const auto& valor : casos) {
        EXPECT_FALSE(ajustes::escribir("tamano_de_letra", valor)) << valor.dump();
        EXPECT_EQ(bytes(), antes);
        EXPECT_TRUE(restos().empty());
    }
}

TEST_F(Ajustes_, ArchivoIlegibleDaLosValoresPorOmision) {
    const std::string casos[] = {
        "{\"proveedor_ia\": \"gemini\"",               // cut off
        "\xEF\xBB\xBF{\"proveedor_ia\": \"gemini\"}",  // byte-order mark
        "{\"proveedor_ia\": \"gemini\xC3\"}",          // not UTF-8
        "[\"proveedor_ia\", \"gemini\"]",              // an array
        "\"gemini\"",                                  // a text
        "2.5",                                         // a number
        "",                                            // empty
    };
    for (const auto& contenido : casos) {
        poner_archivo(contenido);
        EXPECT_EQ(ajustes::leer(), por_omision()) << contenido;
    }
    // The file has to go first, since a directory cannot be created over it. A directory bearing
    // the file's name then stands for a path that exists but cannot be read as a file.
    fs::remove(archivo());
    fs::create_directories(archivo());
    EXPECT_EQ(ajustes::leer(), por_omision());
}

TEST_F(Ajustes_, UnValorMaloNoCuestaLosDemasNiSeLosLlevaElSiguienteGuardado) {
    struct Caso {
        std::string archivo;
        Ajustes leido;
    };
    Ajustes elegido = por_omision();
    // These three differ from their defaults (two empty texts and true), so a reading that threw
    // the whole file away cannot pass for this one.
    elegido["proveedor_ia"] = "gemini";
    elegido["ia_modelo"] = "m";
    elegido["buscar_actualizaciones"] = false;
    auto con = [&elegido](std::string_view clave, Valor valor) {
        Ajustes leido = elegido;
        leido[std::string(clave)] = std::move(valor);
        return leido;
    };
    // A fragment without braces, so that each case can append its bad member to the same good
    // ones.
    const std::string elegidos =
        R"("proveedor_ia": "gemini", "ia_modelo": "m", "buscar_actualizaciones": false)";
    // A double ends near 1.8e308, so 1e400 overflows. In the third case the overflow sits deep
    // inside ia_url: the whole member falls back to its default, yet tamano_de_letra after it
    // keeps 2.0.
    const std::vector<Caso> casos = {
        // A number the file could not hold back counts as absent: that member takes its default.
        {"{" + elegidos + R"(, "tamano_de_letra": 1e400, "ia_url": "u"})", con("ia_url", "u")},
        {"{" + elegidos + R"(, "tamano_de_letra": -1e400})", elegido},
        {"{" + elegidos + R"(, "ia_url": [1, {"x": 1e999}], "tamano_de_letra": 2.0})",
         con("tamano_de_letra", 2.0)},
        // An unpaired surrogate escape reads as the replacement character.
        {"{" + elegidos + R"(, "ia_url": "a\ud800b"})", con("ia_url", "a\uFFFDb")},
        {"{" + elegidos + R"(, "ia_url": "\udc00", "tamano_de_letra": 1e400})",
         con("ia_url", "\uFFFD")},
        // Nested past the reader's limit: the file is damaged, and reading it costs no crash.
        {R"({"tamano_de_letra": )" + std::string(150'000, '[') + std::string(150'000, ']') + "}",
         por_omision()},
    };
    for (const auto& caso : casos) {
        poner_archivo(caso.archivo);
        EXPECT_EQ(ajustes::leer(), caso.leido) << caso.archivo.substr(0, 120);
        // Saves a value the reading already gave, so the contents should not change. The second
        // reading then proves that the save carried the other good members along instead of
        // resetting them.
        ASSERT_TRUE(ajustes::escribir("ia_modelo", caso.leido.at("ia_modelo")));
        EXPECT_EQ(ajustes::leer(), caso.leido) << caso.archivo.substr(0, 120);
    }
}

TEST_F(Ajustes_, ValoresParcialesDeOtroTipoYMiembrosAjenos) {
    poner_archivo(R"({"tamano_de_letra": "1.5", "otro": 7, "ia_url": "x", "ia_url": "y"})");
    Ajustes esperado = por_omision();
    // Types are not enforced on reading: the text stays a text and is not turned into 1.5. Of the
    // repeated ia_url the last one wins.
    esperado["tamano_de_letra"] = "1.5";
    esperado["ia_url"] = "y";
    EXPECT_EQ(ajustes::leer(), esperado);
    EXPECT_EQ(ajustes::texto_de(esperado, "tamano_de_letra"), "1.5");
    // A stored boolean is not a text, so texto_de answers with an empty one instead of "true".
    EXPECT_EQ(ajustes::texto_de(esperado, "buscar_actualizaciones"), "");

    // An empty change rewrites the standard layout with what is stored; the foreign member goes.
    ASSERT_TRUE(ajustes::escribir_varias({}));
    EXPECT_EQ(bytes(),
              "{\r\n  \"proveedor_ia\": \"\",\r\n  \"buscar_actualizaciones\": true,\r\n"
              "  \"ia_url\": \"y\",\r\n  \"ia_modelo\": \"\",\r\n"
              "  \"tamano_de_letra\": \"1.5\"\r\n}");
}

TEST_F(Ajustes_, ListasYObjetosDeUnArchivoEditadoSeConservanSangrados) {
    poner_archivo(R"({"ia_modelo": {"b": [1, []], "a": {}}})");
    ASSERT_TRUE(ajustes::escribir("ia_url", "u"));
    // Nested values gain two spaces per level, object keys come out sorted ("a" before "b"
    // although the file had them the other way), and empty lists and objects stay on one line.
    EXPECT_NE(bytes().find("  \"ia_modelo\": {\r\n    \"a\": {},\r\n    \"b\": [\r\n      1,\r\n"
                           "      []\r\n    ]\r\n  },\r\n"),
              std::string::npos)
        << bytes();
    EXPECT_EQ(ajustes::leer().at("ia_modelo"), Valor::parse(R"({"b": [1, []], "a": {}})"));
}

TEST_F(Ajustes_, ClavesDesconocidasFallanAntesDeTocarNada) {
    // Unreadable content works as a witness: any save would have replaced it with the standard
    // layout.
    poner_archivo("no es json");
    try {
        (void)ajustes::escribir_varias({{"zeta", 1}, {"ia_url", "x"}, {"alfa", 2}});
        ADD_FAILURE() << "no falló";
    } catch (const ajustes::AjusteDesconocido& e) {
        // Only the unknown names are reported, sorted, although zeta was given first; the valid
        // ia_url between them is not saved either.
        EXPECT_STREQ(e.what(), "ajuste desconocido: ['alfa', 'zeta']");
    }
    EXPECT_THROW((void)ajustes::escribir("tamaño_de_letra", 1.0), ajustes::AjusteDesconocido);
    EXPECT_EQ(bytes(), "no es json");
}

TEST_F(Ajustes_, EscrituraRechazadaDaFalsoYDejaElArchivoAnterior) {
    ASSERT_TRUE(ajustes::escribir("ia_modelo", "antes"));
    const std::string antes = bytes();
    // Entering and listing stay allowed, but creating or renaming an entry in the folder is
    // refused.
    fs::permissions(archivo().parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    {
        // The inner block ends before the permissions are restored, because an ordinary user could
        // not change a folder that belongs to root.
        const SinPrivilegios sin_privilegios;
        if (!SinPrivilegios::vigente()) {
            // GTEST_SKIP leaves the test at once, so the folder is opened here or its contents
            // could not be removed by an ordinary owner.
            fs::permissions(archivo().parent_path(), fs::perms::owner_all);
            GTEST_SKIP() << "este administrador no puede actuar como otro usuario";
        }
        EXPECT_FALSE(ajustes::escribir("ia_modelo", "despues"));
    }
    fs::permissions(archivo().parent_path(), fs::perms::owner_all);
    EXPECT_EQ(bytes(), antes);
    EXPECT_TRUE(restos().empty());
}

TEST_F(Ajustes_, UnaCarpetaQueNoSePuedeCrearDaFalso) {
    // A regular file in the middle of the path stops directory creation for root too, so this test
    // needs no change of user.
    pruebas::escribir_archivo(carpeta_ / "archivo", "x");
    const pruebas::VariableTemporal raiz("VENDRASIL_HOME",
                                         (carpeta_ / "archivo" / "Raiz").string());
    EXPECT_FALSE(ajustes::escribir("ia_url", "x"));
    EXPECT_EQ(ajustes::leer(), por_omision());
}

TEST_F(Ajustes_, SinRaizLaCarpetaCaeEnLosDatosDeAplicacion) {
    const pruebas::VariableTemporal sin_raiz("VENDRASIL_HOME", std::nullopt);
    const pruebas::VariableTemporal sin_casa("HOME", std::nullopt);
    const pruebas::VariableTemporal sin_perfil("USERPROFILE", std::nullopt);
    const pruebas::VariableTemporal appdata("APPDATA", (carpeta_ / "AppData").string());
    // Without a home the Documents folder comes from the user database, which may well exist:
    // either way the hub's folder is created and named "Hub".
    const fs::path hub = ajustes::carpeta();
    EXPECT_EQ(hub.filename(), "Hub");
    // Nothing has been saved at this point, so carpeta itself must have created the folder.
    EXPECT_TRUE(fs::is_directory(hub));
}

TEST_F(Ajustes_, CadaLecturaEsUnaCopiaNueva) {
    Ajustes leidos = ajustes::leer();
    leidos["proveedor_ia"] = "gemini";
    // Changing the returned map must reach neither later readings nor the table, and reading alone
    // must not create the file.
    EXPECT_EQ(ajustes::leer().at("proveedor_ia"), "");
    EXPECT_EQ(ajustes::POR_OMISION()[0].second, "");
    EXPECT_FALSE(fs::exists(archivo()));
}

// A writer killed at any moment leaves the old file or the new one, whole, and never a file
// that reads back as something else.
TEST_F(Ajustes_, UnEscritorMatadoEnCualquierMomentoNoDejaUnArchivoCortado) {
    // The two states differ in both letter and length, so a cut or mixed file cannot equal either.
    const Ajustes a{{"ia_modelo", std::string(3000, 'a')}, {"tamano_de_letra", 1.5}};
    const Ajustes b{{"ia_modelo", std::string(5000, 'b')}, {"tamano_de_letra", 2.0}};
    ASSERT_TRUE(ajustes::escribir_varias(a));
    Ajustes leidos_a = por_omision();
    Ajustes leidos_b = por_omision();
    for (const auto& [clave, valor] : a) {
        leidos_a[clave] = valor;
    }
    for (const auto& [clave, valor] : b) {
        leidos_b[clave] = valor;
    }
    // The fixed seed repeats the same waits in each run, from 0 to 3 milliseconds; where the kill
    // lands still depends on the scheduler.
    std::mt19937 azar(12345);
    std::uniform_int_distribution<int> espera(0, 3000);
    for (int vuelta = 0; vuelta < 40; ++vuelta) {
        const pid_t hijo = ::fork();
        ASSERT_GE(hijo, 0);
        if (hijo == 0) {
            // The child never leaves this loop, so it cannot return into the test runner; the
            // signal is what ends it.
            for (int i = 0;; ++i) {
                (void)ajustes::escribir_varias(i % 2 == 0 ? b : a);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(espera(azar)));
        ::kill(hijo, SIGKILL);
        // Waiting for the child ensures the writer is gone before the file is read, and leaves no
        // zombie behind.
        int estado = 0;
        ::waitpid(hijo, &estado, 0);
        const Ajustes leidos = ajustes::leer();
        EXPECT_TRUE(leidos == leidos_a || leidos == leidos_b) << "vuelta " << vuelta;
        const std::string texto = bytes();
        // The parsed comparison would accept a file with the right values in another layout; this
        // one demands the exact bytes of a complete save.
        EXPECT_TRUE(texto == ajustes::detalle::serializar(leidos_a) ||
                    texto == ajustes::detalle::serializar(leidos_b))
            << "vuelta " << vuelta;
    }
    // Nothing of the killed writers stays beside the file once the next one has written.
    ASSERT_TRUE(ajustes::escribir_varias(a));
    EXPECT_EQ(restos(), std::vector<fs::path>{});
}

// A settings file that the user made a link to a file elsewhere (a synchronised folder) stays a
// link: the save replaces the file it leads to.
TEST_F(Ajustes_, UnArchivoEnlazadoSeGuardaEnSuDestinoYSigueEnlazado) {
    const fs::path real = carpeta_ / "sincronizada" / "ajustes.json";
    pruebas::escribir_archivo(real, "{}");
    fs::create_directories(archivo().parent_path());
    // A relative link is resolved from the folder that holds it, here as
    // ../../sincronizada/ajustes.json, not from the working directory.
    fs::create_symlink(fs::relative(real, archivo().parent_path()), archivo());
    ASSERT_TRUE(ajustes::escribir("tamano_de_letra", 1.6));
    // symlink_status does not follow the link. Renaming a new file over the link itself would have
    // left a regular file here.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(archivo())));
    EXPECT_EQ(ajustes::leer().at("tamano_de_letra"), 1.6);
    EXPECT_EQ(pruebas::leer_archivo(real), bytes());
    EXPECT_EQ(restos(), std::vector<fs::path>{});
}

}  // namespace
