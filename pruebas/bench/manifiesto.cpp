// Reading and verifying a signed manifest of nine entries, against the bare JSON parse of the
// same body measured in the same run.
#include "hub/nucleo/manifiesto.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "herramientas/firmar-manifiesto/firmante.h"

namespace {

// An envelope and the public key that verifies it. They must come from the same key pair, or the
// verified reading would be refused.
struct Manifiesto {
    std::string cuerpo;
    std::string clave;
};

// The static is built on the first call and shared by both benchmarks. Each asks for it before its
// timed loop, so making the key and signing stay out of the figures.
const Manifiesto& manifiesto_de_nueve() {
    static const Manifiesto manifiesto = [] {
        nlohmann::json aplicaciones = nlohmann::json::array();
        for (const auto& aplicacion : hub::nucleo::catalogo::APLICACIONES()) {
            // One entry per application in the catalogue, so the size of the manifest follows the
            // catalogue. The address and digest are only text to be read here; nothing is
            // downloaded.
            aplicaciones.push_back(
                {{"clave", aplicacion.clave},
                 {"version", "2.4.1"},
                 {"url", "https://actualizaciones.vendrasil.example/" + aplicacion.clave + ".exe"},
                 {"sha256", "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"},
                 {"tamano", 48213504},
                 {"novedades", "Corrige la exportación a PDF y mejora la búsqueda de parcelas."}});
        }
        const auto firmante = herramientas::firmante::Firmante::con_clave_nueva();
        return Manifiesto{firmante.sobre_firmado({{"aplicaciones", aplicaciones}}),
                          firmante.clave_publica_b64()};
    }();
    return manifiesto;
}

void leer_y_verificar(benchmark::State& estado) {
    const auto& manifiesto = manifiesto_de_nueve();
    for (auto _ : estado) {
        auto publicadas =
            hub::nucleo::manifiesto::detalle::leer_con_clave(manifiesto.cuerpo, manifiesto.clave);
        benchmark::DoNotOptimize(publicadas);
    }
}
BENCHMARK(leer_y_verificar);

// Parses the envelope text exactly as the verified reading receives it, but checks no signature
// and builds no entries from it.
void referencia_solo_parsear(benchmark::State& estado) {
    const auto& manifiesto = manifiesto_de_nueve();
    for (auto _ : estado) {
        auto documento = nlohmann::json::parse(manifiesto.cuerpo);
        benchmark::DoNotOptimize(documento);
    }
}
BENCHMARK(referencia_solo_parsear);

}  // namespace

BENCHMARK_MAIN();
