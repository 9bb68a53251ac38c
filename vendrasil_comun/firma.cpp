/*
 * Signs a file by having an external tool write a signed copy, which takes the target's place only
 * when the tool exits with code 0, and checks a signature through the exit code of the same tool.
 * Settings come from environment variables and from Opciones. Unmet conditions such as a missing
 * certificate come back as false with a message, while file system failures are thrown. The
 * functions in detalle search the disk for a tool and prepare the tool's output for display.
 */
#include "vendrasil_comun/firma.h"

#include <unistd.h>

#include <QList>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <system_error>

#include "plataforma/archivo.h"
#include "plataforma/entorno.h"
#include "plataforma/procesos.h"

namespace vendrasil_comun::firma {
namespace {

constexpr std::size_t TOPE_DE_DETALLE = 400;

// Reads errno at the moment of the throw, so it only makes sense straight after a failed system
// call.
[[noreturn]] void fallar(const std::string& que) {
    throw std::system_error(errno, std::generic_category(), que);
}

// A finder supplied by the caller has the last word: when it returns nothing, PATH is not tried.
std::optional<std::filesystem::path> herramienta(const Opciones& opciones) {
    if (opciones.herramienta) {
        return opciones.herramienta();
    }
    return detalle::herramienta_en_path(plataforma::variable_del_proceso("PATH").value_or(""));
}

// An unset variable and an empty one look the same to the callers.
std::string valor(std::string_view nombre) {
    return plataforma::variable_del_proceso(nombre).value_or("");
}

// The error_code overload turns a path that cannot be examined into false instead of an exception.
// Symbolic links are followed.
bool es_archivo(const std::filesystem::path& ruta) {
    std::error_code error;
    return std::filesystem::is_regular_file(ruta, error);
}

// The signed copy is written into a private folder beside the target (the tool will not write
// over an existing file) and then replaces the target in one step, so the target is never left
// half-written.
class CopiaFirmada {
  public:
    explicit CopiaFirmada(const std::filesystem::path& objetivo) {
        std::error_code error;
        // A bare name such as "app.exe" has an empty parent, so its folder becomes "." and the
        // template "./app.exe.firmando-XXXXXX".
        auto carpeta =
            objetivo.parent_path().empty() ? std::filesystem::path(".") : objetivo.parent_path();
        if (!std::filesystem::is_directory(carpeta, error)) {
            carpeta = plataforma::carpeta_temporal();
        }
        std::string plantilla = carpeta / (objetivo.filename().string() + ".firmando-XXXXXX");
        // mkdtemp overwrites the six X in place, which is why the template is a mutable string,
        // and creates the folder for this user alone.
        if (::mkdtemp(plantilla.data()) == nullptr) {
            fallar("no se pudo crear la carpeta de la copia firmada junto a " + objetivo.string());
        }
        carpeta_ = plantilla;
        ruta_ = carpeta_ / objetivo.filename();
    }
    // Runs on success and on failure alike. After reemplazar the copy has already moved out and
    // just the folder is left; the error_code keeps the destructor from throwing.
    ~CopiaFirmada() {
        std::error_code ignorado;
        std::filesystem::remove_all(carpeta_, ignorado);
    }
    CopiaFirmada(const CopiaFirmada&) = delete;
    CopiaFirmada& operator=(const CopiaFirmada&) = delete;
    [[nodiscard]] const std::filesystem::path& ruta() const { return ruta_; }

    void reemplazar(const std::filesystem::path& objetivo) const {
        const auto permisos = std::filesystem::status(objetivo).permissions();
        // The copy is a new file with its own mode, so it takes the target's before the rename;
        // the target's name never shows a file with other permissions.
        std::filesystem::permissions(ruta_, permisos);
        plataforma::Archivo::para_leer(ruta_).asentar();
        std::filesystem::rename(ruta_, objetivo);
    }

