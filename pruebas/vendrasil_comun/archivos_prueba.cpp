/*
 * Checks how files are put in place, deleted and emptied when the system refuses access. The tests
 * run on real files in a temporary folder, but the operations pass through a simulator that can
 * refuse a rename, a write or a deletion before handing it to the real platform function. Each
 * test first sets what is to be refused, then asks the simulator for its operations, calls the
 * function under test and compares three things: its result, what is left on disk and the calls
 * the simulator noted. Some calls leave the operations argument out and use the default one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "pruebas/apoyo/apoyo.h"
#include "vendrasil_comun/archivos.h"

namespace {

namespace fs = std::filesystem;
namespace archivos = vendrasil_comun::archivos;
using plataforma::OperacionesDeArchivos;
using pruebas::CarpetaTemporal;
using pruebas::escribir_archivo;
using pruebas::leer_archivo;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

// Carries the generic permission_denied code, so both comparisons with std::errc and handlers for
// std::system_error recognise it.
fs::filesystem_error denegado(const fs::path& ruta) {
    return {"acceso denegado", ruta, std::make_error_code(std::errc::permission_denied)};
}

// Real operations with injected access denials, recording every wait instead of sleeping.
struct Simulador {
    // Counts from the first attempt: with 1, the first rename is refused and the second reaches
    // the disk.
    int renombres_denegados = 0;
    bool escritura_denegada = false;
    std::set<fs::path> bloqueados{};    // deletions refused while in here
    std::set<fs::path> solo_lectura{};  // deletions refused until made writable
    std::vector<double> esperas{};
    // Paths in the order they were made writable, repeats included.
    std::vector<fs::path> escribibles{};
    // Attempts, refused ones included, so 0 proves that no rename was even tried.
    int renombres = 0;

    // The lambdas keep a pointer to this object, so it must outlive the operations and stay at its
    // address. The real operations are captured by value because the local copy ends with this
    // call.
    OperacionesDeArchivos operaciones() {
        const auto real = plataforma::reales();
        return {
            .renombrar =
                [this, real](const fs::path& desde, const fs::path& hacia) {
                    if (++renombres <= renombres_denegados) {
                        throw denegado(hacia);
                    }
                    real.renombrar(desde, hacia);
                },
            .hacer_escribible =
                [this, real](const fs::path& ruta) {
                    escribibles.push_back(ruta);
                    // Lifts the refusal, so the next deletion of this path goes through. A path in
                    // bloqueados is not lifted, which is what tells a read-only file from one held
                    // by another program.
                    solo_lectura.erase(ruta);
                    real.hacer_escribible(ruta);
                },
            .escribir =
                [this, real](const fs::path& ruta, std::string_view bytes) {
                    if (escritura_denegada) {
                        throw denegado(ruta);
                    }
                    real.escribir(ruta, bytes);
                },
            .borrar_archivo =
                [this, real](const fs::path& ruta) {
                    // The sets compare whole paths, so a test must name the file exactly as the
                    // code under test will pass it; another spelling of the same path would not be
                    // refused.
                    if (bloqueados.contains(ruta) || solo_lectura.contains(ruta)) {
                        throw denegado(ruta);
                    }
                    real.borrar_archivo(ruta);
                },
            .borrar_carpeta =
                [this, real](const fs::path& ruta) {
                    // Only bloqueados counts here: a folder listed in solo_lectura would still be
                    // deleted.
                    if (bloqueados.contains(ruta)) {
                        throw denegado(ruta);
                    }
                    real.borrar_carpeta(ruta);
                },
            .esperar =
                [this](std::chrono::duration<double> cuanto) { esperas.push_back(cuanto.count()); },
        };
    }
};

// Waits that come out of floating-point arithmetic need not match a decimal literal bit for bit,
// hence a tolerance for each instead of equality.
std::vector<testing::Matcher<double>> cerca_de(const std::vector<double>& valores) {
    std::vector<testing::Matcher<double>> resultado;
    resultado.reserve(valores.size());
    for (const double v : valores) {
        resultado.push_back(testing::DoubleNear(v, 1e-9));
    }
    return resultado;
}

class Archivos : public testing::Test {
  protected:
    // Must stay declared before the two paths: members are initialised in this order and both are
    // built from it.
    CarpetaTemporal carpeta;
    fs::path temporal = carpeta / "informe.docx.tmp";
    fs::path destino = carpeta / "informe.docx";
    Simulador simulador;

    // Besides running before each test, it is called by hand to restore both files between the
    // rounds of a loop.
    void SetUp() override {
        escribir_archivo(temporal, "nuevo");
        escribir_archivo(destino, "viejo");
    }
};

TEST_F(Archivos, PonerEnSuSitioEsperaYReintentaLasDenegaciones) {
    struct Caso {
        int denegados;
        bool resultado;
        std::vector<double> esperas;
    };
    // The wait after refusal k is k times 0.12 s. With 1 refusal the second rename succeeds after
    // 0.12 s; with 8 the attempts run out after 4.32 s in total and the content is written over
    // the destination, which the result false reports.
    const std::vector<Caso> casos = {
        {0, true, {}},
        {1, true, {0.12}},
        {8, false, {0.12, 0.24, 0.36, 0.48, 0.60, 0.72, 0.84, 0.96}},
    };
    for (const auto& caso : casos) {
        // The previous round used up the temporary file and left "nuevo" in the destination, so
        // without this the next one would have nothing to move.
        SetUp();
        simulador = Simulador{.renombres_denegados = caso.denegados};
        EXPECT_EQ(archivos::poner_en_su_sitio(temporal, destino, 8, simulador.operaciones()),
                  caso.resultado);
        EXPECT_THAT(simulador.esperas, ElementsAreArray(cerca_de(caso.esperas)));
        // Each refusal is answered with one attempt to make a path writable and one wait.
        EXPECT_EQ(simulador.escribibles.size(), simulador.esperas.size());
        EXPECT_EQ(leer_archivo(destino), "nuevo");
        EXPECT_FALSE(fs::exists(temporal));
    }
}

TEST_F(Archivos, SiNadaFuncionaAvisaEnCastellanoYGuardaElTemporal) {
    // Closes both ways: the 8 renames and the direct write that follows them.
    simulador = Simulador{.renombres_denegados = 8, .escritura_denegada = true};
    try {
        archivos::poner_en_su_sitio(temporal, destino, 8, simulador.operaciones());
        FAIL() << "debía fallar";
    } catch (const std::system_error& error) {
        // A permission error like any other: callers that catch file-system errors catch it.
        EXPECT_NE(dynamic_cast<const archivos::ArchivoTomado*>(&error), nullptr);
        EXPECT_EQ(error.code(), std::errc::permission_denied);
        EXPECT_TRUE(plataforma::es_de_permiso(error.code()));
        EXPECT_STREQ(error.what(),
                     "No se pudo guardar informe.docx: otro programa lo tiene tomado. Suele ser el "
                     "antivirus o la sincronización del Escritorio; espere unos segundos y vuelva "
                     "a intentarlo.");
        // The refusal that led here travels nested inside the error. If there were none,
        // rethrow_if_nested would simply return and the FAIL below would be reached.
        try {
            std::rethrow_if_nested(error);
            FAIL() << "sin causa";
        } catch (const std::system_error& causa) {
            EXPECT_EQ(causa.code(), std::errc::permission_denied);
        }
    }
    EXPECT_EQ(simulador.esperas.size(), 8U);
    // The new content must survive in the temporary file, since it never reached the destination.
    EXPECT_EQ(leer_archivo(temporal), "nuevo");
    EXPECT_EQ(leer_archivo(destino), "viejo");
}

TEST_F(Archivos, SinIntentosSeCopiaDeUna) {
    // With 0 attempts the rename is skipped altogether, and false again means copied, not moved.
    EXPECT_FALSE(archivos::poner_en_su_sitio(temporal, destino, 0, simulador.operaciones()));
    EXPECT_EQ(simulador.renombres, 0);
    EXPECT_EQ(leer_archivo(destino), "nuevo");

    escribir_archivo(temporal, "otra vez");
    simulador.escritura_denegada = true;
    try {
        archivos::poner_en_su_sitio(temporal, destino, 0, simulador.operaciones());
        FAIL() << "debía fallar";
    } catch (const archivos::ArchivoTomado& error) {
        // No rename was refused beforehand, so the error has no nested cause and this call does
        // nothing.
        EXPECT_NO_THROW(std::rethrow_if_nested(error));
    }
    EXPECT_TRUE(simulador.esperas.empty());
    EXPECT_EQ(leer_archivo(temporal), "otra vez");
}

TEST_F(Archivos, OtrosErroresDelMovimientoLleganDeInmediato) {
    // The simulator refuses nothing here; the real rename fails because its source is missing.
    // Only access denials deserve a retry, so this error must come out unchanged and without a
    // wait.
    fs::remove(temporal);
    try {
        archivos::poner_en_su_sitio(temporal, destino, 8, simulador.operaciones());
        FAIL() << "debía fallar";
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    }
    EXPECT_TRUE(simulador.esperas.empty());
    EXPECT_EQ(leer_archivo(destino), "viejo");
}

TEST_F(Archivos, BorrarArbolQuitaTodoYAceptaLoDeSoloLectura) {
    const auto arbol = carpeta / "arbol";
    escribir_archivo(arbol / "a.txt", "a");
    escribir_archivo(arbol / "sub" / "b.txt", "b");
    // The first deletion is refused, making the file writable lifts that, and the second succeeds.
    // This is why one path ends up in escribibles and no pause is needed.
    simulador.solo_lectura = {arbol / "sub" / "b.txt"};
    EXPECT_TRUE(archivos::borrar_arbol(arbol, 3, simulador.operaciones()));
    EXPECT_FALSE(fs::exists(arbol));
    EXPECT_THAT(simulador.escribibles, ElementsAre(arbol / "sub" / "b.txt"));
    EXPECT_TRUE(simulador.esperas.empty());
    // A tree that is not there counts as deleted.
    EXPECT_TRUE(archivos::borrar_arbol(carpeta / "no-existe"));
}

TEST_F(Archivos, UnArchivoQueSigueTomadoDejaElArbolSinPausas) {
    const auto arbol = carpeta / "arbol";
    escribir_archivo(arbol / "sub" / "tomado.txt", "x");
    escribir_archivo(arbol / "libre.txt", "y");
    // Making it writable does not help with this one. The result is false, yet its sibling
    // libre.txt must still go: one failure does not stop the rest.
    simulador.bloqueados = {arbol / "sub" / "tomado.txt"};
    EXPECT_FALSE(archivos::borrar_arbol(arbol, 3, simulador.operaciones()));
    EXPECT_TRUE(fs::exists(arbol / "sub" / "tomado.txt"));
    EXPECT_FALSE(fs::exists(arbol / "libre.txt"));
    EXPECT_TRUE(simulador.esperas.empty());
}

// Deleting never follows a link: neither a link given as the tree nor one found inside it.
TEST_F(Archivos, LosEnlacesSeQuitanComoEnlaces) {
    const auto ajena = carpeta / "ajena";
    escribir_archivo(ajena / "valioso.txt", "no tocar");
    const auto arbol = carpeta / "arbol";
    fs::create_directories(arbol);
    fs::create_directory_symlink(ajena, arbol / "enlace");
    fs::create_symlink(ajena / "valioso.txt", arbol / "enlace.txt");
    // True means that both links went with the tree, while the file they lead to kept its content.
    EXPECT_TRUE(archivos::borrar_arbol(arbol, 3, simulador.operaciones()));
    EXPECT_EQ(leer_archivo(ajena / "valioso.txt"), "no tocar");

    fs::create_directory_symlink(ajena, carpeta / "enlace");
    // A link given as the root is refused outright: it is neither followed nor removed.
    EXPECT_FALSE(archivos::borrar_arbol(carpeta / "enlace", 3, simulador.operaciones()));
    EXPECT_EQ(leer_archivo(ajena / "valioso.txt"), "no tocar");
    EXPECT_TRUE(fs::is_symlink(carpeta / "enlace"));
    EXPECT_TRUE(simulador.esperas.empty());
}

TEST_F(Archivos, VaciarCuentaLoQueQuitaYConservaLaCarpeta) {
    const auto entrega = carpeta / "entrega";
    escribir_archivo(entrega / "uno.txt", "1");
    escribir_archivo(entrega / "dos.txt", "2");
    escribir_archivo(entrega / "sub" / "tres.txt", "3");
    simulador.bloqueados = {entrega / "sub"};
    simulador.solo_lectura = {entrega / "dos.txt"};
    // Counts uno.txt and dos.txt, the latter once made writable. The folder sub is refused, so it
    // adds nothing to the count and must remain.
    EXPECT_EQ(archivos::vaciar(entrega, simulador.operaciones()), 2);
    EXPECT_TRUE(fs::is_directory(entrega / "sub"));
    EXPECT_FALSE(fs::exists(entrega / "uno.txt"));
    EXPECT_FALSE(fs::exists(entrega / "dos.txt"));
}

TEST_F(Archivos, VaciarNoTocaLoQueNoEsCarpetaNiEntraEnEnlaces) {
    // A plain file is not a folder to empty: the answer is 0, as for a missing path, and its
    // content stays.
    EXPECT_EQ(archivos::vaciar(destino), 0);
    EXPECT_EQ(archivos::vaciar(carpeta / "no-existe"), 0);
    EXPECT_EQ(leer_archivo(destino), "viejo");

    const auto ajena = carpeta / "ajena";
    escribir_archivo(ajena / "valioso.txt", "no tocar");
    const auto entrega = carpeta / "entrega";
    escribir_archivo(entrega / "suelto.txt", "x");
    fs::create_directory_symlink(ajena, entrega / "enlace");
    // Only suelto.txt counts. Unlike borrar_arbol, which removes a link found inside the tree,
    // vaciar leaves a link to a folder where it is.
    EXPECT_EQ(archivos::vaciar(entrega, simulador.operaciones()), 1);
    EXPECT_TRUE(fs::is_symlink(entrega / "enlace"));
    EXPECT_EQ(leer_archivo(ajena / "valioso.txt"), "no tocar");

    // Given a link itself, vaciar follows it and empties the folder it points to.
    fs::create_directory_symlink(ajena, carpeta / "a-la-ajena");
    EXPECT_EQ(archivos::vaciar(carpeta / "a-la-ajena", simulador.operaciones()), 1);
    EXPECT_TRUE(fs::is_empty(ajena));
}

TEST(ForzarYReintentar, TragaLosFallosDelSistemaDeArchivos) {
    const CarpetaTemporal carpeta;
    int llamadas = 0;
    // Fails on each call and counts them, so the tests can tell a swallowed failure from a
    // function that was never called.
    const auto falla = [&](const fs::path& ruta) {
        ++llamadas;
        throw denegado(ruta);
    };
    // The path does not exist, so there is nothing to force and the function is not called.
    EXPECT_NO_THROW(archivos::detalle::forzar_y_reintentar(falla, carpeta / "no-existe"));
    EXPECT_EQ(llamadas, 0);
    // The path exists: the function is called once more and its filesystem error goes no further.
    EXPECT_NO_THROW(archivos::detalle::forzar_y_reintentar(falla, carpeta.ruta()));
    EXPECT_EQ(llamadas, 1);
    // Exceptions of other kinds are not swallowed; a programming error still reaches the caller.
    EXPECT_THROW(archivos::detalle::forzar_y_reintentar(
                     [](const fs::path&) { throw std::logic_error("otro tipo"); }, carpeta.ruta()),
                 std::logic_error);
}

}  // namespace
