#include "ui/windows/folder_sessions.h"

#include "claude/claude_stores.h"
#include "codex/codex_stores.h"
#include "platform/files.h"

namespace tarvenix::ui {

FolderSessionCheck folderSessions(Keyring& keyring) {
    return [&keyring](ServiceId service, const std::filesystem::path& folder) {
        // The tool's keyring item of Claude Code belongs to no folder, so only the file counts.
        if (service == ServiceId::claude)
            return Files::exists(ClaudeStores::credentialsFile(folder));
        return CodexStores::sessionPresent(keyring, folder);
    };
}

}  // namespace tarvenix::ui
