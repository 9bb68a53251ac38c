/*
 * Tests the path from the signed text of a manifest to the list of Publicada, then the signing
 * program and the comparison of versions. Contents are built as JSON with entrada, signed by
 * firmado with the test private key and read by leer with the matching public key, so a refusal
 * comes from what the test altered and not from the key. A bad document is refused whole, with an
 * exception whose text rechazo returns, while a bad entry inside a good document is just left out.
 * The signing program is run as a separate process and its output goes through the same reader.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "herramientas/firmar-manifiesto/firmante.h"
#include "hub/nucleo/manifiesto.h"
#include "plataforma/procesos.h"
#include "pruebas/apoyo/claves.h"
#include "vendrasil/ajustes_compilacion.h"
#include "vendrasil_comun/sobre.h"

namespace {

namespace manifiesto = hub::nucleo::manifiesto;
using manifiesto::Numero;
using manifiesto::Publicada;
using nlohmann::json;

constexpr const char* SHA = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

// A well-formed entry without size or news, which read back as 0 and an empty text. Tests spoil
// one field at a time from here.
json entrada(std::string clave, std::string version, std::string url = "https://x.example/i.exe") {
    return {{"clave", std::move(clave)},
            {"version", std::move(version)},
            {"url", std::move(url)},
            {"sha256", SHA}};
}

std::string firmado(const json& contenido) {
    return herramientas::firmante::Firmante(pruebas::claves::privada()).sobre_firmado(contenido);
}

// Takes the test public key explicitly; manifiesto::leer is the one that uses the key of the
// build.
std::vector<Publicada> leer(std::string_view crudo) {
    return manifiesto::detalle::leer_con_clave(crudo, pruebas::claves::publica_b64());
}

// The message of the ManifiestoInvalido that reading `crudo` raises.
std::string rechazo(std::string_view crudo) {
    // Only ManifiestoInvalido is caught, so an exception of another type escapes and fails the
    // test. The text in brackets returned on success cannot be mistaken for one of the messages.
    try {
        (void)leer(crudo);
    } catch (const manifiesto::ManifiestoInvalido& error) {
        return error.what();
    }
    return "(aceptado)";
}

constexpr std::string_view FIRMA_AJENA =
    "la firma no es de Vendrasil: alguien publicó ese manifiesto sin la clave privada, o lo "
    "cambiaron después de firmarlo";

TEST(Manifiesto, RechazaElDocumentoConSuMensaje) {
    const std::string valido = firmado({{"aplicaciones", json::array({entrada("brelo", "2.0")})}});
    std::string cambiado = valido;
    // Same length and still valid JSON, so only the signature can tell that the version changed
    // after signing.
    cambiado.replace(cambiado.find("2.0"), 3, "2.1");
    // The signature alone fills the maximum size, so the text around it takes the document past
    // the limit.
    const std::string grande =
        R"({"contenido":{},"firma":")" + std::string(manifiesto::TAMANO_MAXIMO, 'A') + "\"}";
    // The shape is judged before the signature: contenido must be an object and firma a string. An
    // empty firma has the right shape, so it is refused as a signature, and so is a lone surrogate
    // inside contenido.
    const std::pair<std::string, std::string> casos[] = {
        {"[1, 2]", "el manifiesto no es un objeto"},
        {"\"texto\"", "el manifiesto no es un objeto"},
        {"{}", "el manifiesto no trae contenido y firma"},
        {R"({"contenido": {}})", "el manifiesto no trae contenido y firma"},
        {R"({"contenido": {}, "firma": 5})", "el manifiesto no trae contenido y firma"},
        {R"({"contenido": [], "firma": "x"})", "el manifiesto no trae contenido y firma"},
        {R"({"contenido": null, "firma": "x"})", "el manifiesto no trae contenido y firma"},
        {R"({"contenido": {}, "firma": ""})", std::string(FIRMA_AJENA)},
        {R"({"contenido": {"a": "\ud800"}, "firma": ""})", std::string(FIRMA_AJENA)},
        {cambiado, std::string(FIRMA_AJENA)},
        {grande, "el manifiesto es demasiado grande: pasa de 8 MiB"},
    };
    for (const auto& [crudo, mensaje] : casos) {
        EXPECT_EQ(rechazo(crudo), mensaje) << crudo.substr(0, 60);
    }
    EXPECT_EQ(rechazo(valido), "(aceptado)");
}

TEST(Manifiesto, LoQueNoEsJsonLlevaLaCausaDelLector) {
    // The first case would be accepted but for the byte order mark in front. The million open
    // brackets must end in an ordinary error and not exhaust the stack, and a repeated member is
    // refused rather than letting one of the two win.
    const std::string casos[] = {
        "\xEF\xBB\xBF" + firmado(json::object()),
        std::string(1'000'000, '['),
        R"({"contenido": {}, "contenido": {}, "firma": ""})",
        "{\"contenido\": {}, \"firma\": \"\xFF\"",
        "",
    };
    for (const auto& crudo : casos) {
        try {
            (void)leer(crudo);
            ADD_FAILURE() << "aceptó " << crudo.substr(0, 40);
        } catch (const manifiesto::ManifiestoInvalido& error) {
            EXPECT_TRUE(std::string_view(error.what()).starts_with("no es JSON: ")) << error.what();
            // The prefix is 12 characters long, so a longer message means that a cause follows it.
            EXPECT_GT(std::string_view(error.what()).size(), 12U);
            // rethrow_if_nested does nothing when no exception is nested, and then this check
            // fails, so the original reader error must travel inside.
            EXPECT_THROW(std::rethrow_if_nested(error), vendrasil_comun::sobre::NoEsJson);
        }
    }
}

TEST(Manifiesto, LaClaveDeLaCompilacionNoAceptaLaDePrueba) {
    // The signature is good for the test key, so the refusal shows that the key of the build is a
    // different one.
    const std::string crudo = firmado({{"aplicaciones", json::array({entrada("brelo", "2.0")})}});
    try {
        (void)manifiesto::leer(crudo);
        ADD_FAILURE() << "aceptó un manifiesto firmado con la clave de prueba";
    } catch (const manifiesto::ManifiestoInvalido& error) {
        EXPECT_EQ(error.what(), FIRMA_AJENA);
    }
}

TEST(Manifiesto, ElUtf8InvalidoYLosSustitutosSueltosSoloCuentanDentroDeLoFirmado) {
    const std::string valido = firmado({{"aplicaciones", json::array({entrada("quima", "1.0")})}});
    // The second text is the six-character escape, not the surrogate itself, so one case tests raw
    // bytes and the other what the parser makes of an escape.
    for (const std::string_view malo : {"\xFF\xFE", R"(\ud800)"}) {
        // Outside `contenido` the text changes nothing that is signed.
        std::string fuera = valido;
        // Position 1 is just after the opening brace, so the note becomes the first member of the
        // envelope, beside contenido.
        fuera.insert(1, "\"nota\":\"" + std::string(malo) + "\",");
        EXPECT_EQ(leer(fuera).size(), 1U) << malo;
        std::string dentro = valido;
        dentro.replace(dentro.find("quima"), 1, malo);
        EXPECT_EQ(rechazo(dentro), FIRMA_AJENA) << malo;
    }
}

TEST(Manifiesto, LaFirmaCubreElContenidoParseadoNoSuTexto) {
    // The second entry is there for its accented letter, which the rewritten text escapes. It has
    // no version, url or digest, so it is signed but not published, and the count expected below
    // is 1.
    const json contenido = {
        {"aplicaciones", json::array({entrada("dunio", "0.2"), {{"clave", "Dúnio"}}})}};
    const auto sobre = json::parse(firmado(contenido));
    const std::string firma = sobre["firma"];
    // Members in another order, with blanks, line breaks and escaped accents.
    const std::string reescrito =
        "{\n  \"otro\": [1, 2],\n  \"firma\": \"" + firma +
        "\",\n  \"contenido\": {\"aplicaciones\": [ {\"version\": \"0.2\", \"url\": "
        "\"https://x.example/i.exe\", \"sha256\": \"" +
        SHA + "\", \"clave\": \"dunio\"}, {\"clave\": \"D\\u00fanio\"} ]}\n}\n";
    EXPECT_EQ(leer(reescrito).size(), 1U);
}

TEST(Manifiesto, DejaFueraLasEntradasMalFormadasYConservaElOrden) {
    // Expected to be cleaned and kept: blanks are trimmed, key and digest go to lower case, and
    // the size is read from text. The url keeps its case, though its scheme is accepted in
    // capitals, and the unknown field is ignored.
    json con_mayusculas = entrada("  HUB ", " 0.0.22 ", " HTTPS://Descargas.example/Hub.exe ");
    con_mayusculas["sha256"] =
        "  9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08 ";
    con_mayusculas["tamano"] = " 1234 ";
    con_mayusculas["novedades"] = "  Corrige la impresión.\n";
    con_mayusculas["otro_campo"] = {1, 2};
    json sin_sha = entrada("quima", "1.0");
    sin_sha["sha256"] = " ";
    json tamano_abc = entrada("tesmo", "1.0");
    tamano_abc["tamano"] = "abc";
    json sin_url = entrada("trasko", "1.0");
    sin_url.erase("url");
    json version_numero = entrada("pelvo", "x");
    version_numero["version"] = 2.5;
    json clave_nula = entrada("x", "1.0");
    clave_nula["clave"] = nullptr;
    // Values that are not objects, an unknown key, a plain http url, a blank digest, a size that
    // is no number, a missing url and a null key each drop just their own entry. The numeric
    // version 2.5 becomes text, and both brelo entries stay, in their order, since duplicates are
    // not merged.
    const json contenido = {
        {"aplicaciones",
         json::array({5, "brelo", entrada("brelo", "2.0"), entrada("desconocida", "1.0"),
                      entrada("velma", "1.0", "http://x.example/v.exe"), sin_sha, tamano_abc,
                      sin_url, con_mayusculas, clave_nula, version_numero,
                      entrada("brelo", "1.9")})},
        {"publicado", "2026-12-01"}};
    const std::vector<Publicada> esperadas = {
        {"brelo", "2.0", "https://x.example/i.exe", SHA, 0, ""},
        {"hub", "0.0.22", "HTTPS://Descargas.example/Hub.exe", SHA, 1234, "Corrige la impresión."},
        {"pelvo", "2.5", "https://x.example/i.exe", SHA, 0, ""},
        {"brelo", "1.9", "https://x.example/i.exe", SHA, 0, ""},
    };
    const auto publicadas = leer(firmado(contenido));
    EXPECT_EQ(publicadas, esperadas);
    ASSERT_EQ(publicadas.size(), 4U);
    // The hub's own entry is accepted although it has no application behind it, so callers must
    // expect a null pointer here.
    EXPECT_EQ(publicadas[1].aplicacion(), nullptr);
    ASSERT_NE(publicadas[0].aplicacion(), nullptr);
    EXPECT_EQ(publicadas[0].aplicacion()->nombre, "Brelo 2.0");
}

TEST(Manifiesto, ElTamanoSeHaceEnteroOLaEntradaCae) {
    // Null, false, zero and empty values count as 0, and fractions are cut toward zero, so -3.5
    // gives -3. Text may have blanks around it and one sign, but otherwise digits only; a text of
    // just blanks is refused, unlike the empty one. Whatever does not fit in 64 signed bits drops
    // the entry instead of wrapping around.
    const std::vector<std::pair<json, std::optional<std::int64_t>>> casos = {
        {nullptr, 0},
        {0, 0},
        {0.0, 0},
        {false, 0},
        {"", 0},
        {json::array(), 0},
        {json::object(), 0},
        {true, 1},
        {1234, 1234},
        {"1234", 1234},
        {" +1234\t", 1234},
        {"-0", 0},
        {12.9, 12},
        {-0.5, 0},
        // A size is not checked for sense: a negative one stays as published.
        {-5, -5},
        {"-5", -5},
        {-3.5, -3},
        {9223372036854775807LL, 9223372036854775807LL},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"12.5", std::nullopt},
        {"abc", std::nullopt},
        {" ", std::nullopt},
        {"1 2", std::nullopt},
        {"+-5", std::nullopt},
        {"--5", std::nullopt},
        {json::array({1}), std::nullopt},
        {json::object({{"a", 1}}), std::nullopt},
        // Beyond what the field holds.
        {1e300, std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {18446744073709551615ULL, std::nullopt},
        {"9223372036854775808", std::nullopt},
        {vendrasil_comun::sobre::entero_grande("123456789012345678901234567890"), std::nullopt},
    };
    json aplicaciones = json::array();
    for (std::size_t i = 0; i < casos.size(); ++i) {
        // The index serves as the version, so each result can be matched to its case even though
        // refused entries vanish from the list.
        json una = entrada("miravol", std::to_string(i));
        una["tamano"] = casos[i].first;
        aplicaciones.push_back(una);
    }
    std::map<std::string, std::int64_t> leidos;
    // The signature covers "Infinity"; the text carries a number too large for a double.
    std::string crudo = firmado({{"aplicaciones", aplicaciones}});
    // This has to come after signing. The reader must turn the number back into infinity for the
    // signature to hold; otherwise leer would throw and no case would be checked.
    crudo.replace(crudo.find("Infinity"), 8, "1e400");
    for (const auto& publicada : leer(crudo)) {
        leidos[publicada.version] = publicada.tamano;
    }
    for (std::size_t i = 0; i < casos.size(); ++i) {
        // An entry that is absent from the result counts as nullopt, which is how the table marks
        // a dropped one.
        const auto it = leidos.find(std::to_string(i));
        const auto leido = it != leidos.end() ? std::optional(it->second) : std::nullopt;
        EXPECT_EQ(leido, casos[i].second) << casos[i].first.dump();
    }
}

TEST(FirmarManifiesto, ElProgramaFirmaLoQueElLectorAcepta) {
    const pruebas::CarpetaTemporal carpeta;
    // The digest is written in capitals and comes back as ab12: the reader lowers its case and
    // does not ask for the full length of a SHA-256.
    pruebas::escribir_archivo(carpeta / "contenido.json",
                              R"({"aplicaciones": [{"clave": "zarvel", "version": "3.1", )"
                              R"("url": "https://x.example/z.exe", "sha256": "AB12"}]})");
    const std::string programa = VENDRASIL_FIRMAR_MANIFIESTO;
    const std::string clave = pruebas::claves::privada().string();
    const auto a_archivo =
        plataforma::ejecutar({programa, "--clave", clave, (carpeta / "contenido.json").string(),
                              (carpeta / "sobre.json").string()},
                             {.limite = std::chrono::seconds(30), .capturar = true});
    ASSERT_EQ(a_archivo.codigo, 0) << a_archivo.errores;
    const std::vector<Publicada> esperadas = {
        {"zarvel", "3.1", "https://x.example/z.exe", "ab12", 0, ""}};
    EXPECT_EQ(leer(pruebas::leer_archivo(carpeta / "sobre.json")), esperadas);

    // Without paths the program reads the content from standard input and writes the envelope to
    // standard output. The bytes must equal those of the file, so signing the same content twice
    // with one key gives the same result.
    const auto por_tubo = plataforma::ejecutar(
        {programa, "--clave", clave}, {.limite = std::chrono::seconds(30),
                                       .entrada = pruebas::leer_archivo(carpeta / "contenido.json"),
                                       .capturar = true});
    ASSERT_EQ(por_tubo.codigo, 0) << por_tubo.errores;
    EXPECT_EQ(por_tubo.salida, pruebas::leer_archivo(carpeta / "sobre.json"));

    // Code 2 is for missing arguments and 1 for a key that cannot be used, be it a missing file or
    // one that holds no key. The input is always a valid "{}", so it is not what fails.
    const std::pair<std::vector<std::string>, int> fallos[] = {
        {{programa}, 2},
        {{programa, "--clave"}, 2},
        {{programa, "--clave", (carpeta / "no_existe.pem").string()}, 1},
        {{programa, "--clave", (carpeta / "contenido.json").string()}, 1},
    };
    for (const auto& [orden, codigo] : fallos) {
        const auto resultado = plataforma::ejecutar(
            orden, {.limite = std::chrono::seconds(30), .entrada = "{}", .capturar = true});
        EXPECT_EQ(resultado.codigo, codigo) << orden.back();
        EXPECT_FALSE(resultado.errores.empty());
        // On failure standard output must stay empty, so whoever reads the pipe does not get part
        // of an envelope.
        EXPECT_TRUE(resultado.salida.empty());
    }
}

TEST(Manifiesto, SinAplicacionesNoPublicaNada) {
    // These are properly signed, so a missing or wrongly typed list is no error: it reads as an
    // empty one. A single object in place of the array is not taken for a list of one.
    for (const json& contenido :
         {json::object(), json{{"aplicaciones", 5}}, json{{"aplicaciones", "brelo"}},
          json{{"aplicaciones", {{"clave", "brelo"}}}}, json{{"aplicaciones", nullptr}}}) {
        EXPECT_TRUE(leer(firmado(contenido)).empty()) << contenido.dump();
    }
}

TEST(Manifiesto, LaDireccionEsLaDelServidorDeEstaCompilacion) {
    const std::string& url = manifiesto::URL_POR_OMISION();
    EXPECT_TRUE(
        url.starts_with(std::string("https://") + vendrasil::compilacion::HOST_ACTUALIZACIONES))
        << url;
    EXPECT_TRUE(url.ends_with("/manifiesto")) << url;
    EXPECT_EQ(manifiesto::ESPERA_SEGUNDOS, 8);
}

TEST(Versiones, ComoNumeros) {
    // The text is split at the dots and each part keeps its digits, joined: "3-beta4" gives 34 and
    // not 3. A part without digits counts as 0, leading zeros do not matter, and Numero holds
    // values that would overflow 64 bits.
    const std::pair<std::string_view, std::vector<Numero>> casos[] = {
        {"1.27.0.0", {1, 27, 0, 0}},
        {"2b3", {23}},
        {"r7", {7}},
        {"1.2.3-beta4", {1, 2, 34}},
        {"1..2", {1, 0, 2}},
        {".", {0, 0}},
        {"", {0}},
        {"  1.2 \t", {1, 2}},
        {"1.01", {1, 1}},
        {"007", {7}},
        {"99999999999999999999999.1", {Numero::de_digitos("99999999999999999999999"), 1}},
    };
    for (const auto& [version, numeros] : casos) {
        EXPECT_EQ(manifiesto::como_numeros(version), numeros) << version;
    }
}

TEST(Versiones, HayNovedad) {
    struct Caso {
        std::string_view instalada;
        std::string_view publicada;
        bool novedad;
    };
    // Parts compare as numbers, so 27 is above 9, and missing ones count as 0, which makes 1.2
    // equal to 1.2.0. A blank installed version is a case apart: "" and "0" have the same numbers,
    // yet there is something new to install.
    const Caso casos[] = {
        {"1.9", "1.27", true},
        {"1.2", "1.2.0", false},
        {"1.2.0", "1.2", false},
        {"1.2.0", "1.2.1", true},
        {"2.0", "1.9.9", false},
        {"", "0", true},
        {"  ", "1.0", true},
        {"1.0", "", false},
        {"1.01", "1.1", false},
        {"99999999999999999999999", "100000000000000000000000", true},
        {"100000000000000000000000", "99999999999999999999999", false},
        {"0.0.21", "0.0.22", true},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(manifiesto::hay_novedad(caso.instalada, caso.publicada), caso.novedad)
            << "'" << caso.instalada << "' → '" << caso.publicada << "'";
    }
}

}  // namespace
