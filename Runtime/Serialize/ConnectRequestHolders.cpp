/*
 * Keeps two process-wide holders alive between static initialisation and cleanup, and runs the
 * advertising identifier request. A request queues its listener, calls the installed fill function
 * unless a recent result is held, then tells the queued listeners and drops them if the result is
 * ready. The fill function and the clock are process-wide pointers that always have a default to
 * fall back on. The methods that work on the listener queue each take the mutex for their whole
 * run.
 */
#include "Runtime/Serialize/ConnectRequestHolders.h"

#include "Runtime/Core/StaticInitialize.h"

#include <chrono>
#include <new>

namespace connectholders_detail
{
// Results older than this are fetched anew.
constexpr float kRefreshSeconds = 120.0f;

const auto s_ProcessStart = std::chrono::steady_clock::now();
double ProcessSeconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now() - s_ProcessStart).count(); }
// Reports ready at once, so listeners are answered in the same request. It leaves m_HasResult
// alone, so the next request fills again.
bool FillNothing(AdsIdRequest& request)
{
    request.m_AdsId = core::string(kMemString);
    request.m_TrackingEnabled = false;
    return true;
}

FillAdsIdRequestFunction s_Fill = &FillNothing;
ElapsedSecondsFunction s_Elapsed = &ProcessSeconds;

// The members have constant initialisers, so pointer is already null before any dynamic
// initialiser runs and an early Get answers null.
template<class T>
struct RuntimeStatic
{
    T* pointer = nullptr;
    char areaName[32] = {};
    char objectName[32] = {};

    // Only the static initialise and cleanup steps make and destroy the holder: before the
    // one and after the other there is none.
    T* Get() const { return pointer; }
    static void Initialize(void* self)
    {
        RuntimeStatic* s = static_cast<RuntimeStatic*>(self);
        // A repeated initialise pass keeps the existing holder; making a second one would leak the
        // first and strand pointers to it.
        if (s->pointer != nullptr)
            return;
        void* memory = AllocateMemory(sizeof(T), 16, kMemManager, 0, __FILE__, __LINE__);
        s->pointer = new (memory) T();
    }
    static void Cleanup(void* self)
    {
        RuntimeStatic* s = static_cast<RuntimeStatic*>(self);
        if (s->pointer == nullptr)
            return;
        // Placement new calls for an explicit destructor call, then a free under the label of the
        // allocation. Clearing the pointer makes Get answer null and lets a later Initialize build
        // anew.
        s->pointer->~T();
        FreeMemory(s->pointer, kMemManager);
        s->pointer = nullptr;
    }
};

RuntimeStatic<AdsIdRequest> s_AdsIdRequest;
RuntimeStatic<AppInfoCache> s_AppInfoCache;
const StaticInitCleanupRegistration s_AdsRegistration(&RuntimeStatic<AdsIdRequest>::Initialize, &RuntimeStatic<AdsIdRequest>::Cleanup, 0,
                                                      &s_AdsIdRequest);
const StaticInitCleanupRegistration s_AppRegistration(&RuntimeStatic<AppInfoCache>::Initialize, &RuntimeStatic<AppInfoCache>::Cleanup, 0,
                                                      &s_AppInfoCache);
} // namespace connectholders_detail

using namespace connectholders_detail;

void SetAdsIdRequestPlatform(FillAdsIdRequestFunction fill, ElapsedSecondsFunction elapsedSeconds)
{
    // Null restores the default, so neither pointer is ever null when called.
    s_Fill = fill != nullptr ? fill : &FillNothing;
    s_Elapsed = elapsedSeconds != nullptr ? elapsedSeconds : &ProcessSeconds;
}

AdsIdRequest::AdsIdRequest()
    : m_AdsId(kMemString), m_TrackingEnabled(false), m_ErrorText(kMemString), m_ResultTime(0.0f), m_HasResult(false), m_RequestStatus(0),
      m_Listeners()
{
}

// The members go in reverse order of declaration: the mutex, the listener nodes (listeners are
// not called on the way out), then the error text and the identifier.
AdsIdRequest::~AdsIdRequest() = default;

void AdsIdRequest::ListenerList::FreeAll()
{
    for (ListenerNode* node = first; node != nullptr;)
    {
        // The link is read before its node is freed.
        ListenerNode* next = node->next;
        FreeMemory(node, kMemDefault);
        node = next;
    }
    first = nullptr;
    last = nullptr;
}

// The listener is queued first so that the notification below includes it. With a recent result
// held, no fill runs and it hears the stored values. The return value follows m_RequestStatus, not
// ready: a fill that is not ready still gives true while the status is not 1.
bool AdsIdRequest::RequestAdsId(IAdsIdListener* listener)
{
    AddListener(listener);
    bool ready = true;
    if (NeedsRefresh())
        ready = s_Fill(*this);
    // Not ready: the listener stays queued for a later request.
    if (ready)
        NotifyListeners();
    return m_RequestStatus != 1;
}

// Adding a listener twice makes two nodes, and it is then called twice.
void AdsIdRequest::AddListener(IAdsIdListener* listener)
{
    Mutex::AutoLock lock(m_Mutex);
    ListenerNode* node = static_cast<ListenerNode*>(AllocateMemory(sizeof(ListenerNode), 16, kMemDefault, 0, __FILE__, __LINE__));
    node->previous = m_Listeners.last;
    node->next = nullptr;
    node->listener = listener;
    if (m_Listeners.last != nullptr)
        m_Listeners.last->next = node;
    else
        m_Listeners.first = node;
    m_Listeners.last = node;
}

// Walks the whole list, so a listener queued more than once is removed entirely; an unknown one
// changes nothing.
void AdsIdRequest::RemoveListener(IAdsIdListener* listener)
{
    Mutex::AutoLock lock(m_Mutex);
    for (ListenerNode* node = m_Listeners.first; node != nullptr;)
    {
        ListenerNode* next = node->next;
        if (node->listener == listener)
        {
            (node->previous != nullptr ? node->previous->next : m_Listeners.first) = node->next;
            (node->next != nullptr ? node->next->previous : m_Listeners.last) = node->previous;
            FreeMemory(node, kMemDefault);
        }
        node = next;
    }
}

// The callbacks run with the mutex held, and the nodes are freed only after the last callback.
void AdsIdRequest::NotifyListeners()
{
    Mutex::AutoLock lock(m_Mutex);
    for (ListenerNode* node = m_Listeners.first; node != nullptr; node = node->next)
        if (node->listener != nullptr)
            node->listener->OnAdsIdResult(m_AdsId, m_TrackingEnabled, m_ErrorText);
    m_Listeners.FreeAll();
}

bool AdsIdRequest::NeedsRefresh()
{
    if (!m_HasResult)
        return true;
    // The limit itself still counts as recent: an age of exactly 120 seconds passes, 120.5 does
    // not. An expired result also loses its flag, so this query changes state.
    if (static_cast<float>(s_Elapsed()) - m_ResultTime > kRefreshSeconds)
    {
        m_HasResult = false;
        return true;
    }
    return false;
}

size_t AdsIdRequest::GetListenerCount()
{
    Mutex::AutoLock lock(m_Mutex);
    size_t count = 0;
    for (ListenerNode* node = m_Listeners.first; node != nullptr; node = node->next)
        ++count;
    return count;
}

AdsIdRequest* GetAdsIdRequest() { return s_AdsIdRequest.Get(); }
AppInfoCache* GetAppInfoCache() { return s_AppInfoCache.Get(); }
