#pragma once
// The certificate the server presents: made at start-up, a small CA of its own and a server
// certificate for 127.0.0.1 and localhost signed by it. Clients trust the CA file in addition to
// the system's; nothing turns verification off. The private keys never leave the process.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <string>

namespace webapi {

struct TX509Free {
  void operator()(X509 *x) const { X509_free(x); }
};
struct TPKeyFree {
  void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
using TX509Ptr = std::unique_ptr<X509, TX509Free>;
using TPKeyPtr = std::unique_ptr<EVP_PKEY, TPKeyFree>;

struct TServerCertificate {
  TX509Ptr ca;
  TX509Ptr cert;
  TPKeyPtr key;
};

bool MakeServerCertificate(TServerCertificate &out, std::string &error);
// Writes the certificate in PEM, replacing the file in one step (readable by all: it is public).
bool WriteCertificatePem(const X509 *cert, const std::filesystem::path &file, std::string &error);

} // namespace webapi
