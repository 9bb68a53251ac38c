#pragma once

#include <array>
#include <chrono>
#include <concepts>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

// The technical log of the family's tools: steps, field names, timings and failures with their
// trace, in a size-rotating UTF-8 file under the application's data folder. Every message passes
// the privacy filter first, so no client data (paths, identity numbers, owners' names) is ever
// written. Writing never lets an error reach the caller. Safe to call from any thread.
namespace vendrasil_comun::registro {

inline constexpr std::uintmax_t TAMANO_MAXIMO = 2097152;
inline constexpr int COPIAS = 3;

// Words that mark a personal-data field, lower case and without accents.
inline constexpr std::array<std::string_view, 7> SENSIBLES = {
    "cedula", "matricula", "solicitante", "propietario", "contacto", "telefono", "rnc"};

// The application's data folder: none (the data root), a folder, or a function giving the folder
// (or none) each time the file is created, for a tool whose folder can change after start.
using FuncionDeCarpeta = std::function<std::optional<std::filesystem::path>()>;
using Carpeta = std::variant<std::monostate, std::filesystem::path, FuncionDeCarpeta>;

// A value put into a message template.
using Valor = std::variant<bool, long long, unsigned long long, double, std::string>;

// Says whose log it is and where it goes, then reopens it. Called once by each tool at start.
void configurar(std::string nombre, std::string version, Carpeta carpeta = {},
                std::string nombre_archivo = "registro.log");

// The log's path: the folder (or the data root), "Registro", the file name. Creates nothing; a
// failure of the folder function or of the data root is raised.
[[nodiscard]] std::filesystem::path archivo();

// Closes the file; the next message creates it again where archivo() then says.
void reabrir() noexcept;

namespace detalle {

enum class Nivel { info, aviso, error };

template <class T>
Valor a_valor(const T& valor) {
    if constexpr (std::same_as<T, bool>) {
        return valor;
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        return static_cast<long long>(valor);
    } else if constexpr (std::is_integral_v<T>) {
        return static_cast<unsigned long long>(valor);
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<double>(valor);
    } else if constexpr (std::same_as<T, std::filesystem::path>) {
        return valor.string();
    } else if constexpr (requires { valor.toStdString(); }) {
        return valor.toStdString();
    } else {
        return std::string(std::string_view(valor));
    }
}

// Formats (when there are values), cleans and writes one message.
void escribir(Nivel nivel, std::string_view seccion, std::string_view mensaje,
              const std::optional<std::vector<Valor>>& valores) noexcept;

template <class... Valores>
void escribir_con(Nivel nivel, std::string_view seccion, std::string_view mensaje,
                  const Valores&... valores) noexcept {
    try {
        std::optional<std::vector<Valor>> lista;
        if constexpr (sizeof...(Valores) > 0) {
            lista = std::vector<Valor>{a_valor(valores)...};
        }
        escribir(nivel, seccion, mensaje, lista);
    } catch (...) {
        // A message that cannot even be prepared is lost, like any other failure of the log.
    }
}

}  // namespace detalle

// Writes `mensaje` at INFO under `seccion`. With values, `mensaje` is a printf-style template
// ("%s", "%d", "%.1f"); a template that does not fit its values writes nothing. Without values
// it is written as it stands, a "%" included.
template <class... Valores>
void anotar(std::string_view seccion, std::string_view mensaje,
            const Valores&... valores) noexcept {
    detalle::escribir_con(detalle::Nivel::info, seccion, mensaje, valores...);
}

// The same at WARNING.
template <class... Valores>
void avisar(std::string_view seccion, std::string_view mensaje,
            const Valores&... valores) noexcept {
    detalle::escribir_con(detalle::Nivel::aviso, seccion, mensaje, valores...);
}

// Writes `mensaje` (plain text) at ERROR, followed by the exception's report when one is given.
void fallo(std::string_view seccion, std::string_view mensaje) noexcept;
void fallo(std::string_view seccion, std::string_view mensaje,
           const std::exception& excepcion) noexcept;
void fallo(std::string_view seccion, std::string_view mensaje,
           const std::exception_ptr& excepcion) noexcept;

// Times one piece of work: its start at INFO, then its end with the seconds to one decimal, or
// an ERROR with the exception's report when the work raises; the exception goes on unchanged.
class Cronometro {
  public:
    Cronometro(std::string seccion, std::string que);

    template <class Trabajo>
    decltype(auto) medir(Trabajo&& trabajo) {
        entrar();
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<Trabajo>>) {
                std::forward<Trabajo>(trabajo)();
                salir();
            } else {
                decltype(auto) resultado = std::forward<Trabajo>(trabajo)();
                salir();
                return resultado;
            }
        } catch (...) {
            salir_con(std::current_exception());
            throw;
        }
    }

    [[nodiscard]] const std::string& seccion() const { return seccion_; }
    [[nodiscard]] const std::string& que() const { return que_; }
    // When the timed work began; none before it starts.
    [[nodiscard]] std::optional<std::chrono::system_clock::time_point> inicio() const {
        return inicio_;
    }

  private:
    void entrar();
    void salir();
    void salir_con(const std::exception_ptr& excepcion);
    [[nodiscard]] double segundos() const;

    std::string seccion_;
    std::string que_;
    std::optional<std::chrono::system_clock::time_point> inicio_;
    std::chrono::steady_clock::time_point arranque_;
};

// What a window calls with an exception that one of its event callbacks did not handle.
using ReportarExcepcion = std::function<void(std::exception_ptr)>;

namespace detalle {
// Writes the exception at ERROR under "interfaz" as "error no atendido en la ventana".
[[nodiscard]] ReportarExcepcion reportar_a_la_ventana();
}  // namespace detalle

// Routes the errors that a window swallows in its event callbacks into the log, by setting its
// `report_callback_exception`; a window without that member is left alone.
template <class Ventana>
void vigilar_errores_de_la_ventana(Ventana& ventana) noexcept {
    if constexpr (requires { ventana.report_callback_exception = ReportarExcepcion{}; }) {
        try {
            ventana.report_callback_exception = detalle::reportar_a_la_ventana();
        } catch (...) {
            // A window that refuses the hook keeps its own handling.
        }
    }
}

// The privacy filter.

// `texto` with every file or folder path replaced by an anonymous mark.
[[nodiscard]] std::string sin_rutas(std::string_view texto);

namespace detalle {
// `texto` without diacritics, for comparisons only.
[[nodiscard]] std::string sin_tildes(std::string_view texto);
// What the log may write for `texto`.
[[nodiscard]] std::string limpio(std::string_view texto);
// The text form of a value, as "%s" writes it.
[[nodiscard]] std::string texto_de(const Valor& valor);
// A number or another value is cleaned in its text form.
template <class T>
requires(!std::convertible_to<const T&, std::string_view>) [[nodiscard]] std::string
    limpio(const T& valor) {
    return limpio(texto_de(a_valor(valor)));
}
// `mensaje` formatted printf-style with `valores`; std::invalid_argument when they do not fit.
[[nodiscard]] std::string formatear(std::string_view mensaje, const std::vector<Valor>& valores);
}  // namespace detalle

}  // namespace vendrasil_comun::registro
