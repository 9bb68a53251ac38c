#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <limits>
#include <vector>

// The one walker of folder trees of the family. It keeps its own stack, so a deep tree costs
// memory, never the call stack.
namespace plataforma {

// What the walk does after an entry.
enum class Paso {
    seguir,     // go on, entering the entry when it is a folder the walk enters
    no_entrar,  // go on without entering this folder
    parar,      // end the walk
};

struct Recorrido {
    // Folders reached through a link are entered too, each real folder once (a link back up
    // cannot loop). Off, a link is visited as an entry and never entered.
    bool seguir_enlaces = false;
    // The deepest level whose entries are visited: 0 for the folder's own entries alone.
    std::size_t profundidad_maxima = std::numeric_limits<std::size_t>::max();
    // Puts the entries of one folder in the order they are visited; empty: the listing's order.
    std::function<void(std::vector<std::filesystem::directory_entry>&)> ordenar{};
};

// Visits every entry below `raiz`, depth first, a folder's entries right after the folder. A
// folder that cannot be listed is passed over. `visitar` takes the entry and its depth (0 for the
// entries of `raiz` itself). False when `visitar` ended the walk.
bool recorrer(
    const std::filesystem::path& raiz, const Recorrido& recorrido,
    const std::function<Paso(const std::filesystem::directory_entry&, std::size_t)>& visitar);

}  // namespace plataforma
