#include <algorithm>
#include <condition_variable>
#include <exception>
#include <iterator>
#include <map>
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

// The applications of a run, each with the harvest of its findings.
using Cosechas = std::vector<std::pair<QString, Cosecha>>;

void escribir_app(std::ostream& salida, const QString& app, const Cosecha& cosecha) {
    const qsizetype bloquean = cosecha.bloquean();
    const qsizetype total = cosecha.total();
    escribir(salida, QStringLiteral("\n=== ") + app + QStringLiteral(" \u2014 ") +
                         QString::number(bloquean) + QStringLiteral(" bloquean, ") +
                         QString::number(total - bloquean) + QStringLiteral(" para revisar ==="));
    for (const auto& falta : cosecha.primeras()) {
        escribir(salida, falta.texto());
    }
    if (total > static_cast<qsizetype>(FALTAS_POR_APP)) {
        escribir(salida, QStringLiteral("     \u2026 y ") +
                             QString::number(total - static_cast<qsizetype>(FALTAS_POR_APP)) +
                             QStringLiteral(" m\u00E1s"));
    }
}

void escribir_informe(std::ostream& salida, const Cosechas& por_app) {
    std::vector<const std::pair<QString, Cosecha>*> orden;
    Cosecha todas(0);
    for (const auto& app : por_app) {
        if (app.second.total() > 0) {
            orden.push_back(&app);
        }
        todas.sumar(Cosecha(app.second));
    }
    std::stable_sort(orden.begin(), orden.end(), [](const auto* una, const auto* otra) {
        return detalle::menor_por_codigo(una->first, otra->first);
    });
    for (const auto* app : orden) {
        escribir_app(salida, app->first, app->second);
    }
    escribir(salida, u'\n' + todas.resumen());
}

qsizetype bloquean_en(const Cosechas& por_app, const QString& app) {
    qsizetype suma = 0;
    for (const auto& [nombre, cosecha] : por_app) {
        suma += nombre == app ? cosecha.bloquean() : 0;
    }
    return suma;
}

void escribir_techos(std::ostream& error, const Cosechas& por_app, const Casa& casa) {
    // The ceilings are read once, so the ones listed are the ones printed.
    const Techos declarados = techos(casa);
    const auto bloquean = [&](const QString& app) { return bloquean_en(por_app, app); };
    const QStringList encima = detalle::sobre_el_techo(bloquean, declarados);
    if (encima.isEmpty()) {
        return;
    }
    const auto escritos = detalle::techos_escritos(casa);
    escribir(error, QStringLiteral("\nPor encima de su techo declarado en techo.json:"));
    for (const auto& app : encima) {
        const auto declarado = std::find_if(declarados.begin(), declarados.end(),
                                            [&](const auto& par) { return par.first == app; });
        const auto escrito = std::find_if(escritos.begin(), escritos.end(),
                                          [&](const auto& par) { return par.first == app; });
        escribir(
            error,
            QStringLiteral("  ") + app + QStringLiteral(": ") + QString::number(bloquean(app)) +
                QStringLiteral(", y tiene declarado ") +
                (escrito != escritos.end() ? escrito->second : QString::number(declarado->second)));
    }
}

// One piece of a run: a file of an application, or (without a file) the logo copies below the
// application's folder, which come after its files.
struct Tarea {
    std::size_t app;
    std::optional<fs::path> archivo;
    std::uintmax_t bytes = 0;  // the file's size when it was listed
};

struct Aplicacion {
    QString nombre;
    fs::path carpeta;
};

// The work of a run: each application's files in path order, then its logo copies.
std::vector<Tarea> tareas_de(const std::vector<Aplicacion>& apps) {
    std::vector<Tarea> tareas;
    for (std::size_t a = 0; a < apps.size(); ++a) {
        const fs::path& carpeta = apps[a].carpeta;
        detalle::recorrer(carpeta, [&](const fs::directory_entry& entrada) {
            std::error_code error;
            if (entrada.is_regular_file(error) && mirable(entrada.path(), carpeta)) {
                const auto bytes = entrada.file_size(error);
                tareas.push_back({a, entrada.path(), error ? 0 : bytes});
            }
        });
        tareas.push_back({a, std::nullopt});
    }
    return tareas;
}

