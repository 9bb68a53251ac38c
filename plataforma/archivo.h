#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace plataforma {

// How a log file is opened for appending.
struct ModoDeAnexo {
    // A file in a folder that other users can write to: the last component must not be a link,
    // and a file that another user created there, or that has a second name, is refused.
    bool solo_propio = false;
};

// An open file of the platform, closed when the object goes. Failures are std::system_error.
class Archivo {
  public:
    // Opens for reading and appending, creating the file when absent (readable by others unless
    // `modo` asks for a file of the user's own).
    [[nodiscard]] static Archivo para_anexar(const std::filesystem::path& ruta,
                                             ModoDeAnexo modo = {});
    // Creates or truncates a file for writing from its start.
    [[nodiscard]] static Archivo para_escribir(const std::filesystem::path& ruta);
    // Creates a new file for writing, readable by its owner alone. A name that is already taken,
    // by a file or by a link, is refused (EEXIST), so nothing that another user put in a shared
    // folder can redirect the write.
    [[nodiscard]] static Archivo para_crear(const std::filesystem::path& ruta);
    // Opens an existing file for reading and rewriting.
    [[nodiscard]] static Archivo para_reescribir(const std::filesystem::path& ruta);
    // Opens an existing file for reading; with `solo_propio` as for appending.
    [[nodiscard]] static Archivo para_leer(const std::filesystem::path& ruta,
                                           ModoDeAnexo modo = {});

    ~Archivo();
    Archivo(Archivo&& otro) noexcept;
    Archivo& operator=(Archivo&& otro) noexcept;
    Archivo(const Archivo&) = delete;
    Archivo& operator=(const Archivo&) = delete;

    // Writes every byte at the current position (the end, in append mode).
    void anexar(std::string_view bytes);
    [[nodiscard]] std::uintmax_t tamano() const;
    // The whole content, read from the start.
    [[nodiscard]] std::string leer_todo() const;
    // Replaces the whole content with `bytes` (truncate, then write).
    void reemplazar_contenido(std::string_view bytes);
    // Holds an exclusive advisory lock on the file until the object goes, so that a second
    // process appending to or trimming the same file waits for this one.
    void bloquear();
    // Whether the path it was opened by still names this very file (and not one that replaced
    // it since). False when the path names nothing now.
    [[nodiscard]] bool sigue_en_su_ruta() const;
    // Flushes the file's bytes to the disk.
    void asentar();
    // Closes now, reporting a failure of the close.
    void cerrar();

  private:
    Archivo(int descriptor, std::filesystem::path ruta);
    int fd_ = -1;
    std::filesystem::path ruta_;
};

// A text that names the running user and nobody else, fit for a file name.
[[nodiscard]] std::string identificador_de_usuario();

}  // namespace plataforma
