#include "notify/alert_state_file.h"

#include <nlohmann/json.hpp>

#include "platform/base_folders.h"
#include "platform/files.h"
#include "platform/json.h"

namespace tarvenix::AlertStateFile {

std::filesystem::path defaultPath(const std::filesystem::path& home) {
    return BaseFolders::stateHome(home) / "tarvenix" / "notified.json";
}

LimitAlerts::State load(const std::filesystem::path& file) {
    LimitAlerts::State state;
    const auto text = Files::readWholeFile(file, kMaxBytes);
    if (!text) return state;
    const auto document = Json::parse(*text);
    if (!document || !document->is_object()) return state;
    for (const auto& [id, entry] : document->items()) {
        if (!entry.is_object()) continue;
        LimitAlerts::Mark mark;
        mark.resetsAt = Json::numberMember(entry, "resetsAt");
        mark.told = Json::numberMember(entry, "told").value_or(0);
        state.emplace(id, mark);
    }
    return state;
}

bool save(const std::filesystem::path& file, const LimitAlerts::State& state, int* error) {
    nlohmann::json document = nlohmann::json::object();
    for (const auto& [id, mark] : state) {
        nlohmann::json entry = {{"told", mark.told}};
        if (mark.resetsAt) entry["resetsAt"] = *mark.resetsAt;
        document[id] = std::move(entry);
    }
    int failure = Files::createFolders(file.parent_path());
    // The file is ours alone: a link in its place is replaced, never written through.
    if (failure == 0) failure = Files::replaceOwnFile(file, document.dump(2) + "\n");
    if (error != nullptr) *error = failure;
    return failure == 0;
}

}  // namespace tarvenix::AlertStateFile
