#include "Runtime/LegacyNetworking/ConnectionTester.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"

ConnectionTester::ConnectionTester(NetworkManager& manager, const netkit::SystemAddress& service, int32_t kind, std::function<double()> clock)
    : m_Manager(manager), m_Service(service), m_Clock(std::move(clock))
{
    m_State = kind == 1 ? 1 : 2;
    m_StartTime = m_Clock();
    m_NatTypeDetection.Attach(m_Peer);
    const std::string host = service.ToString(false);
    if (!m_Peer.Startup(1, 0) || !m_Peer.Connect(host.c_str(), service.port, "", 12, 500))
    {
        m_Manager.NetworkError(nullptr, "Failed to connect to connection tester at %s", service.ToString().c_str());
        Finish(kTesterError);
    }
}

ConnectionTester::~ConnectionTester()
{
    m_NatTypeDetection.Detach();
    m_Peer.Shutdown(0);
}

void ConnectionTester::Start()
{
    if (m_State == 1)
    {
        m_Manager.NetworkInfo(nullptr, "Starting NAT connection test.");
        m_NatTypeDetection.DetectNATType(m_Service);
        return;
    }
    netkit::BitStream request;
    request.WriteUInt8(kIdTesterRequest);
    const int32_t port = m_Manager.GetPeer().GetBoundPort();
    request.WriteInt32(port);
    m_Peer.Send(request, netkit::kPriorityHigh, netkit::kReliable, 0, m_Service, false);
    m_Manager.NetworkInfo(nullptr, "Connection Tester requesting test on external IP and port %d", port);
}

void ConnectionTester::Finish(int32_t result)
{
    m_Result = result;
    m_State = 0;
    m_Peer.Shutdown(200);
}

void ConnectionTester::ReportIncomingConnection()
{
    if (m_State > 0)
        Finish(kTesterReachable);
}

int32_t ConnectionTester::Update()
{
    if (m_State > 0 && m_Clock() - m_StartTime > kTesterTimeLimitSeconds)
    {
        LogString("Timeout during connection test");
        m_State = 0;
        m_Result = kTesterError;
        m_Peer.Shutdown(200);
        return m_Result;
    }
    while (m_State > 0 && m_Peer.IsActive())
    {
        netkit::Packet* packet = m_Peer.Receive();
        if (packet == nullptr)
            break;
        const uint8_t id = packet->length > 0 ? packet->data[0] : 0;
        const std::string from = packet->systemAddress.ToString();
        switch (id)
        {
        case netkit::kKitAlreadyConnected:
            m_Manager.NetworkInfo(nullptr, "Already connected to connection tester, attempting to trigger new test.");
            Start();
            break;
        case netkit::kKitConnectionAccepted:
            Start();
            break;
        case netkit::kKitConnectionAttemptFailed:
            m_Manager.NetworkInfo(nullptr, "Failed to connect to connection tester at %s", from.c_str());
            Finish(kTesterError);
            break;
        case netkit::kKitNoFreeIncomingConnections:
            m_Manager.NetworkError(nullptr, "The connection tester is not accepting new connections, test finished.");
            Finish(kTesterError);
            break;
        case netkit::kKitDisconnected:
            m_Manager.NetworkInfo(nullptr, "Disconnected from connection tester.");
            Finish(kTesterError);
            break;
        case netkit::kKitConnectionLost:
            m_Manager.NetworkError(nullptr, "Lost connection to connection tester.");
            Finish(kTesterError);
            break;
        case 22:
            m_Manager.NetworkInfo(nullptr, "The connection tester has banned this connection.");
            Finish(kTesterError);
            break;
        case netkit::kKitNatTypeDetectionResult:
        {
            // NAT types 0-4 as the service numbers them.
            static const int32_t kStatusOfType[] = { 2, 7, 8, 5, 6 };
            const uint8_t type = packet->length > 1 ? packet->data[1] : 0xFF;
            if (type < 5)
                Finish(kStatusOfType[type]);
            else
            {
                m_Manager.NetworkError(nullptr, "Connection Tester returned invalid NAT type.");
                Finish(kTesterError);
            }
            break;
        }
        case kIdTesterAnswer:
            Finish(kTesterAnswered);
            break;
        default:
            m_Manager.NetworkInfo(nullptr, "Received invalid message type %d from connection tester at %s", int(id), from.c_str());
            break;
        }
        m_Peer.DeallocatePacket(packet);
    }
    return m_Result;
}
