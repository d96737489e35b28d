// Sections: addresses; the client; the server. Boost.Beast does the protocol; one io_context
// per client or server, run by its own thread, so every handler below runs on that thread and
// the state it touches needs no lock. Public operations post to it.
#include "Platform/WebSocket/WebSocket.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <cctype>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

namespace websocket_detail
{
namespace beast = boost::beast;
namespace bws = boost::beast::websocket;
namespace net = boost::asio;
using tcp = boost::asio::ip::tcp;

// Socket failures travel as std::system_error with their errno, so that callers can map them
// to their own codes; protocol and resolver failures as plain runtime errors.
std::exception_ptr ExceptionOf(const beast::error_code& ec)
{
    if (ec.category() == boost::system::system_category() || ec.category() == boost::system::generic_category())
        return std::make_exception_ptr(std::system_error(ec.value(), std::generic_category(), ec.message()));
    return std::make_exception_ptr(std::runtime_error(ec.message()));
}

bool IsCloseError(const beast::error_code& ec)
{
    return ec == bws::error::closed;
}
} // namespace websocket_detail

namespace websocket
{
using namespace websocket_detail;

// ---- Addresses -------------------------------------------------------------------------------

std::optional<WebSocketUri> WebSocketUri::Parse(const std::string& text)
{
    const size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string::npos || schemeEnd == 0)
        return std::nullopt;
    WebSocketUri uri;
    uri.text = text;
    for (size_t i = 0; i < schemeEnd; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
        uri.scheme += static_cast<char>(std::tolower(c));
    }
    size_t at = schemeEnd + 3;
    const size_t hostEnd = text.find_first_of(":/", at);
    uri.host = text.substr(at, hostEnd == std::string::npos ? std::string::npos : hostEnd - at);
    if (uri.host.empty())
        return std::nullopt;
    at = hostEnd;
    if (at != std::string::npos && text[at] == ':')
    {
        ++at;
        uint32_t port = 0;
        size_t digits = 0;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
        {
            port = port * 10 + uint32_t(text[at] - '0');
            if (port > 65535)
                return std::nullopt;
            ++at;
            ++digits;
        }
        if (digits == 0 || (at < text.size() && text[at] != '/'))
            return std::nullopt;
        uri.port = uint16_t(port);
    }
    if (at != std::string::npos && at < text.size())
        uri.path = text.substr(at);
    return uri;
}

// ---- Client ----------------------------------------------------------------------------------

struct WebSocketClient::Impl
{
    explicit Impl(WebSocketUri target, std::vector<std::string> protocols)
        : uri(std::move(target)), subProtocols(std::move(protocols))
    {
    }

    // io first: it must outlive the I/O objects below, which are destroyed before it.
    net::io_context io;
    tcp::resolver resolver{io};
    bws::stream<beast::tcp_stream> ws{io};
    beast::flat_buffer buffer;
    std::deque<std::string> outbox;
    bool writing = false;
    bool open = false;
    bool closedByUs = false;
    std::thread thread;
    std::atomic<int32_t> timeoutMs{10000};

    WebSocketUri uri;
    std::vector<std::string> subProtocols;
    OpenHandler onOpen;
    MessageHandler onMessage;
    ErrorHandler onError;
    CloseHandler onClose;

    void Fail(const std::string& what, const beast::error_code& ec)
    {
        open = false;
        if (closedByUs)
            return;
        if (onError)
            onError(what + ": " + ec.message(), ExceptionOf(ec));
    }

    void Resolve()
    {
        if (closedByUs)
            return;
        if (uri.IsSecure())
        {
            if (onError)
                onError("Secure WebSocket connections are not available: " + uri.text, nullptr);
            return;
        }
        resolver.async_resolve(uri.host, std::to_string(uri.EffectivePort()),
                               [this](const beast::error_code& ec, const tcp::resolver::results_type& results) {
                                   if (ec)
                                       return Fail("Cannot resolve " + uri.host, ec);
                                   Connect(results);
                               });
    }

