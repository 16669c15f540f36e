#include "certificatestore.h"
#include "devserverlog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSaveFile>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace devserver {
namespace {

constexpr auto caFile = "web-ca.pem";
constexpr auto certFile = "web-cert.pem";
constexpr auto keyFile = "web-key.pem";
// Used for the CA and the server certificate alike, so both run out at about the same time.
constexpr int validDays = 825;

// One deleter for three OpenSSL types; the overload is picked by the pointer's type, so another
// type needs its own line here.
struct Free {
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
    void operator()(X509 *p) const { X509_free(p); }
    void operator()(BIO *p) const { BIO_free(p); }
};
template <typename T> using Owned = std::unique_ptr<T, Free>;

// value is in OpenSSL's configuration syntax, where commas separate entries. False when the text
// does not parse or the extension cannot be added.
bool addExtension(X509 *cert, X509 *issuer, int nid, const char *value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // "hash" is worked out from the subject's public key and "keyid" is read from the issuer's key
    // identifier, so both must already be in place.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    // X509_add_ext stores a copy, so ext is freed here whether or not that worked.
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// Two independent choices: a null issuer makes the certificate self-signed, and empty altNames
// makes it a CA. After the first failure ok stays false, the remaining steps are skipped and null
// comes back.
Owned<X509> makeCertificate(EVP_PKEY *subjectKey, const char *commonName, X509 *issuer,
                            EVP_PKEY *issuerKey, const QByteArray &altNames) {
    Owned<X509> cert(X509_new());
    if (!cert)
        return {};
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1)
        return {};
    serial[0] &= 0x7f; // positive
    BIGNUM *bn = BN_bin2bn(serial, sizeof serial, nullptr);
    ASN1_INTEGER *asn = BN_to_ASN1_INTEGER(bn, nullptr);
    BN_free(bn);
    bool ok = asn && X509_set_serialNumber(cert.get(), asn) == 1;
    ASN1_INTEGER_free(asn);
    // The field counts from zero, so 2 means X.509 v3, the version that may carry extensions.
    ok = ok && X509_set_version(cert.get(), 2) == 1;
    // Starting an hour back lets a client whose clock is somewhat slow accept a certificate made
    // just now.
    ok = ok && X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    // 825 * 24 * 3600 is 71280000 seconds, which fits even a 32-bit long.
    ok = ok && X509_gmtime_adj(X509_getm_notAfter(cert.get()), long(validDays) * 24 * 3600);
    ok = ok && X509_set_pubkey(cert.get(), subjectKey) == 1;
    X509_NAME *name = X509_get_subject_name(cert.get());
    ok = ok && X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                                          reinterpret_cast<const unsigned char *>("Zorvel"), -1, -1,
                                          0) == 1;
    ok = ok && X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                          reinterpret_cast<const unsigned char *>(commonName), -1,
                                          -1, 0) == 1;
    // A self-signed certificate names itself as issuer, so its subject has to be complete before
    // this point.
    X509 *signer = issuer ? issuer : cert.get();
    ok = ok && X509_set_issuer_name(cert.get(), X509_get_subject_name(signer)) == 1;
    // pathlen:0 lets the CA issue end certificates but no further CAs.
    if (altNames.isEmpty()) {
        ok = ok &&
             addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
        ok = ok && addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        ok = ok && addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        ok = ok && addExtension(cert.get(), signer, NID_key_usage,
                                "critical,digitalSignature,keyEncipherment");
        ok = ok && addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        ok = ok && addExtension(cert.get(), signer, NID_subject_alt_name, altNames.constData());
    }
    // The CA needs this identifier too: "keyid:always" below fails for a server certificate whose
    // issuer has none.
    ok = ok && addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    if (issuer)
        ok = ok && addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    // Signing comes last because the signature covers everything set above. X509_sign returns the
    // signature's length, or 0 on failure.
    ok = ok && X509_sign(cert.get(), issuerKey, EVP_sha256()) > 0;
    if (!ok)
        return {};
    return cert;
}

QByteArray pemOf(X509 *cert) {
    Owned<BIO> bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1)
        return {};
    // data points into the BIO's own buffer; the QByteArray copies it before bio is freed on
    // return.
    char *data = nullptr;
    const long len = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, int(len));
}

// No cipher or passphrase is passed, so the text is unencrypted; generate() writes it with
// owner-only permissions.
QByteArray pemOf(EVP_PKEY *key) {
    Owned<BIO> bio(BIO_new(BIO_s_mem()));
    if (!bio ||
        PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return {};
    char *data = nullptr;
    const long len = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, int(len));
}

