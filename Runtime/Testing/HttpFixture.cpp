/*
 * Runs a small HTTP/1.1 server on the loopback interface, with an optional second endpoint for
 * TLS. An accept thread per endpoint gives each connection its own thread, which reads one
 * request, records it, takes the response from a registered handler or a built-in path, writes it
 * and closes. m_Mutex guards the handlers, the recorded requests, the archive settings and the
 * connection list; m_Stop is polled by the accept loops and by the waits inside a response.
 * Teardown depends on its order: stop, join the accept threads, join the connections, free the TLS
 * context.
 */
#include "Runtime/Testing/HttpFixture.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_http
{
namespace
{
// One connection's byte stream, plain or TLS.
struct Stream
{
    int socket = -1;
    SSL* ssl = nullptr;

    // Waits at most timeoutMs for something to read; <= 0 on timeout, close or failure.
    long Read(char* buffer, size_t size, int timeoutMs)
    {
        // OpenSSL may already hold decrypted bytes from an earlier record. The socket would not
        // show them as readable, so polling then could wait out the whole timeout with data at
        // hand.
        if (ssl == nullptr || SSL_pending(ssl) == 0)
        {
            pollfd p{ socket, POLLIN, 0 };
            if (poll(&p, 1, timeoutMs) <= 0)
                return 0;
        }
        // Poll only says that bytes have arrived; a partial TLS record can still block here, until
        // the receive timeout set in Serve.
        if (ssl != nullptr)
            return SSL_read(ssl, buffer, static_cast<int>(size));
        return static_cast<long>(recv(socket, buffer, size, 0));
    }
    bool Write(const std::string& data)
    {
        // One call may take only part of the data, so the loop goes on from what was sent.
        size_t sent = 0;
        while (sent < data.size())
        {
            const long n = ssl != nullptr ? SSL_write(ssl, data.data() + sent, static_cast<int>(data.size() - sent))
                                          : static_cast<long>(send(socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL));
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }
};

const char* ReasonFor(int status)
{
    switch (status)
    {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

// Reads up to the blank line, then as much body as Content-Length asks for. The timeout applies to
// each read, not to the whole request; false means that the client closed, failed or fell silent
// too early.
bool ReadRequest(Stream& stream, HttpRequest& request, int timeoutMs)
{
    std::string data;
    char buffer[4096];
    size_t end;
    while ((end = data.find("\r\n\r\n")) == std::string::npos)
    {
        const long got = stream.Read(buffer, sizeof buffer, timeoutMs);
        // The size is tested before the append, so a head without an end is given up after 1 MiB
        // plus at most one buffer.
        if (got <= 0 || data.size() > (1u << 20))
            return false;
        data.append(buffer, static_cast<size_t>(got));
    }
    // Keeps the line break of the last header, so that each header line ends in one when Header
    // scans them.
    request.head = data.substr(0, end + 2);
    const size_t space = request.head.find(' ');
    request.method = request.head.substr(0, space);
    // The text between the first two spaces: "GET /a?b=1 HTTP/1.1" gives the path "/a" and the
    // query "b=1".
    const std::string target = request.head.substr(space + 1, request.head.find(' ', space + 1) - space - 1);
    const size_t question = target.find('?');
    request.path = target.substr(0, question);
    request.query = question == std::string::npos ? std::string() : target.substr(question + 1);
    const std::string length = request.Header("Content-Length");
    const size_t expected = length.empty() ? 0 : std::strtoul(length.c_str(), nullptr, 10);
    // The reads above may have run past the blank line, so the body starts with those bytes.
    request.body = data.substr(end + 4);
    while (request.body.size() < expected)
    {
        const long got = stream.Read(buffer, sizeof buffer, timeoutMs);
        if (got <= 0)
            return false;
        request.body.append(buffer, static_cast<size_t>(got));
    }
    return true;
}

// Returns the first match as it stands, without percent-decoding; a missing key and an empty value
// both give an empty string. For "to=/a&ms=5" and the key "ms", the pair at 0 fails, the search
// moves to 6 and returns "5".
std::string QueryValue(const std::string& query, const std::string& key)
{
    size_t at = 0;
    while (at <= query.size())
    {
        const size_t amp = query.find('&', at);
        const std::string pair = query.substr(at, amp == std::string::npos ? std::string::npos : amp - at);
        if (pair.compare(0, key.size() + 1, key + "=") == 0)
            return pair.substr(key.size() + 1);
        if (amp == std::string::npos)
            break;
        at = amp + 1;
    }
    return std::string();
}

// The certificate and key of the TLS endpoint, made once per process.
struct TestCertificate
{
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    std::string pemPath;

    TestCertificate()
    {
        key = EVP_EC_gen("P-256");
        certificate = X509_new();
        // The field counts from zero, so 2 means X.509 version 3, the version that allows the
        // extensions added below.
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 86400L * 30);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer and subject are the same, so the certificate is its own authority and a client
        // can verify it with the file from CAFile alone.
        X509_set_issuer_name(certificate, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
        // Clients connect by IP address and match it against the alternative name; CA:TRUE lets
        // the same certificate act as the authority.
        for (const auto& [nid, value] : { std::pair<int, const char*>{ NID_subject_alt_name, "IP:127.0.0.1" },
                                          std::pair<int, const char*>{ NID_basic_constraints, "critical,CA:TRUE" } })
        {
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
            // The certificate takes its own copy, so the local extension is freed right after.
            X509_add_ext(certificate, extension, -1);
            X509_EXTENSION_free(extension);
        }
        // Signing comes last because the signature covers the fields and extensions set above.
        X509_sign(certificate, key, EVP_sha256());
        char path[] = "/tmp/orvex-test-ca-XXXXXX";
        const int fd = mkstemp(path);
        // If no temporary file could be made, pemPath stays empty: CAFile then returns an empty
        // string and the destructor removes nothing.
        if (fd >= 0)
        {
            FILE* file = fdopen(fd, "w");
            PEM_write_X509(file, certificate);
            fclose(file);
            pemPath = path;
        }
    }
    ~TestCertificate()
    {
        if (!pemPath.empty())
            unlink(pemPath.c_str());
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
};

TestCertificate& Certificate()
{
    static TestCertificate s_Certificate;
    return s_Certificate;
}

int ListenOnLoopback(uint16_t& port)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at zero, so the system picks a free one, which getsockname reads back
    // below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // From here the system queues connections, so a client may connect before the accept thread
    // first runs.
    listen(s, 64);
    // Accepting never blocks: the accept thread takes a connection under the fixture's lock
    // once the listener was seen ready (see WaitForSentRequests), and a connection the client
    // dropped in between must not hold the lock.
    fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return s;
}
} // namespace

bool HttpRequest::HasHeader(const std::string& name) const
{
    // Matches the name in its exact case, unlike Header; the leading line break keeps the request
    // line out.
    return head.find("\r\n" + name + ":") != std::string::npos;
}

std::string HttpRequest::Header(const std::string& name) const
{
    size_t at = head.find("\r\n");
    // Starting from the first line break skips the request line. The last header's break has
    // nothing after it, which ends the loop.
    while (at != std::string::npos && at + 2 < head.size())
    {
        const size_t lineEnd = head.find("\r\n", at + 2);
        const std::string line = head.substr(at + 2, lineEnd - at - 2);
        const size_t colon = line.find(':');
        // The colon must stand right after the name's length, so "Content" does not match
        // "Content-Length".
        if (colon == name.size() && strncasecmp(line.c_str(), name.c_str(), name.size()) == 0)
        {
            size_t value = colon + 1;
            while (value < line.size() && line[value] == ' ')
                ++value;
            return line.substr(value);
        }
        at = lineEnd;
    }
    return std::string();
}

struct HttpFixture::Listener
{
    int socket = -1;
    bool tls = false;
    SSL_CTX* context = nullptr;
    std::thread thread;
};

HttpFixture::HttpFixture(bool withTLS)
{
    // A client that refuses the certificate or stops reading closes its end while the server
    // still writes; OpenSSL writes without MSG_NOSIGNAL, so the broken pipe is ignored here as
    // the Player's start-up ignores it.
    std::signal(SIGPIPE, SIG_IGN);
    m_Plain = std::make_unique<Listener>();
    m_Plain->socket = ListenOnLoopback(m_Port);
    // Started last, as the thread uses the listener's socket at once.
    m_Plain->thread = std::thread([this] { Accept(*m_Plain); });
    if (withTLS)
    {
        m_TLS = std::make_unique<Listener>();
        m_TLS->tls = true;
        m_TLS->context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(m_TLS->context, Certificate().certificate);
        SSL_CTX_use_PrivateKey(m_TLS->context, Certificate().key);
        m_TLS->socket = ListenOnLoopback(m_TLSPort);
        m_TLS->thread = std::thread([this] { Accept(*m_TLS); });
    }
}

HttpFixture::~HttpFixture()
{
    // Ends the accept loops after at most one 20 ms poll and cuts short the waits in Serve.
    m_Stop = true;
    for (Listener* listener : { m_Plain.get(), m_TLS.get() })
        if (listener != nullptr)
        {
            listener->thread.join();
            close(listener->socket);
        }
    std::vector<Connection> connections;
    {
        // The threads are joined outside the lock, since Serve and Answer take it: joining while
        // holding it could deadlock. No connection is added any more, as the accept threads have
        // ended.
        std::lock_guard<std::mutex> lock(m_Mutex);
        connections.swap(m_Connections);
    }
    for (Connection& connection : connections)
        connection.thread.join();
    // Freed after the joins, because connection threads create their SSL objects from it.
    if (m_TLS)
        SSL_CTX_free(m_TLS->context);
}

std::string HttpFixture::Url(const std::string& path, const std::string& userInfo) const
{
    // userInfo goes in front of the host unchanged, so it has to bring its own "@".
    return "http://" + userInfo + "127.0.0.1:" + std::to_string(m_Port) + path;
}

std::string HttpFixture::TLSUrl(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(m_TLSPort) + path;
}

std::string HttpFixture::CAFile()
{
    return Certificate().pemPath;
}

void HttpFixture::Handle(const std::string& path, Handler handler)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Replaces an earlier handler for the path. The key is compared without the query, and Answer
    // prefers it to a built-in path.
    m_Handlers[path] = std::move(handler);
}

void HttpFixture::SetArchiveBody(std::string bytes, size_t chunkSize, int chunkDelayMs)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Archive = std::move(bytes);
    // Answer advances by this step, so a zero would never reach the end of the archive.
    m_ArchiveChunk = chunkSize == 0 ? 1 : chunkSize;
    m_ArchiveDelayMs = chunkDelayMs;
}

std::vector<HttpRequest> HttpFixture::Requests() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Requests;
}

size_t HttpFixture::RequestCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Requests.size();
}

