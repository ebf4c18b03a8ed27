#include "credentials/write_failure.h"

#include <cerrno>
#include <charconv>

namespace tarvenix::WriteFailure {

std::string reasonForErrno(int error) {
    switch (error) {
        case ENOSPC:
            return "no queda espacio en el disco";
        case EDQUOT:
            return "se agotó la cuota de disco";
        case EROFS:
            return "el sistema de archivos es de solo lectura";
        case EACCES:
        case EPERM:
            return "permiso denegado";
        case ENOENT:
        case ENOTDIR:
            return "la carpeta no existe";
        case EIO:
            return "error de entrada/salida";
        case EFBIG:
            return "el archivo supera el tamaño permitido";
        case ELOOP:
            return "demasiados enlaces simbólicos";
        default:
            break;
    }
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, error).ptr;
    return "error del sistema " + std::string(digits, end);
}

std::string warning(const std::string& place, const std::string& reason) {
    return "no pude guardar la sesión renovada en " + place + ": " + reason;
}

}  // namespace tarvenix::WriteFailure
