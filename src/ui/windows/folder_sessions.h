#pragma once

#include "credentials/account_suggestions.h"

namespace tarvenix {
class Keyring;
}

namespace tarvenix::ui {

// What a folder holds, as the fetches read it: Claude Code's credentials file; Codex's
// auth.json or its keyring item for the folder, as the folder's configuration picks them.
// Existence only; the keyring must outlive the check, which may wait on it.
FolderSessionCheck folderSessions(Keyring& keyring);

}  // namespace tarvenix::ui
