/*
 * Produces the version data of a Windows executable in two forms: escribir fills PLANTILLA, and
 * escribir_rc builds a resource script. Both first call datos, which parses the version and checks
 * the strings, so bad input raises std::invalid_argument before the destination is touched. The
 * finished text then gets Windows line endings and is written in one atomic step. The numbers come
 * from the first four parts of the version, while the strings carry its full text.
 */
#include "vendrasil_comun/version_info.h"

#include <charconv>
#include <stdexcept>
#include <utility>
#include <vector>

#include "plataforma/escritura_atomica.h"
#include "plataforma/texto_plano.h"
#include "plataforma/utf8.h"
#include "vendrasil_marca/manual.h"

namespace vendrasil_comun::version_info {
namespace {

namespace fs = std::filesystem;
// Blanks are Unicode white space.
using plataforma::utf8::recortar;

// Windows stores each of the four version numbers in 16 bits.
constexpr int MAXIMO = 65535;

// The eight strings of the resource, in their order, with the placeholder each fills.
struct Cadena {
    std::string_view clave;
    // Not unique: FileVersion and ProductVersion share "version". They must hold the same value,
    // because rellenar takes the first match.
    std::string_view marcador;
    std::string valor;
};

struct Datos {
    std::array<int, 4> numeros{};
    std::vector<Cadena> cadenas;
};

// Takes the full version rather than the failing part, so the message shows what the caller
// passed.
[[noreturn]] void version_no_valida(std::string_view version) {
    throw std::invalid_argument(
        "La versión «" + std::string(version) +
        "» no sirve para Windows: cada una de sus cuatro primeras partes debe ser un número "
        "entero de 0 a 65535.");
}

// Blanks around the number and one leading plus are accepted, so " +7 " gives 7. The plus is
// removed by hand because from_chars does not take it.
int parte(std::string_view texto, std::string_view version) {
    texto = recortar(texto);
    if (texto.starts_with('+')) {
        texto.remove_prefix(1);
    }
    int valor = 0;
    const auto [fin, error] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
    // from_chars stops at the first character that is not a digit, so the end must be reached too:
    // "3b1" is refused although 3 was read. 70000 parses but exceeds MAXIMO, and a number too
    // large for int comes back as an error.
    if (texto.empty() || error != std::errc() || fin != texto.data() + texto.size() || valor < 0 ||
        valor > MAXIMO) {
        version_no_valida(version);
    }
    return valor;
}

// A value is inserted between quotes as it stands: a quote, a backslash or a control character
// would end the text early or change what the reader takes from it.
void exigir_insertable(std::string_view clave, std::string_view valor) {
    bool valido = plataforma::utf8::es_valido(valor);
    for (std::size_t i = 0; valido && i < valor.size(); ++i) {
        const auto byte = static_cast<unsigned char>(valor[i]);
        // The control characters U+0080 to U+009F are the byte 0xC2 followed by 0x80 to 0x9F in
        // UTF-8. From 0xC2 0xA0, the no-break space, onwards the text is accepted.
        const bool c1 =
            byte == 0xC2 && i + 1 < valor.size() && static_cast<unsigned char>(valor[i + 1]) < 0xA0;
        // A double quote passes, since entre_comillas doubles it in the script.
        valido = byte >= 0x20 && byte != 0x7F && byte != '\'' && byte != '\\' && !c1;
    }
    if (!valido) {
        throw std::invalid_argument("El valor de " + std::string(clave) +
                                    " no puede llevar comillas simples, barras invertidas, "
                                    "caracteres de control ni bytes que no sean UTF-8.");
    }
}

std::string interno_de(std::string archivo) {
    // A path ending in a slash has an empty file name and so no stem; without the slash,
    // "App.exe/" gives "App". A lone "/" is kept.
    while (archivo.size() > 1 && archivo.ends_with('/')) {
        archivo.pop_back();
    }
    return fs::path(archivo).stem().string();
}

Datos datos(std::string_view modulo, std::string_view version, std::string_view archivo) {
    using namespace vendrasil_marca::manual;
    Datos resultado;
    // Parsed first, so an unusable version is reported ahead of any unusable string.
    resultado.numeros = cuaterna(version);
    const std::string descripcion = std::string(APP_NOMBRE) + " — " + std::string(modulo);
    resultado.cadenas = {
        {"CompanyName", "empresa", std::string(APP_EMPRESA)},
        {"FileDescription", "descripcion", descripcion},
        {"FileVersion", "version", std::string(version)},
        {"InternalName", "interno", interno_de(std::string(archivo))},
        {"LegalCopyright", "autor", std::string(APP_AUTOR)},
        {"OriginalFilename", "archivo", std::string(archivo)},
        {"ProductName", "producto", descripcion},
        {"ProductVersion", "version", std::string(version)},
    };
    // Covers the fixed brand strings as well as the caller's, and runs before either writer gets
    // the data.
    for (const Cadena& cadena : resultado.cadenas) {
        exigir_insertable(cadena.clave, cadena.valor);
    }
    return resultado;
}

// The template with every placeholder filled in one pass, so that a value holding a
// placeholder's name stays as it is.
std::string rellenar(std::string_view plantilla,
                     const std::vector<std::pair<std::string_view, std::string>>& valores) {
    std::string texto;
    while (!plantilla.empty()) {
        const auto abre = plantilla.find('{');
        // With no brace left, abre is npos and substr takes the whole remainder, which ends the
        // loop.
        texto += plantilla.substr(0, abre);
        if (abre == std::string_view::npos) {
            break;
        }
        const auto cierra = plantilla.find('}', abre);
        const auto nombre = plantilla.substr(abre + 1, cierra - abre - 1);
        // A name that is not in the list leaves nothing in its place. Values go straight to the
        // output and are not scanned again.
        for (const auto& [marcador, valor] : valores) {
            if (marcador == nombre) {
                texto += valor;
                break;
            }
        }
        plantilla.remove_prefix(cierra + 1);
    }
    return texto;
}

std::string separados(const std::array<int, 4>& numeros, std::string_view separador) {
    std::string texto;
    for (const int numero : numeros) {
        // An empty texto marks the first number, which takes no separator: 1, 2, 0, 0 with ","
        // gives "1,2,0,0".
        texto += (texto.empty() ? "" : std::string(separador)) + std::to_string(numero);
    }
    return texto;
}

// A resource-script string: quotes doubled and backslashes escaped, as the resource compiler
// reads them.
std::string entre_comillas(std::string_view valor) {
    std::string texto = "\"";
    for (const char c : valor) {
        texto += c == '"'    ? std::string("\"\"")
                 : c == '\\' ? std::string("\\\\")
                             : std::string(1, c);
    }
    return texto + "\"";
}

std::string script_rc(const Datos& datos) {
    const std::string numeros = separados(datos.numeros, ",");
    std::string texto =
        "#pragma code_page(65001)\n"
        "// Generado por vendrasil_comun.version_info — no editar a mano.\n"
        "1 VERSIONINFO\n"
        "FILEVERSION " +
        numeros +
        "\n"
        "PRODUCTVERSION " +
        numeros +
        "\n"
        "FILEFLAGSMASK 0x3f\n"
        "FILEFLAGS 0x0\n"
        "FILEOS 0x40004\n"
        "FILETYPE 0x1\n"
        "FILESUBTYPE 0x0\n"
        "BEGIN\n"
        "    BLOCK \"StringFileInfo\"\n"
        "    BEGIN\n"
        "        BLOCK \"0c0a04b0\"\n"
        "        BEGIN\n";
    for (const Cadena& cadena : datos.cadenas) {
        // The sign is added here alone; the template receives the bare author.
        const std::string valor =
            cadena.clave == "LegalCopyright" ? "© " + cadena.valor : cadena.valor;
        texto += "            VALUE \"" + std::string(cadena.clave) + "\", " +
                 entre_comillas(valor) + "\n";
    }
    texto +=
        "        END\n"
        "    END\n"
        "    BLOCK \"VarFileInfo\"\n"
        "    BEGIN\n"
        "        VALUE \"Translation\", 0x0c0a, 1200\n"
        "    END\n"
        "END\n";
    return texto;
}

}  // namespace

// Missing parts stay 0 and those after the fourth are not looked at: "1.2" gives 1, 2, 0, 0 and
// "1.2.3.4.beta" is accepted. "1.2.beta" and "1..2" are refused, the latter for its empty part.
std::array<int, 4> cuaterna(std::string_view version) {
    std::array<int, 4> numeros{};
    std::string_view resto = version;
    for (std::size_t i = 0; i < numeros.size(); ++i) {
        const auto punto = resto.find('.');
        numeros.at(i) = parte(resto.substr(0, punto), version);
        if (punto == std::string_view::npos) {
            break;
        }
        resto.remove_prefix(punto + 1);
    }
    return numeros;
}

fs::path escribir(const fs::path& destino, std::string_view modulo, std::string_view version,
                  std::string_view archivo) {
    const Datos completos = datos(modulo, version, archivo);
    // The four numbers go in as a parenthesised list, such as "(1, 2, 0, 0)", under a placeholder
    // of their own because they are not one of the strings.
    std::vector<std::pair<std::string_view, std::string>> valores{
        {"cuaterna", "(" + separados(completos.numeros, ", ") + ")"}};
    for (const Cadena& cadena : completos.cadenas) {
        valores.emplace_back(cadena.marcador, cadena.valor);
    }
    const std::string texto = rellenar(PLANTILLA, valores);
    plataforma::escribir_atomico(destino, plataforma::con_fines_de_linea_de_windows(texto));
    return destino;
}

fs::path escribir_rc(const fs::path& destino, std::string_view modulo, std::string_view version,
                     std::string_view archivo) {
    // The script is built in full before the write begins, so a refused value leaves an existing
    // destination unchanged.
    plataforma::escribir_atomico(destino, plataforma::con_fines_de_linea_de_windows(
                                              script_rc(datos(modulo, version, archivo))));
    return destino;
}

}  // namespace vendrasil_comun::version_info
