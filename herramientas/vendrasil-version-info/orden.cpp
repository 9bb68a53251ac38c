/*
 * Parses the command line into a Pedido and passes its values to one of two writers, picked by
 * --rc. The options may come in any order, but the destination must be the last argument. A
 * refused command line ends as USO before a writer is called, and an exception from the writer
 * ends as FALLO.
 */
#include "herramientas/vendrasil-version-info/orden.h"

#include <exception>
#include <map>
#include <optional>
#include <string_view>

#include "vendrasil_comun/version_info.h"

namespace herramientas::vendrasil_version_info {
namespace {

constexpr std::string_view USO_TEXTO =
    "Uso: vendrasil-version-info [--rc] --modulo TEXTO --version VERSION --archivo NOMBRE "
    "DESTINO\n";

struct Pedido {
    bool rc = false;
    std::map<std::string, std::string, std::less<>> valores;
    std::string destino;
};

std::optional<Pedido> leer(const std::vector<std::string>& argumentos) {
    Pedido pedido;
    for (std::size_t i = 0; i < argumentos.size(); ++i) {
        const std::string& argumento = argumentos[i];
        if (argumento == "--rc") {
            pedido.rc = true;
        } else if ((argumento == "--modulo" || argumento == "--version" ||
                    argumento == "--archivo") &&
                   i + 1 < argumentos.size() && !pedido.valores.contains(argumento)) {
            // The increment consumes the value as well, so it is not examined as an option: in
            // {"--modulo", "--rc"} the text "--rc" becomes the module and `rc` stays false.
            pedido.valores[argumento] = argumentos[++i];
        } else if (i + 1 == argumentos.size() && !argumento.starts_with("--")) {
            pedido.destino = argumento;
        } else {
            return std::nullopt;
        }
    }
    // Only three names can become keys, so a size of 3 proves that each was given and the at()
    // calls in ejecutar find theirs.
    if (pedido.valores.size() != 3 || pedido.destino.empty()) {
        return std::nullopt;
    }
    return pedido;
}

}  // namespace

int ejecutar(const std::vector<std::string>& argumentos, std::ostream& /*salida*/,
             std::ostream& error) {
    const auto pedido = leer(argumentos);
    if (!pedido) {
        error << USO_TEXTO;
        return USO;
    }
    const auto escribir = pedido->rc ? vendrasil_comun::version_info::escribir_rc
                                     : vendrasil_comun::version_info::escribir;
    try {
        static_cast<void>(escribir(pedido->destino, pedido->valores.at("--modulo"),
                                   pedido->valores.at("--version"),
                                   pedido->valores.at("--archivo")));
        return BIEN;
    } catch (const std::exception& fallo) {
        error << fallo.what() << '\n';
        return FALLO;
    }
}

}  // namespace herramientas::vendrasil_version_info
