/*
 * Wraps a POSIX file descriptor in a move-only object that closes it on destruction and turns
 * failed system calls into exceptions carrying the system's error number and the path. The static
 * openers differ only in their flags and permissions, and all go through one open helper. The
 * remaining methods work on the descriptor held, except the check that compares it with what the
 * path names now.
 */
#include "plataforma/archivo.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "plataforma/descriptor.h"

namespace plataforma {
namespace {

[[noreturn]] void fallar(int error, const std::string& que, const std::filesystem::path& ruta) {
    throw std::system_error(error, std::generic_category(), que + " " + ruta.string());
}

// Takes the reason from errno, so it must come straight after the failed call, before another call
// can overwrite it.
[[noreturn]] void fallar(const std::string& que, const std::filesystem::path& ruta) {
    fallar(errno, que, ruta);
}

// A signal can interrupt the open, which is then tried again. O_CLOEXEC keeps the descriptor out
// of programs this process starts. `permisos` counts only when O_CREAT makes the file, and the
// umask narrows it: 0644 under umask 077 gives 0600.
int abrir(const std::filesystem::path& ruta, int banderas, mode_t permisos) {
    int fd = -1;
    do {
        fd = ::open(ruta.c_str(), banderas | O_CLOEXEC, permisos);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        fallar("no se pudo abrir", ruta);
    }
    return fd;
}

// A file that another user placed in a shared folder is not ours to write or show, and neither
// is a second name of one of our files elsewhere (a hard link), which a trim would cut in half.
void exigir_propio(int fd, const std::filesystem::path& ruta) {
    struct stat estado {};
    if (::fstat(fd, &estado) != 0) {
        fallar("no se pudo consultar", ruta);
    }
    // The checks look at the open descriptor, not the path, so a file swapped in under the same
    // name cannot pass for this one.
    if (!S_ISREG(estado.st_mode) || estado.st_uid != ::geteuid() || estado.st_nlink != 1) {
        fallar(EPERM, "no es un archivo propio:", ruta);
    }
}

// Without O_NONBLOCK a pipe that another user put in the file's place would hold the open
// until someone writes to it; a regular file ignores the flag.
int banderas_de(ModoDeAnexo modo) {
    return modo.solo_propio ? O_NOFOLLOW | O_NONBLOCK : 0;
}

}  // namespace

Archivo::Archivo(int descriptor, std::filesystem::path ruta)
    : fd_(descriptor), ruta_(std::move(ruta)) {}

Archivo Archivo::para_anexar(const std::filesystem::path& ruta, ModoDeAnexo modo) {
    const mode_t permisos = modo.solo_propio ? 0600 : 0644;
    // The object owns the descriptor before the ownership check runs, so a refusal that throws
    // still closes it.
    Archivo archivo(abrir(ruta, O_RDWR | O_APPEND | O_CREAT | banderas_de(modo), permisos), ruta);
    if (modo.solo_propio) {
        exigir_propio(archivo.fd_, ruta);
    }
    return archivo;
}

Archivo Archivo::para_escribir(const std::filesystem::path& ruta) {
    return {abrir(ruta, O_WRONLY | O_CREAT | O_TRUNC, 0644), ruta};
}

Archivo Archivo::para_crear(const std::filesystem::path& ruta) {
    return {abrir(ruta, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600), ruta};
}

Archivo Archivo::para_reescribir(const std::filesystem::path& ruta) {
    return {abrir(ruta, O_RDWR, 0), ruta};
}

Archivo Archivo::para_leer(const std::filesystem::path& ruta, ModoDeAnexo modo) {
    Archivo archivo(abrir(ruta, O_RDONLY | banderas_de(modo), 0), ruta);
    if (modo.solo_propio) {
        exigir_propio(archivo.fd_, ruta);
    }
    return archivo;
}

Archivo::~Archivo() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// The source is left with -1, which its destructor skips; otherwise both objects would close the
// same number.
Archivo::Archivo(Archivo&& otro) noexcept
    : fd_(std::exchange(otro.fd_, -1)), ruta_(std::move(otro.ruta_)) {}

Archivo& Archivo::operator=(Archivo&& otro) noexcept {
    if (this != &otro) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(otro.fd_, -1);
        ruta_ = std::move(otro.ruta_);
    }
    return *this;
}

void Archivo::anexar(std::string_view bytes) {
    escribir_todo(fd_, bytes, "no se pudo escribir en " + ruta_.string());
}

// Inode numbers are unique only within one device, so both must match. A failed query of either
// side also gives false.
bool Archivo::sigue_en_su_ruta() const {
    struct stat abierto {};
    struct stat nombrado {};
    return ::fstat(fd_, &abierto) == 0 && ::stat(ruta_.c_str(), &nombrado) == 0 &&
           abierto.st_dev == nombrado.st_dev && abierto.st_ino == nombrado.st_ino;
}

std::uintmax_t Archivo::tamano() const {
    struct stat estado {};
    if (::fstat(fd_, &estado) != 0) {
        fallar("no se pudo consultar", ruta_);
    }
    return static_cast<std::uintmax_t>(estado.st_size);
}

// Reads at explicit offsets, so the descriptor's own position does not move. Only a read of zero
// bytes ends the loop: 70000 bytes arrive as 65536, then 4464, then 0.
std::string Archivo::leer_todo() const {
    std::string contenido;
    char bloque[65536];
    off_t desde = 0;
    for (;;) {
        const ssize_t leidos = ::pread(fd_, bloque, sizeof bloque, desde);
        if (leidos < 0 && errno == EINTR) {
            continue;
        }
        if (leidos < 0) {
            fallar("no se pudo leer", ruta_);
        }
        if (leidos == 0) {
            return contenido;
        }
        contenido.append(bloque, static_cast<std::size_t>(leidos));
        desde += leidos;
    }
}

void Archivo::reemplazar_contenido(std::string_view bytes) {
    if (::ftruncate(fd_, 0) != 0) {
        fallar("no se pudo vaciar", ruta_);
    }
    // In append mode every write lands at the end, which after the truncation is where the
    // previous write stopped; otherwise the offsets place it there.
    off_t desde = 0;
    while (!bytes.empty()) {
        const ssize_t escritos = ::pwrite(fd_, bytes.data(), bytes.size(), desde);
        if (escritos < 0 && errno == EINTR) {
            continue;
        }
        // A write that returns zero sets no errno, so EIO stands in; looping on it might never
        // end.
        if (escritos <= 0) {
            fallar(escritos < 0 ? errno : EIO, "no se pudo escribir en", ruta_);
        }
        // A write may take only part: if 6 of 10 bytes go out, the last 4 follow at offset 6.
        bytes.remove_prefix(static_cast<std::size_t>(escritos));
        desde += escritos;
    }
}

void Archivo::bloquear() {
    int resultado = 0;
    do {
        resultado = ::flock(fd_, LOCK_EX);
    } while (resultado != 0 && errno == EINTR);
    if (resultado != 0) {
        fallar("no se pudo bloquear", ruta_);
    }
}

void Archivo::asentar() {
    if (::fsync(fd_) != 0) {
        fallar("no se pudo asentar", ruta_);
    }
}

void Archivo::cerrar() {
    // The member becomes -1 before the result is known, so the destructor never closes the number
    // again, even after a failure, when it may already belong to another file.
    if (::close(std::exchange(fd_, -1)) != 0) {
        fallar("no se pudo cerrar", ruta_);
    }
}

// The effective user id in decimal, such as "1000"; the same id that the ownership check compares.
std::string identificador_de_usuario() {
    return std::to_string(::geteuid());
}

}  // namespace plataforma
