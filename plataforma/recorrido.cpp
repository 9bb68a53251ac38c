/*
 * Walks a folder tree depth first, handing each entry to the visitor before its contents, with an
 * explicit stack instead of recursion. The visitor's answer, the depth limit and the link rules
 * decide whether a folder is listed and stacked. When links are followed, a set of device and
 * inode pairs stops link cycles.
 */
#include "plataforma/recorrido.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <system_error>
#include <utility>

namespace plataforma {
namespace {

namespace fs = std::filesystem;

// A real folder, whatever link led to it.
using Identidad = std::pair<dev_t, ino_t>;

// A folder that cannot be opened gives an empty list, and an error midway keeps the entries
// already read; neither is reported.
std::vector<fs::directory_entry> listar(const fs::path& carpeta, const Recorrido& recorrido) {
    std::vector<fs::directory_entry> entradas;
    std::error_code error;
    fs::directory_iterator it(carpeta, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        entradas.push_back(*it);
    }
    if (recorrido.ordenar) {
        recorrido.ordenar(entradas);
    }
    return entradas;
}

}  // namespace

bool recorrer(const fs::path& raiz, const Recorrido& recorrido,
              const std::function<Paso(const fs::directory_entry&, std::size_t)>& visitar) {
    std::set<Identidad> entradas_ya;
    // Whether the walk enters the entry, marking the real folder as entered when links are
    // followed.
    const auto entrar = [&](const fs::directory_entry& entrada) {
        std::error_code error;
        if (entrada.is_symlink(error) && !recorrido.seguir_enlaces) {
            return false;
        }
        if (!entrada.is_directory(error)) {
            return false;
        }
        if (!recorrido.seguir_enlaces) {
            return true;
        }
        struct stat datos {};
        // stat follows links, so the pair identifies the target; emplace gives false if it was
        // already entered.
        return ::stat(entrada.path().c_str(), &datos) == 0 &&
               entradas_ya.emplace(datos.st_dev, datos.st_ino).second;
    };
    if (recorrido.seguir_enlaces) {
        struct stat datos {};
        if (::stat(raiz.c_str(), &datos) == 0) {
            entradas_ya.emplace(datos.st_dev, datos.st_ino);
        }
    }
    std::vector<std::pair<fs::directory_entry, std::size_t>> pendientes;
    const auto apilar = [&](const fs::path& carpeta, std::size_t profundidad) {
        auto entradas = listar(carpeta, recorrido);
        // Stacked in reverse so they pop in listed order: a, b, c goes in as c, b, a.
        for (auto it = entradas.rbegin(); it != entradas.rend(); ++it) {
            pendientes.emplace_back(std::move(*it), profundidad);
        }
    };
    apilar(raiz, 0);
    while (!pendientes.empty()) {
        auto [entrada, profundidad] = std::move(pendientes.back());
        pendientes.pop_back();
        const Paso paso = visitar(entrada, profundidad);
        if (paso == Paso::parar) {
            return false;
        }
        // entrar goes last because it marks the folder as entered; a maximum of 0 visits only the
        // root's direct entries.
        if (paso == Paso::seguir && profundidad < recorrido.profundidad_maxima && entrar(entrada)) {
            apilar(entrada.path(), profundidad + 1);
        }
    }
    return true;
}

}  // namespace plataforma
