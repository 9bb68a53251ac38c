// Release notes lose their marks in time that grows with their length: texts of unclosed italics
// (" *a" repeated), of blank lines before no bullet, and of ordinary marked notes, from 3 KB to
// 3 MB. The complexity fit should read O(N).
#include <benchmark/benchmark.h>

#include <string>

#include "hub/nucleo/novedades.h"

namespace {

std::string repetido(std::string_view pieza, std::int64_t bytes) {
    std::string texto;
    while (static_cast<std::int64_t>(texto.size()) < bytes) {
        texto += pieza;
    }
    return texto;
}

void prosa_de(benchmark::State& estado, std::string_view pieza) {
    const std::string texto = repetido(pieza, estado.range(0));
    for (auto _ : estado) {
        benchmark::DoNotOptimize(hub::nucleo::novedades::a_prosa(texto));
    }
    estado.SetComplexityN(estado.range(0));
    estado.SetBytesProcessed(estado.iterations() * estado.range(0));
}

void cursivas_sin_cerrar(benchmark::State& estado) {
    prosa_de(estado, " *a");
}

void lineas_en_blanco(benchmark::State& estado) {
    prosa_de(estado, "\n\n\n \n");
}

void notas_con_marcas(benchmark::State& estado) {
    prosa_de(estado, "## 1.2.3 — 01/02/2026\n- Un **cambio** con *énfasis* y `codigo`.\n\n");
}

constexpr std::int64_t DESDE = 3 << 10;
constexpr std::int64_t HASTA = 3 << 20;

BENCHMARK(cursivas_sin_cerrar)
    ->RangeMultiplier(10)
    ->Range(DESDE, HASTA)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(lineas_en_blanco)
    ->RangeMultiplier(10)
    ->Range(DESDE, HASTA)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(notas_con_marcas)
    ->RangeMultiplier(10)
    ->Range(DESDE, HASTA)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

BENCHMARK_MAIN();
