// The account panels' tests: a game host whose web requests go over real connections to the
// game's web service on 127.0.0.1 (port 0), the session configured with that service as its
// base, a localisation table whose texts name their keys, the scenes asked for recorded, and
// bounded waits for the requests. FailingConnections makes every request fail with an error text
// that quotes its address, as some platforms' texts do.
#pragma once

#include "Classes/OrvexAppController.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LocalizationTable.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/NetworkFrames.h"
#include "Game/Testing/SessionClientScope.h"
#include "Runtime/Mono/ScriptHostModules.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/WebRequest/Testing/WebRequestTestSupport.h"
#include "Runtime/WebRequest/TransportiPhone.h"
#include "Runtime/WebRequest/WebRequestModule.h"
#include "Tools/GameWebService/GameWebService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace webpaneltest
{
struct WebPanelFixture
{
    gametest::GameScope scope;
    webrequesttest::WebRequestModuleScope module;
    const WebRequestModuleInterface* savedWebServices = GetWebRequestServices();
    std::unique_ptr<gamewebservice::GameWebService> service = std::make_unique<gamewebservice::GameWebService>();
    Game::SessionManager* session = nullptr;
    std::unique_ptr<gametest::SessionClientScope> clientScope;
    LogCapture log;
    gametest::SceneLoadsRecorded sceneLoads; // the scenes asked for, read back as gametest::RequestedScenes()

    static const WebRequestModuleInterface* WebServices() { return webrequesttest::ModuleServices(); }

    // keys: the localisation keys the test reads; each key's text is "<key> text".
    explicit WebPanelFixture(const std::vector<std::string>& keys = {})
    {
        SetWebRequestServices(WebServices());
        InstallWebConnectionCalls();
        std::string error;
        EXPECT_TRUE(service->Start(&error)) << error;
        session = Game::SessionManager::GetInstance();
        // The screens' refused connections fail at once (no tunnel to port 8080), and whatever
        // connection the test leaves is ended with it.
        clientScope = std::make_unique<gametest::SessionClientScope>(session);
        session->config = std::make_shared<Game::SessionConfig>();
        session->config->appVersion = "1.0.0";
        session->config->requestPath = GameLiterals::Services::kWebRequestPath;
        session->SetBaseUrl(service->BaseUrl());
        session->sessionHeader = "session=s1; Path=/";
        std::vector<std::pair<std::string, std::string>> texts;
        for (const std::string& key : keys)
            texts.emplace_back(key, Text(key));
        SetTexts(texts);
        Game::UIManager::GetInstance()->messages.clear();
        Game::UIManager::GetInstance()->messageCallback = nullptr;
    }
    ~WebPanelFixture()
    {
        // No answer of this test is left under way to land in the next one.
        webrequesttest::PumpUntilSettled();
        service->Stop();
        Game::Localization::CurrentTable.reset();
        Game::UIManager::GetInstance()->messageCallback = nullptr;
        SetWebConnectionFunctions(WebConnectionFunctions());
        SetWebRequestServices(savedWebServices);
    }

    // The localisation table: these keys with these texts (no commas in them).
    static void SetTexts(const std::vector<std::pair<std::string, std::string>>& texts)
    {
        if (texts.empty())
        {
            Game::Localization::CurrentTable.reset();
            return;
        }
        std::string table;
        for (const auto& [key, text] : texts)
            table += key + "," + text + "\n";
        auto localization = std::make_shared<Game::LocalizationTable>();
        localization->LoadText(table);
        Game::Localization::CurrentTable = localization;
        Game::Localization::CurrentLanguage = 0;
    }
    std::vector<std::string>& Messages() { return Game::UIManager::GetInstance()->messages; }
    static std::string Text(const std::string& key) { return key + " text"; }
    std::string Path(const std::string& path) const { return std::string(GameLiterals::Services::kWebRequestPath) + path; }

    // Frames until done() holds, the requests' callbacks in between.
    bool RunUntil(const std::function<bool()>& done) { return gametest::WebFramesUntil(scope, done); }
    // Some frames more, for what a routine does after its request.
    void Settle() { scope.Frames(5); }

    // The service's count of requests to the address (the service's base URL and a path). A
    // request to the local service may be answered before the call that started it returns: what
    // was asked for is read here rather than from a request still found in flight.
    size_t RequestsTo(const std::string& address) const
    {
        const std::string base = service->BaseUrl();
        return address.rfind(base, 0) == 0 ? service->RequestCount(address.substr(base.size())) : 0;
    }

    // Whether any log line holds the text.
    bool Logged(const std::string& text) const { return !text.empty() && log.Contains(text); }
};

// While alive every request fails at once with "Could not connect to the server. (<address>)";
// given a path, only the requests whose address holds it fail, the others go over the
// connections installed before (so a test can fail one step of a flow before the flow starts,
// rather than racing the steps before it). One at a time.
class FailingConnections
{
public:
    explicit FailingConnections(const char* onlyPath = nullptr)
    {
        s_Previous = GetWebConnectionFunctions();
        s_OnlyPath = onlyPath != nullptr ? onlyPath : "";
        WebConnectionFunctions table;
        table.create = [](void* transport, const char* method, const foundation::HeaderFields& headers, const char* url) -> void* {
            auto* c = new Connection{ transport, url };
            if (!s_OnlyPath.empty() && c->url.find(s_OnlyPath) == std::string::npos)
            {
                c->real = s_Previous.create != nullptr ? s_Previous.create(transport, method, headers, url) : nullptr;
                if (c->real == nullptr)
                {
                    delete c;
                    return nullptr;
                }
            }
            return c;
        };
        table.start = [](void* c, const void* body, uint32_t length, bool wait, uint64_t timeoutSeconds) {
            auto* connection = static_cast<Connection*>(c);
            if (connection->real != nullptr)
            {
                s_Previous.start(connection->real, body, length, wait, timeoutSeconds);
                return;
            }
            const std::string text = "Could not connect to the server. (" + connection->url + ")";
            TransportOnError(connection->transport, -1004, text.c_str());
            TransportOnFinished(connection->transport);
            connection->done = true;
        };
        table.isDone = [](void* c) {
            auto* connection = static_cast<Connection*>(c);
            return connection->real != nullptr ? s_Previous.isDone(connection->real) : connection->done;
        };
        table.wait = [](void* c) {
            auto* connection = static_cast<Connection*>(c);
            if (connection->real != nullptr && s_Previous.wait != nullptr)
                s_Previous.wait(connection->real);
        };
        table.cancel = [](void* c) {
            auto* connection = static_cast<Connection*>(c);
            if (connection->real != nullptr)
                s_Previous.cancel(connection->real);
            else
                connection->done = true;
        };
        table.destroy = [](void* c) {
            auto* connection = static_cast<Connection*>(c);
            if (connection->real != nullptr)
                s_Previous.destroy(connection->real);
            delete connection;
        };
        SetWebConnectionFunctions(table);
    }
    ~FailingConnections() { SetWebConnectionFunctions(s_Previous); }
    FailingConnections(const FailingConnections&) = delete;
    FailingConnections& operator=(const FailingConnections&) = delete;

private:
    struct Connection
    {
        void* transport;
        std::string url;
        bool done = false;
        void* real = nullptr; // a connection of the previous functions, for an address let through
    };
    static inline WebConnectionFunctions s_Previous;
    static inline std::string s_OnlyPath;
};
} // namespace webpaneltest
