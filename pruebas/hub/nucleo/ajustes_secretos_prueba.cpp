/*
 * Checks the provider tables and the handling of secrets against a credential store held in
 * memory. A test fills the store, calls ajustes and compares the whole map of entries, so an
 * unwanted change shows as clearly as a missing one. A secret can sit under its own target
 * ("Vendrasil - name"), in the copy made before overwriting ("user@Vendrasil - name"), or under
 * the earlier scheme ("Vendrasil" or "name@Vendrasil"). An entry answers for a secret only when
 * its user is that secret's name. The last test covers the byte encoding beneath all this.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "hub/nucleo/ajustes.h"
#include "hub/nucleo/llavero.h"
#include "hub/nucleo/texto.h"
#include "plataforma/credenciales_en_memoria.h"
#include "plataforma/utf8.h"

namespace {

namespace ajustes = hub::nucleo::ajustes;
namespace llavero = hub::nucleo::llavero;
using plataforma::credenciales::AlmacenEnMemoria;
using plataforma::credenciales::Credencial;
using plataforma::credenciales::Operacion;
using Entradas = AlmacenEnMemoria::Entradas;

// Written out instead of built with servicio_de, so the tests would notice a change in how targets
// are named.
constexpr const char* PROPIO = "Vendrasil - anthropic";
// The part before the @ is the user of the entry that was displaced, not the secret being saved:
// an entry of gemini found at this target goes to "gemini@Vendrasil - anthropic".
constexpr const char* COPIA = "anthropic@Vendrasil - anthropic";

// a_blob yields no value for text that is not UTF-8, so this helper is only for valid text. The
// result has no byte-order mark and no terminator.
std::string utf16(std::string_view texto) {
    return *llavero::detalle::a_blob(texto);
}

// An entry some other program stored. Its comment differs from the one the hub writes, so
// comparing entries reveals whether one was left or copied as it was, or written anew.
Credencial de(std::string usuario, std::string_view clave) {
    return {.usuario = std::move(usuario), .blob = utf16(clave), .comentario = "otro programa"};
}

// An entry exactly as guardar_secreto and migrar_secretos must leave it, comment included.
Credencial nuestra(std::string usuario, std::string_view clave) {
    return {.usuario = std::move(usuario),
            .blob = utf16(clave),
            .comentario = std::string(llavero::COMENTARIO)};
}

TEST(Proveedores, TablasEnSuOrden) {
    std::vector<std::string> claves;
    for (const auto& [clave, fila] : ajustes::PROVEEDORES()) {
        claves.push_back(clave);
        // Both directions are checked: these three have no address, and every other row must have
        // one.
        EXPECT_EQ(fila.url.empty(),
                  clave == "anthropic" || clave == "gemini" || clave == "personalizado")
            << clave;
        EXPECT_TRUE(fila.url.empty() ||
                    fila.url.starts_with(fila.local ? "http://127.0.0.1:" : "https://"))
            << clave;
        // Being local and needing a key exclude each other, so a row that is both, or neither,
        // fails here.
        EXPECT_EQ(fila.local, !fila.clave) << clave;
    }
    EXPECT_EQ(claves, (std::vector<std::string>{"anthropic", "gemini", "openai", "deepseek",
                                                "mistral", "groq", "xai", "openrouter", "ollama",
                                                "lmstudio", "personalizado"}));
    EXPECT_EQ(ajustes::proveedor("groq")->url, "https://api.groq.com/openai/v1");
    EXPECT_EQ(ajustes::proveedor("ollama")->url, "http://127.0.0.1:11434/v1");
    EXPECT_EQ(ajustes::proveedor("lmstudio")->modelo, "local-model");
    // An unknown provider gives a null pointer, whereas an unknown secret name throws.
    EXPECT_EQ(ajustes::proveedor("nadie"), nullptr);

    std::vector<std::string> secretos;
    for (const auto& [clave, secreto] : ajustes::SECRETOS()) {
        secretos.push_back(clave);
        EXPECT_EQ(secreto.etiqueta, "Clave de " + ajustes::proveedor(clave)->nombre);
        EXPECT_EQ(secreto.variable, ajustes::proveedor(clave)->variable);
    }
    // The provider table in the same order without its two local rows, ollama and lmstudio, which
    // take no key: eleven providers, nine secrets.
    EXPECT_EQ(secretos,
              (std::vector<std::string>{"anthropic", "gemini", "openai", "deepseek", "mistral",
                                        "groq", "xai", "openrouter", "personalizado"}));
    EXPECT_EQ(ajustes::SECRETOS().back().second.etiqueta, "Clave de Otro (lo configuro yo)");
}

// Every row as the other tools of the family know it: the names the dialog shows, the variables
// the tools read, the path each address ends in, the default models, and each secret's target.
TEST(Proveedores, CadaFilaConSusTextos) {
    struct Fila {
        std::string clave;
        std::string nombre;
        std::string variable;
        // Just the tail of the address. Empty means the row has no address at all, not that the
        // tail is unknown.
        std::string final_de_url;
        std::string modelo;
        bool local;
        bool con_clave;
    };
    const std::vector<Fila> filas{
        {"anthropic", "Anthropic (Claude)", "ANTHROPIC_API_KEY", "", "", false, true},
        {"gemini", "Google (Gemini)", "GEMINI_API_KEY", "", "", false, true},
        {"openai", "OpenAI (GPT)", "OPENAI_API_KEY", "/v1", "gpt-5.2", false, true},
        {"deepseek", "DeepSeek", "DEEPSEEK_API_KEY", "/v1", "deepseek-chat", false, true},
        {"mistral", "Mistral", "MISTRAL_API_KEY", "/v1", "mistral-large-latest", false, true},
        {"groq", "Groq (rápido y barato)", "GROQ_API_KEY", "/openai/v1", "llama-3.3-70b-versatile",
         false, true},
        {"xai", "xAI (Grok)", "XAI_API_KEY", "/v1", "grok-4", false, true},
        {"openrouter", "OpenRouter (muchos en uno)", "OPENROUTER_API_KEY", "/api/v1",
         "anthropic/claude-sonnet-5", false, true},
        {"ollama", "Ollama — en esta computadora", "OLLAMA_API_KEY", ":11434/v1", "llama3.1", true,
         false},
        {"lmstudio", "LM Studio — en esta computadora", "LMSTUDIO_API_KEY", ":1234/v1",
         "local-model", true, false},
        {"personalizado", "Otro (lo configuro yo)", "VENDRASIL_IA_KEY", "", "", false, true},
    };
    // Stops the test if the sizes differ, since the loop indexes both tables with the same
    // position.
    ASSERT_EQ(ajustes::PROVEEDORES().size(), filas.size());
    // Walks the secrets alongside the providers and advances only on rows with a key. A missing,
    // extra or misplaced secret therefore puts the two out of step.
    auto secreto = ajustes::SECRETOS().begin();
    for (std::size_t i = 0; i < filas.size(); ++i) {
        const auto& esperada = filas[i];
        const auto& [clave, fila] = ajustes::PROVEEDORES()[i];
        EXPECT_EQ(clave, esperada.clave);
        EXPECT_EQ(fila.nombre, esperada.nombre) << clave;
        EXPECT_EQ(fila.variable, esperada.variable) << clave;
        // Every text ends with an empty one, so the check on the tail alone would let an
        // unexpected address through.
        EXPECT_EQ(fila.url.empty(), esperada.final_de_url.empty()) << clave;
        EXPECT_TRUE(fila.url.ends_with(esperada.final_de_url)) << clave << ": " << fila.url;
        EXPECT_EQ(fila.modelo, esperada.modelo) << clave;
        EXPECT_EQ(fila.local, esperada.local) << clave;
        EXPECT_EQ(fila.clave, esperada.con_clave) << clave;
        if (esperada.con_clave) {
            // Must come before the iterator is dereferenced; running out of secrets ends the test
            // here.
            ASSERT_NE(secreto, ajustes::SECRETOS().end()) << clave;
            EXPECT_EQ(secreto->first, clave);
            EXPECT_EQ(secreto->second.etiqueta, "Clave de " + esperada.nombre);
            EXPECT_EQ(secreto->second.variable, esperada.variable);
            EXPECT_EQ(ajustes::servicio_de(clave), "Vendrasil - " + esperada.clave);
            ++secreto;
        }
    }
    // Reaching the end exactly proves that no secret is left over without a provider row.
    EXPECT_EQ(secreto, ajustes::SECRETOS().end());
    EXPECT_EQ(ajustes::PERSONALIZADO, "personalizado");
    EXPECT_EQ(ajustes::SERVICIO, "Vendrasil");
}

TEST(Secretos, NombresFueraDeLaTablaFallanAntesDeTocarElAlmacen) {
    EXPECT_EQ(ajustes::servicio_de("anthropic"), PROPIO);
    EXPECT_EQ(ajustes::servicio_de("personalizado"), "Vendrasil - personalizado");
    AlmacenEnMemoria almacen;
    // The first two are real providers without a secret. The others show that names are compared
    // exactly: neither case nor a trailing blank is forgiven.
    for (const std::string nombre : {"ollama", "lmstudio", "", "Anthropic", "anthropic "}) {
        try {
            (void)ajustes::servicio_de(nombre);
            ADD_FAILURE() << nombre;
        } catch (const ajustes::SecretoDesconocido& e) {
            EXPECT_EQ(std::string(e.what()), "secreto desconocido: '" + nombre + "'");
        }
        EXPECT_THROW((void)ajustes::guardar_secreto(nombre, "k", &almacen),
                     ajustes::SecretoDesconocido);
        // With no store the name still throws, so the name is checked first; a valid name with no
        // store just gives false.
        EXPECT_THROW((void)ajustes::guardar_secreto(nombre, "k", nullptr),
                     ajustes::SecretoDesconocido);
        EXPECT_THROW((void)ajustes::leer_secreto(nombre, &almacen), ajustes::SecretoDesconocido);
        EXPECT_THROW((void)ajustes::hay_secreto(nombre, nullptr), ajustes::SecretoDesconocido);
    }
    EXPECT_EQ(almacen.cambios_pedidos(), 0);
}

TEST(Secretos, LecturaDeCadaEsquema) {
    struct Caso {
        const char* que;
        Entradas entradas;
        std::string esperada;
    };
    // The own target wins over the earlier scheme, and an entry of another user is passed over,
    // not returned. A blob is read as UTF-16 first, honouring a mark: FE FF 00 6B 00 F1 is
    // big-endian "kñ". Three bytes cannot be UTF-16, so "abc" is read as UTF-8. An undecodable
    // entry does not end the search: with the single byte C3 under the own target, the earlier
    // scheme still supplies k-vieja. Blobs holding zero bytes are given with their length, because
    // a plain literal would stop at the first zero.
    const Caso casos[] = {
        {"destino propio", {{PROPIO, de("anthropic", "k-propia")}}, "k-propia"},
        {"blancos alrededor", {{PROPIO, de("anthropic", " \tk-propia\r\n")}}, "k-propia"},
        {"destino propio de otro usuario, sin copia", {{PROPIO, de("gemini", "ajena")}}, ""},
        {"usuario que difiere en mayúsculas", {{PROPIO, de("Anthropic", "ajena")}}, ""},
        {"destino propio de otro usuario, con copia",
         {{PROPIO, de("gemini", "ajena")}, {COPIA, de("anthropic", "k-copia")}},
         "k-copia"},
        {"solo el esquema anterior", {{"Vendrasil", de("anthropic", "k-vieja")}}, "k-vieja"},
        {"esquema anterior compuesto",
         {{"Vendrasil", de("gemini", "ajena")},
          {"anthropic@Vendrasil", de("anthropic", "k-vieja")}},
         "k-vieja"},
        {"los dos esquemas",
         {{"Vendrasil", de("anthropic", "k-vieja")}, {PROPIO, de("anthropic", "k-propia")}},
         "k-propia"},
        {"UTF-16 con marca little-endian",
         {{PROPIO, {.usuario = "anthropic", .blob = std::string("\xFF\xFE", 2) + utf16("ñ")}}},
         "ñ"},
        {"UTF-16 con marca big-endian",
         {{PROPIO, {.usuario = "anthropic", .blob = std::string("\xFE\xFF\x00k\x00\xF1", 6)}}},
         "kñ"},
        {"UTF-8 de largo impar", {{PROPIO, {.usuario = "anthropic", .blob = "abc"}}}, "abc"},
        {"UTF-8 con un sustituto suelto en UTF-16",
         {{PROPIO, {.usuario = "anthropic", .blob = std::string("\x00\xD8", 2)}}},
         ""},
        {"ni UTF-16 ni UTF-8",
         {{PROPIO, {.usuario = "anthropic", .blob = "\xFF\xFE\xFF"}},
          {"Vendrasil", de("gemini", "ajena")}},
         ""},
        {"ilegible en el propio, legible en el anterior",
         {{PROPIO, {.usuario = "anthropic", .blob = "\xC3"}},
          {"Vendrasil", de("anthropic", "k-vieja")}},
         "k-vieja"},
    };
    for (const auto& caso : casos) {
        AlmacenEnMemoria almacen(caso.entradas);
        EXPECT_EQ(ajustes::leer_secreto("anthropic", &almacen), caso.esperada) << caso.que;
        // The two calls must agree: a secret exists exactly when reading it gives text, so an
        // undecodable entry counts as absent.
        EXPECT_EQ(ajustes::hay_secreto("anthropic", &almacen), !caso.esperada.empty()) << caso.que;
        EXPECT_EQ(almacen.entradas(), caso.entradas) << caso.que << ": leer no cambia nada";
    }
}

TEST(Secretos, FallosDelAlmacenAlLeerDanTextoVacio) {
    AlmacenEnMemoria almacen({{PROPIO, de("anthropic", "k-propia")}});
    // The function decides for each operation and target: 0 lets it through and another number
    // makes it fail with that code. Here everything fails, and the caller gets an empty text, not
    // an exception.
    almacen.fallar_cuando([](Operacion, std::string_view) { return 1312; });
    EXPECT_EQ(ajustes::leer_secreto("anthropic", &almacen), "");
    EXPECT_EQ(ajustes::leer_secreto("anthropic", nullptr), "");

    // A failure of the own target still lets the earlier scheme answer.
    AlmacenEnMemoria medio({{"Vendrasil", de("anthropic", "k-vieja")}});
    medio.fallar_cuando(
        [](Operacion, std::string_view objetivo) { return objetivo == PROPIO ? 31 : 0; });
    EXPECT_EQ(ajustes::leer_secreto("anthropic", &medio), "k-vieja");
}

TEST(Secretos, GuardarCopiaLoAnteriorYEscribeElFormatoDeLaFamilia) {
    struct Caso {
        const char* que;
        Entradas antes;
        std::string valor;
        Entradas despues;
    };
    // Whatever occupied the own target is first copied whole under its user's name, then replaced.
    // The copy keeps the user, the bytes and the foreign comment, and needs no decoding, so even
    // an unreadable blob survives. Entries of the earlier scheme stay where they are.
    const Caso casos[] = {
        {"almacén vacío, blancos y salto de línea alrededor",
         {},
         "  sk-nueva\r\n",
         {{PROPIO, nuestra("anthropic", "sk-nueva")}}},
        {"clave anterior del mismo secreto",
         {{PROPIO, de("anthropic", "sk-vieja")}},
         "sk-nueva",
         {{PROPIO, nuestra("anthropic", "sk-nueva")}, {COPIA, de("anthropic", "sk-vieja")}}},
        {"el destino lo tenía otro usuario",
         {{PROPIO, de("gemini", "ajena")}},
         "sk-nueva",
         {{PROPIO, nuestra("anthropic", "sk-nueva")},
          {"gemini@Vendrasil - anthropic", de("gemini", "ajena")}}},
        {"lo anterior, ilegible, se copia tal cual",
         {{PROPIO, {.usuario = "anthropic", .blob = "\xFF\xFE\xFF"}}},
         "sk-nueva",
         {{PROPIO, nuestra("anthropic", "sk-nueva")},
          {COPIA, {.usuario = "anthropic", .blob = "\xFF\xFE\xFF"}}}},
        {"el esquema anterior no se toca",
         {{"Vendrasil", de("anthropic", "k-vieja")}},
         "ñ€😀",
         {{"Vendrasil", de("anthropic", "k-vieja")}, {PROPIO, nuestra("anthropic", "ñ€😀")}}},
    };
    for (const auto& caso : casos) {
        AlmacenEnMemoria almacen(caso.antes);
        EXPECT_TRUE(ajustes::guardar_secreto("anthropic", caso.valor, &almacen)) << caso.que;
        EXPECT_EQ(almacen.entradas(), caso.despues) << caso.que;
        // Blanks are cut off before storing, so "  sk-nueva\r\n" reads back as "sk-nueva".
        EXPECT_EQ(ajustes::leer_secreto("anthropic", &almacen),
                  plataforma::utf8::recortar(caso.valor))
            << caso.que;
    }
    // Pins the encoding itself, since the cases above build their expected entries with the same
    // conversion. In little-endian order ñ is F1 00, € (U+20AC) is AC 20, and the emoji takes the
    // surrogate pair D83D DE00, four bytes: eight in all.
    EXPECT_EQ(utf16("ñ€😀"), std::string("\xF1\x00\xAC\x20\x3D\xD8\x00\xDE", 8));
}

TEST(Secretos, GuardarFallaConElAlmacen) {
    struct Caso {
        const char* que;
        std::function<int(Operacion, std::string_view)> fallo;
        Entradas despues;
    };
    // The cases follow the order of the steps: read the old entry, write the copy, write the new
    // key. A failure in either of the first two leaves the store as it was, so the old key is
    // never overwritten without a copy. In the third the copy is already there and remains beside
    // the untouched old key.
    const Caso casos[] = {
        {"no se puede leer lo anterior",
         [](Operacion op, std::string_view) { return op == Operacion::leer ? 1312 : 0; },
         {{PROPIO, de("anthropic", "sk-vieja")}}},
        {"no se puede escribir la copia",
         [](Operacion op, std::string_view o) {
             return op == Operacion::escribir && o == COPIA ? 5 : 0;
         },
         {{PROPIO, de("anthropic", "sk-vieja")}}},
        {"no se puede escribir el destino propio",
         [](Operacion op, std::string_view o) {
             return op == Operacion::escribir && o == PROPIO ? 5 : 0;
         },
         {{PROPIO, de("anthropic", "sk-vieja")}, {COPIA, de("anthropic", "sk-vieja")}}},
    };
    for (const auto& caso : casos) {
        AlmacenEnMemoria almacen({{PROPIO, de("anthropic", "sk-vieja")}});
        almacen.fallar_cuando(caso.fallo);
        EXPECT_FALSE(ajustes::guardar_secreto("anthropic", "sk-nueva", &almacen)) << caso.que;
        EXPECT_EQ(almacen.entradas(), caso.despues) << caso.que;
    }
    // With no store nothing can be saved or deleted, so even an empty value gives false.
    EXPECT_FALSE(ajustes::guardar_secreto("anthropic", "sk-nueva", nullptr));
    EXPECT_FALSE(ajustes::guardar_secreto("anthropic", "", nullptr));
}

TEST(Secretos, GuardarVacioBorraLasDosEntradasDelNombreYNadaMas) {
    // Entries that look related but must survive: the earlier scheme, a copy that belongs to
    // another user, and the own target of another secret.
    const Entradas otras{{"Vendrasil", de("anthropic", "k-vieja")},
                         {"gemini@Vendrasil - anthropic", de("gemini", "ajena")},
                         {"Vendrasil - gemini", de("gemini", "g")}};
    struct Caso {
        const char* que;
        Entradas propias;
        Entradas despues;
    };
    // Deletion also depends on the user: an own target held by gemini stays, while the copy that
    // belongs to anthropic goes. Finding nothing to delete is still a success.
    const Caso casos[] = {
        {"propia y copia", {{PROPIO, de("anthropic", "a")}, {COPIA, de("anthropic", "b")}}, {}},
        {"solo la copia", {{COPIA, de("anthropic", "b")}}, {}},
        {"el destino propio es de otro usuario",
         {{PROPIO, de("gemini", "ajena")}, {COPIA, de("anthropic", "b")}},
         {{PROPIO, de("gemini", "ajena")}}},
        {"nada que borrar", {}, {}},
    };
    // A value made only of blanks is empty once trimmed, so it deletes instead of storing blanks.
    for (const std::string vacio : {"", "  \n\t"}) {
        for (const auto& caso : casos) {
            Entradas antes = otras;
            // insert does not replace existing keys; none of the cases shares a target with otras,
            // so each entry gets in.
            antes.insert(caso.propias.begin(), caso.propias.end());
            Entradas despues = otras;
            despues.insert(caso.despues.begin(), caso.despues.end());
            AlmacenEnMemoria almacen(antes);
            EXPECT_TRUE(ajustes::guardar_secreto("anthropic", vacio, &almacen)) << caso.que;
            EXPECT_EQ(almacen.entradas(), despues) << caso.que;
            // The earlier scheme still answers: removing it is the user's decision.
            EXPECT_TRUE(ajustes::hay_secreto("anthropic", &almacen)) << caso.que;
        }
    }
    AlmacenEnMemoria roto({{PROPIO, de("anthropic", "a")}});
    roto.fallar_cuando(
        [](Operacion op, std::string_view) { return op == Operacion::borrar ? 5 : 0; });
    // Unlike a failed write, a refused deletion does not turn the answer into false.
    EXPECT_TRUE(ajustes::guardar_secreto("anthropic", "", &roto));
}

TEST(Secretos, MigrarCopiaSoloLoQueFaltaEnSuDestino) {
    AlmacenEnMemoria vacio;
    EXPECT_TRUE(ajustes::migrar_secretos(&vacio).empty());
    // With nothing to migrate, no change is even requested from the store.
    EXPECT_EQ(vacio.cambios_pedidos(), 0);

    // One entry per outcome: mistral's write is made to fail, gemini can be copied, and anthropic
    // already has an entry under its own target.
    AlmacenEnMemoria almacen({{"Vendrasil", de("mistral", "m-vieja")},
                              {"gemini@Vendrasil", de("gemini", "g-vieja")},
                              {"anthropic@Vendrasil", de("anthropic", "a-vieja")},
                              {PROPIO, de("anthropic", "a-nueva")}});
    almacen.fallar_cuando([](Operacion op, std::string_view o) {
        return op == Operacion::escribir && o == "Vendrasil - mistral" ? 5 : 0;
    });
    // The result names only the secrets that were really copied, so neither the failed one nor the
    // one already in place appears.
    EXPECT_EQ(ajustes::migrar_secretos(&almacen), std::vector<std::string>{"gemini"});
    EXPECT_EQ(ajustes::leer_secreto("gemini", &almacen), "g-vieja");
    // The migrated entry carries the hub's own comment, so it is a newly written entry and not a
    // raw copy of the old one.
    EXPECT_EQ(almacen.entradas().at("Vendrasil - gemini"), nuestra("gemini", "g-vieja"));
    // The existing key wins over the older a-vieja and is not rewritten, as its foreign comment
    // shows.
    EXPECT_EQ(almacen.entradas().at(PROPIO), de("anthropic", "a-nueva"));
    // Migration copies and does not move: the old entries stay for whatever still reads them.
    EXPECT_TRUE(almacen.entradas().contains("gemini@Vendrasil"));
    EXPECT_TRUE(almacen.entradas().contains("Vendrasil"));
}

TEST(Llavero, DecodificacionDeBlobs) {
    // An empty text and no value are different answers: a lone byte-order mark is a valid empty
    // text, while no value means that neither encoding fits. The four bytes 3D D8 00 DE are the
    // units D83D and DE00, which combine as 10000 + F400 + 200 (hexadecimal) into U+1F600; with
    // the units swapped they are not valid UTF-16.
    const std::pair<std::string, std::optional<std::string>> casos[] = {
        {"", ""},
        {std::string("k\x00", 2), "k"},
        {std::string("\xFF\xFE", 2), ""},
        {std::string("\x3D\xD8\x00\xDE", 4), "😀"},
        {std::string("\x00\xDE\x3D\xD8", 4), std::nullopt},  // pair reversed, not UTF-8
        {std::string("\x3D\xD8", 2), std::nullopt},          // lone high surrogate
        {"\xC3\xB1", "\xEB\x87\x83"},  // UTF-16 wins when both read: U+B1C3, not "ñ"
        {"\xC3", std::nullopt},        // odd length and not UTF-8 either
    };
    for (const auto& [blob, texto] : casos) {
        EXPECT_EQ(llavero::detalle::de_blob(blob), texto) << testing::PrintToString(blob);
    }
    // The other direction refuses as well: text that is not UTF-8 gives no blob, not a damaged
    // one.
    EXPECT_EQ(llavero::detalle::a_blob("\xC3"), std::nullopt);
}

}  // namespace
