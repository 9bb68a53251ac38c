/*
 * Captures the call stack when an Error is built and turns an exception, with the causes nested in
 * it, into a readable report. The constructor stores only raw addresses; traza resolves them to
 * names when a report is asked for. informe_de_error gets the chain from cadena_de, outermost
 * first, and walks it backwards, so the root cause is printed before what it led to. Exceptions of
 * other types have no trace and contribute only their type and message.
 */
#include "vendrasil_comun/errores.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <string_view>
#include <typeinfo>

namespace vendrasil_comun {
namespace {

// backtrace starts at the innermost call, so a deeper stack loses its outermost frames.
constexpr int MAX_MARCOS = 64;
// The libstdc++ wrapper type that std::throw_with_nested creates around the thrown class.
constexpr std::string_view ENVOLTORIO = "std::_Nested_exception<";
constexpr std::string_view ENCABEZADO = "Traza (la llamada más reciente al final):";
constexpr std::string_view ENLACE = "La excepción anterior causó la siguiente:";

std::string desenredar(const char* simbolo) {
    int estado = 0;
    // __cxa_demangle allocates with malloc, hence std::free. A name it cannot read, such as a
    // plain C symbol, is returned as it came.
    std::unique_ptr<char, decltype(&std::free)> legible(
        abi::__cxa_demangle(simbolo, nullptr, nullptr, &estado), &std::free);
    return estado == 0 && legible ? std::string(legible.get()) : std::string(simbolo);
}

// Drops namespace and class qualification, leaving template arguments alone.
std::string sin_calificar(std::string_view nombre) {
    int profundidad = 0;
    std::size_t inicio = 0;
    for (std::size_t i = 0; i < nombre.size(); ++i) {
        const char c = nombre[i];
        // Colons inside angle brackets do not count: "std::vector<a::b>" becomes "vector<a::b>".
        if (c == '<') {
            ++profundidad;
        } else if (c == '>') {
            --profundidad;
        } else if (c == ':' && profundidad == 0 && i + 1 < nombre.size() && nombre[i + 1] == ':') {
            inicio = i + 2;
        }
    }
    return std::string(nombre.substr(inicio));
}

// One backtrace_symbols line, "/ruta/binario(simbolo+0x1f) [0x...]", as "en funcion [binario]".
std::string marco_legible(std::string_view linea) {
    const auto abre = linea.find('(');
    const auto mas = linea.find('+', abre == std::string_view::npos ? 0 : abre);
    std::string_view binario = linea.substr(0, abre);
    if (const auto barra = binario.rfind('/'); barra != std::string_view::npos) {
        binario.remove_prefix(barra + 1);
    }
    std::string funcion = "??";
    if (abre != std::string_view::npos && mas != std::string_view::npos && mas > abre + 1) {
        funcion = desenredar(std::string(linea.substr(abre + 1, mas - abre - 1)).c_str());
    }
    return "  en " + funcion + " [" + std::string(binario) + "]";
}

bool es_marco_propio(std::string_view marco) {
    // Frames of the Error constructor say nothing about where the failure happened.
    return marco.find("vendrasil_comun::Error::Error") != std::string_view::npos;
}

std::vector<const std::exception*> cadena_de(const std::exception& excepcion) {
    std::vector<const std::exception*> cadena{&excepcion};
    const auto* anidada = dynamic_cast<const std::nested_exception*>(&excepcion);
    while (anidada != nullptr && anidada->nested_ptr()) {
        try {
            // Rethrowing is the way to look inside an exception_ptr. The pointer kept remains
            // valid after the catch because the nested pointer of the outer exception holds the
            // same object; the chain must not outlive excepcion.
            std::rethrow_exception(anidada->nested_ptr());
        } catch (const std::exception& causa) {
            cadena.push_back(&causa);
            anidada = dynamic_cast<const std::nested_exception*>(&causa);
        } catch (...) {
            // A cause that is not a std::exception has no message to show, so the chain ends
            // before it.
            break;
        }
    }
    return cadena;
}

}  // namespace

Error::Error(const std::string& mensaje, const char* funcion, const char* archivo, int linea)
    : std::runtime_error(mensaje), funcion_(funcion), archivo_(archivo), linea_(linea) {
    std::vector<void*> direcciones(MAX_MARCOS);
    const int n = ::backtrace(direcciones.data(), MAX_MARCOS);
    direcciones.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    // Shared, so that copying the exception does not copy the addresses.
    direcciones_ = std::make_shared<const std::vector<void*>>(std::move(direcciones));
}

std::vector<std::string> Error::traza() const {
    std::vector<std::string> marcos;
    const int n = direcciones_ ? static_cast<int>(direcciones_->size()) : 0;
    // backtrace_symbols returns a single block with the pointers and their texts, so one free
    // releases it all. If it returns null, the loop below is skipped.
    const std::unique_ptr<char*, decltype(&std::free)> simbolos(
        n > 0 ? ::backtrace_symbols(direcciones_->data(), n) : nullptr, &std::free);
    // backtrace lists the innermost call first; a trace reads from the outermost.
    for (int i = simbolos ? n - 1 : -1; i >= 0; --i) {
        std::string marco = marco_legible(simbolos.get()[i]);
        if (!es_marco_propio(marco)) {
            marcos.push_back(std::move(marco));
        }
    }
    std::string_view archivo = archivo_;
    if (const auto barra = archivo.rfind('/'); barra != std::string_view::npos) {
        archivo.remove_prefix(barra + 1);
    }
    // The recorded place of construction closes the trace, present even when no frame could be
    // resolved.
    marcos.push_back("  en " + std::string(funcion_) + " [" + std::string(archivo) + ":" +
                     std::to_string(linea_) + "]");
    return marcos;
}

std::string nombre_de_tipo(const std::exception& excepcion) {
    std::string nombre = desenredar(typeid(excepcion).name());
    // "std::_Nested_exception<x::Excedida>" loses its wrapper here and its qualification below,
    // leaving "Excedida".
    if (nombre.starts_with(ENVOLTORIO) && nombre.ends_with('>')) {
        nombre = nombre.substr(ENVOLTORIO.size(), nombre.size() - ENVOLTORIO.size() - 1);
    }
    return sin_calificar(nombre);
}

std::vector<std::string> informe_de_error(const std::exception& excepcion) {
    const auto cadena = cadena_de(excepcion);
    std::vector<std::string> lineas;
    for (auto it = cadena.rbegin(); it != cadena.rend(); ++it) {
        if (it != cadena.rbegin()) {
            lineas.emplace_back();
            lineas.emplace_back(ENLACE);
            lineas.emplace_back();
        }
        if (const auto* propia = dynamic_cast<const Error*>(*it)) {
            const auto marcos = propia->traza();
            if (!marcos.empty()) {
                lineas.emplace_back(ENCABEZADO);
                lineas.insert(lineas.end(), marcos.begin(), marcos.end());
            }
        }
        // A message of several lines stays several lines of the report.
        const std::string cierre = nombre_de_tipo(**it) + ": " + (*it)->what();
        // "a" and "b" separated by a newline give two lines; a message ending in a newline leaves
        // an empty last line.
        std::size_t desde = 0;
        for (auto fin = cierre.find('\n'); fin != std::string::npos;
             fin = cierre.find('\n', desde)) {
            lineas.push_back(cierre.substr(desde, fin - desde));
            desde = fin + 1;
        }
        lineas.push_back(cierre.substr(desde));
    }
    return lineas;
}

std::string texto_de_error(const std::exception& excepcion) {
    std::string texto;
    for (const auto& linea : informe_de_error(excepcion)) {
        texto += linea;
        // Each line gets its newline, the last one included.
        texto += '\n';
    }
    return texto;
}

}  // namespace vendrasil_comun
