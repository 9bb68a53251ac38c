#pragma once

#include <QRegularExpression>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vendrasil_comun/errores.h"

// The release notes of the hub, read from its change log "CHANGELOG.md": one section per
// version under a header "## 1.2.3 — fecha", newest first, in plain customer prose. The readers
// take an optional text in place of the file's content; without one they read the file anew on
// every call. A change log that cannot be read counts as empty; one that is not UTF-8 raises
// NoEsUtf8.
namespace hub::nucleo::novedades {

// The change log: "CHANGELOG.md" beside the hub's executable, where the build and the installer
// put it.
[[nodiscard]] const std::filesystem::path& ARCHIVO();

// A section's header line; group 1 is the version as written. Multi-line.
[[nodiscard]] const QRegularExpression& CABECERA();

// The version has no entry of its own in the change log; the message says how to write it.
class SinNovedades : public vendrasil_comun::Error {
  public:
    using Error::Error;
};

// The change log is not valid UTF-8.
class NoEsUtf8 : public vendrasil_comun::Error {
  public:
    NoEsUtf8();
};

// The section text of the version (trimmed, without its header), or the empty text. Versions
// compare in their normal form, so 1.2, 1.2.0 and 1.2.0.0 are one version; of two sections of
// one version the upper one counts.
[[nodiscard]] std::string de_version(std::string_view version,
                                     std::optional<std::string_view> texto = std::nullopt);

// The file's section of the version when it is not empty; SinNovedades otherwise. The gate the
// installer build passes before a version is delivered.
[[nodiscard]] std::string exigir(std::string_view version);

// The text without Markdown marks (bold, italic, inline code, heading marks, bullets), trimmed.
[[nodiscard]] std::string a_prosa(std::optional<std::string_view> texto);

// The versions of the headers, as written, in file order.
[[nodiscard]] std::vector<std::string> versiones(
    std::optional<std::string_view> texto = std::nullopt);

// What `hasta` brings to a user of `desde`: the sections from `hasta` down to the one above
// `desde`, newest first, joined by a blank line; empty when `hasta` is not written or does not
// stand above `desde`.
[[nodiscard]] std::string acumular(std::string_view desde, std::string_view hasta,
                                   std::optional<std::string_view> texto = std::nullopt);

namespace detalle {

// The change log's text (texto_de of ARCHIVO).
[[nodiscard]] std::string texto();

// A change log's text with its line ends (CR LF, CR) made LF; empty when the file cannot be read;
// NoEsUtf8 when it is not UTF-8.
[[nodiscard]] std::string texto_de(const std::filesystem::path& archivo);

// The comparable form of a version: trimmed, and trailing parts that are exactly "0" dropped
// while more than one part remains.
[[nodiscard]] std::string normal(std::string_view version);

}  // namespace detalle

}  // namespace hub::nucleo::novedades
