/*
 * Builds a two-level certificate chain in memory and can save a certificate to disk.
 * MakeServerCertificate makes two P-256 keys, signs a CA with its own key, then signs the server
 * certificate with the CA's key. MakeCertificate serves both levels, told apart by a null issuer.
 * The CA must be finished first, since the server certificate copies its name and key identifier.
 */
#include "WebApiCert.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <unistd.h>

namespace webapi {

namespace {

// Takes the oldest entry off OpenSSL's error queue and appends its text to what; with an empty
// queue the result is what alone.
std::string OpenSslError(const char *what) {
  const unsigned long code = ERR_get_error();
  char text[256] = {};
  if (code != 0)
    ERR_error_string_n(code, text, sizeof text);
  return std::string(what) + (code != 0 ? std::string(": ") + text : std::string());
}

bool AddExtension(X509 *cert, X509V3_CTX *ctx, int nid, const char *value) {
  X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value);
  if (!ext)
    return false;
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  // X509_add_ext stores a copy, so this one is freed whether or not the call succeeded.
  X509_EXTENSION_free(ext);
  return ok;
}

bool SetRandomSerial(X509 *cert) {
  BIGNUM *serial = BN_new();
  // 63 bits keep the serial positive and within 8 bytes of DER, without a leading zero byte for
  // the sign.
  bool ok = serial && BN_rand(serial, 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
            BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert)) != nullptr;
  BN_free(serial);
  return ok;
}

// issuer == nullptr makes a self-signed CA.
TX509Ptr MakeCertificate(EVP_PKEY *key, const std::string &commonName, X509 *issuer,
                         EVP_PKEY *issuerKey) {
  TX509Ptr cert(X509_new());
  if (!cert)
    return nullptr;
  X509 *x = cert.get();
  const bool ca = issuer == nullptr;
  X509_NAME *name = X509_get_subject_name(x);
  // The subject is filled in through name, which points into the certificate, and has to be
  // complete before the last step copies it as the CA's issuer. Validity starts an hour back, so a
  // clock slightly behind still accepts it.
  bool ok = X509_set_version(x, X509_VERSION_3) == 1 && SetRandomSerial(x) &&
            X509_gmtime_adj(X509_getm_notBefore(x), -3600) != nullptr &&
            X509_gmtime_adj(X509_getm_notAfter(x), 60L * 60 * 24 * 365) != nullptr &&
            X509_set_pubkey(x, key) == 1 &&
            X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                                       reinterpret_cast<const unsigned char *>("Tesvar test"), -1,
                                       -1, 0) == 1 &&
            X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                       reinterpret_cast<const unsigned char *>(commonName.c_str()),
                                       -1, -1, 0) == 1 &&
            X509_set_issuer_name(x, ca ? name : X509_get_subject_name(issuer)) == 1;
  if (!ok)
    return nullptr;
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, ca ? x : issuer, x, nullptr, nullptr, 0);
  if (ca) {
    // The "hash" identifier is computed from the public key, so the key must already be set. With
    // pathlen:0 the CA can sign end certificates but no further CA.
    ok = AddExtension(x, &ctx, NID_basic_constraints, "critical,CA:TRUE,pathlen:0") &&
         AddExtension(x, &ctx, NID_key_usage, "critical,keyCertSign,cRLSign") &&
         AddExtension(x, &ctx, NID_subject_key_identifier, "hash");
  } else {
    ok = AddExtension(x, &ctx, NID_basic_constraints, "critical,CA:FALSE") &&
         AddExtension(x, &ctx, NID_key_usage, "critical,digitalSignature,keyEncipherment") &&
         AddExtension(x, &ctx, NID_ext_key_usage, "serverAuth") &&
         AddExtension(x, &ctx, NID_subject_key_identifier, "hash") &&
         AddExtension(x, &ctx, NID_authority_key_identifier, "keyid:always") &&
         AddExtension(x, &ctx, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  }
  // The signature covers the whole content, extensions included, so it comes last.
  if (!ok || X509_sign(x, ca ? key : issuerKey, EVP_sha256()) == 0)
    return nullptr;
  return cert;
}

TPKeyPtr NewKey() {
  return TPKeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
}

} // namespace

bool MakeServerCertificate(TServerCertificate &out, std::string &error) {
  unsigned char tag[4] = {};
  RAND_bytes(tag, sizeof tag);
  char tagText[9] = {};
  std::snprintf(tagText, sizeof tagText, "%02x%02x%02x%02x", tag[0], tag[1], tag[2], tag[3]);

  TPKeyPtr caKey = NewKey();
  TPKeyPtr key = NewKey();
  if (!caKey || !key) {
    error = OpenSslError("cannot make a key");
    return false;
  }
  // A fresh name per start, so that a CA left over from an earlier run is never mistaken for it.
  TX509Ptr ca =
      MakeCertificate(caKey.get(), std::string("Tesvar test CA ") + tagText, nullptr, nullptr);
  TX509Ptr cert = ca ? MakeCertificate(key.get(), "127.0.0.1", ca.get(), caKey.get()) : nullptr;
  if (!ca || !cert) {
    error = OpenSslError("cannot make the certificates");
    return false;
  }
  // caKey is not handed over: it is freed on return, and nothing more can be signed by this CA.
  out.ca = std::move(ca);
  out.cert = std::move(cert);
  out.key = std::move(key);
  return true;
}

bool WriteCertificatePem(const X509 *cert, const std::filesystem::path &file, std::string &error) {
  // The temporary file lies beside the target because rename cannot cross file systems.
  const std::string temp = file.string() + ".tmp" + std::to_string(::getpid());
  FILE *f = std::fopen(temp.c_str(), "wb");
  if (!f) {
    error = "cannot create " + temp;
    return false;
  }
  bool ok = PEM_write_X509(f, const_cast<X509 *>(cert)) == 1;
  // fclose comes first in the expression so that it runs even after a failed write; it also
  // reports errors in flushing the buffer.
  ok = std::fclose(f) == 0 && ok;
  ok = ok && std::rename(temp.c_str(), file.c_str()) == 0;
  if (!ok) {
    std::remove(temp.c_str());
    error = "cannot write " + file.string();
  }
  return ok;
}

} // namespace webapi