    void Connect(const tcp::resolver::results_type& results)
    {
        beast::get_lowest_layer(ws).expires_after(std::chrono::milliseconds(timeoutMs.load()));
        beast::get_lowest_layer(ws).async_connect(results, [this](const beast::error_code& ec, const tcp::endpoint&) {
            if (ec)
                return Fail("Cannot connect to " + uri.text, ec);
            Handshake();
        });
    }

    void Handshake()
    {
        // The stream's own timeouts take over from the connect timer.
        beast::get_lowest_layer(ws).expires_never();
        bws::stream_base::timeout timeouts = bws::stream_base::timeout::suggested(beast::role_type::client);
        timeouts.handshake_timeout = std::chrono::milliseconds(timeoutMs.load());
        ws.set_option(timeouts);
        if (!subProtocols.empty())
        {
            std::string list;
            for (const std::string& protocol : subProtocols)
                list += (list.empty() ? "" : ", ") + protocol;
            ws.set_option(bws::stream_base::decorator(
                [list](bws::request_type& request) { request.set(beast::http::field::sec_websocket_protocol, list); }));
        }
        const std::string host = uri.host + ":" + std::to_string(uri.EffectivePort());
        ws.async_handshake(host, uri.path, [this](const beast::error_code& ec) {
            if (ec)
                return Fail("WebSocket handshake with " + uri.text + " failed", ec);
            if (closedByUs)
                return;
            open = true;
            if (onOpen)
                onOpen();
            Read();
            if (!outbox.empty() && !writing)
                WriteNext();
        });
    }

    void Read()
    {
        ws.async_read(buffer, [this](const beast::error_code& ec, size_t) {
            if (ec)
            {
                const bool wasOpen = open;
                open = false;
                if (closedByUs)
                    return;
                if (IsCloseError(ec))
                {
                    const bws::close_reason& reason = ws.reason();
                    if (onClose)
                        onClose(int32_t(reason.code), std::string(reason.reason.c_str()));
                    return;
                }
                if (wasOpen)
                    Fail("WebSocket read failed", ec);
                return;
            }
            const int32_t opcode = ws.got_text() ? WebSocketOpcodeText : WebSocketOpcodeBinary;
            std::string text = beast::buffers_to_string(buffer.data());
            buffer.consume(buffer.size());
            std::vector<uint8_t> bytes(text.begin(), text.end());
            if (onMessage)
                onMessage(opcode, text, bytes);
            Read();
        });
    }

    void WriteNext()
    {
        writing = true;
        ws.text(true);
        ws.async_write(net::buffer(outbox.front()), [this](const beast::error_code& ec, size_t) {
            outbox.pop_front();
            if (ec)
            {
                writing = false;
                outbox.clear();
                if (open)
                    Fail("WebSocket write failed", ec);
                return;
            }
            if (outbox.empty() || !open)
                writing = false;
            else
                WriteNext();
        });
    }

    void Send(std::string text)
    {
        if (closedByUs)
            return;
        outbox.push_back(std::move(text));
        if (open && !writing)
            WriteNext();
    }

    void Close()
    {
        if (closedByUs)
            return;
        closedByUs = true;
        resolver.cancel();
        if (open)
        {
            ws.async_close(bws::close_code::normal, [this](const beast::error_code&) {
                open = false;
                beast::error_code ignored;
                beast::get_lowest_layer(ws).socket().close(ignored);
            });
            return;
        }
        beast::error_code ignored;
        beast::get_lowest_layer(ws).socket().close(ignored);
    }
};

WebSocketClient::WebSocketClient(WebSocketUri uri, std::vector<std::string> subProtocols)
    : m_Impl(std::make_shared<Impl>(std::move(uri), std::move(subProtocols)))
{
}

WebSocketClient::~WebSocketClient()
{
    m_Impl->io.stop();
    if (m_Impl->thread.joinable())
        m_Impl->thread.join();
}

