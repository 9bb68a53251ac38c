#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The brand compliance checker: reads every application of a portfolio folder as it lies on disk
// and reports what departs from the brand manual. Only a colour outside the palette blocks; foreign
// telephones, e-mail addresses, typefaces and stale logo copies are listed for a person to read.
// Texts are counted in code points: every column, width and length below is one.
namespace vendrasil_marca::vigilante {

struct Falta;
class Cosecha;
struct Regla;
using Excepciones = std::vector<Regla>;

namespace detalle {

// The whole content of a regular file; std::system_error when it cannot be read (a folder, a
// device, a file that went away). A pipe is never waited on.
[[nodiscard]] std::string leer_bytes(const std::filesystem::path& ruta);
// A pattern compiled at once, so that threads only ever read it.
[[nodiscard]] QRegularExpression compilado(const QString& patron,
                                           QRegularExpression::PatternOptions opciones);
// Code-point order of two texts.
[[nodiscard]] bool menor_por_codigo(const QString& uno, const QString& otro);
// Every entry below carpeta, at any depth, siblings in the order of their names in lower case (a
// byte tie-break between names that differ only in case), a folder's entries right after it.
// Folders reached through a link and folders that cannot be listed are not entered.
void recorrer(const std::filesystem::path& carpeta,
              const std::function<void(const std::filesystem::directory_entry&)>& visitar);
// The entries directly in carpeta, in the order of recorrer; std::filesystem::filesystem_error
// when it cannot be listed.
[[nodiscard]] std::vector<std::filesystem::directory_entry> entradas_ordenadas(
    const std::filesystem::path& carpeta);

// A path as the portfolio's paths are built from it: without "." components, doubled separators
// or a separator at the end ("" for the current folder).
[[nodiscard]] std::filesystem::path sin_puntos(const std::filesystem::path& ruta);
// White space as the checker takes it (Unicode category Zs, bidirectional classes WS, B and S),
// as the body of a regular-expression class: the engine's own \\s differs from it.
inline constexpr QLatin1String BLANCOS{
    "\\x{09}-\\x{0D}\\x{1C}-\\x{20}\\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}"
    "\\x{202F}\\x{205F}\\x{3000}"};
// The class of one white-space character.
[[nodiscard]] QString espacio();
// A C++ source without its prose (as `prosa`) and without any raw string (as
// `sin_cadenas_crudas`), from one reading of its tokens.
[[nodiscard]] std::pair<QString, QString> sin_prosa_y_sin_crudas(const QString& texto);
// The findings of a text as `revisar_archivo` reads it from a file with that extension. The text
// must hold whole surrogate pairs only, as `decodificar` gives it.
[[nodiscard]] std::vector<Falta> revisar_texto(const QString& texto, const QString& sufijo,
                                               const QString& app, const QString& archivo,
                                               const Excepciones& excepciones);
// The same, gathered into `cosecha` after what it holds: past its room only counted.
void revisar_texto(const QString& texto, const QString& sufijo, const QString& app,
                   const QString& archivo, const Excepciones& excepciones, Cosecha& cosecha);
// The findings of a file gathered into `cosecha`, as `revisar_archivo` gives them.
void revisar_archivo(const std::filesystem::path& ruta, const QString& app,
                     const Excepciones& excepciones, Cosecha& cosecha);
// The context window at UTF-16 positions of linea (which may run on past its line feed).
[[nodiscard]] QString contexto_en(QStringView linea, qsizetype ini, qsizetype fin, qsizetype ancho);

}  // namespace detalle

// ---- Findings and report ----

inline constexpr QLatin1String BLOQUEA{"bloquea"};
inline constexpr QLatin1String REVISAR{"revisar"};

struct Falta {
    QString app{};
    QString archivo{};
    qsizetype linea = 0;  // from 1; 0 for a finding about the whole file
    QString tipo{};
    QString hallazgo{};
    QString contexto{};
    QString gravedad{BLOQUEA};

    // Two lines: the marker, kind, file and line; then the finding and its context.
    [[nodiscard]] QString texto() const;
    friend bool operator==(const Falta&, const Falta&) = default;
};

using PorApp = std::vector<std::pair<QString, std::vector<Falta>>>;

namespace detalle {
// How many of the findings block.
[[nodiscard]] qsizetype cuantas_bloquean(const std::vector<Falta>& faltas);
// The blocking findings of one application of a grouping; 0 when it has none.
[[nodiscard]] qsizetype bloquean_en(const PorApp& grupos, const QString& app);
}  // namespace detalle

// A run of findings as the report prints it: the first `tope` findings whole and the counts of
// all, so that what it holds does not grow with the number of findings.
class Cosecha {
  public:
    explicit Cosecha(std::size_t tope = SIZE_MAX) : tope_(tope) {}

