// The checker's C++ reader over one line of escaped quotes ('\'\'\'… or "\"\"\"…), from 100 kB to
// 1.6 MB. Each quote of such a line opens a literal that finds no closer; a reader that tried again
// after each one took seconds at 100 kB and minutes at 400 kB. Reported: time per reading and
// its complexity fitted over the sizes (the goal: linear, "N").
#include <benchmark/benchmark.h>

#include <QString>

#include "vendrasil_marca/vigilante.h"

namespace {

QString linea_de(char16_t comilla, std::int64_t bytes) {
    QString linea;
    linea.reserve(bytes + 8);
    while (linea.size() < bytes) {
        linea += QChar(comilla);
        linea += u'\\';
    }
    return linea + QChar(comilla) + QStringLiteral(" /* x\nint a;\n/**/");
}

void comillas(benchmark::State& estado, char16_t comilla) {
    const QString texto = linea_de(comilla, estado.range(0));
    for (auto _ : estado) {
        benchmark::DoNotOptimize(vendrasil_marca::vigilante::sin_comentarios_cpp(texto));
    }
    estado.SetComplexityN(estado.range(0));
    estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations()) * estado.range(0));
}

void Apostrofos(benchmark::State& estado) {
    comillas(estado, u'\'');
}
void Dobles(benchmark::State& estado) {
    comillas(estado, u'"');
}

BENCHMARK(Apostrofos)->RangeMultiplier(2)->Range(100'000, 1'600'000)->Complexity();
BENCHMARK(Dobles)->RangeMultiplier(2)->Range(100'000, 1'600'000)->Complexity();

}  // namespace

BENCHMARK_MAIN();
