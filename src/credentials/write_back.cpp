#include "credentials/write_back.h"

#include "platform/file_lock.h"

namespace tarvenix::WriteBack {

namespace {

Outcome writeOrFail(SessionStore& store, const std::string& bytes) {
    if (auto error = store.write(bytes)) return Outcome{Outcome::Kind::failed, {}, error->reason};
    return Outcome{Outcome::Kind::written, {}, {}};
}

}  // namespace

Outcome commit(SessionStore& store, const Rule& rule, Attempt attempt) {
    // Busy or impossible to make (a read-only folder), the lock only orders our own writers;
    // a renewed session that is dropped for want of it would be lost for good.
    const FileLock lock(store.lockFile(), kLockWait);
    return commitHeld(store, rule, attempt);
}

Outcome commitHeld(SessionStore& store, const Rule& rule, Attempt attempt) {
    const SessionStore::Content content = store.read();
    std::optional<Json::OrderedJson> current;
    if (content.kind == SessionStore::Content::Kind::bytes) {
        current = Json::parseOrderedObject(content.bytes);
    }
    const bool ours = store.ours();
    if (ours && attempt == Attempt::first) {
        return writeOrFail(store, rule.replacement(current ? &*current : nullptr));
    }
    switch (content.kind) {
        case SessionStore::Content::Kind::missing:
            if (ours && attempt == Attempt::retry) {
                return writeOrFail(store, rule.replacement(nullptr));
            }
            return Outcome{Outcome::Kind::leftMissing, {}, {}};
        case SessionStore::Content::Kind::unreadable:
        case SessionStore::Content::Kind::locked:
            return Outcome{Outcome::Kind::leftUnreadable, {}, {}};
        case SessionStore::Content::Kind::bytes:
            break;
    }
    if (!current) return Outcome{Outcome::Kind::leftUnreadable, {}, {}};
    if (!rule.holdsRedeemed(*current)) {
        return Outcome{Outcome::Kind::keptTheirs, std::move(current), {}};
    }
    return writeOrFail(store, rule.replacement(&*current));
}

std::string describe(const Outcome& outcome) {
    switch (outcome.kind) {
        case Outcome::Kind::written:
            return "escrita";
        case Outcome::Kind::keptTheirs:
            return "sin tocar: tiene otra sesión";
        case Outcome::Kind::leftMissing:
            return "no existe; no se crea";
        case Outcome::Kind::leftUnreadable:
            return "sin tocar: no se puede leer como JSON";
        case Outcome::Kind::failed:
            return "falló: " + outcome.reason;
    }
    return {};
}

}  // namespace tarvenix::WriteBack
