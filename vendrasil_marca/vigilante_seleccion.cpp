#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "vendrasil_marca/vigilante.h"

namespace vendrasil_marca::vigilante {

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> componentes(const fs::path& ruta) {
    const fs::path limpia = detalle::sin_puntos(ruta);
    return {limpia.begin(), limpia.end()};
}

bool en(const auto& lista, const QString& texto) {
    return std::any_of(lista.begin(), lista.end(), [&](std::string_view elemento) {
        return texto == QString::fromUtf8(elemento.data(), static_cast<qsizetype>(elemento.size()));
    });
}

const QStringList& no_mirar_llano() {
    static const QStringList llano = [] {
        QStringList nombres;
        for (const auto nombre : NO_MIRAR) {
            nombres << QString::fromUtf8(nombre.data(), static_cast<qsizetype>(nombre.size()))
                           .toLower();
        }
        return nombres;
    }();
    return llano;
}

// A file descriptor closed when it goes.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&&) = delete;
    Descriptor& operator=(Descriptor&&) = delete;
    [[nodiscard]] int fd() const { return fd_; }

  private:
    int fd_;
};

[[noreturn]] void fallar(const fs::path& ruta, int codigo) {
    throw std::system_error(codigo, std::generic_category(), "no se pudo leer " + ruta.string());
}

// Sort key of a name: its lower case as UTF-8 (byte order is code-point order), then its bytes.
std::pair<std::string, std::string> clave(const fs::path& nombre) {
    return {texto_de_ruta(nombre).toLower().toStdString(), nombre.native()};
}

}  // namespace

namespace detalle {

std::string leer_bytes(const fs::path& ruta) {
    // Non-blocking open: a pipe with no writer must not hold the run.
    const Descriptor archivo(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (archivo.fd() < 0) {
        fallar(ruta, errno);
    }
    struct stat datos {};
    if (::fstat(archivo.fd(), &datos) != 0) {
        fallar(ruta, errno);
    }
    if (!S_ISREG(datos.st_mode)) {
        fallar(ruta, S_ISDIR(datos.st_mode) ? EISDIR : EINVAL);
    }
    std::string bytes(static_cast<std::size_t>(datos.st_size), '\0');
    std::size_t leidos = 0;
    while (true) {
        if (leidos == bytes.size()) {
            bytes.resize(bytes.size() + 65536);  // the file may have grown since
        }
        const auto n = ::read(archivo.fd(), bytes.data() + leidos, bytes.size() - leidos);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            fallar(ruta, errno);
        }
        if (n == 0) {
            break;
        }
        leidos += static_cast<std::size_t>(n);
    }
    bytes.resize(leidos);
    return bytes;
}

fs::path sin_puntos(const fs::path& ruta) {
    fs::path limpia;
    for (const auto& parte : ruta) {
        if (!parte.empty() && parte != ".") {
            limpia /= parte;
        }
    }
    return limpia;
}

bool menor_por_codigo(const QString& uno, const QString& otro) {
    return uno.toUtf8() < otro.toUtf8();
}

std::vector<fs::directory_entry> entradas_ordenadas(const fs::path& carpeta) {
    std::vector<std::pair<std::pair<std::string, std::string>, fs::directory_entry>> entradas;
    for (const auto& entrada : fs::directory_iterator(carpeta)) {
        entradas.emplace_back(clave(entrada.path().filename()), entrada);
    }
    std::sort(entradas.begin(), entradas.end(),
              [](const auto& una, const auto& otra) { return una.first < otra.first; });
    std::vector<fs::directory_entry> ordenadas;
    ordenadas.reserve(entradas.size());
    for (auto& [_, entrada] : entradas) {
        ordenadas.push_back(std::move(entrada));
    }
    return ordenadas;
}

void recorrer(const fs::path& carpeta,
              const std::function<void(const fs::directory_entry&)>& visitar) {
    std::vector<fs::directory_entry> entradas;
    try {
        entradas = entradas_ordenadas(carpeta);
    } catch (const fs::filesystem_error&) {
        return;
    }
    for (const auto& entrada : entradas) {
        visitar(entrada);
        std::error_code error;
        if (entrada.is_directory(error) && !entrada.is_symlink(error)) {
            recorrer(entrada.path(), visitar);
        }
    }
}

}  // namespace detalle

QString texto_de_ruta(const fs::path& ruta) {
    const std::string& bytes = ruta.native();
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QStringList colgando_de(const fs::path& ruta, const std::optional<fs::path>& base) {
    const auto partes = componentes(ruta);
    auto desde = partes.begin();
    if (base) {
        const auto de_base = componentes(*base);
        if (de_base.size() <= partes.size() &&
            std::equal(de_base.begin(), de_base.end(), partes.begin())) {
            desde += static_cast<std::ptrdiff_t>(de_base.size());
        }
    }
    QStringList nombres;
    for (auto parte = desde; parte != partes.end(); ++parte) {
        nombres << texto_de_ruta(*parte);
    }
    return nombres;
}

bool es_codigo_propio(const fs::path& ruta, const std::optional<fs::path>& base) {
    QStringList carpetas = colgando_de(ruta, base);
    if (!carpetas.isEmpty()) {
        carpetas.removeLast();
    }
    for (const auto& carpeta : carpetas) {
        if (carpeta.startsWith(u'.') || no_mirar_llano().contains(carpeta.toLower())) {
            return false;
        }
    }
    const QString camino = carpetas.join(u'/').toLower();
    return std::none_of(
        NO_MIRAR_SI_CONTIENE.begin(), NO_MIRAR_SI_CONTIENE.end(), [&](std::string_view pieza) {
            return camino.contains(
                QString::fromUtf8(pieza.data(), static_cast<qsizetype>(pieza.size())));
        });
}

QString extension(const QString& nombre) {
    const qsizetype punto = nombre.lastIndexOf(u'.');
    if (punto <= 0 || punto == nombre.size() - 1) {
        return {};
    }
    return nombre.mid(punto).toLower();
}

bool mirable(const fs::path& ruta, const std::optional<fs::path>& base) {
    return en(EXTENSIONES, extension(texto_de_ruta(ruta.filename()))) &&
           es_codigo_propio(ruta, base);
}

}  // namespace vendrasil_marca::vigilante
