// The older game-server client: zero-terminated UTF-8 messages (XML, JSON or plain string)
// over one TCP connection, with an HTTP tunnel as fall-back when the socket cannot connect.
// A connect thread opens the socket, a reader thread cuts and parses what arrives and runs the
// system and extension handlers; their events are dispatched at once or, with QueueEvents,
// delivered by ProcessEvents on the caller's thread. Stands on POSIX sockets, pugixml and
// RapidJSON. Public operations are meant for one (the game's main) thread; settings are set
// before Connect.
#pragma once

#include "ServerClient/Legacy/LegacyDataObject.h"
#include "ServerClient/Legacy/LegacyEvent.h"
#include "ServerClient/Legacy/LegacyMessageHandler.h"
#include "ServerClient/Legacy/LegacyMessageReader.h"
#include "ServerClient/Legacy/LegacyRoom.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

class LegacyHttpTunnel;
class LegacyTunnelEvent;

// Parameters of an extension request: none, a map (XML and JSON forms) or a list (string form).
using LegacyExtensionParams = std::variant<std::monostate, LegacyTable, LegacyList>;
using LegacyHeader = std::vector<std::pair<std::string, std::string>>;

class LegacyServerClient
{
public:
    LegacyServerClient() : LegacyServerClient(false) {}
    explicit LegacyServerClient(bool debug);
    ~LegacyServerClient();
    LegacyServerClient(const LegacyServerClient&) = delete;
    LegacyServerClient& operator=(const LegacyServerClient&) = delete;

    // ---- Connection and lifetime -----------------------------------------------------------
    // Resolves host on this thread, then connects on a thread of its own; the outcome arrives
    // as a connection-result event (after the server accepts the version check).
    void Connect(const std::string& host, int32_t port);
    // Ends the connection, resets the session, and raises one connection-lost event.
    void Disconnect();
    bool IsConnected() const { return m_Connected.load(); }
    // A socket connection is being made (the tunnel's attempt shows as IsTunnelMode).
    bool IsConnecting() const { return m_Connecting.load(); }
    // Delivers the queued events, on the thread that drains the queue (the game's main thread,
    // once a frame); first joins the connect thread and the tunnel's requests that have ended.
    void ProcessEvents();
    // A connect thread or a tunnel request that has ended is still held, not yet joined.
    bool HoldsEndedThreads();
    void Dispose();
    LegacyEventHandlers& Handlers() { return m_Handlers; }

    // ---- Settings (set before Connect) -------------------------------------------------------
    std::atomic<bool> Debug{false};
    std::atomic<bool> QueueEvents{false};
    std::atomic<bool> TunnelFallback{true};
    std::atomic<int32_t> ReadDelay{0};
    std::atomic<int32_t> PollInterval{750};
    std::atomic<int32_t> TunnelPort{8080};
    std::string TunnelHostOverride;
    std::atomic<int32_t> TunnelPortOverride{0};
    // Bytes of one message still waiting for its terminator; beyond it the connection ends.
    std::atomic<size_t> MaxPendingBytes{LegacyMessageReader::kDefaultMaxPending};

    // ---- Requests ----------------------------------------------------------------------------
    // The password travels as the peer expects it (plain text on plain TCP); it is never logged.
    void SendLogin(const std::string& realm, const std::string& userName, const std::string& password);
    void SendLogout();
    void SendTokenRequest();
    void JoinRoom(const LegacyKey& room, const std::string& password = std::string(), int32_t spectator = 0,
                  bool doNotLeave = false, int32_t roomToLeave = -1);
    void LeaveRoom(int32_t roomId);
    void SendRoomMessage(const std::string& message, int32_t roomId = -1);
    void SendPrivateMessage(const std::string& message, int32_t recipientId, int32_t roomId = -1);
    void SendExtensionMessage(const std::string& extension, const std::string& command,
                              const LegacyExtensionParams& params, const std::string& format, int32_t roomId = -1);
    // Records the start time and asks the server for a round-trip answer (elapsed time event).
    void SendRoundTripRequest();
    void SendRoomListRequest();
    LegacyRoomPtr GetActiveRoom();
    std::string GetVersionText() const;

