#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "credentials/session_store.h"
#include "platform/json.h"
#include "platform/keyring.h"

namespace tarvenix {

// The Codex tool's session in the desktop keyring, for one Codex folder. The tool keeps it in
// one of two layouts, both under the service "Codex Auth" and an account derived from the folder
// (`key`), in the attribute "username" (older versions of the tool: "user"):
//   whole  one item under `key` whose secret is the auth.json document, compact;
//   split  a manifest under `<key>|v1|manifest`, a JSON list of the document's nodes (a JSON
//          pointer and a kind each), and one item per scalar under
//          `<key>|v1|value|<the pointer's bytes in hex>` (`root` for the empty pointer).
// read() gives the document either way (the split layout first: it is the newer one); write()
// puts a document back in the layout the last read() found, touching only the items whose
// values changed. The lock sidecar lives in our state folder.
class CodexKeyringStore final : public SessionStore {
  public:
    CodexKeyringStore(Keyring& keyring, std::string key, std::filesystem::path lockFolder);

    std::string place() const override;
    std::filesystem::path lockFile() const override;
    Content read() override;
    std::optional<WriteError> write(const std::string& bytes) override;

    // Whether any item of either layout is there, without reading or unlocking anything.
    static bool present(Keyring& keyring, const std::string& key);

  private:
    enum class Layout { none, whole, split };
    struct Scalar {
        std::string pointer;
        Json::OrderedJson value;
        bool rawText = false;  // the secret was the text itself rather than its JSON spelling
    };

    Content readSplit(const std::string& manifest, const std::string& userAttribute);
    std::optional<WriteError> writeSplit(const std::string& bytes);
    KeyringAttributes itemFor(const std::string& account) const;

    Keyring& keyring_;
    std::string key_;
    std::filesystem::path lockFolder_;
    Layout layout_ = Layout::none;
    std::string userAttribute_;    // "username" or "user", as found
    std::vector<Scalar> scalars_;  // the split layout's values, as last read
};

}  // namespace tarvenix