bool HttpFixture::WaitForSentRequests(int limitMs) const
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    // Looks at least once, even with a limit of 0. True means that no connection is waiting on a
    // listener and each listed one has finished reading, or failed to.
    for (;;)
    {
        bool pending = false;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            for (const Listener* listener : { m_Plain.get(), m_TLS.get() })
            {
                // A zero timeout only looks; a missing TLS listener gives -1, which poll ignores.
                pollfd p{ listener != nullptr ? listener->socket : -1, POLLIN, 0 };
                pending = pending || (listener != nullptr && poll(&p, 1, 0) > 0);
            }
            for (const Connection& connection : m_Connections)
                pending = pending || !connection.read->load();
        }
        if (!pending)
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void HttpFixture::Accept(Listener& listener)
{
    while (!m_Stop)
    {
        pollfd p{ listener.socket, POLLIN, 0 };
        if (poll(&p, 1, 20) <= 0)
            continue;
        // Under the lock, so that a connection is always either still waiting on the listener
        // or listed, never between the two, when WaitForSentRequests looks.
        std::lock_guard<std::mutex> lock(m_Mutex);
        const int client = accept(listener.socket, nullptr, nullptr);
        if (client < 0)
            continue;
        // Finished connections are joined as new ones come, so a long run keeps few threads.
        for (auto it = m_Connections.begin(); it != m_Connections.end();)
            if (it->done->load())
            {
                // The join is short even under the lock: the thread sets done as its last step,
                // after its own use of the lock.
                it->thread.join();
                it = m_Connections.erase(it);
            }
            else
                ++it;
        // The flags are shared because the vector may move its entries while the thread still
        // writes to them.
        auto done = std::make_shared<std::atomic<bool>>(false);
        auto read = std::make_shared<std::atomic<bool>>(false);
        const bool tls = listener.tls;
        m_Connections.push_back(Connection{ std::thread([this, client, tls, done, read] {
                                                Serve(client, tls, *read);
                                                // Also covers a refused handshake or an unfinished
                                                // request, which would otherwise keep
                                                // WaitForSentRequests waiting until its limit.
                                                read->store(true);
                                                done->store(true);
                                            }),
                                            done, read });
    }
}