// What a run may hold at once: the bytes of the files being read (each is held a few times over
// while it is prepared, two bytes a character), and the findings read ahead of an earlier file
// that is not finished yet. One file is always read, however large.
constexpr std::uintmax_t BYTES_EN_VUELO = 8ULL * 1024 * 1024;
constexpr std::size_t FALTAS_EN_ESPERA = 4096;

// Does the tasks on as many threads as the machine offers (reading and matching files is the
// whole cost of a run, and the files are independent) and hands each harvest to `entregar` in
// the tasks' order. A task starts only while what is held stays within the bounds above; it keeps
// whole no more findings than `cabida` tells, asked when it starts.
class Cosechadora {
  public:
    using Hacer = std::function<Cosecha(const Tarea&, std::size_t tope)>;
    using Entregar = std::function<void(const Tarea&, Cosecha&&)>;
    using Cabida = std::function<std::size_t(const Tarea&)>;

    Cosechadora(const std::vector<Tarea>& tareas, Hacer hacer, Entregar entregar, Cabida cabida)
        : tareas_(tareas),
          hacer_(std::move(hacer)),
          entregar_(std::move(entregar)),
          cabida_(std::move(cabida)) {}

    void correr() {
        const std::size_t hilos = std::min<std::size_t>(
            std::max(1U, std::thread::hardware_concurrency()), tareas_.size());
        {
            std::vector<std::jthread> ayudantes;
            for (std::size_t h = 1; h < hilos; ++h) {
                ayudantes.emplace_back([this] { trabajar(); });
            }
            trabajar();
        }
        if (fallo_) {
            std::rethrow_exception(fallo_);
        }
    }

  private:
    struct Turno {
        std::size_t indice;
        std::uintmax_t peso;
        std::size_t tope;
    };

    void trabajar() {
        while (const auto turno = tomar()) {
            std::optional<Cosecha> hecha;
            try {
                hecha.emplace(hacer_(tareas_[turno->indice], turno->tope));
            } catch (...) {
                const std::lock_guard guarda(cerrojo_);
                fallo_ = fallo_ ? fallo_ : std::current_exception();
                cambio_.notify_all();
                return;
            }
            dejar(*turno, std::move(*hecha));
        }
    }

    std::optional<Turno> tomar() {
        std::unique_lock guarda(cerrojo_);
        cambio_.wait(guarda, [&] {
            return fallo_ || siguiente_ >= tareas_.size() ||
                   ((en_vuelo_ == 0 || en_vuelo_ + tareas_[siguiente_].bytes <= BYTES_EN_VUELO) &&
                    en_espera_ < FALTAS_EN_ESPERA);
        });
        if (fallo_ || siguiente_ >= tareas_.size()) {
            return std::nullopt;
        }
        const Turno turno{siguiente_, tareas_[siguiente_].bytes, cabida_(tareas_[siguiente_])};
        ++siguiente_;
        en_vuelo_ += turno.peso;
        return turno;
    }

    void dejar(const Turno& turno, Cosecha&& hecha) {
        {
            const std::lock_guard guarda(cerrojo_);
            en_vuelo_ -= turno.peso;
            en_espera_ += hecha.primeras().size();
            hechas_.emplace(turno.indice, std::move(hecha));
            while (!hechas_.empty() && hechas_.begin()->first == entregadas_) {
                en_espera_ -= hechas_.begin()->second.primeras().size();
                entregar_(tareas_[entregadas_], std::move(hechas_.begin()->second));
                hechas_.erase(hechas_.begin());
                ++entregadas_;
            }
        }
        cambio_.notify_all();
    }

    const std::vector<Tarea>& tareas_;
    Hacer hacer_;
    Entregar entregar_;
    Cabida cabida_;
    std::mutex cerrojo_;
    std::condition_variable cambio_;
    std::size_t siguiente_ = 0;
    std::size_t entregadas_ = 0;
    std::uintmax_t en_vuelo_ = 0;
    std::size_t en_espera_ = 0;
    std::map<std::size_t, Cosecha> hechas_;
    std::exception_ptr fallo_;
};