    // ---- Session state ------------------------------------------------------------------------
    LegacyRoomPtr GetRoom(int32_t id);
    // The room table at this moment (the server's room list replaces it as a whole).
    LegacyRoomTablePtr GetRoomTable() const;
    void SetRoomTable(LegacyRoomTablePtr table);
    const std::shared_ptr<LegacyBuddyList>& GetBuddyList() const { return m_BuddyList; }
    LegacyBuddyVariables GetOwnBuddyVariables() const;
    int32_t GetUserId() const { return m_UserId.load(); }
    std::string GetUserName() const;
    int32_t GetPlayerId() const { return m_PlayerId.load(); }
    bool GetStatusFlag() const { return m_StatusFlag.load(); }
    int32_t GetActiveRoomId() const { return m_ActiveRoomId.load(); }
    bool IsJoining() const { return m_Joining.load(); }
    bool IsTunnelMode() const { return m_TunnelMode.load(); }
    std::chrono::steady_clock::time_point GetRoundTripStart() const;
    LegacyHttpTunnel& Tunnel() { return *m_Tunnel; }

    // ---- Used by the handlers, the tunnel and the message formats ------------------------------
    void SendXmlMessage(const LegacyHeader& header, const std::string& action, int32_t roomId,
                        const std::string& body);
    void SendStringMessage(const std::string& text);
    void SendJsonMessage(const std::string& text);
    static std::string MakeXmlHeader(const LegacyHeader& header);
    static std::string MakeXmlMessage(const LegacyHeader& header, const std::string& action, int32_t roomId,
                                      const std::string& body);
    // Classifies one received message and hands it to its handler. Malformed XML or JSON
    // raises (the reader then ends the connection); a failure inside a handler is logged and
    // the message dropped.
    void HandleMessage(const std::string& text);
    void RaiseEvent(const LegacyEvent& event);
    void DispatchEvent(const LegacyEvent& event);
    void DebugMessage(const std::string& text);
    void ResetSession(bool keepConnectionFlags);
    void ResetSessionKeepConnection() { ResetSession(true); }
    void AddMessageHandler(const std::string& type, LegacyMessageHandler* handler);

    // The tunnel's four events (they run on the tunnel's request threads). An event of a tunnel
    // session that has ended (the game's Disconnect, a close, the next Connect) is ignored.
    void OnTunnelConnect(const LegacyTunnelEvent& event);
    void OnTunnelData(const LegacyTunnelEvent& event);
    void OnTunnelClose(const LegacyTunnelEvent& event);
    void OnTunnelError(const LegacyTunnelEvent& event);

    // Session fields the system handler writes.
    void SetSignedIn(int32_t userId, const std::string& name, bool status);
    void SetPlayerId(int32_t id) { m_PlayerId = id; }
    void SetActiveRoomId(int32_t id) { m_ActiveRoomId = id; }
    void SetJoining(bool value) { m_Joining = value; }
    void SetConnected(bool value) { m_Connected = value; }
    // The server accepted the version check: the client counts as connected, unless the game's
    // Disconnect ended that connection while its reader still held the answer (the client
    // would then claim a connection it has not, and refuse every later Connect). False then.
    bool AcceptConnection();
    void SetOwnBuddyVariables(LegacyBuddyVariables variables);
    // Stores a room (replacing) or removes one; the removed room, or null.
    void StoreRoom(const LegacyRoomPtr& room);
    LegacyRoomPtr RemoveRoom(int32_t id);