    // How many more findings are kept whole.
    [[nodiscard]] std::size_t cabida() const { return tope_ - primeras_.size(); }
    // Counts the finding, and keeps it whole while there is room.
    void anadir(Falta falta);
    // Counts a finding of that kind and severity without keeping it.
    void contar(const QString& tipo, const QString& gravedad);
    // Takes in the findings that follow these.
    void sumar(Cosecha&& siguientes);

    [[nodiscard]] const std::vector<Falta>& primeras() const { return primeras_; }
    [[nodiscard]] std::vector<Falta> llevarse() && { return std::move(primeras_); }
    [[nodiscard]] qsizetype total() const { return total_; }
    [[nodiscard]] qsizetype bloquean() const;
    // The report's one-line summary of all the findings counted.
    [[nodiscard]] QString resumen() const;

  private:
    std::size_t tope_;
    std::vector<Falta> primeras_;
    qsizetype total_ = 0;
    // Blocking findings by kind, in code-point order (the kinds are ASCII).
    std::map<std::string, qsizetype> bloquean_por_tipo_;
};

struct Informe {
    std::vector<Falta> faltas;

    [[nodiscard]] std::vector<Falta> bloqueantes() const;
    [[nodiscard]] bool limpio() const;
    // Applications in the order of their first finding.
    [[nodiscard]] PorApp por_app() const;
    [[nodiscard]] QString resumen() const;
};

// ---- Declared exceptions and ceilings ----

inline constexpr std::string_view DECLARACION = "excepciones.json";
inline constexpr std::string_view TECHOS = "techo.json";

// The brand package's repository folder: the one that holds vendrasil_marca. Its declaration and
// ceilings are read from it, and the portfolio folder of its name is never an application.
struct Casa {
    std::filesystem::path carpeta;
    [[nodiscard]] QString nombre() const;
    // The portfolio that holds it: the checker's root when none is given.
    [[nodiscard]] std::filesystem::path cartera() const { return carpeta.parent_path(); }
};

// Where this build was configured from, links resolved.
[[nodiscard]] const Casa& CASA();

// One rule of the declaration, as it can forgive: a rule that could forgive nothing is not kept.
struct Regla {
    std::optional<QString> app;  // none: every application
    QString archivo;             // "*", or a piece of path in lower case
    QStringList valores;         // upper case; empty: every finding of the file
};
using Excepciones = std::vector<Regla>;

// The rules of a declaration's bytes (UTF-8, a leading byte-order mark dropped). Bytes that are not
// a JSON object give no rule; only a list of texts in `valores` forgives anything, so a malformed
// rule never forgives more than a well-formed one.
[[nodiscard]] Excepciones leer_excepciones(std::string_view bytes);
// The declaration of raiz, or the one of the brand package's repository when raiz has none.
[[nodiscard]] Excepciones cargar_excepciones(const std::filesystem::path& raiz,
                                             const Casa& casa = CASA());
[[nodiscard]] bool exceptuado(const QString& app, const QString& archivo, const QString& hallazgo,
                              const Excepciones& excepciones);

// Application name to its declared count of blocking findings, in the order of the file.
using Techos = std::vector<std::pair<QString, long long>>;
[[nodiscard]] Techos leer_techos(std::string_view bytes);
[[nodiscard]] Techos techos(const Casa& casa = CASA());
namespace detalle {
// Each ceiling as the declaration writes it, in plain decimal: Techos holds one beyond 64 bits at
// the bound, and the report shows what was declared.
[[nodiscard]] std::vector<std::pair<QString, QString>> techos_escritos(const Casa& casa = CASA());
}  // namespace detalle
[[nodiscard]] std::optional<long long> techo(const QString& app, const Casa& casa = CASA());
// The applications whose blocking count is above their ceiling, in code-point order.
[[nodiscard]] QStringList sobre_el_techo(const Informe& informe,
                                         const std::optional<Techos>& declarados = std::nullopt,
                                         const Casa& casa = CASA());
namespace detalle {
// The same, the blocking count of an application told by `bloquean`.
[[nodiscard]] QStringList sobre_el_techo(const std::function<qsizetype(const QString&)>& bloquean,
                                         const Techos& declarados);
}  // namespace detalle

// ---- Which files are looked at ----

inline constexpr std::array<std::string_view, 8> EXTENSIONES{".cpp", ".h",   ".hpp", ".html",
                                                             ".js",  ".qss", ".css", ".xaml"};
// A folder of one of these names, in any letter case, hides everything below it.
inline constexpr std::array<std::string_view, 14> NO_MIRAR{
    ".git",  "build", "dist",  "env",    "node_modules", "originales", "CMakeFiles",
    "_deps", "venv",  ".venv", ".cache", ".ccls-cache",  "Testing",    "out"};
inline constexpr std::array<std::string_view, 4> NO_MIRAR_SI_CONTIENE{"backup", "_respaldo",
                                                                      "respaldos", ".antes-de-"};

// The components of ruta below base (all of them, root first, when it does not lie below it).
[[nodiscard]] QStringList colgando_de(const std::filesystem::path& ruta,
                                      const std::optional<std::filesystem::path>& base);
[[nodiscard]] bool es_codigo_propio(
    const std::filesystem::path& ruta,
    const std::optional<std::filesystem::path>& base = std::nullopt);
[[nodiscard]] bool mirable(const std::filesystem::path& ruta,
                           const std::optional<std::filesystem::path>& base = std::nullopt);
// The extension of a file name in lower case with its dot; "" when its only dot is the first or
// the last character.
[[nodiscard]] QString extension(const QString& nombre);
// A path as text: its bytes read as UTF-8, what is not UTF-8 shown as U+FFFD.
[[nodiscard]] QString texto_de_ruta(const std::filesystem::path& ruta);

// ---- Text preparation ----

// Bytes as text: UTF-8 with whatever is not UTF-8 dropped, CR LF and a lone CR read as LF.
[[nodiscard]] QString decodificar(std::string_view bytes);
[[nodiscard]] QStringList lineas(const QString& texto);
// The stretch of linea around a finding at the columns [ini, fin), the finding between "⟦" and
// "⟧", white space gathered into single blanks.
[[nodiscard]] QString contexto(QStringView linea, qsizetype ini, qsizetype fin,
                               qsizetype ancho = 30);
// Whether a character is white space as the context window and the patterns take it.
[[nodiscard]] bool es_blanco(char32_t c);
[[nodiscard]] QString en_blanco(const QString& texto, const QRegularExpression& patron);
// A C++ source with its raw string literals blanked, except those that hold a style sheet.
[[nodiscard]] QString prosa(const QString& texto);
// A C++ source with every raw string literal blanked.
[[nodiscard]] QString sin_cadenas_crudas(const QString& texto);
[[nodiscard]] QString sin_comentarios(const QString& texto, const QString& sufijo);
// The comments of a C++ source blanked; the text unchanged when a block comment or a raw string
// literal is not closed.
[[nodiscard]] QString sin_comentarios_cpp(const QString& texto);
[[nodiscard]] const QRegularExpression& HOJA_DE_ESTILO();
[[nodiscard]] bool es_fuente_cpp(const QString& sufijo);

// ---- Per-file rules ----

[[nodiscard]] const QRegularExpression& COLOR();
[[nodiscard]] const QRegularExpression& TELEFONO();
[[nodiscard]] const QRegularExpression& TELEFONO_DE_EJEMPLO();
[[nodiscard]] const QRegularExpression& CORREO();
[[nodiscard]] const QRegularExpression& CORREO_DE_EJEMPLO();
[[nodiscard]] const QRegularExpression& FUENTE();

// The decimal digits of t, cut to the last ten.
[[nodiscard]] QString telefono_llano(const QString& t);
// Never raises: a file that cannot be read has no finding.
[[nodiscard]] std::vector<Falta> revisar_archivo(const std::filesystem::path& ruta,
                                                 const QString& app,
                                                 const Excepciones& excepciones);

// ---- Logo copy check ----

inline constexpr std::array<std::string_view, 8> PALABRAS_DE_ACTIVO{
    "logo", "logotipo", "simbolo", "símbolo", "icono", "icon", "ico", "vendrasil"};

[[nodiscard]] bool es_nombre_de_activo(const QString& nombre);
// SHA-256 of the whole file in lower-case hexadecimal; std::system_error when it cannot be read.
[[nodiscard]] QString huella(const std::filesystem::path& ruta);
// The brand manual's logo, symbol and icon, in that order.
[[nodiscard]] std::vector<std::filesystem::path> activos_canonicos();
[[nodiscard]] std::vector<Falta> revisar_activos(
    const std::filesystem::path& carpeta, const QString& app, const Excepciones& excepciones,
    const std::vector<std::filesystem::path>& canonicos = activos_canonicos());

// ---- The run ----

[[nodiscard]] bool es_paquete(const std::filesystem::path& carpeta);
[[nodiscard]] Informe revisar_app(const std::filesystem::path& carpeta,
                                  const std::optional<Excepciones>& excepciones = std::nullopt,
                                  const Casa& casa = CASA());
[[nodiscard]] Informe revisar_todo(const std::filesystem::path& raiz, const Casa& casa = CASA());

enum class Salida : int {
    cumple = 0,     // nothing blocks
    bloquea = 1,    // at least one finding blocks
    fallo = 1,      // an error the run could not get past; its report is on the error stream
    no_existe = 2,  // the root is not a folder
};

// The command line after the program's name. The report goes to salida as UTF-8, the missing root,
// the ceilings exceeded and any failure to error.
[[nodiscard]] Salida ejecutar(const std::vector<std::string>& argumentos, std::ostream& salida,
                              std::ostream& error, const Casa& casa = CASA());

}  // namespace vendrasil_marca::vigilante
