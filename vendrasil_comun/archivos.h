#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "plataforma/sistema_de_archivos.h"
#include "vendrasil_comun/errores.h"

// File replacement and deletion that ride out the instants when another program (an antivirus,
// a cloud synchronisation, Explorer) holds a file: access denials are retried with short waits
// before falling back to a copy, and a removal goes on past what it cannot take yet. Links are
// removed as links; what they point to is never entered or changed.
namespace vendrasil_comun::archivos {

inline constexpr int INTENTOS_AL_PONER = 8;
inline constexpr double ESPERA_AL_PONER = 0.12;  // seconds, times the attempt's number
inline constexpr int PASADAS_AL_BORRAR = 3;
inline constexpr double ESPERA_AL_BORRAR = 0.4;  // seconds, times the pass's number

// The target could be neither replaced nor written; the new content is still in the temporary
// file. Its cause, when there was an attempt to move, is the last access denial. It is a
// permission error (std::system_error with the access-denied code), so whoever catches file-system
// errors catches it too; its message is the Spanish text alone.
class ArchivoTomado : public std::system_error {
  public:
    explicit ArchivoTomado(const std::string& mensaje);

    [[nodiscard]] const char* what() const noexcept override;

  private:
    // Shared, so that copying the exception cannot fail.
    std::shared_ptr<const std::string> mensaje_;
};

// Puts the already written `temporal` (on the target's volume) in the place of `destino`. True:
// replaced in one step. False: replaced by copying the bytes (not in one step), the temporary
// file then deleted as far as possible. ArchivoTomado when even the copy fails; any failure of
// the move other than an access denial is raised at once.
bool poner_en_su_sitio(const std::filesystem::path& temporal, const std::filesystem::path& destino,
                       int intentos = INTENTOS_AL_PONER,
                       const plataforma::OperacionesDeArchivos& operaciones = {});

// Deletes `carpeta` with everything in it, read-only items included. True when the folder no
// longer exists at the end. Only a failure to test whether `carpeta` exists is raised.
bool borrar_arbol(const std::filesystem::path& carpeta, int intentos = PASADAS_AL_BORRAR,
                  const plataforma::OperacionesDeArchivos& operaciones = {});

// Deletes what `carpeta` holds and keeps the folder itself, with no moment in which it is
// missing; gives how many entries it removed.
int vaciar(const std::filesystem::path& carpeta,
           const plataforma::OperacionesDeArchivos& operaciones = {});

namespace detalle {

// What a tree removal does with the operation that failed on a path: make the path writable and
// try once more, swallowing failures of the file system.
void forzar_y_reintentar(const std::function<void(const std::filesystem::path&)>& funcion,
                         const std::filesystem::path& ruta,
                         const plataforma::OperacionesDeArchivos& operaciones = {});

}  // namespace detalle

}  // namespace vendrasil_comun::archivos
