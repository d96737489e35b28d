// The connection tester: a short-lived object with its own peer that asks a tester service
// which kind of connectivity this device has (reachable from outside, or the NAT type) and
// reports a status number to the network manager, one step per frame. Main thread.
#pragma once

#include "Platform/NetKit/NatTypeDetection.h"
#include "Platform/NetKit/Peer.h"

#include <cstdint>
#include <functional>

class NetworkManager;

enum ConnectionTesterStatus : int32_t
{
    kTesterNone = -1,
    kTesterError = -2,
    kTesterReachable = 2,
    kTesterAnswered = 3,
};

constexpr uint8_t kIdTesterRequest = 253;
constexpr uint8_t kIdTesterAnswer = 254;
constexpr uint16_t kDefaultTesterPort = 10737;
constexpr double kTesterTimeLimitSeconds = 60.0;

class ConnectionTester
{
public:
    // Test kind 1 asks for the NAT type, any other for the external address and port. The
    // clock gives wall-clock seconds (tests drive it by hand).
    ConnectionTester(NetworkManager& manager, const netkit::SystemAddress& service, int32_t kind, std::function<double()> clock);
    ~ConnectionTester();
    ConnectionTester(const ConnectionTester&) = delete;
    ConnectionTester& operator=(const ConnectionTester&) = delete;

    // Runs when the tester's peer is connected to the service.
    void Start();
    // One step: the status so far (-2 after a failure or the time limit).
    int32_t Update();
    // The service connected to the manager's own peer: reachable from outside.
    void ReportIncomingConnection();

    bool IsRunning() const { return m_State > 0; }
    int32_t GetResult() const { return m_Result; }
    netkit::Peer& GetPeer() { return m_Peer; }
    const netkit::SystemAddress& GetServiceAddress() const { return m_Service; }

private:
    void Finish(int32_t result);

    NetworkManager& m_Manager;
    netkit::SystemAddress m_Service;
    std::function<double()> m_Clock;
    netkit::Peer m_Peer;
    netkit::NatTypeDetectionClient m_NatTypeDetection;
    double m_StartTime = 0.0;
    int32_t m_Result = kTesterNone;
    int32_t m_State = 0;
};
