#pragma once
// An HTTPS server on 127.0.0.1 for tests and benchmarks of the HTTP client and
// of what uses it, with a certificate authority and server certificates made
// in memory at run time (nothing is written to disk, no key is kept).

#include "platform/net/HttpTesting.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
    void operator()(X509* c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

inline void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

inline Key newKey() {
    Key key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key");
    return key;
}

inline void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    check(ext != nullptr, "extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A certificate for `key` named `commonName`, signed by `issuerKey` (itself when no issuer is given).
inline Cert makeCert(EVP_PKEY* key, const std::string& commonName, X509* issuer, EVP_PKEY* issuerKey,
                     const std::vector<std::string>& dnsNames) {
    static std::atomic<long> serial{1};
    Cert cert(X509_new());
    check(cert != nullptr, "certificate");
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    if (!issuer) {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    } else {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        std::string san;
        for (const auto& dns : dnsNames)
            san += (san.empty() ? "DNS:" : ",DNS:") + dns;
        if (!san.empty()) addExtension(cert.get(), signer, NID_subject_alt_name, san);
    }
    check(X509_sign(cert.get(), issuerKey, EVP_sha256()) > 0, "signature");
    return cert;
}

// A certificate authority that lives only in memory.
struct Authority {
    Key key = newKey();
    Cert cert;
    explicit Authority(const std::string& name = "Loopback Test Authority")
        : cert(makeCert(key.get(), name, nullptr, key.get(), {})) {}

    std::string pem() const {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(bio, cert.get());
        char* data = nullptr;
        long size = BIO_get_mem_data(bio, &data);
        std::string text(data, static_cast<std::size_t>(size));
        BIO_free(bio);
        return text;
    }
};

// An HTTPS server on 127.0.0.1 and an ephemeral port, with a certificate for
// `hostNames` issued by `authority`. Handlers run on the server's threads.
class LoopbackServer {
  public:
    LoopbackServer(const Authority& authority, const std::vector<std::string>& hostNames) {
        Key key = newKey();
        Cert cert = makeCert(key.get(), hostNames.empty() ? "server" : hostNames.front(),
                             authority.cert.get(), authority.key.get(), hostNames);
        server_ = std::make_unique<httplib::SSLServer>(cert.get(), key.get());
        check(server_->is_valid(), "server context");
        // One request per connection, so stopping never waits for an idle kept-alive connection.
        server_->set_keep_alive_max_count(1);
        server_->set_logger([this](const httplib::Request& req, const httplib::Response&) {
            std::lock_guard lock(mutex_);
            seen_.push_back({req.method, req.path, req.get_header_value("Host"), req.body,
                             req.get_header_value("Content-Type"), req.get_header_value("X-Probe")});
        });
    }

    ~LoopbackServer() { stop(); }

    httplib::SSLServer& http() { return *server_; }

    // Starts listening (after the handlers are set).
    void start() {
        // The library listens with a backlog of 5; a burst of connections beyond it would
        // wait for the client's SYN to be sent again (a second). Listening again raises it.
        int listening = -1;
        server_->set_socket_options([&listening](int fd) {
            int yes = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            listening = fd;
        });
        port_ = server_->bind_to_any_port("127.0.0.1");
        check(port_ > 0 && listening >= 0 && ::listen(listening, 256) == 0, "bind");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // A stop before the server runs would be missed, and the thread would wait for ever.
        for (int i = 0; i < 5000 && !server_->is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        check(server_->is_running(), "server start");
    }

    void stop() {
        release();
        if (thread_.joinable()) {
            server_->stop();
            thread_.join();
        }
    }

    int port() const { return port_; }

    // Routes `host`:443 of the client to this server.
    bool route(const std::string& host) const {
        return platform::net::testing::connectHost(host, 443, "127.0.0.1", port_);
    }

    struct Seen {
        std::string method, path, host, body, contentType, probe;
    };
    std::vector<Seen> seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    std::size_t requestCount() const { return seen().size(); }

    // A handler may hold its answer until the test releases it (or the server stops).
    void release() {
        {
            std::lock_guard lock(gateMutex_);
            released_ = true;
        }
        gate_.notify_all();
    }
    void waitForRelease() {
        std::unique_lock lock(gateMutex_);
        gate_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; });
    }

  private:
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<Seen> seen_;
    std::mutex gateMutex_;
    std::condition_variable gate_;
    bool released_ = false;
};

} // namespace nettest
