#include "cli/tray_question.h"

#include <chrono>

#include "cli/running_program.h"
#include "platform/diagnostics.h"
#include "platform/runtime_folder.h"

namespace tarvenix::Entry {

namespace {

// The tray program answers from memory; a busy event loop still answers well within this.
constexpr std::chrono::milliseconds kTrayAnswerLimit{3000};

}  // namespace

std::optional<MachineAnswer> askTrayProgram(MachineKind kind, const Diagnostics& diagnostics) {
    const RuntimeFolder folder = runtimeFolder();
    if (folder.path.empty()) {
        diagnostics.debug("no busco el programa de la bandeja: " + folder.problem +
                          "; se consultan los servicios");
        return std::nullopt;
    }
    const auto socket = programSocket(folder.path);
    const auto answer = askRunningProgram(socket, MachineExchange::request(kind), kTrayAnswerLimit);
    if (!answer) {
        diagnostics.debug("no responde ningún programa de la bandeja en " + socket.string() +
                          "; se consultan los servicios");
        return std::nullopt;
    }
    auto decoded = MachineExchange::decode(*answer);
    if (!decoded) {
        diagnostics.warning("el programa de la bandeja dio una respuesta que no entiendo");
        return std::nullopt;
    }
    diagnostics.debug("datos del programa de la bandeja (" + socket.string() + ")");
    return decoded;
}

}  // namespace tarvenix::Entry
