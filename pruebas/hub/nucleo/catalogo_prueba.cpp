/*
 * Pins the catalogue of tools: its entries and their order, how a key is looked up, and which
 * program names reported by Windows belong to which tool. Both lookups give a pointer that is null
 * when nothing matches, and a helper turns it into text so that the tables can list hits and
 * misses side by side.
 */
#include <gtest/gtest.h>

#include <set>

#include "hub/nucleo/catalogo.h"
#include "hub/nucleo/version.h"

namespace {

namespace catalogo = hub::nucleo::catalogo;

// The text for a miss has parentheses, so it cannot be mistaken for one of the keys, which are
// plain lower-case words.
std::string clave_de(const catalogo::Aplicacion* aplicacion) {
    return aplicacion != nullptr ? aplicacion->clave : "(ninguna)";
}

TEST(Catalogo, NueveEntradasEnSuOrden) {
    std::vector<std::string> claves;
    std::set<std::string> repositorios_de_tesmo_y_velma;
    for (const auto& aplicacion : catalogo::APLICACIONES()) {
        claves.push_back(aplicacion.clave);
        // Tesmo is the one tool that is not charged for.
        EXPECT_EQ(aplicacion.se_cobra, aplicacion.clave != "tesmo") << aplicacion.clave;
        // An invalid regular expression does not throw, it just never matches, so its tool would
        // silently go unrecognised.
        EXPECT_TRUE(aplicacion.patron.isValid()) << aplicacion.clave;
        EXPECT_FALSE(aplicacion.que_hace.empty());
        if (aplicacion.clave == "tesmo" || aplicacion.clave == "velma") {
            repositorios_de_tesmo_y_velma.insert(aplicacion.repositorio);
        }
    }
    EXPECT_EQ(claves, (std::vector<std::string>{"brelo", "quima", "tesmo", "velma", "dunio",
                                                "trasko", "pelvo", "miravol", "zarvel"}));
    // The set merges equal values, so a single element shows that both tools share one repository.
    EXPECT_EQ(repositorios_de_tesmo_y_velma, std::set<std::string>{"Tesmo_APP"});
    EXPECT_EQ(catalogo::APLICACIONES()[0].nombre, "Brelo 2.0");
}

TEST(Catalogo, PorClaveRecortaYPasaAMinusculas) {
    // Blanks are trimmed at the ends only, so "b relo" misses, and the whole key must match, so
    // "brelo2" does too. The hub itself is not in the catalogue.
    const std::pair<std::string_view, std::string_view> casos[] = {
        {"brelo", "brelo"},   {" BRELO ", "brelo"},    {"\tZarvel\n", "zarvel"}, {"", "(ninguna)"},
        {"hub", "(ninguna)"}, {"brelo2", "(ninguna)"}, {"b relo", "(ninguna)"},
    };
    for (const auto& [clave, esperada] : casos) {
        EXPECT_EQ(clave_de(catalogo::por_clave(clave)), esperada) << clave;
    }
}

TEST(Catalogo, ReconoceLosNombresDeWindows) {
    // Case, leading blanks and accents are ignored: "DÚNIO" is dunio. Not all patterns ask for a
    // word end: "Pelvo Plusmarca" and "Vendrasil Tesmonet" match, while "Brelov2" does not. A
    // missing name is treated like an empty one.
    const std::pair<std::optional<std::string_view>, std::string_view> casos[] = {
        {"Brelo 2.0 - Vendrasil 5.4.0.0", "brelo"},
        {"   Brelo 2.0 - Vendrasil 5.4.0.0", "brelo"},
        {"BRELO 2.0 - VENDRASIL 5.4.0.0", "brelo"},
        {"brelo 2.0 - vendrasil 5.4.0.0", "brelo"},
        {"Dunio - Vendrasil 0.1.0.0", "dunio"},
        {"DUNIO - VENDRASIL 0.1.0.0", "dunio"},
        {"Dúnio - Vendrasil 0.1.0.0", "dunio"},
        {"DÚNIO - VENDRASIL", "dunio"},
        {"Miravol - Vendrasil 1.0.0.0", "miravol"},
        {"miravol - vendrasil 1.0.0.0", "miravol"},
        {"Quima 3 (Vendrasil)", "quima"},
        {"Trasko - Vendrasil", "trasko"},
        {"Pelvo Plus", "pelvo"},
        {"Pelvo Plús 2.1 de otra casa", "pelvo"},
        {"PELVO PLÚS", "pelvo"},
        {"Pelvo Plusmarca", "pelvo"},
        {"Vendrasil Tesmo 1.0", "tesmo"},
        {"Vendrasil Tesmonet", "tesmo"},
        {"vendrasil velma", "velma"},
        {"Vendrasil Zarvel 2", "zarvel"},
        // The tool's word must end at a word boundary, letters of any alphabet included.
        {"Brelov2 - Vendrasil", "(ninguna)"},
        {"Brelo_2 - Vendrasil", "(ninguna)"},
        {"Dunioé - Vendrasil", "(ninguna)"},
        {"Miravol2 - Vendrasil", "(ninguna)"},
        // The brand word is required after the tool's word.
        {"Brelo 2.0", "(ninguna)"},
        {"Trasko 1.0.0", "(ninguna)"},
        // The brand must come first for these three.
        {"Tesmo - Vendrasil", "(ninguna)"},
        {"Velma - Vendrasil", "(ninguna)"},
        {"Zarvel - Vendrasil", "(ninguna)"},
        {"VendrasilTesmo", "(ninguna)"},
        // Only a match at the start counts.
        {"Instalador de Brelo 2.0 - Vendrasil", "(ninguna)"},
        {"Nuevo Pelvo Plus", "(ninguna)"},
        {"Pelvo Plu", "(ninguna)"},
        {"", "(ninguna)"},
        {std::nullopt, "(ninguna)"},
        {"Microsoft Visual C++ 2015-2022 Redistributable", "(ninguna)"},
    };
    for (const auto& [nombre, esperada] : casos) {
        EXPECT_EQ(clave_de(catalogo::reconocer(nombre)), esperada) << nombre.value_or("(nada)");
    }
}

// The number is written out here, so raising the hub's version means changing this line as well.
TEST(Catalogo, LaVersionDelHubSonTresNumeros) {
    EXPECT_EQ(hub::VERSION, "0.0.21");
}

}  // namespace