void WebSocketClient::OnOpen(OpenHandler handler) { m_Impl->onOpen = std::move(handler); }
void WebSocketClient::OnMessage(MessageHandler handler) { m_Impl->onMessage = std::move(handler); }
void WebSocketClient::OnError(ErrorHandler handler) { m_Impl->onError = std::move(handler); }
void WebSocketClient::OnClose(CloseHandler handler) { m_Impl->onClose = std::move(handler); }
void WebSocketClient::SetConnectTimeoutMs(int32_t milliseconds) { m_Impl->timeoutMs = milliseconds; }

void WebSocketClient::ConnectAsync()
{
    if (m_Impl->thread.joinable())
        return; // one connection per client
    Impl* impl = m_Impl.get();
    net::post(impl->io, [impl] { impl->Resolve(); });
    impl->thread = std::thread([impl] {
        try
        {
            impl->io.run();
        }
        catch (const std::exception&)
        {
            // A throwing notification ends the connection's thread, not the process.
        }
    });
}

void WebSocketClient::SendText(const std::string& text)
{
    Impl* impl = m_Impl.get();
    net::post(impl->io, [impl, text] { impl->Send(text); });
}

void WebSocketClient::Close()
{
    Impl* impl = m_Impl.get();
    net::post(impl->io, [impl] { impl->Close(); });
}

// ---- Server ----------------------------------------------------------------------------------

struct WebSocketServer::Impl
{
    struct Link
    {
        Link(ConnectionId linkId, tcp::socket socket) : id(linkId), ws(std::move(socket)) {}
        ConnectionId id;
        bws::stream<beast::tcp_stream> ws;
        beast::flat_buffer buffer;
        std::deque<std::pair<bool, std::string>> outbox; // binary?, payload
        bool writing = false;
        bool open = false;
        bool closing = false;
    };
    using LinkPtr = std::shared_ptr<Link>;

    net::io_context io;
    tcp::acceptor acceptor{io};
    std::thread thread;
    std::atomic<uint16_t> port{0};
    size_t maxMessageBytes = size_t(1) << 20;
    ConnectionId nextId = 1;
    std::map<ConnectionId, LinkPtr> links;
    OpenHandler onOpen;
    TextHandler onText;
    CloseHandler onClose;

    void Accept()
    {
        acceptor.async_accept([this](const beast::error_code& ec, tcp::socket socket) {
            if (ec)
            {
                if (ec != net::error::operation_aborted && acceptor.is_open())
                    Accept();
                return;
            }
            auto link = std::make_shared<Link>(nextId++, std::move(socket));
            link->ws.set_option(bws::stream_base::timeout::suggested(beast::role_type::server));
            link->ws.read_message_max(maxMessageBytes);
            link->ws.async_accept([this, link](const beast::error_code& acceptError) {
                if (acceptError)
                    return;
                link->open = true;
                links[link->id] = link;
                if (onOpen)
                    onOpen(link->id);
                Read(link);
            });
            Accept();
        });
    }

    void Read(const LinkPtr& link)
    {
        link->ws.async_read(link->buffer, [this, link](const beast::error_code& ec, size_t) {
            if (ec)
                return Drop(link);
            if (link->ws.got_text() && onText)
                onText(link->id, beast::buffers_to_string(link->buffer.data()));
            link->buffer.consume(link->buffer.size());
            Read(link);
        });
    }

    void Drop(const LinkPtr& link)
    {
        link->open = false;
        beast::error_code ignored;
        beast::get_lowest_layer(link->ws).socket().close(ignored);
        if (links.erase(link->id) && onClose)
            onClose(link->id);
    }

    void WriteNext(const LinkPtr& link)
    {
        link->writing = true;
        const auto& [binary, payload] = link->outbox.front();
        link->ws.binary(binary);
        link->ws.async_write(net::buffer(payload), [this, link](const beast::error_code& ec, size_t) {
            link->outbox.pop_front();
            if (ec)
            {
                link->writing = false;
                link->outbox.clear();
                return; // the pending read sees the failure and drops the link
            }
            if (link->outbox.empty() || !link->open)
                link->writing = false;
            else
                WriteNext(link);
        });
    }

