#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>
#include <mutex>
#include <thread>

#include "vendrasil_marca/vigilante.h"

namespace vendrasil_marca::vigilante {

namespace {

namespace fs = std::filesystem;

// How many findings of one application are written before the rest is only counted.
constexpr std::size_t FALTAS_POR_APP = 40;

void escribir(std::ostream& flujo, const QString& texto) {
    const QByteArray bytes = texto.toUtf8();
    flujo.write(bytes.constData(), bytes.size());
    flujo.put('\n');
}

void escribir_app(std::ostream& salida, const QString& app, const std::vector<Falta>& faltas) {
    const qsizetype bloquean = detalle::cuantas_bloquean(faltas);
    const auto total = static_cast<qsizetype>(faltas.size());
    escribir(salida, QStringLiteral("\n=== ") + app + QStringLiteral(" \u2014 ") +
                         QString::number(bloquean) + QStringLiteral(" bloquean, ") +
                         QString::number(total - bloquean) + QStringLiteral(" para revisar ==="));
    for (std::size_t i = 0; i < std::min(faltas.size(), FALTAS_POR_APP); ++i) {
        escribir(salida, faltas[i].texto());
    }
    if (faltas.size() > FALTAS_POR_APP) {
        escribir(salida, QStringLiteral("     \u2026 y ") +
                             QString::number(total - static_cast<qsizetype>(FALTAS_POR_APP)) +
                             QStringLiteral(" m\u00E1s"));
    }
}

void escribir_informe(std::ostream& salida, const Informe& informe) {
    PorApp grupos = informe.por_app();
    std::stable_sort(grupos.begin(), grupos.end(), [](const auto& uno, const auto& otro) {
        return detalle::menor_por_codigo(uno.first, otro.first);
    });
    for (const auto& [app, faltas] : grupos) {
        escribir_app(salida, app, faltas);
    }
    escribir(salida, u'\n' + informe.resumen());
}

void escribir_techos(std::ostream& error, const Informe& informe, const Techos& declarados) {
    const QStringList encima = sobre_el_techo(informe, declarados);
    if (encima.isEmpty()) {
        return;
    }
    escribir(error, QStringLiteral("\nPor encima de su techo declarado en techo.json:"));
    const PorApp grupos = informe.por_app();
    for (const auto& app : encima) {
        const auto declarado = std::find_if(declarados.begin(), declarados.end(),
                                            [&](const auto& par) { return par.first == app; });
        escribir(error, QStringLiteral("  ") + app + QStringLiteral(": ") +
                            QString::number(detalle::bloquean_en(grupos, app)) +
                            QStringLiteral(", y tiene declarado ") +
                            QString::number(declarado->second));
    }
}

Salida revisar_y_escribir(const fs::path& raiz, std::ostream& salida, std::ostream& error,
                          const Casa& casa) {
    std::error_code fallo;
    if (!fs::is_directory(raiz, fallo)) {
        escribir(error, QStringLiteral("No existe: ") + texto_de_ruta(detalle::sin_puntos(raiz)));
        return Salida::no_existe;
    }
    const Informe informe = revisar_todo(raiz, casa);
    escribir_informe(salida, informe);
    // The ceilings are read once, so the ones listed are the ones printed.
    escribir_techos(error, informe, techos(casa));
    return informe.limpio() ? Salida::cumple : Salida::bloquea;
}

// The findings of each file, in the files' order, read on as many threads as the machine offers:
// the files are independent and reading and matching them is the whole cost of a run.
std::vector<Falta> revisar_archivos(const std::vector<fs::path>& archivos, const QString& app,
                                    const Excepciones& reglas) {
    std::vector<std::vector<Falta>> por_archivo(archivos.size());
    std::atomic<std::size_t> siguiente{0};
    std::exception_ptr fallo;
    std::mutex cerrojo;
    const auto trabajar = [&] {
        for (std::size_t i = siguiente++; i < archivos.size(); i = siguiente++) {
            try {
                por_archivo[i] = revisar_archivo(archivos[i], app, reglas);
            } catch (...) {
                const std::lock_guard guarda(cerrojo);
                fallo = fallo ? fallo : std::current_exception();
            }
        }
    };
    const std::size_t hilos =
        std::min<std::size_t>(std::max(1U, std::thread::hardware_concurrency()), archivos.size());
    {
        std::vector<std::jthread> ayudantes;
        for (std::size_t h = 1; h < hilos; ++h) {
            ayudantes.emplace_back(trabajar);
        }
        trabajar();
    }
    if (fallo) {
        std::rethrow_exception(fallo);
    }
    std::vector<Falta> faltas;
    for (auto& del_archivo : por_archivo) {
        std::move(del_archivo.begin(), del_archivo.end(), std::back_inserter(faltas));
    }
    return faltas;
}

}  // namespace

bool es_paquete(const fs::path& carpeta) {
    std::error_code error;
    return fs::is_regular_file(carpeta / "CMakeLists.txt", error);
}

Informe revisar_app(const fs::path& escrita, const std::optional<Excepciones>& excepciones,
                    const Casa& casa) {
    const fs::path carpeta = detalle::sin_puntos(escrita);
    const Excepciones reglas =
        excepciones ? *excepciones : cargar_excepciones(carpeta.parent_path(), casa);
    const QString app = texto_de_ruta(carpeta.filename());
    std::vector<fs::path> archivos;
    detalle::recorrer(carpeta, [&](const fs::directory_entry& entrada) {
        std::error_code error;
        if (entrada.is_regular_file(error) && mirable(entrada.path(), carpeta)) {
            archivos.push_back(entrada.path());
        }
    });
    Informe informe{revisar_archivos(archivos, app, reglas)};
    auto copias = revisar_activos(carpeta, app, reglas);
    std::move(copias.begin(), copias.end(), std::back_inserter(informe.faltas));
    return informe;
}

Informe revisar_todo(const fs::path& raiz, const Casa& casa) {
    const fs::path base = detalle::sin_puntos(raiz);
    const Excepciones reglas = cargar_excepciones(base, casa);
    const QString propia = casa.nombre();
    Informe informe;
    for (const auto& entrada : detalle::entradas_ordenadas(base.empty() ? fs::path(".") : base)) {
        const QString nombre = texto_de_ruta(entrada.path().filename());
        std::error_code error;
        if (!entrada.is_directory(error) || nombre.startsWith(u'.') || nombre == propia ||
            (nombre.startsWith(u'_') && !es_paquete(entrada.path()))) {
            continue;
        }
        auto faltas = revisar_app(base / entrada.path().filename(), reglas, casa).faltas;
        std::move(faltas.begin(), faltas.end(), std::back_inserter(informe.faltas));
    }
    return informe;
}

Salida ejecutar(const std::vector<std::string>& argumentos, std::ostream& salida,
                std::ostream& error, const Casa& casa) {
    const fs::path raiz = argumentos.empty() ? casa.cartera() : fs::path(argumentos.front());
    try {
        return revisar_y_escribir(raiz, salida, error, casa);
    } catch (const std::exception& e) {
        escribir(error,
                 QStringLiteral("No se pudo terminar la revisión: ") + QString::fromUtf8(e.what()));
        return Salida::fallo;
    }
}

}  // namespace vendrasil_marca::vigilante
