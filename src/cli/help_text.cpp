#include "cli/help_text.h"

#include <cstring>

namespace tarvenix::Entry {

std::string helpText(const std::filesystem::path& settingsFile) {
    return "Uso: tarvenix [opción…]\n"
           "Muestra cuánto te queda de los límites de uso de Claude Code y Codex.\n"
           "\n"
           "Sin opciones se abre en la bandeja del sistema.\n"
           "  --check            imprime un informe de los dos servicios y termina\n"
           "  --json             imprime los dos servicios como un documento JSON y termina\n"
           "  --waybar           imprime una línea JSON para un módulo de waybar y termina\n"
           "  --status           imprime el resumen de la bandeja en una línea y termina\n"
           "  --i3blocks         imprime el resumen y su color para i3blocks y termina\n"
           "  --polybar          imprime el resumen y su color para polybar y termina\n"
           "  --snapshot RUTA    dibuja el panel en un archivo PNG y termina\n"
           "  --history          imprime el historial de uso guardado (CSV) y termina\n"
           "    --since CUÁNDO   desde 7d, 24h, 90m o una fecha (2026-12-01); sin ella, todo\n"
           "    --service S      solo claude o solo codex\n"
           "    --format F       csv (por omisión) o json\n"
           "  -v, --verbose      cuenta en la salida de errores lo que va haciendo\n"
           "  -h, --help         muestra esta ayuda y termina\n"
           "  --version          muestra la versión y termina\n"
           "\n"
           "--json, --waybar, --status, --i3blocks y --polybar usan los datos del programa de la "
           "bandeja si está abierto.\n"
           "--history lee el archivo del historial y no consulta los servicios.\n"
           "TARVENIX_DEBUG=1 en el entorno equivale a --verbose.\n"
           "Ajustes: " +
           settingsFile.string() + "\n";
}

std::string versionLine(const char* buildVersion) {
    const bool known = buildVersion && std::strlen(buildVersion) > 0;
    return std::string("tarvenix ") + (known ? buildVersion : "dev") + "\n";
}

std::string usageErrorText(const std::string& reason, const std::string& suggestion) {
    std::string text = "tarvenix: " + reason + "\n";
    if (!suggestion.empty()) text += "¿Quisiste decir " + suggestion + "?\n";
    return text + "Prueba «tarvenix --help» para ver las opciones.\n";
}

}  // namespace tarvenix::Entry
