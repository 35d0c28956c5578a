#pragma once
// A content service on the loopback interface for tests: serves a content tree (by default the
// checked-in samples/content) over https on 127.0.0.1 the way the content services answer, with a
// certificate made for the test and trusted through the web layer's certificate-authority setting
// while the server lives.
//
//   ZorvTesting::LoopbackContentServer server;            // or LoopbackContentServer(root)
//   Storage::BaseEndpoints::LiveConfigurationHost = server.Base();   // the configuration service
//   ... load; server.Requests() / server.CountOf("/globaldata/") tell what was downloaded.
//
// Answers:
// - a file of the tree at the request path (the query is ignored): 200 with the bytes; a text
//   document (no NUL byte) has the documents' placeholder base "file:///samples/content" replaced by
//   Base(), so every address it names points back at this server;
// - the query-addressed service calls: {Base}/api/v1/buildinginstructions?ProductNumber=N gives
//   products/N/recipe.json (204 No Content for an unknown product, as the service answers),
//   .../buildinginstructions/specific?ProductNumber=N&BuildingInstructionId=I&Revision=R gives
//   products/N/specific/I_R.json,
//   .../buildinginstructions/enrichment?ProductNumber=N&BuildingInstructionId=I gives
//   products/N/enrichment/I.json, {Base}/api/v1/Misc?ProductNumber=N&ModelId=I gives
//   products/N/misc/I.json and .../assetbundles/specificmanifest?ProductNumber=N&BuildingInstructionId=I
//   gives products/N/manifests/I.json (other parameters, such as Revision, are not read);
// - 404 for anything else, also for a path or name that would leave the tree;
// - Fail(path, status) makes one path answer with that status from then on.
//
// Only one server should live at a time: the certificate-authority setting is process-wide (the
// previous value comes back when the server ends).
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdio.h>
#include <stdlib.h>

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/web/WebRequest.h"

namespace ZorvTesting
{

class LoopbackContentServer
{
public:
    static constexpr const char* PlaceholderBase = "file:///samples/content";

    struct Request
    {
        std::string method;
        std::string path;    // without the query
        std::string target;  // path and query as sent
    };

    static std::filesystem::path DefaultRoot()
    {
#ifdef ZORV_SOURCE_DIR
        return std::filesystem::path(ZORV_SOURCE_DIR) / "samples" / "content";
#else
        return std::filesystem::current_path() / "samples" / "content";
#endif
    }