    void Send(ConnectionId id, bool binary, std::string payload)
    {
        auto it = links.find(id);
        if (it == links.end() || !it->second->open || it->second->closing)
            return;
        it->second->outbox.emplace_back(binary, std::move(payload));
        if (!it->second->writing)
            WriteNext(it->second);
    }

    void Close(ConnectionId id)
    {
        auto it = links.find(id);
        if (it == links.end() || it->second->closing)
            return;
        LinkPtr link = it->second;
        link->closing = true;
        // The read that is pending ends with the peer's answer and drops the link.
        link->ws.async_close(bws::close_code::normal, [](const beast::error_code&) {});
    }
};

WebSocketServer::WebSocketServer() : m_Impl(std::make_shared<Impl>()) {}

WebSocketServer::~WebSocketServer()
{
    Stop();
}

void WebSocketServer::OnOpen(OpenHandler handler) { m_Impl->onOpen = std::move(handler); }
void WebSocketServer::OnText(TextHandler handler) { m_Impl->onText = std::move(handler); }
void WebSocketServer::OnClose(CloseHandler handler) { m_Impl->onClose = std::move(handler); }
void WebSocketServer::SetMaxMessageBytes(size_t bytes) { m_Impl->maxMessageBytes = bytes; }

bool WebSocketServer::Start(const std::string& host, uint16_t port, std::string* error)
{
    Impl* impl = m_Impl.get();
    if (impl->thread.joinable())
        return true;
    beast::error_code ec;
    const auto address = net::ip::make_address(host, ec);
    if (!ec)
    {
        const tcp::endpoint endpoint(address, port);
        impl->acceptor.open(endpoint.protocol(), ec);
        if (!ec)
            impl->acceptor.set_option(net::socket_base::reuse_address(true), ec);
        if (!ec)
            impl->acceptor.bind(endpoint, ec);
        if (!ec)
            impl->acceptor.listen(net::socket_base::max_listen_connections, ec);
    }
    if (ec)
    {
        if (error)
            *error = "WebSocket listener on " + host + ":" + std::to_string(port) + ": " + ec.message();
        beast::error_code ignored;
        impl->acceptor.close(ignored);
        return false;
    }
    impl->port = impl->acceptor.local_endpoint().port();
    impl->Accept();
    impl->thread = std::thread([impl] {
        try
        {
            impl->io.run();
        }
        catch (const std::exception&)
        {
            // A throwing notification ends the server's thread, not the process.
        }
    });
    return true;
}

uint16_t WebSocketServer::Port() const
{
    return m_Impl->port.load();
}

void WebSocketServer::Stop()
{
    Impl* impl = m_Impl.get();
    impl->io.stop();
    if (impl->thread.joinable())
        impl->thread.join();
    // The loop is stopped: the links and the listener are closed here, without notifications.
    for (auto& [id, link] : impl->links)
    {
        beast::error_code ignored;
        beast::get_lowest_layer(link->ws).socket().close(ignored);
    }
    impl->links.clear();
    beast::error_code ignored;
    impl->acceptor.close(ignored);
}

void WebSocketServer::SendText(ConnectionId id, const std::string& text)
{
    Impl* impl = m_Impl.get();
    net::post(impl->io, [impl, id, text] { impl->Send(id, false, text); });
}

void WebSocketServer::SendBinary(ConnectionId id, const std::vector<uint8_t>& bytes)
{
    Impl* impl = m_Impl.get();
    std::string payload(bytes.begin(), bytes.end());
    net::post(impl->io, [impl, id, payload] { impl->Send(id, true, payload); });
}

void WebSocketServer::Close(ConnectionId id)
{
    Impl* impl = m_Impl.get();
    net::post(impl->io, [impl, id] { impl->Close(id); });
}

void WebSocketServer::CloseAll()
{
    Impl* impl = m_Impl.get();
    net::post(impl->io, [impl] {
        std::vector<ConnectionId> ids;
        for (auto& [id, link] : impl->links)
            ids.push_back(id);
        for (ConnectionId id : ids)
            impl->Close(id);
    });
}
} // namespace websocket