    static constexpr int32_t kMajorVersion = 1;
    static constexpr int32_t kMinorVersion = 6;
    static constexpr int32_t kSubVersion = 0;

private:
    void ConnectThread(uint32_t address, int32_t port);
    void ReadLoop(int fd);
    void WriteToSocket(const std::string& text);
    void HandleSocketError(const std::string& error);
    void RaiseConnectionFailed(const std::string& error);
    void SendVersionCheck();
    void HandleXmlMessage(const std::string& text);
    void HandleStringMessage(const std::string& text);
    void HandleJsonMessage(const std::string& text);
    void RunHandler(LegacyMessageHandler* handler, const LegacyPayload& payload, const std::string& format);
    LegacyMessageHandler* FindHandler(const std::string& type) const;
    bool CheckRoomList();
    bool CheckJoin();
    void ErrorTrace(const std::string& text);
    void Send(const std::string& text);
    void StartPollThread();
    void StopPollThread();
    // Stops the poll thread and closes the tunnel's session (the server is told when there was
    // one): nothing of that session reaches this client afterwards. Under the disconnect lock.
    void EndTunnelSession();
    // The tunnel session ended on the server's side (a close, an unreachable server): the session
    // is reset and its loss reported once. Under the disconnect lock.
    void LoseTunnelSession();
    // A tunnel event of the tunnel's current session (not of one that has ended).
    bool IsCurrentTunnelEvent(const LegacyTunnelEvent& event) const;
    void PollLoop();
    void JoinIdleThreads();
    void JoinFinishedConnectThread();

    std::map<std::string, LegacyMessageHandler*> m_HandlerTable;
    std::unique_ptr<LegacyMessageHandler> m_SystemHandler;
    std::unique_ptr<LegacyMessageHandler> m_ExtensionHandler;
    LegacyEventHandlers m_Handlers;

    std::atomic<int> m_Socket{-1};
    std::mutex m_WriteLock; // one message's bytes are never interleaved with another's
    std::mutex m_ReaderLock;
    LegacyMessageReader m_Reader;
    std::atomic<bool> m_Connected{false};
    std::atomic<bool> m_Connecting{false};
    std::atomic<bool> m_ConnectCancelled{false}; // a Disconnect came while the socket still connected
    std::atomic<int> m_ConnectingSocket{-1};      // the socket being connected (Disconnect shuts it)
    std::atomic<bool> m_TunnelMode{false};
    std::atomic<bool> m_Disposed{false};
    std::atomic<bool> m_LostRaised{false}; // the loss of the current connection was reported
    std::thread m_ConnectThread;
    std::atomic<bool> m_ConnectThreadDone{false}; // its last step ran: joining it cannot wait
    std::mutex m_ThreadJoinLock;                  // one joiner of the connect and reader threads at a time
    std::thread m_ReaderThread;
    std::thread m_PollThread; // one per tunnel session; joined when the session ends
    std::mutex m_PollThreadLock; // starting and joining the poll thread (tunnel and main threads race)
    std::mutex m_PollLock;
    std::condition_variable m_PollWake;
    bool m_PollStop = false;

    std::mutex m_QueueLock;
    std::deque<LegacyEvent> m_Queue;

    std::unique_ptr<LegacyHttpTunnel> m_Tunnel;
    mutable std::mutex m_StateLock; // room table pointer, user name, own buddy variables, round trip
    LegacyRoomTablePtr m_Rooms;
    std::chrono::steady_clock::time_point m_RoundTripStart{};
    uint32_t m_ServerAddress = 0; // network order; 0 = none resolved yet
    bool m_HasServerAddress = false;
    int32_t m_ServerPort = 9339;
    std::shared_ptr<LegacyBuddyList> m_BuddyList = std::make_shared<LegacyBuddyList>();
    LegacyBuddyVariables m_OwnBuddyVariables;
    std::atomic<int32_t> m_UserId{-1};
    std::string m_UserName;
    std::atomic<int32_t> m_PlayerId{-1};
    std::atomic<bool> m_StatusFlag{false};
    std::atomic<int32_t> m_ActiveRoomId{-1};
    std::atomic<bool> m_Joining{false};
    std::recursive_mutex m_DisconnectLock;
};
