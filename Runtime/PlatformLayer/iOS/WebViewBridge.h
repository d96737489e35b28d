// A minimal full-window web page with a Close button: the page view sits at (0, 16, 320, 432)
// and the button below it at (0, 448, 320, 32); loading adds both to the key window and shows the
// status bar; Close takes them away, hides the status bar and resumes the player; a failed load
// replaces the page with a red error text (the error's description escaped for HTML). Who shows
// the controller is up to the shell or a plug-in. Stands on Platform/WebView. Main thread.
#pragma once

#include "Platform/WebView/WebView.h"

#include <memory>
#include <string>

class WebViewController : public webview::WebViewDelegate
{
public:
    WebViewController();
    ~WebViewController() override;

    // Shows the page view and its Close button and starts loading the URL text.
    void Load(const std::string& urlText);
    // The Close button's action.
    void Action();

    void WebViewDidStartLoad(webview::WebView&) override {}
    void WebViewDidFinishLoad(webview::WebView&) override {}
    void WebViewDidFailLoad(webview::WebView& view, const std::string& description) override;

    webview::WebView& WebView() { return *m_WebView; }
    webview::Button& CloseButton() { return *m_CloseButton; }

private:
    std::unique_ptr<webview::WebView> m_WebView;
    std::unique_ptr<webview::Button> m_CloseButton;
};

// The error page for a failed load.
std::string MakeWebViewErrorPage(const std::string& description);