void HttpFixture::Serve(int client, bool tls, std::atomic<bool>& read)
{
    Stream stream{ client, nullptr };
    if (tls)
    {
        stream.ssl = SSL_new(m_TLS->context);
        SSL_set_fd(stream.ssl, client);
        // A client that refuses the certificate ends the handshake; nothing more to do then.
        timeval timeout{ 5, 0 };
        // Bounds the handshake, whose blocking reads do not go through the poll in Stream::Read.
        setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        if (SSL_accept(stream.ssl) <= 0)
        {
            ERR_clear_error();
            SSL_free(stream.ssl);
            close(client);
            return;
        }
    }
    HttpRequest request;
    if (ReadRequest(stream, request, 5000))
    {
        {
            // Recorded before read is set, so a caller released by WaitForSentRequests finds the
            // request in Requests.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Requests.push_back(request);
        }
        read.store(true);
        const HttpResponse response = Answer(request);
        // Sleeps in 5 ms steps so that teardown need not wait out a long delay; with 0 ms it only
        // reports m_Stop.
        auto stopped = [&](int ms) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            while (!m_Stop && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return m_Stop.load();
        };
        // Sends nothing and holds the connection open for up to a minute or until teardown, then
        // closes it.
        if (response.silent)
            stopped(60000);
        else if (!stopped(response.headerDelayMs))
        {
            // The announced length covers the later chunks too: for /delayed it is 9, the size of
            // "late body", sent before the wait. The chunks are timed pieces of one body, not
            // chunked transfer encoding.
            size_t total = response.body.size();
            for (const auto& chunk : response.chunks)
                total += chunk.second.size();
            std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " +
                               (response.reason.empty() ? ReasonFor(response.status) : response.reason) + "\r\nConnection: close\r\n" +
                               response.headers + (response.withLength ? "Content-Length: " + std::to_string(total) + "\r\n" : "") + "\r\n";
            bool ok = stream.Write(head + response.body);
            // Each delay comes before its chunk. A failed write or teardown ends the body short of
            // its announced length.
            for (const auto& [delay, bytes] : response.chunks)
                if (!ok || stopped(delay) || !(ok = stream.Write(bytes)))
                    break;
        }
    }
    if (stream.ssl != nullptr)
    {
        SSL_shutdown(stream.ssl);
        SSL_free(stream.ssl);
    }
    shutdown(client, SHUT_RDWR);
    close(client);
}

