#include "Runtime/PlatformLayer/iOS/WebViewBridge.h"

#include "Runtime/Player/PlayerStartup.h"

WebViewController::WebViewController()
    : m_WebView(std::make_unique<webview::WebView>(webview::Rect{ 0, 16, 320, 432 })),
      m_CloseButton(std::make_unique<webview::Button>(webview::Rect{ 0, 448, 320, 32 }))
{
    m_WebView->SetWhiteBackground(true);
    m_WebView->SetScalesPageToFit(true);
    m_WebView->SetDelegate(this);
    m_CloseButton->SetTitle("Close");
    m_CloseButton->SetClearBackground(true);
    m_CloseButton->AddTarget([this] { Action(); }, webview::kControlEventTouchUpInside);
}

WebViewController::~WebViewController()
{
    m_WebView->SetDelegate(nullptr);
    m_WebView->RemoveFromSuperview();
    m_CloseButton->RemoveFromSuperview();
}

void WebViewController::Load(const std::string& urlText)
{
    webview::KeyWindow().AddSubview(m_WebView.get());
    webview::KeyWindow().AddSubview(m_CloseButton.get());
    webview::SetStatusBarHidden(false);
    m_WebView->LoadRequest(urlText);
}

void WebViewController::Action()
{
    m_WebView->RemoveFromSuperview();
    m_CloseButton->RemoveFromSuperview();
    webview::SetStatusBarHidden(true);
    SetPlayerPause(0, true);
}

std::string MakeWebViewErrorPage(const std::string& description)
{
    // The description comes from the network layer and may quote the server or the URL: it is
    // escaped so that it is shown as text and never read as markup.
    return "<html><center><font size=+5 color='red'>An error occurred:<br>" + webview::EscapeHTML(description) +
           "</font></center></html>";
}

void WebViewController::WebViewDidFailLoad(webview::WebView& view, const std::string& description)
{
    view.LoadHTMLString(MakeWebViewErrorPage(description), std::string());
}
