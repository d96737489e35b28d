// The system calls the ping and the internal address list make, as one table, so that tests
// can script every failure and hand in interfaces. The default table is the system's. Set it
// before pings run; the table is read from the ping job's worker thread.
#pragma once

#include <cstddef>
#include <sys/types.h>
#include <sys/socket.h>

struct addrinfo;
struct ifaddrs;

struct NetworkSocketTable
{
    int (*resolve)(const char* host, const addrinfo* hints, addrinfo** result);
    void (*freeResolved)(addrinfo* result);
    int (*openSocket)(int domain, int type, int protocol);
    int (*setOption)(int fd, int level, int name, const void* value, socklen_t length);
    int (*connectSocket)(int fd, const sockaddr* address, socklen_t length);
    ssize_t (*sendBytes)(int fd, const void* data, size_t length, int flags);
    ssize_t (*receiveBytes)(int fd, void* data, size_t length, int flags);
    int (*closeSocket)(int fd);
    int (*interfaceAddresses)(ifaddrs** list);
    void (*freeInterfaceAddresses)(ifaddrs* list);
};

const NetworkSocketTable& GetSystemSocketTable();
const NetworkSocketTable& GetNetworkSocketTable();
// Null restores the system's table. The table must outlive its use.
void SetNetworkSocketTable(const NetworkSocketTable* table);