HttpResponse HttpFixture::Answer(const HttpRequest& request)
{
    Handler handler;
    {
        // The handler is copied under the lock and called without it, so it may use the fixture's
        // locking methods and does not hold up other connections.
        std::lock_guard<std::mutex> lock(m_Mutex);
        const auto found = m_Handlers.find(request.path);
        if (found != m_Handlers.end())
            handler = found->second;
    }
    if (handler)
        return handler(request);
    HttpResponse r;
    const std::string& path = request.path;
    auto tail = [&](const char* prefix) { return path.substr(std::strlen(prefix)); };
    if (path.rfind("/status/", 0) == 0)
    {
        r.status = std::atoi(tail("/status/").c_str());
        r.body = "status " + tail("/status/");
    }
    else if (path.rfind("/redirect/", 0) == 0)
    {
        r.status = std::atoi(tail("/redirect/").c_str());
        // "/redirect/302?to=/echo" answers 302 with "Location: /echo"; without "to" the redirect
        // has no Location header.
        const std::string to = QueryValue(request.query, "to");
        if (!to.empty())
            r.headers = "Location: " + to + "\r\n";
        r.body = "redirect body";
    }
    else if (path.rfind("/chain/", 0) == 0)
    {
        // "/chain/2" leads to "/chain/1" and then "/chain/0": two redirects before the body "chain
        // end".
        const int n = std::atoi(tail("/chain/").c_str());
        if (n > 0)
        {
            r.status = 302;
            r.headers = "Location: /chain/" + std::to_string(n - 1) + "\r\n";
            r.body = "hop";
        }
        else
            r.body = "chain end";
    }
    else if (path == "/echo")
        r.body = request.head + "\r\n" + request.body;
    else if (path == "/delayed")
    {
        const int ms = std::atoi(QueryValue(request.query, "ms").c_str());
        r.chunks.push_back({ ms, "late body" });
    }
    else if (path == "/silent")
        r.silent = true;
    else if (path.rfind("/bytes/", 0) == 0)
    {
        const size_t n = std::strtoul(tail("/bytes/").c_str(), nullptr, 10);
        r.body.resize(n);
        // The repeating alphabet lets a client check positions as well as length: "/bytes/28" ends
        // in "zab".
        for (size_t i = 0; i < n; ++i)
            r.body[i] = static_cast<char>('a' + i % 26);
    }
    else if (path == "/archive")
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Ten bytes in steps of 4 become pieces of 4, 4 and 2, the first without delay.
        for (size_t at = 0; at < m_Archive.size(); at += m_ArchiveChunk)
            r.chunks.push_back({ at == 0 ? 0 : m_ArchiveDelayMs, m_Archive.substr(at, m_ArchiveChunk) });
    }
    else
    {
        r.status = 404;
        r.body = "no such path";
    }
    return r;
}

uint16_t ClosedPort()
{
    // Binding and closing yields a port that nothing listened on at that moment; another process
    // could still take it later.
    uint16_t port = 0;
    const int s = ListenOnLoopback(port);
    close(s);
    return port;
}
} // namespace testing_http
