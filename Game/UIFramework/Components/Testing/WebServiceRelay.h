// The components' web tests: the engine's web requests reach the local game web service over a
// real socket on 127.0.0.1, and the session's web address (SessionManager::GetUrl) points at it
// while the relay lives. The shell's web connection is above the game, so the stand-in web
// connection of the request module relays each request: it writes the request to the service,
// reads the whole answer (the service closes the connection after it) and hands its status,
// headers and body back as the connection's answer.
#pragma once

#include "Game/Literals/ServicesLiterals.h"
#include "Game/Services/SessionManager.h"
#include "Runtime/WebRequest/Testing/FakeWebConnection.h"
#include "Runtime/WebRequest/Testing/WebRequestTestSupport.h"
#include "Tools/GameWebService/GameWebService.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>

namespace componenttest
{
// One exchange with the service at port; a failure gives an answer with an error number.
inline webrequesttest::FakeAnswer RelayToService(uint16_t port, const webrequesttest::FakeRequest& request)
{
    webrequesttest::FakeAnswer failed;
    failed.errorNumber = -1004;
    failed.errorText = "Could not connect to the server.";
    const std::string prefix = "http://127.0.0.1:" + std::to_string(port);
    if (request.url.compare(0, prefix.size(), prefix) != 0)
        return failed;
    std::string target = request.url.substr(prefix.size());
    if (target.empty())
        target = "/";
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return failed;
    timeval limit{ 5, 0 };
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        ::close(fd);
        return failed;
    }
    std::string wire = (request.method.empty() ? std::string("GET") : request.method) + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (const auto& [name, value] : request.headers.Fields())
        wire += name + ": " + value + "\r\n";
    wire += "Content-Length: " + std::to_string(request.body.size()) + "\r\n\r\n" + request.body;
    for (size_t sent = 0; sent < wire.size();)
    {
        const ssize_t n = ::send(fd, wire.data() + sent, wire.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
        {
            ::close(fd);
            return failed;
        }
        sent += size_t(n);
    }
    std::string received;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof(buffer), 0)) > 0;)
        received.append(buffer, size_t(n));
    ::close(fd);
    const size_t headEnd = received.find("\r\n\r\n");
    if (received.compare(0, 9, "HTTP/1.1 ") != 0 || headEnd == std::string::npos)
        return failed;
    webrequesttest::FakeAnswer answer;
    answer.status = std::stoi(received.substr(9, 3));
    const size_t firstLineEnd = received.find("\r\n");
    std::string head = received.substr(firstLineEnd + 2, headEnd - firstLineEnd - 2);
    for (size_t at; (at = head.find("\r\n")) != std::string::npos;)
        head.replace(at, 2, "\n");
    answer.headers = head + "\n";
    answer.chunks.push_back(received.substr(headEnd + 4));
    return answer;
}

// The service on a free port of 127.0.0.1, and every web request of the test sent to it.
// While holdAnswers is set, each answer waits before its body until connection.Release(), so
// that a test can look at what a screen shows while its request is under way: a local answer
// can otherwise come back before the screen's first look at the request.
struct WebServiceRelay
{
    gamewebservice::GameWebService service;
    webrequesttest::WebRequestModuleScope module;
    std::atomic<bool> holdAnswers{ false };
    webrequesttest::FakeWebConnection connection;
    bool started = false;

    Game::SessionManager* session = Game::SessionManager::GetInstance();
    std::shared_ptr<Game::SessionConfig> savedConfig = session->config;
    std::string savedBaseUrl = session->baseUrl;

    explicit WebServiceRelay(gamewebservice::GameWebServiceOptions options = {})
        : service(std::move(options)), connection([this](const webrequesttest::FakeRequest& request) {
              webrequesttest::FakeAnswer answer = RelayToService(service.Port(), request);
              if (holdAnswers.load())
                  answer.holdBeforeChunk = 0;
              return answer;
          })
    {
        std::string error;
        started = service.Start(&error);
        session->config = std::make_shared<Game::SessionConfig>();
        session->config->requestPath = GameLiterals::Services::kWebRequestPath;
        session->SetBaseUrl(service.BaseUrl());
    }
    // Frames run until every request made so far has ended (its connection gone, its answer
    // delivered); false when they have not within the web tests' bound of real time. A request's
    // connection can go on a worker thread after its answer was handed back, and a loaded machine
    // runs many frames before that thread gets its turn: the wait is bounded by real time, not by
    // a count of frames, and between two frames it waits for the connections to go.
    template<class Scope>
    bool FramesUntilAllEnded(Scope& scope)
    {
        const auto limit = std::chrono::steady_clock::now() + webrequesttest::kWebWaitBound;
        for (;;)
        {
            webrequesttest::PumpUntilSettled();
            if (connection.WaitUntilAllGone(std::chrono::milliseconds(2)))
                return true;
            if (std::chrono::steady_clock::now() > limit)
                return false;
            scope.Frame(0.02);
        }
    }
    // A request of that address was made.
    bool Asked(const std::string& url)
    {
        for (const webrequesttest::FakeRequest& request : connection.Requests())
            if (request.url == url)
                return true;
        return false;
    }
    ~WebServiceRelay()
    {
        // No answer of this test is left under way (a held one let go) to land in the next one.
        connection.Release();
        webrequesttest::PumpUntilSettled();
        service.Stop();
        session->config = savedConfig;
        session->SetBaseUrl(savedBaseUrl);
    }
};
} // namespace componenttest
