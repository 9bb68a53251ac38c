// Sentence case costs look-ups only once the phrase table exists: the time per word stays flat as
// titles grow. The reference is splitting and joining the same text at its blanks.
#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include "vendrasil_marca/manual.h"

namespace {

QString titulo_de(int palabras) {
    const QStringList muestra = {"Informe", "De",      "Mensura", "en",  "san", "juan",  "de",
                                 "la",      "maguana", "Parcela", "No.", "12",  "CODIA", "E08"};
    QStringList texto;
    for (int i = 0; i < palabras; ++i) {
        texto.append(muestra[i % muestra.size()]);
    }
    return texto.join(u' ');
}

void titulo_espanol_por_palabras(benchmark::State& estado) {
    const QString texto = titulo_de(static_cast<int>(estado.range(0)));
    benchmark::DoNotOptimize(vendrasil_marca::manual::titulo_espanol(texto));  // builds the table
    for (auto _ : estado) {
        benchmark::DoNotOptimize(vendrasil_marca::manual::titulo_espanol(texto));
    }
    estado.SetComplexityN(estado.range(0));
}
BENCHMARK(titulo_espanol_por_palabras)
    ->RangeMultiplier(8)
    ->Range(8, 4096)
    ->Complexity(benchmark::oN);

void referencia_partir_y_unir(benchmark::State& estado) {
    const QString texto = titulo_de(static_cast<int>(estado.range(0)));
    for (auto _ : estado) {
        benchmark::DoNotOptimize(texto.split(u' ').join(u' '));
    }
    estado.SetComplexityN(estado.range(0));
}
BENCHMARK(referencia_partir_y_unir)->RangeMultiplier(8)->Range(8, 4096)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
