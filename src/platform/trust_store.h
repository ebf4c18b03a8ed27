#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

typedef struct x509_store_st X509_STORE;

namespace tarvenix {

// The certificate authorities every TLS handshake of the process checks against, made on first
// use and shared: parsing a system bundle of a hundred and more certificates for each request
// cost more than the rest of a refresh together.
class TrustStore {
  public:
    // `bundle`: a PEM file trusted alone. Absent: the system's hashed certificate folder
    // (SSL_CERT_DIR when set), whose files are read only for the authorities a server names.
    explicit TrustStore(std::optional<std::filesystem::path> bundle);
    ~TrustStore();
    TrustStore(const TrustStore&) = delete;
    TrustStore& operator=(const TrustStore&) = delete;

    // Why `bundle` cannot be trusted, in a few Spanish words ("no es un archivo normal"), or
    // nothing when it is a readable PEM file with at least one certificate.
    static std::optional<std::string> bundleProblem(const std::filesystem::path& bundle);

    // A new reference to the shared store, for SSL_CTX_set_cert_store; nothing when it could
    // not be made (a missing or unreadable bundle), which fails the handshake.
    X509_STORE* acquire();

  private:
    struct StoreDeleter {
        void operator()(X509_STORE* store) const;
    };

    std::optional<std::filesystem::path> bundle_;
    std::once_flag once_;
    std::unique_ptr<X509_STORE, StoreDeleter> store_;
};

}  // namespace tarvenix
