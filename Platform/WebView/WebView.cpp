/*
 * Loads pages on worker threads and hands the results to the main thread through one locked queue.
 * A load gets a fresh ID and a start event, then its transfer or the given HTML text adds the
 * closing event. DeliverWebViewEvents takes events off in order, finds the view by load ID and
 * calls its delegate with the lock released. An ID that is no longer in the map marks a result
 * nobody waits for, which is how replaced loads and destroyed views are handled. The view tree and
 * buttons hold plain pointers and callbacks and take no part in the locking.
 */
#include "Platform/WebView/WebView.h"

#include <curl/curl.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace webview
{
namespace webview_detail
{
enum class EventKind { kStart, kFinish, kFail };

// Carries copies of the strings and an ID instead of a view pointer, so a worker never touches a
// view that may be gone.
struct Event
{
    uint64_t loadID;
    EventKind kind;
    std::string url;
    std::string text; // the page on finish, the description on failure
};

// Loads run on their own threads; their results wait here for the main thread. A view is found
// through its load ID, so a result for a view that was destroyed (or started another load) is
// dropped.
struct State
{
    // Guards the members below; workers and the main thread both change them.
    std::mutex mutex;
    std::condition_variable idle;
    std::deque<Event> events;
    std::map<uint64_t, WebView*> views; // by the view's current load
    std::vector<std::thread> threads;
    // Transfers that have not yet queued their result. HTML text loads are not counted, since they
    // have no thread.
    int running = 0;
    // Starts at 1 because a new view's load ID is 0, which therefore never matches a real load.
    uint64_t nextLoadID = 1;

    // The threads are moved out under the lock and joined without it, because a transfer still
    // running needs the same mutex to queue its result. Destroying a joinable std::thread would
    // end the program.
    ~State()
    {
        std::vector<std::thread> all;
        {
            std::lock_guard<std::mutex> lock(mutex);
            all.swap(threads);
        }
        for (std::thread& t : all)
            if (t.joinable())
                t.join();
    }
};

State& GetState()
{
    static State state;
    return state;
}

bool& StatusBarHidden()
{
    static bool hidden = true;
    return hidden;
}

// 16 MiB, that is 16,777,216 bytes; a page of exactly this size still loads.
constexpr size_t kMaxPageBytes = 16u << 20;

// Called by libcurl for each received block. Returning fewer bytes than were offered makes the
// transfer fail, so with 16,777,000 bytes held, a block of 1,000 is refused and the load ends as a
// failure rather than as a shortened page.
size_t Append(char* data, size_t size, size_t count, void* user)
{
    auto* page = static_cast<std::string*>(user);
    const size_t n = size * count;
    if (page->size() + n > kMaxPageBytes)
        return 0; // ends the transfer with a write error
    page->append(data, n);
    return n;
}

// Runs on a worker thread. The address is taken by value because the caller's string may be gone
// before the thread reads it.
void Transfer(uint64_t loadID, std::string url)
{
    std::string page;
    std::string error;
    if (CURL* curl = curl_easy_init())
    {
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirect targets have a protocol list of their own, so a page cannot redirect the
        // transfer to a local file.
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
        // This limit covers the whole transfer in seconds, the connection phase included.
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
        // Keeps libcurl from using signals for timeouts, which does not work well with several
        // threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Append);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &page);
        // An HTTP status such as 404 still gives CURLE_OK here, so its body is delivered as a
        // finished page. Failures are transport errors, timeouts or a refused block.
        const CURLcode code = curl_easy_perform(curl);
        if (code != CURLE_OK)
            error = curl_easy_strerror(code);
        curl_easy_cleanup(curl);
    }
    else
        error = "The request could not be started.";

    State& s = GetState();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The error text alone decides the outcome, so an empty page is still a success.
    if (error.empty())
        s.events.push_back(Event{ loadID, EventKind::kFinish, url, std::move(page) });
    else
        s.events.push_back(Event{ loadID, EventKind::kFail, url, std::move(error) });
    // Counted down under the same lock that queued the event, so whoever sees 0 also finds every
    // result in the queue.
    if (--s.running == 0)
        s.idle.notify_all();
}
} // namespace webview_detail

using namespace webview_detail;

struct WebViewAccess
{
    // Dropping the old ID is what cancels a load: if the view had ID 3 and now gets 4, events
    // queued for 3 no longer find it, though the old transfer runs to its end. The start event is
    // queued here, before a worker exists, so it comes ahead of the finish.
    static uint64_t Begin(WebView& view, const std::string& url)
    {
        State& s = GetState();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.views.erase(view.m_LoadID);
        view.m_LoadID = s.nextLoadID++;
        view.m_Loading = true;
        s.views[view.m_LoadID] = &view;
        s.events.push_back(Event{ view.m_LoadID, EventKind::kStart, url, std::string() });
        return view.m_LoadID;
    }
    static void Forget(WebView& view)
    {
        State& s = GetState();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.views.erase(view.m_LoadID);
    }
    // The view's state is updated before the delegate hears of it, and the delegate call comes
    // last, so the delegate may begin a new load or destroy the view. A failure keeps the previous
    // URL and page.
    static void Apply(WebView& view, const Event& e)
    {
        if (e.kind == EventKind::kStart)
        {
            if (view.m_Delegate)
                view.m_Delegate->WebViewDidStartLoad(view);
            return;
        }
        view.m_Loading = false;
        if (e.kind == EventKind::kFinish)
        {
            view.m_URL = e.url;
            view.m_Page = e.text;
            if (view.m_Delegate)
                view.m_Delegate->WebViewDidFinishLoad(view);
        }
        else if (view.m_Delegate)
            view.m_Delegate->WebViewDidFailLoad(view, e.text);
    }
};

// Subviews are not owned: they are only detached, so none is left pointing at a destroyed parent.
View::~View()
{
    RemoveFromSuperview();
    for (View* child : m_Subviews)
        child->m_Superview = nullptr;
}

void View::AddSubview(View* view)
{
    if (view == nullptr || view == this)
        return;
    // Detaching first keeps a view in one list at a time; adding it again to the same parent moves
    // it to the end, on top.
    view->RemoveFromSuperview();
    m_Subviews.push_back(view);
    view->m_Superview = this;
}

void View::RemoveFromSuperview()
{
    if (m_Superview == nullptr)
        return;
    auto& siblings = m_Superview->m_Subviews;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    m_Superview = nullptr;
}

View& KeyWindow()
{
    static View* window = new View(Rect{ 0, 0, 320, 480 }); // never destroyed: views may outlive statics
    return *window;
}

void SetStatusBarHidden(bool hidden) { StatusBarHidden() = hidden; }
bool IsStatusBarHidden() { return StatusBarHidden(); }

void Button::AddTarget(std::function<void()> action, uint32_t events)
{
    m_Targets.emplace_back(events, std::move(action));
}

void Button::SendActions(uint32_t events)
{
    // A copy: an action may remove the button, or add targets.
    auto targets = m_Targets;
    for (auto& [mask, action] : targets)
        if ((mask & events) != 0 && action)
            action();
}

WebView::WebView(const Rect& frame) : View(frame) {}

// Forgetting the ID comes first, so no queued event can reach the view; the base destructor then
// takes it out of its superview.
WebView::~WebView()
{
    WebViewAccess::Forget(*this);
}

void WebView::LoadRequest(const std::string& url)
{
    // libcurl's global setup is done once, before the first worker starts, so that the workers do
    // not each trigger it.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialised;
    // Begin takes the mutex itself, so it must return before the lock below; std::mutex cannot be
    // locked twice by one thread.
    const uint64_t id = WebViewAccess::Begin(*this, url);
    State& s = GetState();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The count goes up before the thread starts, and the worker cannot lower it until this lock
    // is released, so it never drops below 0.
    ++s.running;
    s.threads.emplace_back(&Transfer, id, url);
}

// No thread is needed: start and finish are both queued now, but the text becomes the page only on
// delivery.
void WebView::LoadHTMLString(const std::string& html, const std::string& /*baseURL*/)
{
    const uint64_t id = WebViewAccess::Begin(*this, "about:blank");
    State& s = GetState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.events.push_back(Event{ id, EventKind::kFinish, "about:blank", html });
}

// Runs until the queue is empty, so events queued by a delegate during the loop are delivered in
// the same call. Dropped events are not counted.
int DeliverWebViewEvents()
{
    State& s = GetState();
    int delivered = 0;
    for (;;)
    {
        Event e;
        WebView* view = nullptr;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            if (s.events.empty())
                break;
            e = std::move(s.events.front());
            s.events.pop_front();
            auto it = s.views.find(e.loadID);
            if (it == s.views.end())
                continue;
            view = it->second;
            // A start keeps the entry because the finish or failure must still find the view.
            if (e.kind != EventKind::kStart)
                s.views.erase(it);
        }
        // Outside the lock: the delegate may start another load or destroy the view.
        WebViewAccess::Apply(*view, e);
        ++delivered;
    }
    // Finished transfers' threads are joined here, on the thread that started them.
    std::vector<std::thread> done;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // The batch is joined only when no transfer is running, so the main thread does not wait
        // on the network; otherwise it stays for a later call.
        if (s.running == 0)
            done.swap(s.threads);
    }
    for (std::thread& t : done)
        t.join();
    return delivered;
}

// The wait releases the mutex while sleeping, which lets workers queue their results. It delivers
// nothing itself.
void WaitForWebViewLoads()
{
    State& s = GetState();
    std::unique_lock<std::mutex> lock(s.mutex);
    s.idle.wait(lock, [&] { return s.running == 0; });
}

// Works in one pass over the input, so the ampersands it writes are not escaped again: a & b
// becomes a &amp; b. Other bytes, including those of UTF-8 sequences, are copied unchanged.
std::string EscapeHTML(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}
} // namespace webview