    explicit LoopbackContentServer(std::filesystem::path root = DefaultRoot())
        : _root(std::filesystem::weakly_canonical(root))
    {
        MakeCertificate();
        _server = std::make_unique<httplib::SSLServer>(_certificate, _key);
        if (!_server->is_valid())
            throw std::runtime_error("LoopbackContentServer: the TLS server could not be set up");
        // One request per connection, so stopping never waits for an idle keep-alive connection.
        _server->set_keep_alive_max_count(1);
        _server->Get(".*", [this](const httplib::Request& req, httplib::Response& res) { Answer(req, res); });
        _port = _server->bind_to_any_port("127.0.0.1");
        if (_port <= 0)
            throw std::runtime_error("LoopbackContentServer: no loopback port");
        _thread = std::thread([this] { _server->listen_after_bind(); });
        while (!_server->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        _previousAuthorities = Engine::WebRequest::CertificateAuthorityFile();
        Engine::WebRequest::SetCertificateAuthorityFile(_certificateFile.string());
    }

    ~LoopbackContentServer()
    {
        _server->stop();
        _thread.join();
        Engine::WebRequest::SetCertificateAuthorityFile(_previousAuthorities);
        X509_free(_certificate);
        EVP_PKEY_free(_key);
        std::error_code ec;
        std::filesystem::remove_all(_folder, ec);
    }

    LoopbackContentServer(const LoopbackContentServer&) = delete;
    LoopbackContentServer& operator=(const LoopbackContentServer&) = delete;

    // "https://127.0.0.1:<port>", no trailing slash: the content root as an address.
    std::string Base() const { return "https://127.0.0.1:" + std::to_string(_port); }
    int Port() const { return _port; }
    const std::filesystem::path& Root() const { return _root; }
    // The PEM file of the server's certificate (its own authority).
    const std::filesystem::path& CertificateFile() const { return _certificateFile; }

    std::vector<Request> Requests() const
    {
        std::lock_guard lock(_mutex);
        return _requests;
    }
    // Requests whose path starts with `prefix`.
    size_t CountOf(const std::string& prefix) const
    {
        std::lock_guard lock(_mutex);
        return static_cast<size_t>(std::count_if(_requests.begin(), _requests.end(), [&](const Request& r)
                                                 { return r.path.rfind(prefix, 0) == 0; }));
    }
    void ClearRequests()
    {
        std::lock_guard lock(_mutex);
        _requests.clear();
    }
    // From now on `path` (without query) answers with `status` and an empty body.
    void Fail(const std::string& path, int status)
    {
        std::lock_guard lock(_mutex);
        _failures[path] = status;
    }
    void ClearFailures()
    {
        std::lock_guard lock(_mutex);
        _failures.clear();
    }

private:
    void MakeCertificate()
    {
        std::string folder = (std::filesystem::temp_directory_path() / "zorv-loopback-XXXXXX").string();
        if (!mkdtemp(folder.data()))
            throw std::runtime_error("LoopbackContentServer: mkdtemp failed");
        _folder = folder;
        _certificateFile = _folder / "loopback-ca.pem";

        _key = EVP_EC_gen("P-256");
        _certificate = X509_new();
        if (!_key || !_certificate)
            throw std::runtime_error("LoopbackContentServer: no key or certificate");
        X509_set_version(_certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(_certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(_certificate), -60);
        X509_gmtime_adj(X509_getm_notAfter(_certificate), 24 * 3600);
        X509_set_pubkey(_certificate, _key);
        X509_NAME* name = X509_get_subject_name(_certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                                   -1, -1, 0);
        X509_set_issuer_name(_certificate, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, _certificate, _certificate, nullptr, nullptr, 0);
        const std::pair<int, const char*> extensions[] = {
            {NID_basic_constraints, "critical,CA:TRUE"},
            {NID_key_usage, "critical,digitalSignature,keyCertSign"},
            {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
        };
        for (const auto& [nid, value] : extensions)
        {
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
            if (!extension)
                throw std::runtime_error("LoopbackContentServer: bad certificate extension");
            X509_add_ext(_certificate, extension, -1);
            X509_EXTENSION_free(extension);
        }
        if (X509_sign(_certificate, _key, EVP_sha256()) == 0)
            throw std::runtime_error("LoopbackContentServer: signing failed");

        FILE* out = fopen(_certificateFile.c_str(), "wb");
        if (!out)
            throw std::runtime_error("LoopbackContentServer: cannot write the certificate");
        const int written = PEM_write_X509(out, _certificate);
        fclose(out);
        if (written != 1)
            throw std::runtime_error("LoopbackContentServer: cannot write the certificate");
    }

    // One name of the tree: letters, digits, '-', '_', '.', ' ' and not "." or "..".
    static bool SafeName(const std::string& name)
    {
        if (name.empty() || name == "." || name == ".." || name.size() > 255)
            return false;
        return std::all_of(name.begin(), name.end(), [](char c)
                           { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == ' '; });
    }

    // The file of the tree at a relative path; none when it would leave the tree or is no file.
    std::optional<std::filesystem::path> FileAt(const std::string& relative) const
    {
        std::filesystem::path path = _root;
        std::stringstream parts(relative);
        std::string part;
        while (std::getline(parts, part, '/'))
        {
            if (part.empty())
                continue;
            if (!SafeName(part))
                return std::nullopt;
            path /= part;
        }
        std::error_code ec;
        const auto canonical = std::filesystem::weakly_canonical(path, ec);
        if (ec)
            return std::nullopt;
        const auto rel = canonical.lexically_relative(_root);
        if (rel.empty() || *rel.begin() == "..")
            return std::nullopt;
        if (!std::filesystem::is_regular_file(canonical, ec))
            return std::nullopt;
        return canonical;
    }

    // The file a service call names, or the path itself for plain files.
    std::optional<std::string> Route(const httplib::Request& req, bool& unknownProduct) const
    {
        const std::string& path = req.path;
        auto param = [&](const char* name) { return req.has_param(name) ? req.get_param_value(name) : std::string(); };
        const std::string product = param("ProductNumber");
        if (path == "/api/v1/buildinginstructions")
        {
            if (!SafeName(product))
                return std::nullopt;
            unknownProduct = true;
            return "products/" + product + "/recipe.json";
        }
        if (path == "/api/v1/buildinginstructions/specific")
        {
            const std::string id = param("BuildingInstructionId");
            const std::string name = id + "_" + param("Revision") + ".json";
            if (!SafeName(product) || !SafeName(id) || !SafeName(param("Revision")) || !SafeName(name))
                return std::nullopt;
            return "products/" + product + "/specific/" + name;
        }
        if (path == "/api/v1/buildinginstructions/enrichment")
        {
            const std::string id = param("BuildingInstructionId");
            if (!SafeName(product) || !SafeName(id + ".json"))
                return std::nullopt;
            return "products/" + product + "/enrichment/" + id + ".json";
        }
        if (path == "/api/v1/assetbundles/specificmanifest")
        {
            const std::string id = param("BuildingInstructionId");
            if (!SafeName(product) || !SafeName(id + ".json"))
                return std::nullopt;
            return "products/" + product + "/manifests/" + id + ".json";
        }
        if (path == "/api/v1/Misc")
        {
            const std::string id = param("ModelId");
            if (!SafeName(product) || !SafeName(id + ".json"))
                return std::nullopt;
            return "products/" + product + "/misc/" + id + ".json";
        }
        return path;
    }

    void Answer(const httplib::Request& req, httplib::Response& res)
    {
        {
            std::lock_guard lock(_mutex);
            _requests.push_back({req.method, req.path, req.target});
            if (auto failure = _failures.find(req.path); failure != _failures.end())
            {
                res.status = failure->second;
                return;
            }
        }
        bool unknownProduct = false;
        const auto relative = Route(req, unknownProduct);
        const auto file = relative ? FileAt(*relative) : std::nullopt;
        if (!file)
        {
            res.status = unknownProduct ? 204 : 404;
            return;
        }
        std::ifstream in(*file, std::ios::binary);
        std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const bool text = body.find('\0') == std::string::npos;
        if (text)
        {
            const std::string placeholder = PlaceholderBase;
            const std::string base = Base();
            for (size_t at = body.find(placeholder); at != std::string::npos;
                 at = body.find(placeholder, at + base.size()))
            {
                body.replace(at, placeholder.size(), base);
            }
        }
        res.status = 200;
        res.set_content(body, ContentType(*file, text));
    }

    static std::string ContentType(const std::filesystem::path& file, bool text)
    {
        const std::string ext = file.extension().string();
        if (ext == ".json")
            return "application/json";
        if (ext == ".xml" || ext == ".kordl")
            return "application/xml";
        if (ext == ".png")
            return "image/png";
        return text ? "text/plain" : "application/octet-stream";
    }

    std::filesystem::path _root;
    std::filesystem::path _folder;
    std::filesystem::path _certificateFile;
    std::string _previousAuthorities;
    EVP_PKEY* _key = nullptr;
    X509* _certificate = nullptr;
    std::unique_ptr<httplib::SSLServer> _server;
    std::thread _thread;
    int _port = 0;
    mutable std::mutex _mutex;
    std::vector<Request> _requests;
    std::map<std::string, int> _failures;
};

}  // namespace ZorvTesting
