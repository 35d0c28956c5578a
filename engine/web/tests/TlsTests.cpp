/*
 * Runs an HTTPS server with a throwaway self-signed certificate on loopback and checks that a
 * request to it ends in a connection error with no body. The server listens on its own thread,
 * while the test thread moves the request along by pumping the transport. The thread is joined
 * before the outcome is asserted, because a fatal assertion returns at once and destroying a
 * joinable std::thread terminates the process.
 */
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "engine/web/WebRequest.h"
#include "engine/web/WebRequestTransport.h"

namespace Engine
{
namespace
{

using namespace std::chrono_literals;

// A self-signed certificate for 127.0.0.1, made fresh for the test.
struct SelfSignedCertificate
{
    SelfSignedCertificate()
    {
        key = EVP_EC_gen("P-256");
        cert = X509_new();
        // X.509 versions are encoded from zero, so 2 means version 3.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), 0);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                                   -1, -1, 0);
        // Issuer equals subject, which makes it self-issued. Signing comes last because the
        // signature covers every field set above.
        X509_set_issuer_name(cert, name);
        X509_sign(cert, key, EVP_sha256());
    }
    ~SelfSignedCertificate()
    {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
};

TEST(WebRequestTlsTest, UntrustedCertificateIsRefused)
{
    SelfSignedCertificate certificate;
    httplib::SSLServer server(certificate.cert, certificate.key);
    ASSERT_TRUE(server.is_valid());
    server.Get("/secret", [](const httplib::Request&, httplib::Response& res) { res.set_content("s", "text/plain"); });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running())
    {
        std::this_thread::sleep_for(1ms);
    }

    WebRequestTransport transport;
    auto request = WebRequest::Get("https://127.0.0.1:" + std::to_string(port) + "/secret");
    request->SendWebRequest(transport);
    // Bounded, so a request that never ends fails the isDone assertion below instead of hanging
    // the test.
    for (int i = 0; i < 5000 && !request->isDone(); ++i)
    {
        transport.Pump(0.016);
        std::this_thread::sleep_for(1ms);
    }
    server.stop();
    thread.join();

    ASSERT_TRUE(request->isDone());
    EXPECT_EQ(request->result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(request->error(), "Unable to complete SSL connection");
    EXPECT_EQ(request->text(), "");
}

}  // namespace
}  // namespace Engine
