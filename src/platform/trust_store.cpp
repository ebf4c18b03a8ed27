#include "platform/trust_store.h"

#include <optional>
#include <string>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include "platform/files.h"

namespace tarvenix {

namespace {

// Far above any real bundle (the system's is about 200 KiB).
constexpr std::size_t kMaxBundleBytes = std::size_t{16} * 1024 * 1024;

// The certificates and revocation lists of a PEM text; false when it holds neither.
bool addPem(X509_STORE* store, const std::string& pem) {
    BIO* source = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (source == nullptr) return false;
    STACK_OF(X509_INFO)* entries = PEM_X509_INFO_read_bio(source, nullptr, nullptr, nullptr);
    BIO_free(source);
    // What the reader queued for text that is not PEM must not be read as a later failure.
    ERR_clear_error();
    if (entries == nullptr) return false;
    int added = 0;
    for (int i = 0; i < sk_X509_INFO_num(entries); ++i) {
        const X509_INFO* entry = sk_X509_INFO_value(entries, i);
        if (entry->x509 != nullptr && X509_STORE_add_cert(store, entry->x509) == 1) ++added;
        if (entry->crl != nullptr && X509_STORE_add_crl(store, entry->crl) == 1) ++added;
    }
    sk_X509_INFO_pop_free(entries, X509_INFO_free);
    return added > 0;
}

X509_STORE* makeStore(const std::optional<std::filesystem::path>& bundle) {
    X509_STORE* store = X509_STORE_new();
    if (store == nullptr) return nullptr;
    bool ok = false;
    if (bundle) {
        // Read by us rather than by OpenSSL, which would open a named pipe and wait on it.
        const auto pem = Files::readWholeFile(*bundle, kMaxBundleBytes);
        ok = pem && addPem(store, *pem);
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

std::optional<std::string> TrustStore::bundleProblem(const std::filesystem::path& bundle) {
    Files::ReadFailure why = Files::ReadFailure::unreadable;
    const auto pem = Files::readWholeFile(bundle, kMaxBundleBytes, &why);
    if (!pem) return std::string(Files::describe(why));
    X509_STORE* store = X509_STORE_new();
    const bool holdsCertificates = store != nullptr && addPem(store, *pem);
    X509_STORE_free(store);
    if (!holdsCertificates) return std::string("no contiene ningún certificado PEM");
    return std::nullopt;
}

void TrustStore::StoreDeleter::operator()(X509_STORE* store) const { X509_STORE_free(store); }

TrustStore::TrustStore(std::optional<std::filesystem::path> bundle) : bundle_(std::move(bundle)) {}

TrustStore::~TrustStore() = default;

X509_STORE* TrustStore::acquire() {
    std::call_once(once_, [this] { store_.reset(makeStore(bundle_)); });
    if (!store_ || X509_STORE_up_ref(store_.get()) != 1) return nullptr;
    return store_.get();
}

}  // namespace tarvenix
