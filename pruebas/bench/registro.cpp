// Walking a file-backed uninstall registry of 1,000 entries (the installed tools and the
// diagnosis), against listing the same folders and reading each values file in the same run.
#include "plataforma/registro.h"

#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "hub/nucleo/instalado.h"

namespace {

namespace fs = std::filesystem;
namespace reg = plataforma::registro;

constexpr int ENTRADAS = 1000;
constexpr std::string_view DESINSTALAR = R"(Software\Microsoft\Windows\CurrentVersion\Uninstall)";

// Display names the catalogue recognises, one per tool in the catalogue's order, in the forms
// the maker's installers write.
constexpr std::array<std::string_view, 9> NOMBRES_DE_LA_CASA{"Brelo 2.0 - Vendrasil 1.0",
                                                             "Quima - Vendrasil 1.0",
                                                             "Vendrasil Tesmo 1.0",
                                                             "Vendrasil Velma 1.0",
                                                             "Dunio - Vendrasil 1.0",
                                                             "Trasko - Vendrasil 1.0",
                                                             "Pelvo Plus 1.0",
                                                             "Miravol - Vendrasil 1.0",
                                                             "Vendrasil Zarvel 1.0"};

// A registry of 1,000 entries, nine of them the maker's, in a fresh folder removed at exit.
class RegistroDeMil {
  public:
    // The random suffix keeps runs that share the temporary folder from writing into each other's
    // registry.
    RegistroDeMil() : carpeta_(fs::temp_directory_path() / ("bench-registro-" + sufijo())) {
        reg::RegistroEnArchivos registro(carpeta_);
        for (int i = 0; i < ENTRADAS; ++i) {
            std::string nombre = "Programa " + std::to_string(i) + " de otra casa";
            // The house's names are spread through the listing at entries 0, 111, 222 and so on up
            // to 888, which give indices 0 to 8. The second condition is needed because 999 is
            // also a multiple of 111: it would ask for index 9, and at() would throw.
            if (i % 111 == 0 && i / 111 < 9) {
                nombre = NOMBRES_DE_LA_CASA.at(static_cast<std::size_t>(i / 111));
            }
            registro.poner_valores(
                reg::Raiz::usuario_actual,
                std::string(DESINSTALAR) + "\\Entrada" + std::to_string(i),
                {{"DisplayName", reg::Valor::cadena(nombre)},
                 {"DisplayVersion", reg::Valor::cadena("1.0." + std::to_string(i))},
                 {"InstallLocation", reg::Valor::cadena("/opt/programa" + std::to_string(i))},
                 {"UninstallString", reg::Valor::cadena("/opt/programa/unins000.exe")},
                 {"EstimatedSize", reg::Valor::dword(1024)}});
        }
    }
    // Uses the overload that reports through an error code, since an exception leaving a
    // destructor would end the program.
    ~RegistroDeMil() {
        std::error_code ignorado;
        fs::remove_all(carpeta_, ignorado);
    }
    // The object owns its folder: a copy would delete it while the other was still using it.
    RegistroDeMil(const RegistroDeMil&) = delete;
    RegistroDeMil& operator=(const RegistroDeMil&) = delete;

    [[nodiscard]] const fs::path& carpeta() const { return carpeta_; }

  private:
    static std::string sufijo() { return std::to_string(std::random_device{}()); }
    fs::path carpeta_;
};

// Built on first use and shared by the benchmarks that only read, so the thousand entries are
// written once. Callers fetch it before their timed loop to keep that writing out of the
// measurement.
const RegistroDeMil& registro_de_mil() {
    static const RegistroDeMil registro;
    return registro;
}

void instaladas(benchmark::State& estado) {
    const reg::RegistroEnArchivos registro(registro_de_mil().carpeta());
    for (auto _ : estado) {
        auto encontradas = hub::nucleo::instalado::instaladas(registro);
        benchmark::DoNotOptimize(encontradas);
        // A walk that missed entries would look fast, so a wrong count turns the result into an
        // error. SkipWithError does not leave the loop by itself, hence the break.
        if (encontradas.size() != 9) {
            estado.SkipWithError("el registro no tiene las nueve entradas de la casa");
            break;
        }
    }
}
BENCHMARK(instaladas)->Unit(benchmark::kMillisecond);

void diagnostico(benchmark::State& estado) {
    const reg::RegistroEnArchivos registro(registro_de_mil().carpeta());
    for (auto _ : estado) {
        auto informe = hub::nucleo::instalado::diagnostico(registro);
        benchmark::DoNotOptimize(informe);
    }
}
BENCHMARK(diagnostico)->Unit(benchmark::kMillisecond);

void referencia_listar_y_leer(benchmark::State& estado) {
    // Follows by hand the layout the file-backed registry gives its keys: a folder for the root,
    // one per key segment, and the values in a file inside each. If that layout changes, this path
    // and the file name below must change with it.
    const fs::path rama = registro_de_mil().carpeta() / "HKEY_CURRENT_USER" / "Software" /
                          "Microsoft" / "Windows" / "CurrentVersion" / "Uninstall";
    for (auto _ : estado) {
        std::size_t bytes = 0;
        for (const auto& entrada : fs::directory_iterator(rama)) {
            std::ifstream archivo(entrada.path() / "valores.json", std::ios::binary);
            std::ostringstream texto;
            texto << archivo.rdbuf();
            // Adding up the sizes gives the loop a result that depends on each reading.
            bytes += texto.str().size();
        }
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(referencia_listar_y_leer)->Unit(benchmark::kMillisecond);

// Adding keys one by one under one parent that already holds N: the time per key must not grow
// with N. Reported per key added.
void crear_entre_hermanas(benchmark::State& estado) {
    const auto hermanas = static_cast<int>(estado.range(0));
    // This benchmark writes, so it uses a folder of its own; adding keys to the shared registry
    // would alter what the others read.
    const fs::path carpeta =
        fs::temp_directory_path() / ("bench-hermanas-" + std::to_string(std::random_device{}()));
    reg::RegistroEnArchivos registro(carpeta);
    for (int i = 0; i < hermanas; ++i) {
        registro.poner_valores(reg::Raiz::usuario_actual, "Padre\\Hermana" + std::to_string(i),
                               {{"N", reg::Valor::dword(1)}});
    }
    // Numbering goes on rising across iterations, so each pass creates a key that did not exist;
    // with 100 sisters the first is Nueva100, then Nueva101. Repeating a name would measure
    // rewriting a key instead. The parent therefore starts with N keys and grows during the run.
    int nueva = hermanas;
    for (auto _ : estado) {
        registro.poner_valores(reg::Raiz::usuario_actual, "Padre\\Nueva" + std::to_string(nueva++),
                               {{"N", reg::Valor::dword(1)}});
    }
    // Clean-up comes after the timed loop, so it does not count towards the time per key.
    std::error_code ignorado;
    fs::remove_all(carpeta, ignorado);
}
// The two sizes are a hundredfold apart, so a cost that depended on the number of sisters would
// show as a clear gap between the two times.
BENCHMARK(crear_entre_hermanas)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