// The harvests of the applications, each keeping `tope` findings whole.
Cosechas revisar_apps(const std::vector<Aplicacion>& apps, const Excepciones& reglas,
                      std::size_t tope) {
    Cosechas por_app;
    for (const auto& app : apps) {
        por_app.emplace_back(app.nombre, Cosecha(tope));
    }
    const auto hacer = [&](const Tarea& tarea, std::size_t cabida) {
        Cosecha cosecha(cabida);
        const auto& app = apps[tarea.app];
        if (tarea.archivo) {
            detalle::revisar_archivo(*tarea.archivo, app.nombre, reglas, cosecha);
        } else {
            for (auto& copia : revisar_activos(app.carpeta, app.nombre, reglas)) {
                cosecha.anadir(std::move(copia));
            }
        }
        return cosecha;
    };
    const auto tareas = tareas_de(apps);
    Cosechadora(
        tareas, hacer,
        [&](const Tarea& tarea, Cosecha&& cosecha) {
            por_app[tarea.app].second.sumar(std::move(cosecha));
        },
        // Once an application has its first findings, the files after them are only counted.
        [&](const Tarea& tarea) { return por_app[tarea.app].second.cabida(); })
        .correr();
    return por_app;
}

Aplicacion aplicacion(const fs::path& escrita) {
    const fs::path carpeta = detalle::sin_puntos(escrita);
    return {texto_de_ruta(carpeta.filename()), carpeta};
}

// The applications of a portfolio, in the order they are walked.
std::vector<Aplicacion> aplicaciones(const fs::path& base, const Casa& casa) {
    const QString propia = casa.nombre();
    std::vector<Aplicacion> apps;
    for (const auto& entrada : detalle::entradas_ordenadas(base.empty() ? fs::path(".") : base)) {
        const QString nombre = texto_de_ruta(entrada.path().filename());
        std::error_code error;
        if (!entrada.is_directory(error) || nombre.startsWith(u'.') || nombre == propia ||
            (nombre.startsWith(u'_') && !es_paquete(entrada.path()))) {
            continue;
        }
        apps.push_back(aplicacion(base / entrada.path().filename()));
    }
    return apps;
}

Informe en_un_informe(Cosechas&& por_app) {
    Informe informe;
    for (auto& [app, cosecha] : por_app) {
        auto faltas = std::move(cosecha).llevarse();
        std::move(faltas.begin(), faltas.end(), std::back_inserter(informe.faltas));
    }
    return informe;
}

Salida revisar_y_escribir(const fs::path& raiz, std::ostream& salida, std::ostream& error,
                          const Casa& casa) {
    std::error_code fallo;
    if (!fs::is_directory(raiz, fallo)) {
        escribir(error, QStringLiteral("No existe: ") + texto_de_ruta(detalle::sin_puntos(raiz)));
        return Salida::no_existe;
    }
    // Only what the report prints is kept: memory stays the same however many findings there are.
    const fs::path base = detalle::sin_puntos(raiz);
    const Cosechas por_app =
        revisar_apps(aplicaciones(base, casa), cargar_excepciones(base, casa), FALTAS_POR_APP);
    escribir_informe(salida, por_app);
    escribir_techos(error, por_app, casa);
    const bool limpio = std::all_of(por_app.begin(), por_app.end(),
                                    [](const auto& app) { return app.second.bloquean() == 0; });
    return limpio ? Salida::cumple : Salida::bloquea;
}

}  // namespace

bool es_paquete(const fs::path& carpeta) {
    std::error_code error;
    return fs::is_regular_file(carpeta / "CMakeLists.txt", error);
}

Informe revisar_app(const fs::path& escrita, const std::optional<Excepciones>& excepciones,
                    const Casa& casa) {
    const Aplicacion app = aplicacion(escrita);
    const Excepciones reglas =
        excepciones ? *excepciones : cargar_excepciones(app.carpeta.parent_path(), casa);
    return en_un_informe(revisar_apps({app}, reglas, SIZE_MAX));
}

Informe revisar_todo(const fs::path& raiz, const Casa& casa) {
    const fs::path base = detalle::sin_puntos(raiz);
    const Excepciones reglas = cargar_excepciones(base, casa);
    return en_un_informe(revisar_apps(aplicaciones(base, casa), reglas, SIZE_MAX));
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