// QSaveFile writes to a temporary file that replaces path only on commit(), so a failed write
// leaves the old file as it was. The permissions are set before any data goes in.
bool writeFile(const QString &path, const QByteArray &data, QFile::Permissions perms) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(perms);
    return file.write(data) == data.size() && file.commit();
}

// Empty when the file cannot be opened, which load() then sees as an unusable certificate or key.
// Reads 1 MiB at most.
QByteArray readFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(1 << 20);
}

} // namespace

CertificateStore::CertificateStore(QString stateDir, QStringList extraHosts)
    : m_dir(std::move(stateDir)) {
    // Only plain names and addresses go into the certificate's configuration text.
    // Anchored to the whole text: a line break would start a new line of that configuration.
    static const QRegularExpression dnsName(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9.-]{1,253}")));
    for (const QString &host : extraHosts) {
        if (!QHostAddress(host).isNull() || dnsName.match(host).hasMatch())
            m_extraHosts.append(host);
    }
}

QString CertificateStore::caPath() const {
    return QDir(m_dir).filePath(caFile);
}

bool CertificateStore::ensure() {
    if (load())
        return true;
    return generate();
}

// The members are assigned only after every check has passed, so a false result leaves them
// unchanged.
bool CertificateStore::load() {
    const QDir dir(m_dir);
    const QList<QSslCertificate> ca = QSslCertificate::fromData(readFile(dir.filePath(caFile)));
    const QList<QSslCertificate> cert = QSslCertificate::fromData(readFile(dir.filePath(certFile)));
    const QSslKey key(readFile(dir.filePath(keyFile)), QSsl::Ec);
    if (ca.isEmpty() || cert.isEmpty() || key.isNull())
        return false;
    // A certificate with 20 hours left already counts as expired and is replaced at this start.
    const QDateTime soon = QDateTime::currentDateTimeUtc().addDays(1);
    if (cert.first().expiryDate() < soon || ca.first().expiryDate() < soon)
        return false;
    if (cert.first().issuerInfo(QSslCertificate::CommonName) !=
        ca.first().subjectInfo(QSslCertificate::CommonName))
        return false;
    const auto names = cert.first().subjectAlternativeNames();
    for (const QString &host : m_extraHosts) {
        // The same split into addresses and names that generate() uses when it writes the entries.
        const auto kind = QHostAddress(host).isNull() ? QSsl::DnsEntry : QSsl::IpAddressEntry;
        if (!names.values(kind).contains(host))
            return false; // made for other hosts: make a new one
    }
    m_ca = ca.first();
    m_cert = cert.first();
    m_key = key;
    return true;
}

// The state folder must exist already, as QSaveFile does not create directories.
bool CertificateStore::generate() {
    Owned<EVP_PKEY> caKey(EVP_EC_gen("P-256"));
    Owned<EVP_PKEY> serverKey(EVP_EC_gen("P-256"));
    if (!caKey || !serverKey) {
        m_error = QStringLiteral("could not make TLS keys");
        return false;
    }
    Owned<X509> ca =
        makeCertificate(caKey.get(), "Zorvel development CA", nullptr, caKey.get(), {});
    if (!ca) {
        m_error = QStringLiteral("could not make the CA certificate");
        return false;
    }
    QByteArray altNames = "IP:127.0.0.1,IP:::1,DNS:localhost";
    for (const QString &host : m_extraHosts)
        altNames += (QHostAddress(host).isNull() ? ",DNS:" : ",IP:") + host.toLatin1();
    Owned<X509> cert = makeCertificate(serverKey.get(), "Zorvel development web host", ca.get(),
                                       caKey.get(), altNames);
    if (!cert) {
        m_error = QStringLiteral("could not make the web host certificate");
        return false;
    }
    const QByteArray caPem = pemOf(ca.get());
    const QByteArray certPem = pemOf(cert.get());
    const QByteArray keyPem = pemOf(serverKey.get());
    const QDir dir(m_dir);
    const auto publicPerms =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    // The first failed write stops the rest, so files from two different runs can be left side by
    // side.
    if (!writeFile(dir.filePath(keyFile), keyPem, QFile::ReadOwner | QFile::WriteOwner) ||
        !writeFile(dir.filePath(certFile), certPem, publicPerms) ||
        !writeFile(dir.filePath(caFile), caPem, publicPerms)) {
        m_error = QStringLiteral("could not write the TLS files into %1").arg(m_dir);
        return false;
    }
    qCInfo(lcWeb) << "made a new TLS certificate for the web host in" << m_dir;
    if (!load()) {
        m_error = QStringLiteral("the new TLS files do not read back");
        return false;
    }
    return true;
}

} // namespace devserver
