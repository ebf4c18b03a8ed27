#include "credentials/write_failure.h"

#include <cerrno>

#include "model/number_text.h"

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
    return "error del sistema " + NumberText::decimal(error);
}

std::string warning(const std::string& place, const std::string& reason) {
    return "no pude guardar la sesión renovada en " + place + ": " + reason;
}

}  // namespace tarvenix::WriteFailure
