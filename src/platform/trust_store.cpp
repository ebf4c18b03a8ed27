#include "platform/trust_store.h"

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace tarvenix {

namespace {

X509_STORE* makeStore(const std::optional<std::filesystem::path>& bundle) {
    X509_STORE* store = X509_STORE_new();
    if (store == nullptr) return nullptr;
    bool ok = false;
    if (bundle) {
        ok = X509_STORE_load_file(store, bundle->c_str()) == 1;
    } else if (X509_LOOKUP* folder = X509_STORE_add_lookup(store, X509_LOOKUP_hash_dir())) {
        ok = X509_LOOKUP_add_dir(folder, nullptr, X509_FILETYPE_DEFAULT) == 1;
    }
    if (!ok) {
        X509_STORE_free(store);
        return nullptr;
    }
    return store;
}

}  // namespace

void TrustStore::StoreDeleter::operator()(X509_STORE* store) const { X509_STORE_free(store); }

TrustStore::TrustStore(std::optional<std::filesystem::path> bundle) : bundle_(std::move(bundle)) {}

TrustStore::~TrustStore() = default;

X509_STORE* TrustStore::acquire() {
    std::call_once(once_, [this] { store_.reset(makeStore(bundle_)); });
    if (!store_ || X509_STORE_up_ref(store_.get()) != 1) return nullptr;
    return store_.get();
}

}  // namespace tarvenix
