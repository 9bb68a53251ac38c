#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

// The version information of one of the family's executables, generated and never written by
// hand: the company, the author and the brand's name come from the brand manual, the build
// script gives only the executable's own description, its version and its delivered file name.
// Two forms of the same data: the packaging step's text description (`escribir`), and a Windows
// resource script (`escribir_rc`) that a resource compiler turns into the VERSIONINFO resource.
namespace vendrasil_comun::version_info {

// The packaging step's text description, with eight placeholders in braces.
inline constexpr std::string_view PLANTILLA =
    "# Generado por vendrasil_comun.version_info — no editar a mano.\n"
    "VSVersionInfo(\n"
    "  ffi=FixedFileInfo(\n"
    "    filevers={cuaterna},\n"
    "    prodvers={cuaterna},\n"
    "    mask=0x3f,\n"
    "    flags=0x0,\n"
    "    OS=0x40004,\n"
    "    fileType=0x1,\n"
    "    subtype=0x0,\n"
    "    date=(0, 0)\n"
    "  ),\n"
    "  kids=[\n"
    "    StringFileInfo(\n"
    "      [\n"
    "      StringTable(\n"
    "        '0c0a04b0',\n"
    "        [StringStruct('CompanyName', '{empresa}'),\n"
    "         StringStruct('FileDescription', '{descripcion}'),\n"
    "         StringStruct('FileVersion', '{version}'),\n"
    "         StringStruct('InternalName', '{interno}'),\n"
    "         StringStruct('LegalCopyright', '© {autor}'),\n"
    "         StringStruct('OriginalFilename', '{archivo}'),\n"
    "         StringStruct('ProductName', '{producto}'),\n"
    "         StringStruct('ProductVersion', '{version}')])\n"
    "      ]),\n"
    "    VarFileInfo([VarStruct('Translation', [3082, 1200])])\n"
    "  ]\n"
    ")\n";

// The four 16-bit numbers of a dotted version: parts beyond the fourth are dropped unread,
// missing ones are 0. std::invalid_argument when one of the first four is not a decimal integer
// from 0 to 65535.
[[nodiscard]] std::array<int, 4> cuaterna(std::string_view version);

// Writes the text description to `destino` (UTF-8, CR LF line ends), replacing the file whole;
// the folder must exist. std::invalid_argument, before anything is written, for a version that
// `cuaterna` refuses or a value holding a quote, a backslash or a control character (it would
// end or change the quoted text); std::system_error when the file cannot be written.
std::filesystem::path escribir(const std::filesystem::path& destino, std::string_view modulo,
                               std::string_view version, std::string_view archivo);

// The same data as a Windows resource script with one VERSIONINFO resource, in UTF-8 with its
// code-page pragma; the same refusals.
std::filesystem::path escribir_rc(const std::filesystem::path& destino, std::string_view modulo,
                                  std::string_view version, std::string_view archivo);

}  // namespace vendrasil_comun::version_info
