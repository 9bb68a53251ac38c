/*
 * Tests how the hub builds the environment of a tool it launches, from its own environment, the
 * settings file and the keys in a credential store, and how it brings keys from old `ia.json`
 * files into that store. The fixtures point VENDRASIL_HOME at a temporary folder, so settings and
 * old files are looked for there. An in-memory store stands in for the system's keyring and can be
 * told to fail chosen operations, which lets the tests see what a refused or cancelled write
 * leaves behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "hub/nucleo/ajustes.h"
#include "hub/nucleo/bitacora.h"
#include "hub/nucleo/llavero.h"
#include "plataforma/credenciales_en_memoria.h"
#include "plataforma/procesos.h"
#include "pruebas/apoyo/apoyo.h"

namespace {

namespace fs = std::filesystem;
namespace ajustes = hub::nucleo::ajustes;
using plataforma::Entorno;
using plataforma::credenciales::AlmacenEnMemoria;
using plataforma::credenciales::Operacion;

class Lanzar : public testing::Test {
  protected:
    pruebas::CarpetaTemporal carpeta_;
    // Must be declared after `carpeta_`: its initialiser uses the folder's path, and members are
    // built in order of declaration.
    pruebas::VariableTemporal raiz_{"VENDRASIL_HOME", (carpeta_ / "Raiz").string()};

    [[nodiscard]] fs::path raiz() const { return carpeta_ / "Raiz"; }
};

// A store holding these keys under their own targets.
std::unique_ptr<AlmacenEnMemoria> con_claves(const std::map<std::string, std::string>& claves) {
    // The keys go in through `guardar_secreto` and not straight into the store, so they lie where
    // the code under test looks for them. The caller owns the store and must keep it alive while
    // it passes the bare pointer on.
    auto almacen = std::make_unique<AlmacenEnMemoria>();
    for (const auto& [nombre, clave] : claves) {
        EXPECT_TRUE(ajustes::guardar_secreto(nombre, clave, almacen.get()));
    }
    return almacen;
}

TEST_F(Lanzar, EntornoPorClaseDeProveedor) {
    // `claves` maps a provider to its saved key, `propio` is the environment the hub starts with
    // and `esperado` the complete result. `que` is printed on failure, since all rows share one
    // assertion.
    struct Caso {
        const char* que;
        ajustes::Ajustes ajustes;
        std::map<std::string, std::string> claves;
        Entorno propio;
        Entorno esperado;
    };
    const Entorno base{{"PATH", "/usr/bin"}, {"HOME", "/casa"}};
    // `merge` brings in only the names that `base` lacks, so a row can add to PATH and HOME but
    // not replace them.
    const auto con = [&base](Entorno mas) {
        Entorno entorno = base;
        entorno.merge(mas);
        return entorno;
    };
    // Two rules run through the rows. Each saved key goes out under its provider's own variable,
    // whichever provider is chosen; the VENDRASIL_IA family is set only for a chosen one. With
    // `openai`, key `o` and a written model, `o` appears in both OPENAI_API_KEY and
    // VENDRASIL_IA_CLAVE, the model is the written one and the address is the provider's default.
    // Inherited variables stay unless a new value replaces them, and an inherited key never fills
    // VENDRASIL_IA_CLAVE.
    const Caso casos[] = {
        {"nada guardado y sin archivo", {}, {}, base, base},
        {"ninguno elegido: las claves van, la familia VENDRASIL_IA no",
         {},
         {{"anthropic", "a"}, {"personalizado", "p"}},
         con({{"VENDRASIL_IA", "heredado"}, {"VENDRASIL_IA_CLAVE", "heredada"}}),
         con({{"ANTHROPIC_API_KEY", "a"},
              {"VENDRASIL_IA_KEY", "p"},
              {"VENDRASIL_IA", "heredado"},
              {"VENDRASIL_IA_CLAVE", "heredada"}})},
        {"anthropic con su clave",
         {{"proveedor_ia", "anthropic"}},
         {{"anthropic", "a"}, {"gemini", "g"}},
         base,
         con({{"ANTHROPIC_API_KEY", "a"},
              {"GEMINI_API_KEY", "g"},
              {"VENDRASIL_IA", "anthropic"},
              {"VENDRASIL_IA_CLAVE", "a"}})},
        {"anthropic sin clave guardada: la heredada pasa y VENDRASIL_IA_CLAVE no se pone",
         {{"proveedor_ia", "anthropic"}},
         {},
         con({{"ANTHROPIC_API_KEY", "heredada"}}),
         con({{"ANTHROPIC_API_KEY", "heredada"}, {"VENDRASIL_IA", "anthropic"}})},
        {"una clave guardada reemplaza la heredada escrita en otras mayúsculas",
         {},
         {{"anthropic", "a"}},
         con({{"anthropic_api_key", "heredada"}, {"Path", "/otro"}}),
         con({{"ANTHROPIC_API_KEY", "a"}, {"Path", "/otro"}})},
        {"openai con modelo escrito",
         {{"proveedor_ia", "openai"}, {"ia_modelo", "gpt-propio"}},
         {{"openai", "o"}},
         base,
         con({{"OPENAI_API_KEY", "o"},
              {"VENDRASIL_IA", "openai"},
              {"VENDRASIL_IA_CLAVE", "o"},
              {"VENDRASIL_IA_URL", "https://api.openai.com/v1"},
              {"VENDRASIL_IA_MODELO", "gpt-propio"}})},
        {"ollama, local y sin clave",
         {{"proveedor_ia", "ollama"}},
         {},
         con({{"OLLAMA_API_KEY", "heredada"}}),
         con({{"OLLAMA_API_KEY", "heredada"},
              {"VENDRASIL_IA", "ollama"},
              {"VENDRASIL_IA_URL", "http://127.0.0.1:11434/v1"},
              {"VENDRASIL_IA_MODELO", "llama3.1"},
              {"VENDRASIL_IA_LOCAL", "1"}})},
        {"lmstudio con dirección escrita",
         {{"proveedor_ia", "lmstudio"}, {"ia_url", "http://192.168.1.9:1234/v1"}},
         {},
         base,
         con({{"VENDRASIL_IA", "lmstudio"},
              {"VENDRASIL_IA_URL", "http://192.168.1.9:1234/v1"},
              {"VENDRASIL_IA_MODELO", "local-model"},
              {"VENDRASIL_IA_LOCAL", "1"}})},
        {"personalizado: dirección y modelo solo de los ajustes",
         {{"proveedor_ia", "personalizado"}, {"ia_url", "https://mia/v1"}},
         {{"personalizado", "p"}},
         base,
         con({{"VENDRASIL_IA_KEY", "p"},
              {"VENDRASIL_IA", "personalizado"},
              {"VENDRASIL_IA_CLAVE", "p"},
              {"VENDRASIL_IA_URL", "https://mia/v1"}})},
        {"un proveedor fuera de la tabla",
         {{"proveedor_ia", "otro"}, {"ia_url", "u"}, {"ia_modelo", "m"}},
         {{"anthropic", "a"}},
         base,
         con({{"ANTHROPIC_API_KEY", "a"},
              {"VENDRASIL_IA", "otro"},
              {"VENDRASIL_IA_URL", "u"},
              {"VENDRASIL_IA_MODELO", "m"}})},
        {"un VENDRASIL_IA_LOCAL heredado sobrevive a un proveedor en la nube",
         {{"proveedor_ia", "gemini"}},
         {},
         con({{"VENDRASIL_IA_LOCAL", "1"}}),
         con({{"VENDRASIL_IA_LOCAL", "1"}, {"VENDRASIL_IA", "gemini"}})},
        {"valores de otro tipo en un archivo editado a mano cuentan como vacíos",
         {{"proveedor_ia", "mistral"}, {"ia_url", 7}, {"ia_modelo", true}},
         {},
         base,
         con({{"VENDRASIL_IA", "mistral"},
              {"VENDRASIL_IA_URL", "https://api.mistral.ai/v1"},
              {"VENDRASIL_IA_MODELO", "mistral-large-latest"}})},
        {"un proveedor que no es texto es como ninguno",
         {{"proveedor_ia", 3}, {"ia_url", "u"}},
         {},
         base,
         base},
    };
    for (const auto& caso : casos) {
        // Removes the settings of the row before, which would otherwise choose a provider for this
        // one. A row with empty settings writes nothing and so runs without a file.
        fs::remove_all(raiz());
        if (!caso.ajustes.empty()) {
            ASSERT_TRUE(ajustes::escribir_varias(caso.ajustes)) << caso.que;
        }
        const auto almacen = con_claves(caso.claves);
        // The whole environment is compared, so a variable too many fails the row just as a
        // missing one does.
        EXPECT_EQ(ajustes::entorno_para_lanzar(caso.propio, almacen.get()), caso.esperado)
            << caso.que;
    }
}

TEST_F(Lanzar, SinAlmacenNiAjustesLegiblesQuedaElEntornoPropio) {
    const Entorno propio{{"ANTHROPIC_API_KEY", "heredada"}};
    // Cut-off JSON in the place of the settings file: it has to count as no settings, not stop the
    // launch.
    pruebas::escribir_archivo(raiz() / "Hub" / "ajustes.json", "{roto");
    EXPECT_EQ(ajustes::entorno_para_lanzar(propio, nullptr), propio);
    AlmacenEnMemoria roto;
    // Every operation fails, reads included, so no key can be had. The result has to be the same
    // as with no store at all.
    roto.fallar_cuando([](Operacion, std::string_view) { return 1312; });
    EXPECT_EQ(ajustes::entorno_para_lanzar(propio, &roto), propio);
}

TEST_F(Lanzar, ElEntornoDelHubNoCambia) {
    const auto almacen = con_claves({{"anthropic", "sk-nunca-en-el-hub"}});
    ASSERT_TRUE(ajustes::escribir("proveedor_ia", "anthropic"));
    // Taken after the key and the provider are saved, so the comparison at the end covers only
    // what building the tool's environment does. The key may appear in the returned copy but not
    // in this process, where every later child would inherit it.
    const Entorno antes = plataforma::entorno_actual();
    const Entorno entorno = ajustes::entorno_para_lanzar(antes, almacen.get());
    EXPECT_EQ(entorno.at("VENDRASIL_IA_CLAVE"), "sk-nunca-en-el-hub");
    EXPECT_EQ(plataforma::entorno_actual(), antes);
}

// ---- Old key files
// -------------------------------------------------------------------------------

class Importar : public Lanzar {
  protected:
    void poner(const fs::path& relativa, const std::string& contenido) const {
        pruebas::escribir_archivo(raiz() / relativa, contenido);
    }
};

TEST_F(Importar, EncuentraSoloArchivosRegularesSinSeguirEnlacesEnOrdenSinMayusculas) {
    poner("b/ia.json", "{}");
    poner("B/ia.json", "{}");
    poner("a/ia.json", "{}");
    poner("Hub/ia.json", "{}");
    poner("C/profundo/mas/IA.JSON", "{}");
    poner("D/ia.json.bak", "{}");
    // A regular file, found once under its own path. The two links to it below must not bring it
    // in again.
    poner("fuera/ia.json", R"({"GEMINI_API_KEY": "por-el-enlace"})");
    // A folder with the name that is looked for: the name alone is not enough.
    fs::create_directories(raiz() / "E" / "ia.json");
    // A link back to the root. A search that followed it would go round in circles.
    fs::create_directory_symlink(raiz(), raiz() / "bucle");
    fs::create_symlink(raiz() / "fuera" / "ia.json", raiz() / "enlace-ia.json");
    fs::create_directories(raiz() / "F");
    fs::create_symlink(raiz() / "fuera" / "ia.json", raiz() / "F" / "ia.json");
    // A pipe blocks whoever opens it for reading until a writer comes, so the search has to tell
    // by the file type. The second one's name does match when case is ignored, so only its type
    // keeps it out.
    ASSERT_EQ(::mkfifo((raiz() / "G-ia.json").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((raiz() / "ia.JSON").c_str(), 0600), 0);

    // Sorted without regard to case: plain byte order would put `B`, `C` and `Hub` before `a`. `B`
    // and `b` tie, and the capital goes first. The order matters to the import, where the first
    // file that has a key wins.
    const std::vector<fs::path> esperados{
        raiz() / "a/ia.json",     raiz() / "B/ia.json",
        raiz() / "b/ia.json",     raiz() / "C/profundo/mas/IA.JSON",
        raiz() / "fuera/ia.json", raiz() / "Hub/ia.json"};
    EXPECT_EQ(ajustes::archivos_viejos(), esperados);
}

TEST_F(Importar, ImportaLoQueFaltaYNoTocaLosArchivos) {
    // As long as the size limit by itself, so the file that carries it goes over the limit while
    // still being valid JSON.
    const std::string relleno(ajustes::TOPE_IA_JSON_BYTES, ' ');
    // Files are taken in path order, not in the order written here. `Brelo` gives `sk-a`, with the
    // spaces around name and value removed; its empty, unknown and non-text entries are passed
    // over. `Hub` comes later, so its anthropic key is ignored and only mistral goes in. In
    // `Quima` the spelling written first wins. The oversized file, the one with a byte order mark,
    // the array and the broken one give nothing, and OLLAMA_API_KEY is not imported.
    const std::pair<std::string, std::string> archivos[] = {
        {"Brelo/datos/ia.json",
         R"({" anthropic_api_key ": "  sk-a\n", "GEMINI_API_KEY": "", "OTRA": "x", "XAI_API_KEY": 5})"},
        {"Hub/ia.json", R"({"ANTHROPIC_API_KEY": "sk-a-tarde", "mistral_api_key": "sk-m"})"},
        {"Quima/ia.json", R"({"deepseek_api_key": "sk-d", "DEEPSEEK_API_KEY": "sk-d2"})"},
        {"Tesmo/ia.json", "{\"GROQ_API_KEY\": \"sk-g\"" + relleno + "}"},
        {"Velma/ia.json", "\xEF\xBB\xBF{\"XAI_API_KEY\": \"sk-x\"}"},
        {"Zarvel/ia.json", R"(["OPENAI_API_KEY", "sk-o"])"},
        {"Zarvel2/ia.json", R"({"OPENROUTER_API_KEY": "sk-r", "OPENAI_API_KEY": "sk-o"})"},
        {"Zarvel3/ia.json", "{roto"},
        {"Dunio/ia.json", R"({"OLLAMA_API_KEY": "sk-ollama", "VENDRASIL_IA_KEY": "sk-p"})"},
    };
    for (const auto& [ruta, contenido] : archivos) {
        poner(ruta, contenido);
    }
    AlmacenEnMemoria almacen;
    ASSERT_TRUE(ajustes::guardar_secreto("openrouter", "ya-estaba", &almacen));
    // An entry under the shared target `Vendrasil`, told apart by its user name. It counts as a
    // saved openai key, so the one in `Zarvel2` must not replace it.
    almacen.poner("Vendrasil",
                  {.usuario = "openai", .blob = *hub::nucleo::llavero::detalle::a_blob("vieja")});
    // Only the write of this one key fails; zero lets any other operation through. `Dunio` comes
    // before `Hub` and `Quima`, so their keys show that an ordinary failure does not stop the
    // import.
    almacen.fallar_cuando([](Operacion op, std::string_view objetivo) {
        return op == Operacion::escribir && objetivo == "Vendrasil - personalizado" ? 5 : 0;
    });

    // Maps each provider imported to the file its key came from. Keys already stored and writes
    // that failed are left out.
    const std::map<std::string, std::string> esperado{
        {"anthropic", (raiz() / "Brelo/datos/ia.json").string()},
        {"deepseek", (raiz() / "Quima/ia.json").string()},
        {"mistral", (raiz() / "Hub/ia.json").string()},
    };
    EXPECT_EQ(ajustes::importar_lo_viejo(&almacen), esperado);
    EXPECT_EQ(ajustes::leer_secreto("anthropic", &almacen), "sk-a");
    EXPECT_EQ(ajustes::leer_secreto("deepseek", &almacen), "sk-d");
    EXPECT_EQ(ajustes::leer_secreto("openrouter", &almacen), "ya-estaba");
    EXPECT_EQ(ajustes::leer_secreto("openai", &almacen), "vieja");
    EXPECT_FALSE(ajustes::hay_secreto("groq", &almacen));
    EXPECT_FALSE(ajustes::hay_secreto("xai", &almacen));
    EXPECT_FALSE(ajustes::hay_secreto("personalizado", &almacen));
    // The old files keep their keys, byte for byte, even those that were imported.
    for (const auto& [ruta, contenido] : archivos) {
        EXPECT_EQ(pruebas::leer_archivo(raiz() / ruta), contenido) << ruta;
    }
    // A second import finds every key stored already.
    almacen.fallar_cuando({});
    // The one key whose write failed goes in now, so an earlier failure does not keep a key from
    // being imported later.
    EXPECT_EQ(ajustes::importar_lo_viejo(&almacen),
              (std::map<std::string, std::string>{
                  {"personalizado", (raiz() / "Dunio/ia.json").string()}}));
}

// The user who dismisses the keyring's prompt has answered for the whole import: no prompt
// follows for each further key, and what went in before stays.
TEST_F(Importar, UnAvisoDescartadoDetieneLaImportacion) {
    poner("Brelo/ia.json",
          R"({"ANTHROPIC_API_KEY": "sk-a", "GEMINI_API_KEY": "sk-g", "MISTRAL_API_KEY": "sk-m"})");
    AlmacenEnMemoria almacen;
    // Gemini's write answers `CANCELADA`, which the import treats differently from the plain error
    // in the test above: it ends there instead of going on to the next key.
    almacen.fallar_cuando([](Operacion op, std::string_view objetivo) {
        return op == Operacion::escribir && objetivo == "Vendrasil - gemini"
                   ? plataforma::credenciales::CANCELADA
                   : 0;
    });
    EXPECT_EQ(
        ajustes::importar_lo_viejo(&almacen),
        (std::map<std::string, std::string>{{"anthropic", (raiz() / "Brelo/ia.json").string()}}));
    // The two requests are anthropic's, which succeeded, and gemini's, which was cancelled but
    // still counts. A third would be mistral's.
    EXPECT_EQ(almacen.cambios_pedidos(), 2) << "asked again after the user's answer";
    EXPECT_EQ(ajustes::leer_secreto("anthropic", &almacen), "sk-a");
    EXPECT_FALSE(ajustes::hay_secreto("mistral", &almacen));
}

TEST_F(Importar, UnaRaizInalcanzableNoDaNada) {
    pruebas::escribir_archivo(carpeta_ / "archivo", "x");
    // Takes the place of the fixture's value until the end of this test. The root now lies below a
    // regular file, so reaching it gives an error and not merely an absent folder.
    const pruebas::VariableTemporal raiz("VENDRASIL_HOME",
                                         (carpeta_ / "archivo" / "Raiz").string());
    EXPECT_TRUE(ajustes::archivos_viejos().empty());
    AlmacenEnMemoria almacen;
    EXPECT_TRUE(ajustes::importar_lo_viejo(&almacen).empty());
    EXPECT_EQ(almacen.cambios_pedidos(), 0);
}

}  // namespace

namespace {

TEST_F(Lanzar, UnValorQueElEntornoNoAdmiteSeQuedaFueraYSeAnota) {
    const pruebas::VariableTemporal datos{"APPDATA", (carpeta_ / "datos").string()};
    // `sizeof` counts the terminating zero as well, so name, equals sign, value and zero together
    // fill the limit exactly: 131072 - 21 = 131051 bytes for the value. One more would not fit.
    const std::size_t cabe = plataforma::TOPE_VARIABLE_BYTES - sizeof("VENDRASIL_IA_MODELO=");
    const std::string modelo_justo(cabe, 'm');
    // The value alone is as long as the limit, so it cannot fit once its name is added.
    const std::string url_de_mas(plataforma::TOPE_VARIABLE_BYTES, 'u');
    ASSERT_TRUE(ajustes::escribir_varias(
        {{"proveedor_ia", "ollama"}, {"ia_modelo", modelo_justo}, {"ia_url", url_de_mas}}));
    const auto almacen = con_claves({});
    const Entorno entorno =
        ajustes::entorno_para_lanzar({{"VENDRASIL_IA_URL", "heredada"}}, almacen.get());
    EXPECT_EQ(entorno.at("VENDRASIL_IA_MODELO"), modelo_justo) << "the largest value that fits";
    // Leaving the new value out does not erase the variable: the tool gets the inherited address,
    // while the provider and model are still set.
    EXPECT_EQ(entorno.at("VENDRASIL_IA_URL"), "heredada") << "the hub removes nothing";
    EXPECT_EQ(entorno.at("VENDRASIL_IA"), "ollama");
    const std::string bitacora = hub::nucleo::bitacora::ultimas(0);
    EXPECT_NE(bitacora.find("AVISO"), std::string::npos);
    // The note names the variable and gives the size of its value, 131072 bytes, without its name
    // and equals sign.
    EXPECT_NE(bitacora.find("VENDRASIL_IA_URL no se pasa a la herramienta: su valor mide 131072 "
                            "bytes, más de lo que cabe en el entorno de un programa"),
              std::string::npos)
        << bitacora;
    // The value that just fits leaves no note, so a warning means that something was really left
    // out.
    EXPECT_EQ(bitacora.find("VENDRASIL_IA_MODELO"), std::string::npos);
}

}  // namespace
