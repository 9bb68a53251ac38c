// listar-descriptores ARCHIVO SEGUNDOS
//
// Writes the descriptors this program holds once it runs, one number a line in increasing
// order, to ARCHIVO (through a temporary sibling and a rename, so that a reader never sees half
// of it), then lives on for SEGUNDOS seconds. The process tests start it to learn what a started
// program inherited: looked at from outside while it starts, a program also shows, for a moment,
// the libraries its loader has open.
#include <dirent.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> argumentos(argv, argv + argc);  // NOLINT
    if (argumentos.size() != 3) {
        return 2;
    }
    DIR* carpeta = ::opendir("/proc/self/fd");
    if (carpeta == nullptr) {
        return 1;
    }
    // The listing holds a descriptor of its own while it runs.
    const int propio = ::dirfd(carpeta);
    std::set<int> abiertos;
    while (const dirent* entrada = ::readdir(carpeta)) {
        const std::string nombre = entrada->d_name;  // NOLINT
        if (nombre != "." && nombre != ".." && std::stoi(nombre) != propio) {
            abiertos.insert(std::stoi(nombre));
        }
    }
    ::closedir(carpeta);
    const std::string& archivo = argumentos[1];
    {
        std::ofstream salida(archivo + ".tmp");
        for (const int fd : abiertos) {
            salida << fd << '\n';
        }
    }
    std::filesystem::rename(archivo + ".tmp", archivo);
    std::this_thread::sleep_for(std::chrono::seconds(std::stoi(argumentos[2])));
    return 0;
}
