/*
 * Checks a registry of keys and values in its two forms, one kept in folders and JSON files and
 * one in memory. The parameterised tests run the same steps on both through the writable
 * interface. The later ones deal with a single form: layout on disk, index of folded names,
 * damaged files and start-up for the first, injected failures for the second. Failures are
 * compared as Windows codes, which codigo_de_fallo takes from the thrown std::system_error, and
 * the last test checks the texts and names of those codes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "plataforma/registro.h"
#include "plataforma/registro_en_memoria.h"
#include "pruebas/apoyo/apoyo.h"

namespace {

namespace reg = plataforma::registro;
using reg::Raiz;
using reg::Valor;

constexpr std::string_view DESINSTALAR = R"(Software\Microsoft\Windows\CurrentVersion\Uninstall)";

// Runs `accion` and returns the Windows code it failed with (0 when it did not fail).
int codigo_de_fallo(const std::function<void()>& accion) {
    try {
        accion();
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().category(), reg::categoria_windows()) << error.what();
        return error.code().value();
    }
    return 0;
}

// Keeps the order in which the registry numbers its sub-keys, so the tests that compare whole
// lists check that order too.
std::vector<std::string> subclaves(const reg::Clave& clave) {
    std::vector<std::string> nombres;
    for (std::uint32_t i = 0; i < clave.contar_subclaves(); ++i) {
        nombres.push_back(clave.nombre_de_subclave(i));
    }
    return nombres;
}

// Both registries, the file-backed one and the double, must behave alike.
class Registro : public testing::TestWithParam<bool> {
  protected:
    Registro() {
        if (GetParam()) {
            registro_ = std::make_unique<reg::RegistroEnArchivos>(carpeta_.ruta());
        } else {
            registro_ = std::make_unique<reg::RegistroEnMemoria>();
        }
    }
    reg::RegistroEscribible& registro() { return *registro_; }

  private:
    // Declared before registro_, so it is destroyed after it and outlives the registry that uses
    // the folder.
    pruebas::CarpetaTemporal carpeta_;
    std::unique_ptr<reg::RegistroEscribible> registro_;
};

TEST_P(Registro, LeeLoEscritoSinDistinguirMayusculas) {
    const std::string entrada = std::string(DESINSTALAR) + R"(\Brelo_is1)";
    // The two numbers are the largest of 32 and of 64 bits, so a passage through a signed type or
    // a double would change the second.
    registro().poner_valores(Raiz::usuario_actual, entrada,
                             {{"DisplayName", Valor::cadena("Brelo 2.0 - Vendrasil")},
                              {"InstallLocation", Valor::cadena_expandible("%ProgramFiles%\\B")},
                              {"EstimatedSize", Valor::dword(4294967295U)},
                              {"InstallDate", Valor::qword(18446744073709551615ULL)}});
    // The key is reached in two stages, each in a different mix of case; the second path is
    // relative to the key already open.
    const auto clave = registro().abrir(Raiz::usuario_actual, R"(SOFTWARE\microsoft\Windows)");
    const auto leida = clave->abrir(R"(currentversion\UNINSTALL\brelo_IS1)");
    EXPECT_EQ(leida->valor("displayname"), Valor::cadena("Brelo 2.0 - Vendrasil"));
    EXPECT_EQ(leida->valor("INSTALLLOCATION"), Valor::cadena_expandible("%ProgramFiles%\\B"));
    EXPECT_EQ(leida->valor("EstimatedSize"), Valor::dword(4294967295U));
    EXPECT_EQ(leida->valor("InstallDate"), Valor::qword(18446744073709551615ULL));
    // The listing gives the name as it was written, not as it was asked for.
    EXPECT_EQ(subclaves(*clave->abrir(R"(CurrentVersion\Uninstall)")),
              std::vector<std::string>{"Brelo_is1"});
}

TEST_P(Registro, EnumeraPorNombreSinDistinguirMayusculasYAvisaAlFinal) {
    for (const char* nombre : {"zeta", "Beta", "alfa", "Ñandú", "Gamma"}) {
        registro().poner_valores(Raiz::maquina_local, std::string(DESINSTALAR) + "\\" + nombre,
                                 {{"DisplayName", Valor::cadena(nombre)}});
    }
    const auto clave = registro().abrir(Raiz::maquina_local, DESINSTALAR);
    // The order is that of the folded names: alfa comes before Beta, which a plain byte order
    // would reverse, and ñ, whose first UTF-8 byte is 0xC3, comes after the ASCII letters.
    EXPECT_EQ(subclaves(*clave),
              (std::vector<std::string>{"alfa", "Beta", "Gamma", "zeta", "Ñandú"}));
    // The five names have indexes 0 to 4, so 5 is the first past the end.
    EXPECT_EQ(codigo_de_fallo([&] { (void)clave->nombre_de_subclave(5); }), reg::NO_HAY_MAS);
}

TEST_P(Registro, LoQueFaltaEsNoEncontrado) {
    registro().poner_valores(Raiz::usuario_actual, R"(Datos\A)", {{"X", Valor::dword(1)}});
    // Among the misses are the same path in the other hive, a `..` that is not resolved although
    // it would lead back to Datos, and X asked of the parent when only the child has it.
    const std::vector<std::function<void()>> casos = {
        [&] { (void)registro().abrir(Raiz::maquina_local, "Datos"); },
        [&] { (void)registro().abrir(Raiz::usuario_actual, R"(Datos\B)"); },
        [&] { (void)registro().abrir(Raiz::usuario_actual, R"(Datos\..\Datos)"); },
        [&] { (void)registro().abrir(Raiz::usuario_actual, R"(Datos\A)")->valor("Y"); },
        [&] { (void)registro().abrir(Raiz::usuario_actual, "Datos")->valor("X"); },
        [&] { registro().borrar_clave(Raiz::usuario_actual, R"(Datos\B)"); },
    };
    for (std::size_t i = 0; i < casos.size(); ++i) {
        EXPECT_EQ(codigo_de_fallo(casos[i]), reg::NO_ENCONTRADO) << "caso " << i;
    }
    const auto clave = registro().abrir(Raiz::usuario_actual, R"(Datos\A)");
    std::error_code error;
    EXPECT_EQ(clave->valor("Y", error), std::nullopt);
    EXPECT_EQ(error, reg::error_windows(reg::NO_ENCONTRADO));
    // The read that succeeds clears the error left by the one that failed.
    EXPECT_EQ(clave->valor("x", error), Valor::dword(1));
    EXPECT_FALSE(error);
}

TEST_P(Registro, ReemplazaElValorDelMismoNombreYConservaLosDemas) {
    registro().poner_valores(Raiz::usuario_actual, R"(Datos\A)",
                             {{"DisplayVersion", Valor::cadena("1.0")}, {"X", Valor::dword(7)}});
    // Key and value are both spelled differently here, so an exact comparison would leave a second
    // key beside the first. The new text replaces the old one, and X, which is not in this list,
    // remains.
    registro().poner_valores(Raiz::usuario_actual, R"(datos\a)",
                             {{"DISPLAYVERSION", Valor::cadena("2.0")}});
    const auto clave = registro().abrir(Raiz::usuario_actual, R"(Datos\A)");
    EXPECT_EQ(clave->valor("DisplayVersion"), Valor::cadena("2.0"));
    EXPECT_EQ(clave->valor("x"), Valor::dword(7));
    EXPECT_EQ(subclaves(*registro().abrir(Raiz::usuario_actual, "Datos")),
              std::vector<std::string>{"A"});
}

TEST_P(Registro, BorraLaClaveConTodoLoQueTieneDebajo) {
    registro().poner_valores(Raiz::usuario_actual, R"(Datos\A\B)", {{"X", Valor::dword(1)}});
    registro().poner_valores(Raiz::usuario_actual, R"(Datos\C)", {{"X", Valor::dword(1)}});
    // A still holds B, so a deletion limited to keys without sub-keys would fail here. The sibling
    // C stays.
    registro().borrar_clave(Raiz::usuario_actual, R"(DATOS\a)");
    EXPECT_EQ(subclaves(*registro().abrir(Raiz::usuario_actual, "Datos")),
              std::vector<std::string>{"C"});
}

TEST_P(Registro, RechazaNombresQueNoPuedenSerClaves) {
    // Taken as folders, `..` would lead out of Datos and `a/b` would become two levels; the last
    // path holds only separators. Writing gives PARAMETRO_INCORRECTO, whereas opening a path with
    // `..` gives NO_ENCONTRADO.
    for (const char* ruta : {R"(Datos\..)", R"(Datos\a/b)", "", R"(\\)"}) {
        EXPECT_EQ(
            codigo_de_fallo([&] {
                registro().poner_valores(Raiz::usuario_actual, ruta, {{"X", Valor::dword(1)}});
            }),
            reg::PARAMETRO_INCORRECTO)
            << ruta;
    }
}

TEST_P(Registro, UnaClaveBorradaSeVuelveACrearConElNombreNuevo) {
    registro().poner_valores(Raiz::usuario_actual, R"(Datos\Brelo)", {{"X", Valor::dword(1)}});
    // Nothing of the deleted key may remain: a folded name still tied to Brelo would bring the new
    // key back in the old spelling, and leftover values would make X reappear.
    registro().borrar_clave(Raiz::usuario_actual, R"(DATOS\brelo)");
    registro().poner_valores(Raiz::usuario_actual, R"(Datos\BRELO)", {{"Y", Valor::dword(2)}});
    const auto clave = registro().abrir(Raiz::usuario_actual, "Datos");
    EXPECT_EQ(subclaves(*clave), std::vector<std::string>{"BRELO"});
    const auto creada = clave->abrir("brelo");
    EXPECT_EQ(creada->valor("Y"), Valor::dword(2));
    EXPECT_EQ(codigo_de_fallo([&] { (void)creada->valor("X"); }), reg::NO_ENCONTRADO);
}

// Without this the TEST_P tests would not run. testing::Bool() supplies false and true, which
// become the readable endings of the test names.
INSTANTIATE_TEST_SUITE_P(EnArchivosYEnMemoria, Registro, testing::Bool(),
                         [](const auto& info) { return info.param ? "Archivos" : "Memoria"; });

TEST(RegistroEnArchivos, LeeElFormatoDeOtrosEscritores) {
    const pruebas::CarpetaTemporal carpeta;
    const auto clave = carpeta / "HKEY_CURRENT_USER" / "software" / "Vendrasil";
    std::filesystem::create_directories(clave);
    // Each value is judged on its own: a bad one fails when it is read, and the good ones in the
    // same file still load. 5000000000 exceeds 32 bits but fits a QWORD, while 4294967296 is one
    // above the largest DWORD.
    pruebas::escribir_archivo(clave / "valores.json", R"({
        "Nombre": {"tipo": "REG_SZ", "dato": "Agrimensura Ñ"},
        "Ruta": {"tipo": "REG_EXPAND_SZ", "dato": "%APPDATA%"},
        "Cuenta": {"tipo": "REG_DWORD", "dato": 3},
        "Grande": {"tipo": "REG_QWORD", "dato": 5000000000},
        "Binario": {"tipo": "REG_BINARY", "dato": "00ff"},
        "Negativo": {"tipo": "REG_DWORD", "dato": -1},
        "Desborde": {"tipo": "REG_DWORD", "dato": 4294967296},
        "Texto": {"tipo": "REG_SZ", "dato": 12},
        "TipoNumero": {"tipo": 1, "dato": "x"},
        "SinDato": {"tipo": "REG_SZ"},
        "NoEsObjeto": "REG_SZ"
    })");
    const reg::RegistroEnArchivos registro(carpeta.ruta());
    // The folder is named software and the path says Software, so case is ignored also for folders
    // that this registry did not write.
    const auto leida = registro.abrir(Raiz::usuario_actual, R"(Software\VENDRASIL)");
    EXPECT_EQ(leida->valor("nombre"), Valor::cadena("Agrimensura Ñ"));
    EXPECT_EQ(leida->valor("Ruta"), Valor::cadena_expandible("%APPDATA%"));
    EXPECT_EQ(leida->valor("Cuenta"), Valor::dword(3));
    EXPECT_EQ(leida->valor("Grande"), Valor::qword(5000000000ULL));
    for (const char* nombre :
         {"Binario", "Negativo", "Desborde", "Texto", "TipoNumero", "SinDato", "NoEsObjeto"}) {
        EXPECT_EQ(codigo_de_fallo([&] { (void)leida->valor(nombre); }), reg::DATOS_INVALIDOS)
            << nombre;
    }
}

// Sub-keys written by the registry itself, or by hand (or an older writer) with no index of
// folded names in their parent: a name differing only in case finds the same key either way.
TEST(RegistroEnArchivos, UnaClaveQueSoloDifiereEnMayusculasEsLaMisma) {
    // Folding turns each "Ⱥ" (two bytes) into three: this name fits a folder, its folded form
    // does not fit a file name.
    std::string largo;
    // 126 letters of 2 bytes and the final A make 253 bytes, within the usual limit of 255 for a
    // file name. Folded, they take 126 * 3 + 1 = 379.
    for (int i = 0; i < 126; ++i) {
        largo += "Ⱥ";
    }
    struct Caso {
        std::string escrito;
        std::string pedido;
    };
    const std::vector<Caso> casos = {
        {"Brelo_is1", "BRELO_IS1"}, {"Ñandú", "ñANDÚ"}, {largo + "A", largo + "a"}};
    for (const bool a_mano : {false, true}) {
        const pruebas::CarpetaTemporal carpeta;
        reg::RegistroEnArchivos registro(carpeta.ruta());
        for (const auto& caso : casos) {
            if (a_mano) {
                std::filesystem::create_directories(carpeta / "HKEY_CURRENT_USER" / "Datos" /
                                                    caso.escrito);
            } else {
                // A key can be created with no values at all.
                registro.poner_valores(Raiz::usuario_actual, "Datos\\" + caso.escrito, {});
            }
            // The hive already has its index (the uninstall keys are made from the start), so a
            // parent made by hand is asked for in its own case.
            EXPECT_EQ(codigo_de_fallo([&] {
                          (void)registro.abrir(Raiz::usuario_actual, "Datos\\" + caso.pedido);
                      }),
                      0)
                << caso.escrito << (a_mano ? " a mano" : "");
        }
        // Adding a sibling through the registry must not hide the keys made by hand before it: the
        // loop below still has to reach each of them by its other spelling.
        registro.poner_valores(Raiz::usuario_actual, R"(Datos\Nueva)", {});
        for (const auto& caso : casos) {
            registro.poner_valores(Raiz::usuario_actual, "Datos\\" + caso.pedido,
                                   {{"X", Valor::dword(1)}});
            EXPECT_EQ(registro.abrir(Raiz::usuario_actual, "Datos\\" + caso.escrito)->valor("X"),
                      Valor::dword(1))
                << caso.escrito << (a_mano ? " a mano" : "");
        }
        // Nueva exists already, so this neither adds a key nor changes its spelling. The list
        // follows the folded bytes: ñ starts with 0xC3 and the folded Ⱥ with 0xE2, so the long
        // name goes last.
        registro.poner_valores(Raiz::usuario_actual, R"(Datos\NUEVA)", {});
        EXPECT_EQ(subclaves(*registro.abrir(Raiz::usuario_actual, "Datos")),
                  (std::vector<std::string>{"Brelo_is1", "Nueva", "Ñandú", largo + "A"}))
            << (a_mano ? "a mano" : "");
    }
}

// A link in the index of folded names whose folder is missing (a writer stopped between the
// two) or that names no plain sibling (edited by hand) stands for no key, and creating the key
// mends it.
TEST(RegistroEnArchivos, UnEnlaceSinCarpetaNoEsClaveHastaQueSeCrea) {
    struct Caso {
        std::string plegado;
        std::string destino;
        std::string pedido;
        std::string creada;
    };
    // In the first case the link's spelling, Brelo, wins over the BRELO asked for when the key is
    // created. In the second the link names no sibling, so the key takes the spelling of the
    // request.
    const std::vector<Caso> casos = {{"brelo", "Brelo", "BRELO", "Brelo"},
                                     {"quima", "../Quima", "Quima", "Quima"}};
    for (const auto& caso : casos) {
        const pruebas::CarpetaTemporal carpeta;
        reg::RegistroEnArchivos registro(carpeta.ruta());
        // Creating A gives Datos its index folder, which must exist before the link can be placed
        // in it.
        registro.poner_valores(Raiz::usuario_actual, R"(Datos\A)", {});
        const auto datos = carpeta / "HKEY_CURRENT_USER" / "Datos";
        // The index folder's name begins with a backslash, which separates keys in a path, so no
        // key can have the same name.
        std::filesystem::create_symlink(caso.destino, datos / "\\plegadas" / caso.plegado);
        const std::string ruta = "Datos\\" + caso.pedido;
        EXPECT_EQ(codigo_de_fallo([&] { (void)registro.abrir(Raiz::usuario_actual, ruta); }),
                  reg::NO_ENCONTRADO)
            << caso.destino;
        // Neither the index folder nor the link without a key is listed as a sub-key.
        EXPECT_EQ(subclaves(*registro.abrir(Raiz::usuario_actual, "Datos")),
                  std::vector<std::string>{"A"});
        registro.poner_valores(Raiz::usuario_actual, ruta, {{"X", Valor::dword(1)}});
        EXPECT_EQ(registro.abrir(Raiz::usuario_actual, ruta)->valor("X"), Valor::dword(1));
        EXPECT_EQ(subclaves(*registro.abrir(Raiz::usuario_actual, "Datos")),
                  (std::vector<std::string>{"A", caso.creada}))
            << caso.destino;
        // Taken from Datos, `../Quima` would be a folder right below the hive, and the write must
        // not create the key there.
        EXPECT_FALSE(std::filesystem::exists(carpeta / "HKEY_CURRENT_USER" / caso.pedido));
    }
}

TEST(RegistroEnArchivos, UnArchivoDeValoresDanadoEsRegistroDanado) {
    const pruebas::CarpetaTemporal carpeta;
    const auto clave = carpeta / "HKEY_LOCAL_MACHINE" / "Software";
    std::filesystem::create_directories(clave);
    // Both closing braces are missing, so the text as a whole does not parse. A single bad value
    // in a well-formed file gives DATOS_INVALIDOS instead.
    pruebas::escribir_archivo(clave / "valores.json", R"({"X": {"tipo": "REG_SZ", "dato": "a")");
    reg::RegistroEnArchivos registro(carpeta.ruta());
    const auto leida = registro.abrir(Raiz::maquina_local, "Software");
    EXPECT_EQ(codigo_de_fallo([&] { (void)leida->valor("X"); }), reg::REGISTRO_DANADO);
    // A write keeps the values already there, so it cannot go ahead when they cannot be read. It
    // fails and leaves the file byte for byte; replacing it would lose text that could still be
    // mended.
    EXPECT_EQ(codigo_de_fallo([&] {
                  registro.poner_valores(Raiz::maquina_local, "Software", {{"Y", Valor::dword(1)}});
              }),
              reg::REGISTRO_DANADO);
    EXPECT_EQ(pruebas::leer_archivo(clave / "valores.json"),
              R"({"X": {"tipo": "REG_SZ", "dato": "a")");
}

TEST(RegistroEnArchivos, EscribeValoresLegiblesSinDejarTemporales) {
    const pruebas::CarpetaTemporal carpeta;
    reg::RegistroEnArchivos registro(carpeta.ruta());
    registro.poner_valores(Raiz::usuario_actual, R"(Software\A)",
                           {{"DisplayName", Valor::cadena("Quima \"Vendrasil\"")}});
    const auto clave = carpeta / "HKEY_CURRENT_USER" / "Software" / "A";
    // Members come out in alphabetical order, dato before tipo, with two spaces of indent and a
    // final newline.
    EXPECT_EQ(pruebas::leer_archivo(clave / "valores.json"),
              "{\n  \"DisplayName\": {\n    \"dato\": \"Quima \\\"Vendrasil\\\"\",\n"
              "    \"tipo\": \"REG_SZ\"\n  }\n}\n");
    // The one entry is valores.json: no temporary file stays behind, and a key without sub-keys
    // has no index folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(clave), {}), 1);
}

// A fresh machine: both hives' uninstall keys are there and empty, also where the registry's
// folder did not exist yet, and they survive alongside what was already written.
TEST(RegistroEnArchivos, LasClavesDeDesinstalacionExistenDesdeElPrincipio) {
    const pruebas::CarpetaTemporal carpeta;
    for (const auto& raiz_del_registro : {carpeta / "nuevo", carpeta.ruta()}) {
        const reg::RegistroEnArchivos registro(raiz_del_registro);
        for (const Raiz raiz : {Raiz::usuario_actual, Raiz::maquina_local}) {
            const auto clave = registro.abrir(raiz, DESINSTALAR);
            EXPECT_EQ(clave->contar_subclaves(), 0U) << reg::nombre_de_raiz(raiz);
        }
    }
    reg::RegistroEnArchivos escrito(carpeta.ruta());
    escrito.poner_valores(Raiz::maquina_local, std::string(DESINSTALAR) + R"(\Quima_is1)",
                          {{"DisplayName", Valor::cadena("Quima")}});
    // A second registry over the same folder goes through start-up again, and must leave alone
    // what is already under the uninstall key.
    const reg::RegistroEnArchivos otra_vez(carpeta.ruta());
    EXPECT_EQ(subclaves(*otra_vez.abrir(Raiz::maquina_local, DESINSTALAR)),
              std::vector<std::string>{"Quima_is1"});
}

// A registry folder that cannot be made is not hidden behind a failing constructor: reading
// reports it.
TEST(RegistroEnArchivos, UnaCarpetaQueNoSePuedeCrearFallaAlLeer) {
    const pruebas::CarpetaTemporal carpeta;
    // With a regular file in the folder's place nothing can be created below it, whatever the
    // user's permissions.
    pruebas::escribir_archivo(carpeta / "archivo", "no es una carpeta");
    std::unique_ptr<reg::RegistroEnArchivos> registro;
    ASSERT_NO_THROW(registro = std::make_unique<reg::RegistroEnArchivos>(carpeta / "archivo"));
    EXPECT_NE(codigo_de_fallo([&] { (void)registro->abrir(Raiz::usuario_actual, DESINSTALAR); }),
              0);
}

TEST(RegistroEnArchivos, LaCarpetaVieneDeLaVariableOPorOmisionDelUsuario) {
    // HOME is fixed so that the default path does not depend on who runs the test. Within the
    // inner block, the variable that names the folder takes precedence over it.
    const pruebas::VariableTemporal casa("HOME", "/home/agrimensora");
    {
        const pruebas::VariableTemporal variable("VENDRASIL_REGISTRO", "/srv/registro");
        EXPECT_EQ(reg::carpeta_del_registro(), "/srv/registro");
    }
    const pruebas::VariableTemporal vacia("VENDRASIL_REGISTRO", "");
    EXPECT_EQ(reg::carpeta_del_registro(), "/home/agrimensora/.local/share/vendrasil/registro");
}

TEST(RegistroEnMemoria, FallaLaOperacionPedidaYCierraCadaClave) {
    reg::RegistroEnMemoria registro;
    registro.poner_valores(Raiz::usuario_actual, R"(Software\A)", {{"X", Valor::dword(1)}});
    registro.poner_valores(Raiz::usuario_actual, R"(Software\B)", {{"X", Valor::dword(1)}});
    struct Caso {
        reg::Operacion operacion;
        std::string_view clave;
        std::string_view detalle;
        std::function<void()> accion;
    };
    // Each case pairs an operation with the full path of its key, hive included. The detail is the
    // index as text when a sub-key is named, and the value's name when a value is read.
    const std::vector<Caso> casos = {
        {reg::Operacion::abrir, R"(HKEY_CURRENT_USER\Software\B)", "",
         [&] { (void)registro.abrir(Raiz::usuario_actual, "Software")->abrir("B"); }},
        {reg::Operacion::contar, R"(HKEY_CURRENT_USER\Software)", "",
         [&] { (void)registro.abrir(Raiz::usuario_actual, "Software")->contar_subclaves(); }},
        {reg::Operacion::nombrar, R"(HKEY_CURRENT_USER\Software)", "1",
         [&] { (void)registro.abrir(Raiz::usuario_actual, "Software")->nombre_de_subclave(1); }},
        {reg::Operacion::leer_valor, R"(HKEY_CURRENT_USER\Software\A)", "X",
         [&] { (void)registro.abrir(Raiz::usuario_actual, R"(Software\A)")->valor("X"); }},
    };
    for (const auto& caso : casos) {
        // The hook returns the code to fail with, or 0 to let the operation through. Since
        // operation, key and detail must all match, opening Software on the way succeeds and just
        // the chosen step fails.
        registro.fallar_cuando(
            [&](reg::Operacion operacion, std::string_view clave, std::string_view detalle) {
                const bool esta =
                    operacion == caso.operacion && clave == caso.clave && detalle == caso.detalle;
                return esta ? reg::ACCESO_DENEGADO : 0;
            });
        EXPECT_EQ(codigo_de_fallo(caso.accion), reg::ACCESO_DENEGADO) << caso.clave;
        // A key opened on the way must be closed while the exception passes through, or the count
        // would stay above zero.
        EXPECT_EQ(registro.claves_abiertas(), 0);
    }
    // The hook of the last case is still in place and refuses X of Software\A; this overload
    // reports that through `error` and does not throw. The hook refers to an element of casos, so
    // casos must outlive its use.
    std::error_code error;
    EXPECT_EQ(registro.abrir(Raiz::usuario_actual, R"(Software\A)")->valor("X", error),
              std::nullopt);
    EXPECT_EQ(error, reg::error_windows(reg::ACCESO_DENEGADO));
    // With the hook removed, the third case names sub-key 1, which is B, and succeeds.
    registro.fallar_cuando({});
    EXPECT_EQ(codigo_de_fallo(casos[2].accion), 0);
}

TEST(CategoriaWindows, DaLosMensajesYNombresDeLosCodigos) {
    // what() joins the given text and the category's message with a colon.
    const std::system_error error(reg::error_windows(reg::NO_ENCONTRADO), "HKEY_CURRENT_USER\\X");
    EXPECT_STREQ(error.what(),
                 "HKEY_CURRENT_USER\\X: El sistema no puede encontrar el archivo especificado.");
    EXPECT_EQ(reg::error_windows(reg::ACCESO_DENEGADO).message(), "Acceso denegado.");
    EXPECT_EQ(reg::nombre_del_error(reg::error_windows(reg::NO_ENCONTRADO)), "NoEncontrado");
    EXPECT_EQ(reg::nombre_del_error(reg::error_windows(reg::ACCESO_DENEGADO)), "AccesoDenegado");
    // A code from another category gets a general name, even though it is a system error too.
    EXPECT_EQ(reg::nombre_del_error(std::make_error_code(std::errc::io_error)), "ErrorDelSistema");
}

}  // namespace
