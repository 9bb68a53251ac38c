#include "herramientas/vendrasil-cerrojo/orden.h"

#include <csignal>
#include <cstdint>
#include <exception>
#include <optional>
#include <string_view>

#include "plataforma/procesos.h"
#include "vendrasil_comun/cerrojo.h"

namespace herramientas::vendrasil_cerrojo {
namespace {

namespace cerrojo = vendrasil_comun::cerrojo;

constexpr std::string_view USO_TEXTO =
    "Uso: vendrasil-cerrojo --quien TEXTO [--nombre NOMBRE] [--espera-max SEGUNDOS] -- ORDEN "
    "[ARGUMENTOS...]\n";

struct Pedido {
    std::string quien;
    cerrojo::Opciones opciones;
    std::vector<std::string> orden;
};

std::optional<std::int64_t> segundos(const std::string& texto) {
    if (texto.empty() || texto.find_first_not_of("0123456789") != std::string::npos ||
        texto.size() > 15) {
        return std::nullopt;
    }
    return std::stoll(texto);
}

std::optional<Pedido> leer(const std::vector<std::string>& argumentos) {
    Pedido pedido;
    bool con_quien = false;
    std::size_t i = 0;
    for (; i + 1 < argumentos.size() && argumentos[i] != "--"; i += 2) {
        const std::string& valor = argumentos[i + 1];
        if (argumentos[i] == "--quien") {
            pedido.quien = valor;
            con_quien = true;
        } else if (argumentos[i] == "--nombre" && !valor.empty()) {
            pedido.opciones.nombre = valor;
        } else if (const auto espera = segundos(valor); argumentos[i] == "--espera-max" && espera) {
            pedido.opciones.espera_max = *espera;
        } else {
            return std::nullopt;
        }
    }
    if (!con_quien || i >= argumentos.size() || argumentos[i] != "--" ||
        i + 1 >= argumentos.size()) {
        return std::nullopt;
    }
    pedido.orden.assign(argumentos.begin() + static_cast<std::ptrdiff_t>(i) + 1, argumentos.end());
    return pedido;
}

}  // namespace

int ejecutar(const std::vector<std::string>& argumentos, std::ostream& salida,
             std::ostream& error) {
    auto pedido = leer(argumentos);
    if (!pedido || pedido->opciones.nombre.find('/') != std::string::npos) {
        error << USO_TEXTO;
        return USO;
    }
    pedido->opciones.avisar = [&salida](const std::string& nota) { salida << nota << std::endl; };
    std::optional<cerrojo::Tomado> tomado;
    try {
        tomado.emplace(cerrojo::tomar(pedido->quien, pedido->opciones));
    } catch (const cerrojo::TimeoutError& agotada) {
        error << agotada.what() << '\n';
        return ESPERA_AGOTADA;
    } catch (const std::exception& fallo) {
        error << "No se pudo tomar el cerrojo de compilación: " << fallo.what() << '\n';
        return SIN_CERROJO;
    }
    try {
        // The command runs in a group of its own, so a terminal's hang-up reaches only this
        // process: passed on, it cannot leave the command building after the lock was let go.
        // The group is tied to this process and the lock outlives it: a wrapper killed outright
        // takes the command with it, and no other build starts before the command has ended.
        const auto terminado =
            plataforma::ejecutar(pedido->orden, {.reenviar = {SIGINT, SIGTERM, SIGHUP},
                                                 .atado = true,
                                                 .retener = tomado->descriptor()});
        return terminado.codigo >= 0 ? terminado.codigo : POR_SENAL - terminado.codigo;
    } catch (const std::exception& fallo) {
        error << fallo.what() << '\n';
        return NO_SE_INICIO;
    }
}

}  // namespace herramientas::vendrasil_cerrojo
