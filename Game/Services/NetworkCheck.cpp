#include "Game/Services/NetworkCheck.h"

#include "Game/Literals/GameLiterals.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>

namespace Game
{
namespace
{
NetworkCheck::Check s_Check = nullptr;
}

void NetworkCheck::SetCheck(Check check)
{
    s_Check = check;
}

bool NetworkCheck::IsInternetAvailable()
{
    return s_Check ? s_Check() : RequestAnswers(address, GameLiterals::Services::kNetworkCheckSeconds);
}

bool NetworkCheck::RequestAnswers(const std::string& url, int seconds)
{
    const std::string scheme = "http://";
    if (url.rfind(scheme, 0) != 0)
        return false;
    const size_t hostStart = scheme.size();
    const size_t pathStart = url.find('/', hostStart);
    const std::string authority = url.substr(hostStart, pathStart == std::string::npos ? std::string::npos : pathStart - hostStart);
    const std::string path = pathStart == std::string::npos ? "/" : url.substr(pathStart);
    const size_t colon = authority.rfind(':');
    const std::string host = authority.substr(0, colon);
    const std::string port = colon == std::string::npos ? "80" : authority.substr(colon + 1);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr)
        return false;
    const int fd = ::socket(found->ai_family, found->ai_socktype, found->ai_protocol);
    bool ok = false;
    if (fd >= 0)
    {
        timeval limit{seconds, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        if (::connect(fd, found->ai_addr, found->ai_addrlen) == 0)
        {
            const std::string request = "GET " + path + " HTTP/1.1\r\nHost: " + authority + "\r\nConnection: close\r\n\r\n";
            if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size()))
            {
                char answer[16] = {};
                size_t got = 0;
                while (got < 12)
                {
                    const ssize_t n = ::recv(fd, answer + got, 12 - got, 0);
                    if (n <= 0)
                        break;
                    got += size_t(n);
                }
                ok = got >= 12 && std::string(answer, 9).rfind("HTTP/1.", 0) == 0 && std::string(answer + 9, 3) == "200";
            }
        }
        ::close(fd);
    }
    freeaddrinfo(found);
    return ok;
}
} // namespace Game
