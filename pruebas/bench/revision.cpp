// Review of a 100 MB installer: a small executable with the brand icon and version information
// followed by 100 MB of packed payload, as an installer stub carries its compressed program.
// Reported: time per review (the signature check runs the signing tool as a child process, so
// most of it is wall time, not this process's CPU); `anonima_kB`, the private memory the process
// gained over the run (the file is read in small pieces, never held whole).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "pruebas/apoyo/sellado.h"
#include "vendrasil_comun/entregable.h"
#include "vendrasil_comun/firma.h"

namespace {

constexpr std::size_t MEGAS = 100;

std::filesystem::path bin() {
    return std::filesystem::canonical("/proc/self/exe").parent_path();
}

long memoria_anonima_kB() {
    std::ifstream estado("/proc/self/status");
    std::string linea;
    while (std::getline(estado, linea)) {
        if (linea.rfind("RssAnon:", 0) == 0) {
            return std::stol(linea.substr(8));
        }
    }
    return -1;
}

// The stub followed by MEGAS megabytes of random bytes, written once per run.
std::filesystem::path instalador(const std::string& fixtura) {
    auto ruta = std::filesystem::temp_directory_path() /
                ("vendrasil-bench-" + std::to_string(::getpid()) + "-" + fixtura);
    std::filesystem::copy_file(bin() / "fixturas/pe" / (fixtura + ".exe"), ruta,
                               std::filesystem::copy_options::overwrite_existing);
    std::ofstream salida(ruta, std::ios::binary | std::ios::app);
    std::mt19937_64 azar(7);
    std::vector<std::uint64_t> bloque(1 << 17);
    for (std::size_t escrito = 0; escrito < MEGAS << 20U; escrito += bloque.size() * 8) {
        for (auto& valor : bloque) {
            valor = azar();
        }
        salida.write(reinterpret_cast<const char*>(bloque.data()),
                     static_cast<std::streamsize>(bloque.size() * 8));
    }
    return ruta;
}

std::filesystem::path certificado(const std::string& nombre) {
    return bin() / "fixturas/pe/certificados" / nombre;
}

// A loopback time-stamping service with the test certificate stands in for the real one, and
// the test CA is trusted.
vendrasil_comun::firma::Opciones sin_red() {
    static const pruebas::ServicioDeSellos servicio(certificado(""));
    return {.sello = servicio.url(),
            .confianza = {"-CAfile", certificado("ca.pem").string(), "-TSA-CAfile",
                          certificado("ca.pem").string()}};
}

void revisar(benchmark::State& estado, const std::string& fixtura, bool firmado) {
    const auto ruta = instalador(fixtura);
    if (firmado) {
        ::setenv("VENDRASIL_FIRMA_PFX", certificado("firmante.pfx").c_str(), 1);
        ::setenv("VENDRASIL_FIRMA_CLAVE", "clave de pruebas", 1);
        if (!vendrasil_comun::firma::firmar(ruta, sin_red()).first) {
            estado.SkipWithError("no se pudo firmar el instalador");
            return;
        }
    }
    const long antes = memoria_anonima_kB();
    for (auto _ : estado) {
        const auto revision = vendrasil_comun::entregable::revisar(
            ruta, {.exigir_firma = firmado, .firma = sin_red()});
        benchmark::DoNotOptimize(revision);
        if (!revision.icono || revision.firmado != firmado) {
            estado.SkipWithError("la revisión no dio lo esperado");
        }
    }
    estado.counters["anonima_kB"] = static_cast<double>(memoria_anonima_kB() - antes);
    std::filesystem::remove(ruta);
}

// With a version resource the search stops in the stub; without one it passes over all 100 MB.
void BM_RevisarInstaladorDe100MB(benchmark::State& estado) {
    revisar(estado, "marca-64", false);
}
void BM_RevisarInstaladorDe100MBSinVersion(benchmark::State& estado) {
    revisar(estado, "sin_version-64", false);
}
// The signature check hashes the whole file.
void BM_RevisarInstaladorDe100MBFirmado(benchmark::State& estado) {
    revisar(estado, "marca-64", true);
}

}  // namespace

BENCHMARK(BM_RevisarInstaladorDe100MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RevisarInstaladorDe100MBSinVersion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RevisarInstaladorDe100MBFirmado)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