  private:
    std::filesystem::path carpeta_;
    std::filesystem::path ruta_;
};

// QString holds UTF-16, where a character outside the basic plane takes two units; here each takes
// one element, so cutting or comparing cannot split it.
std::u32string puntos_de_codigo(const QString& texto) {
    const QList<uint> puntos = texto.toUcs4();
    return {puntos.begin(), puntos.end()};
}

}  // namespace

// Edits a copy: this process keeps the variable, and firmar can still read it on a later call.
plataforma::Entorno entorno_sin_clave() {
    auto entorno = plataforma::entorno_actual();
    entorno.erase(std::string(VARIABLE_CLAVE));
    return entorno;
}

bool hay_certificado() {
    return !valor(VARIABLE_PFX).empty();
}

std::pair<bool, std::string> firmar(const std::filesystem::path& objetivo,
                                    const Opciones& opciones) {
    const std::string pfx_nombre(VARIABLE_PFX);
    if (!hay_certificado()) {
        return {false, "Sin firmar: no está " + pfx_nombre +
                           ". El cliente verá el aviso de «editor desconocido» de Windows al "
                           "abrirlo."};
    }
    const std::filesystem::path pfx = valor(VARIABLE_PFX);
    if (!es_archivo(pfx)) {
        return {false, "Sin firmar: no existe el certificado " + pfx.string() + "."};
    }
    const std::string clave = valor(VARIABLE_CLAVE);
    if (clave.empty()) {
        return {false, "Sin firmar: está " + pfx_nombre + " pero falta " +
                           std::string(VARIABLE_CLAVE) + "."};
    }
    const auto ruta_herramienta = herramienta(opciones);
    if (!ruta_herramienta) {
        return {false, "Sin firmar: no se encontró signtool.exe. Viene con el SDK de Windows 10."};
    }
    // Made after every check above has passed, so an early return leaves no folder behind.
    const CopiaFirmada copia(objetivo);
    const std::string sello = opciones.sello.empty() ? std::string(SELLO) : opciones.sello;
    // The password waits in the tool's standard input, a pipe, and never in its arguments;
    // /dev/stdin rather than "-", which older builds of the tool take for a file name.
    const std::vector<std::string> orden{ruta_herramienta->string(),
                                         "sign",
                                         "-h",
                                         "sha256",
                                         "-pkcs12",
                                         pfx.string(),
                                         "-readpass",
                                         "/dev/stdin",
                                         "-ts",
                                         sello,
                                         "-in",
                                         objetivo.string(),
                                         "-out",
                                         copia.ruta().string()};
    const auto resultado = plataforma::ejecutar(
        orden, {.entorno = entorno_sin_clave(), .entrada = clave, .capturar = true});
    // The target has not been touched at this point, and the destructor of copia discards whatever
    // the tool wrote. Both output streams go through the masking, since either could repeat the
    // password.
    if (resultado.codigo != 0) {
        return {false, "signtool falló:\n" +
                           detalle::salida_limpia(resultado.salida + resultado.errores, clave)};
    }
    copia.reemplazar(objetivo);
    return {true, "Firmado con " + pfx.filename().string() + " y sellado en " + sello + "."};
}

bool esta_firmado(const std::filesystem::path& objetivo, const Opciones& opciones) {
    const auto ruta_herramienta = herramienta(opciones);
    if (!ruta_herramienta || !es_archivo(objetivo)) {
        return false;
    }
    std::vector<std::string> orden{ruta_herramienta->string(), "verify"};
    // The trust options go between "verify" and "-in"; with none given, the command is just the
    // tool, "verify", "-in" and the file.
    orden.insert(orden.end(), opciones.confianza.begin(), opciones.confianza.end());
    orden.insert(orden.end(), {"-in", objetivo.string()});
    return plataforma::ejecutar(orden, {.entorno = entorno_sin_clave(), .capturar = true}).codigo ==
           0;
}

namespace detalle {

std::optional<std::filesystem::path> herramienta_en_path(std::string_view path) {
    std::size_t desde = 0;
    // For "/a::/b" the entries are "/a", an empty one that is skipped, and "/b"; desde then
    // becomes 7, past the size of 6, and the loop ends.
    while (desde <= path.size()) {
        const std::size_t hasta = std::min(path.find(':', desde), path.size());
        const std::filesystem::path carpeta(path.substr(desde, hasta - desde));
        // Must advance before the continue below, or a skipped entry would be read again for ever.
        desde = hasta + 1;
        // A relative entry would make the tool depend on the current folder.
        if (!carpeta.is_absolute()) {
            continue;
        }
        const auto candidata = carpeta / "osslsigncode";
        // Both tests are needed: a folder can also pass the X_OK check.
        if (es_archivo(candidata) && ::access(candidata.c_str(), X_OK) == 0) {
            return candidata;
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> signtool_en_kits(const std::filesystem::path& kits) {
    std::error_code error;
    if (!std::filesystem::is_directory(kits, error)) {
        return std::nullopt;
    }
    std::vector<std::pair<std::u32string, std::filesystem::path>> carpetas;
    // If the folder cannot be opened, the iterator starts at its end and the result is empty.
    for (const auto& entrada : std::filesystem::directory_iterator(kits, error)) {
        const QString nombre = QString::fromStdString(entrada.path().filename().string());
        carpetas.emplace_back(puntos_de_codigo(nombre.toCaseFolded()), entrada.path());
    }
    // Text order puts "10.0.9600.0" before "10.0.22621.0", because "9" is greater than "2". Names
    // that begin with a letter come before both and are passed over unless they hold
    // x64/signtool.exe.
    std::sort(carpetas.begin(), carpetas.end(),
              [](const auto& una, const auto& otra) { return una.first > otra.first; });
    for (const auto& [clave, carpeta] : carpetas) {
        const auto candidata = carpeta / "x64" / "signtool.exe";
        if (es_archivo(candidata)) {
            return candidata;
        }
    }
    return std::nullopt;
}

std::string salida_limpia(std::string_view salida, std::string_view clave) {
    QString texto = QString::fromLocal8Bit(salida.data(), static_cast<qsizetype>(salida.size()));
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Decoded the same way as the output, so that the two can match.
    const QString secreto =
        QString::fromLocal8Bit(clave.data(), static_cast<qsizetype>(clave.size()));
    // Replacing an empty text would insert the mark between all the characters.
    if (!secreto.isEmpty()) {
        texto.replace(secreto, QStringLiteral("…"));
    }
    // Cutting comes after masking: the other way round, a password lying across the limit would
    // lose its end, no longer match, and leave its beginning visible.
    std::u32string puntos = puntos_de_codigo(texto.trimmed());
    if (puntos.size() > TOPE_DE_DETALLE) {
        puntos.resize(TOPE_DE_DETALLE);
    }
    return QString::fromUcs4(puntos.data(), static_cast<qsizetype>(puntos.size())).toStdString();
}

}  // namespace detalle

}  // namespace vendrasil_comun::firma
