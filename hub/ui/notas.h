#pragma once

#include <string>
#include <string_view>

// The release notes of a manifest entry as the window shows them.
namespace hub::ui::notas {

// The notes as plain prose, without the marks of the change log.
[[nodiscard]] std::string prosa(std::string_view novedades);

}  // namespace hub::ui::notas
