/*
 * Creates, counts, invokes and destroys the objects of the script runtime, and keeps the handle
 * table, the internal call registry and thread attachment. A new object starts with a count of one
 * and, if its class may hold references, joins a shared list that a collector can walk. Dropping
 * the last reference clears weak handles, queues the object on the releasing thread and destroys
 * it there, which releases its fields in turn. Method calls go through one invoke path that hands
 * C++ failures back as managed exceptions. The tracked list and the handle table each have their
 * own mutex.
 */
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/ScriptRuntimeState.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Memory/MemoryManager.h"

#include <atomic>
#include <cassert>
#include <exception>
#include <cstring>
#include <limits>

namespace scriptobjects_detail
{
// Objects whose last reference went, waiting to be destroyed. Destroying an object releases its
// fields; queueing instead of recursing keeps a long chain from exhausting the stack.
thread_local std::vector<ScriptObject*> t_PendingDestroy;
// True while Drain runs on this thread. A Release made during destruction then only queues its
// object, and the loop already running picks it up.
thread_local bool t_Draining = false;

// Used when a class has no factory of its own. The count starts at one and belongs to the caller,
// who adopts it instead of retaining. The fields rely on the allocator's zeroed memory, as no
// constructor runs here.
ScriptObject* DefaultFactory(ScriptClass* klass)
{
    auto* object = static_cast<ScriptObject*>(ScriptAllocateObjectMemory(size_t(klass->instanceSize)));
    object->m_Class = klass;
    object->m_CountAndFlags.store(1, std::memory_order_relaxed);
    return object;
}

// The links of every tracked object, a ring through a sentinel, so a linked object always has
// a non-null prev and an untracked one (strings, type objects) a null one.
struct TrackedList
{
    // Guards the count and the prev and next of the links on the ring, since linking or unlinking
    // one object writes its neighbours' links.
    std::mutex mutex;
    // The sentinel points at itself when the list is empty, so insertion and removal need no
    // special case for the first or last object.
    ScriptObjectLink head{ &head, &head };
    size_t count = 0;
};

// Set in the count word of an object put on the list; only this file reads it.
constexpr uint64_t kFlagTracked = 1ull << 35;
static_assert((kFlagTracked & (ScriptObject::kCountMask | ScriptObject::kFlagWeakReferenced | ScriptObject::kFlagImmortal |
                               ScriptObject::kFlagFinalized)) == 0,
              "the tracked flag has a bit of its own");

// The list is allocated once and not deleted, so objects released while static objects are being
// destroyed can still lock it.
TrackedList& GetTrackedList()
{
    static TrackedList* list = new TrackedList();
    return *list;
}

// Reverses the offset ScriptAllocateObjectMemory applies: with a 16-byte link, an object at 0x1010
// has its link at 0x1000. Valid only for objects whose memory came from that allocator.
ScriptObjectLink* LinkOf(ScriptObject* object)
{
    return reinterpret_cast<ScriptObjectLink*>(reinterpret_cast<char*>(object) - sizeof(ScriptObjectLink));
}

// Takes the object off the tracked list if it is there. The tracked flag stays set afterwards, so
// the null prev is what marks the object as unlinked.
void Untrack(ScriptObject* object)
{
    // An object never put on the list (strings, objects that hold no references) has a link
    // nobody else writes, so it leaves without the lock; the flag is in its own count word.
    if ((object->m_CountAndFlags.load(std::memory_order_relaxed) & kFlagTracked) == 0)
        return;
    ScriptObjectLink* link = LinkOf(object);
    // The link is read under the list's lock: untracking a neighbour on another thread writes
    // this object's link.
    TrackedList& list = GetTrackedList();
    std::lock_guard<std::mutex> lock(list.mutex);
    if (link->prev == nullptr)
        return;
    // The sentinel makes both neighbours real links, even for the only object on the list, where
    // both are the head.
    link->prev->next = link->next;
    link->next->prev = link->prev;
    link->prev = link->next = nullptr;
    --list.count;
}

// Runs once the count has reached zero. The order matters: the finalizer comes before the fields
// are released, so it still finds them filled, and the memory goes last.
void Destroy(ScriptObject* object)
{
    // Off the list first: a collection in progress on another thread then never sees it again.
    Untrack(object);
    ScriptClass* k = object->m_Class;
    if ((object->m_CountAndFlags.load(std::memory_order_relaxed) & ScriptObject::kFlagFinalized) == 0)
        if (ScriptFinalizer finalizer = ScriptClassFindFinalizer(k))
        {
            // Set before the finalizer is called, so that the object already counts as finalized
            // while its finalizer runs.
            object->m_CountAndFlags.fetch_or(ScriptObject::kFlagFinalized, std::memory_order_relaxed);
            finalizer(object);
        }
    // A class with its own destroy function takes over releasing the fields entirely. It must
    // leave the memory alone, because the block is freed below in either case.
    if (k->destroy)
        k->destroy(object);
    else
        ScriptForEachReferenceSlot(object, [](ScriptObject** slot) {
            // The slot is emptied before the child is released, so the dying object no longer
            // points at something that may be gone. A child that drops to zero is queued, not
            // destroyed inside this call.
            ScriptObject* child = *slot;
            *slot = nullptr;
            if (child)
                child->Release();
        });
    // The allocation begins at the link, not at the object, so the link's address is the one to
    // free.
    FreeMemory(LinkOf(object), kMemMono);
}

// Destroys queued objects until none is left, including those queued along the way. If A holds B
// and B holds C, destroying A pushes B and destroying B pushes C, yet the stack is never deeper
// than one Destroy.
void Drain()
{
    t_Draining = true;
    while (!t_PendingDestroy.empty())
    {
        ScriptObject* object = t_PendingDestroy.back();
        // Popped before Destroy runs, because destroying pushes children onto the same vector, and
        // a later pop would remove one of them instead.
        t_PendingDestroy.pop_back();
        Destroy(object);
    }
    t_Draining = false;
}

// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(const char* s, size_t n)
{
    std::u16string out;
    // The byte count is an upper bound for the result: one byte gives at most one unit, and a
    // four-byte sequence gives two.
    out.reserve(n);
    size_t i = 0;
    while (i < n)
    {
        // The lead byte sets the length and the top bits, and each continuation byte adds six
        // more. E2 82 AC starts as 0x02, becomes 0x82 and ends as 0x20AC.
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp;
        size_t len;
        if (c < 0x80) { cp = c; len = 1; }
        else if ((c & 0xe0) == 0xc0) { cp = c & 0x1f; len = 2; }
        else if ((c & 0xf0) == 0xe0) { cp = c & 0x0f; len = 3; }
        else if ((c & 0xf8) == 0xf0) { cp = c & 0x07; len = 4; }
        else { out.push_back(0xfffd); ++i; continue; }
        // Checked before any continuation byte is read, so a sequence cut off by the end of the
        // text does not read past it.
        bool ok = i + len <= n;
        for (size_t j = 1; ok && j < len; ++j)
        {
            unsigned char cc = static_cast<unsigned char>(s[i + j]);
            if ((cc & 0xc0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (cc & 0x3f);
        }
        // The smallest code point that needs each length, indexed by length. It rejects overlong
        // forms: C0 80 decodes to 0, which is below 0x80 for two bytes.
        static const uint32_t kMin[5] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (!ok || cp < kMin[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
        {
            out.push_back(0xfffd);
            // Only the lead byte is skipped, so a good character behind a broken one survives: C3
            // 41 gives U+FFFD and then 'A'. An encoded surrogate such as ED A0 80 gives three
            // U+FFFD, one for each byte.
            ++i;
            continue;
        }
        if (cp >= 0x10000)
        {
            // Splits the code point into a surrogate pair. U+1F600 leaves 0xF600, whose upper bits
            // 0x3D give D83D and whose lower ten bits 0x200 give DE00.
            cp -= 0x10000;
            out.push_back(char16_t(0xd800 + (cp >> 10)));
            out.push_back(char16_t(0xdc00 + (cp & 0x3ff)));
        }
        else
            out.push_back(char16_t(cp));
        i += len;
    }
    return out;
}

// Appends one code point as one to four bytes; U+00E9 becomes C3 A9. The code point must be at
// most 0x10FFFF and no surrogate, which ScriptStringToUtf8 ensures before calling.
void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80)
        out += char(cp);
    else if (cp < 0x800)
    {
        out += char(0xc0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3f));
    }
    else if (cp < 0x10000)
    {
        out += char(0xe0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3f));
        out += char(0x80 | (cp & 0x3f));
    }
    else
    {
        out += char(0xf0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3f));
        out += char(0x80 | ((cp >> 6) & 0x3f));
        out += char(0x80 | (cp & 0x3f));
    }
}

// Builds the name used in stack text: the type's name, a colon and the method's name, or the
// method's name alone when it has no class. The method must not be null.
std::string MethodDisplayName(const ScriptMethod* m)
{
    std::string out;
    if (m->klass)
    {
        char* name = ScriptTypeGetName(ScriptTypeOf(m->klass));
        out = name;
        // The type name is a buffer this function has to free, so it is copied into the result
        // first.
        ScriptFree(name);
        out += ':';
    }
    out += m->name;
    return out;
}

// The handle table. Slot index + 1 is the handle, so 0 stays "no handle".
struct HandleSlot
{
    // A strong slot owns one reference to its target. A weak slot holds a bare address, which
    // ScriptHandlesForgetObject or ScriptHandlesDetachGarbage sets to null before the object goes.
    // Null is also allowed in a slot that is in use.
    ScriptObject* target = nullptr;
    uint8_t kind = 0; // 0 free, 1 strong, 2 weak
};

struct HandleTable
{
    std::mutex mutex;
    std::vector<HandleSlot> slots;
    // Indices of free slots, not handle numbers, so each is one less than the handle it will
    // become.
    std::vector<uint32_t> freeList;
    // Counts slots whose kind is not 0, including weak ones whose object has already gone.
    size_t inUse = 0;
};

HandleTable& GetHandleTable()
{
    static HandleTable* table = new HandleTable();
    return *table;
}

// Takes a free slot, the most recently freed first, or grows the table; the first handle of an
// empty table is index 0 and returns 1. Numbers are reused, so a handle must not be used after it
// is freed. For a strong handle the caller has already taken the reference.
uint32_t NewHandle(ScriptObject* object, uint8_t kind)
{
    HandleTable& t = GetHandleTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    uint32_t index;
    if (!t.freeList.empty())
    {
        index = t.freeList.back();
        t.freeList.pop_back();
    }
    else
    {
        index = uint32_t(t.slots.size());
        t.slots.emplace_back();
    }
    t.slots[index].target = object;
    t.slots[index].kind = kind;
    ++t.inUse;
    return index + 1;
}

struct ScriptThreadRecord
{
    // Null while the thread is not attached.
    ScriptDomain* domain = nullptr;
};
// Null until ScriptThreadAttach runs on this thread, then the address of the thread's own record
// until it detaches.
thread_local ScriptThread* t_CurrentThread = nullptr;
} // namespace scriptobjects_detail

struct ScriptThread : scriptobjects_detail::ScriptThreadRecord
{
};

namespace scriptobjects_detail
{
// The record lives in the thread's own storage: a thread that ends while attached (callback
// threads stay attached) leaves nothing behind to free.
thread_local ScriptThread t_OwnRecord;
}

// Drops one reference and, if it was the last, destroys the object on this thread. When the thread
// is already draining, the object is only queued and outlives this call for a while.
void ScriptObject::Release()
{
    // The release half publishes this thread's writes to the object, and the acquire half lets the
    // thread that drops the last reference see the writes of the others before it destroys.
    uint64_t previous = m_CountAndFlags.fetch_sub(1, std::memory_order_acq_rel);
    if ((previous & kFlagImmortal) != 0)
    {
        // An immortal object gets its count back and is not destroyed, whatever the count was.
        m_CountAndFlags.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    assert((previous & kCountMask) != 0 && "released an object with no strong reference");
    // The value before the subtraction decides: only the thread that saw a count of 1 goes on, so
    // exactly one thread destroys the object.
    if ((previous & kCountMask) != 1)
        return;
    // The flag spares objects without weak handles a scan of the whole table. The slots must be
    // cleared before the object is queued, or a weak handle could still lead to freed memory.
    if ((previous & kFlagWeakReferenced) != 0)
        ScriptHandlesForgetObject(this);
    scriptobjects_detail::t_PendingDestroy.push_back(this);
    if (!scriptobjects_detail::t_Draining)
        scriptobjects_detail::Drain();
}

namespace scriptobjects_detail
{
bool ClassMayHoldReferences(const ScriptClass* klass);
}

// Visits the instance reference fields of the class and its bases, reaching into embedded structs.
// The base is where an object header would start, even for a struct without one: with a 16-byte
// header, a struct at offset 24 is walked from base + 8, so its first field at offset 16 lands on
// base + 24.
void ScriptForEachReferenceSlotOfClass(ScriptClass* klass, char* base, const std::function<void(ScriptObject**)>& visit)
{
    for (ScriptClass* k = klass; k; k = k->parent)
        for (ScriptField* f : k->fields)
        {
            // A static field has no place in the instance, so its offset must not be applied to
            // this base.
            if ((f->flags & kScriptFieldStatic) != 0)
                continue;
            if (ScriptTypeIsReference(f->type))
                visit(reinterpret_cast<ScriptObject**>(base + f->offset));
            else if (f->type.klass && f->type.klass->isValueType &&
                     (f->type.code == kScriptTypeValueType || f->type.code == kScriptTypeGenericInst))
                // An embedded struct: its field offsets count from its boxed start.
                ScriptForEachReferenceSlotOfClass(f->type.klass, base + f->offset - int32_t(sizeof(ScriptObject)), visit);
        }
}

// Hands the visitor the address of each slot, so the visitor can change it as well as read it.
// Slots holding null are visited too, and the visitor has to check for them.
void ScriptForEachReferenceSlot(ScriptObject* object, const std::function<void(ScriptObject**)>& visit)
{
    ScriptClass* k = object->m_Class;
    // An element class marks an array, whose references lie in its elements rather than in
    // declared fields.
    if (ScriptClass* element = k->elementClass)
    {
        auto* array = static_cast<ScriptArray*>(object);
        if (!element->isValueType)
        {
            for (size_t i = 0; i < array->m_Length; ++i)
                visit(&array->At<ScriptObject*>(i));
        }
        else if (scriptobjects_detail::ClassMayHoldReferences(element))
        {
            // Elements of a struct without references (numbers) have no slots: one look at the
            // element class instead of a walk of its fields for every element.
            size_t size = size_t(ScriptClassElementSize(element));
            // Struct elements are stored without headers, so the base is moved back by one header
            // to make the boxed field offsets fit.
            for (size_t i = 0; i < array->m_Length; ++i)
                ScriptForEachReferenceSlotOfClass(element, array->Elements() + i * size - sizeof(ScriptObject), visit);
        }
        return;
    }
    ScriptForEachReferenceSlotOfClass(k, reinterpret_cast<char*>(object), visit);
}

// Returns the address just behind a hidden link, so a block at 0x1000 yields an object at 0x1010.
// The size covers the object only. The block must be freed through its link address, as Destroy
// does.
void* ScriptAllocateObjectMemory(size_t size)
{
    static_assert(sizeof(ScriptObjectLink) == 16, "the link keeps objects 16-byte aligned");
    void* memory = AllocateMemory(size + sizeof(ScriptObjectLink), 16, kMemMono, 0, __FILE__, __LINE__);
    // The zeroes carry meaning: a null prev says the object is not on the list, and empty
    // reference slots let an object be destroyed before its fields are filled.
    std::memset(memory, 0, size + sizeof(ScriptObjectLink));
    return static_cast<char*>(memory) + sizeof(ScriptObjectLink);
}

namespace scriptobjects_detail
{
// Whether objects of the class can reference other objects through registered fields; only
// those can be part of a cycle, so only those go on the collector's list.
bool ClassMayHoldReferences(const ScriptClass* klass)
{
    // An array qualifies if its elements are references or structs that may hold some; an array of
    // plain numbers does not.
    if (const ScriptClass* element = klass->elementClass)
        return !element->isValueType || ClassMayHoldReferences(element);
    for (const ScriptClass* k = klass; k; k = k->parent)
        for (const ScriptField* f : k->fields)
        {
            if ((f->flags & kScriptFieldStatic) != 0)
                continue;
            if (ScriptTypeIsReference(f->type))
                return true;
            // Comparing with k stops a value class that has a field of its own type from recursing
            // without end.
            if (f->type.klass && f->type.klass->isValueType && f->type.klass != k &&
                (f->type.code == kScriptTypeValueType || f->type.code == kScriptTypeGenericInst) &&
                ClassMayHoldReferences(f->type.klass))
                return true;
        }
    return false;
}
} // namespace scriptobjects_detail

// Puts a new object on the collector's list. The class must already be set, since it decides
// whether the object qualifies. Null and repeated calls do nothing: the fetch_or lets only the
// first caller past.
void ScriptTrackObject(ScriptObject* object)
{
    if (object == nullptr || !scriptobjects_detail::ClassMayHoldReferences(object->m_Class))
        return;
    // The flag, not the link, says whether it is on the list: a neighbour's untracking on
    // another thread writes the link.
    if ((object->m_CountAndFlags.fetch_or(scriptobjects_detail::kFlagTracked, std::memory_order_relaxed) &
         scriptobjects_detail::kFlagTracked) != 0)
        return;
    ScriptObjectLink* link = scriptobjects_detail::LinkOf(object);
    scriptobjects_detail::TrackedList& list = scriptobjects_detail::GetTrackedList();
    std::lock_guard<std::mutex> lock(list.mutex);
    link->next = list.head.next;
    link->prev = &list.head;
    // Must come before the head is changed, while head.next is still the old first object. On an
    // empty list that is the head itself, whose prev then becomes the new link.
    list.head.next->prev = link;
    list.head.next = link;
    ++list.count;
}

// Visits the newest objects first. The lock is held throughout and is not recursive, so the
// visitor must not track or destroy tracked objects. It may meet objects whose count is already
// zero, because they leave the list only when Destroy reaches them.
void ScriptForEachTrackedObject(const std::function<void(ScriptObject*)>& visit)
{
    scriptobjects_detail::TrackedList& list = scriptobjects_detail::GetTrackedList();
    std::lock_guard<std::mutex> lock(list.mutex);
    for (ScriptObjectLink* link = list.head.next; link != &list.head; link = link->next)
        visit(reinterpret_cast<ScriptObject*>(reinterpret_cast<char*>(link) + sizeof(ScriptObjectLink)));
}

size_t ScriptTrackedObjectCount()
{
    scriptobjects_detail::TrackedList& list = scriptobjects_detail::GetTrackedList();
    std::lock_guard<std::mutex> lock(list.mutex);
    return list.count;
}

// The nearest class in the chain wins, so a derived class's finalizer hides those of its bases.
ScriptFinalizer ScriptClassFindFinalizer(const ScriptClass* klass)
{
    for (const ScriptClass* k = klass; k; k = k->parent)
        if (k->finalizer)
            return k->finalizer;
    return nullptr;
}

// Makes an object without calling its constructor; ScriptRuntimeObjectInit does that. Null,
// abstract and open generic classes are refused, and so are array classes, which need a length and
// go through ScriptArrayNew.
ScriptRef<ScriptObject> ScriptObjectNew(ScriptClass* klass)
{
    if (klass == nullptr || ScriptClassIsAbstract(klass) || klass->isGenericDefinition || klass->elementClass)
        return nullptr;
    try
    {
        ScriptRawFactory factory = klass->factory ? klass->factory : scriptobjects_detail::DefaultFactory;
        // The factory returns the object with a count of one, which Adopt takes over. Retaining
        // here would leave one reference too many and the object would never go.
        ScriptRef<ScriptObject> object = ScriptRef<ScriptObject>::Adopt(factory(klass));
        ScriptTrackObject(object.Get());
        return object;
    }
    catch (const ScriptExceptionError&)
    {
        // A managed exception raised by the factory ends here, and the caller sees only the null
        // result.
        return nullptr;
    }
}

// Runs the nearest constructor without parameters, searching from the object's class up through
// its bases. Returns the exception it raised, or null both on success and when there is no such
// constructor.
ScriptRef<ScriptException> ScriptRuntimeObjectInit(ScriptObject* object)
{
    if (object == nullptr)
        return ScriptExceptionFromName(ScriptGetCorlib(), "System", "NullReferenceException", nullptr);
    for (ScriptClass* k = object->m_Class; k; k = k->parent)
        for (ScriptMethod* m : k->methods)
            if (m->name == ".ctor" && m->params.empty() && (m->flags & kScriptMethodStatic) == 0)
            {
                ScriptRef<ScriptException> exception;
                ScriptRuntimeInvoke(m, object, nullptr, &exception);
                return exception;
            }
    return nullptr;
}

// Copies a struct into a new object of its class, or returns null for a class that is not a value
// type. The value must point at ScriptClassValueSize bytes.
ScriptRef<ScriptObject> ScriptValueBox(ScriptClass* valueClass, const void* value)
{
    if (valueClass == nullptr || !valueClass->isValueType)
        return nullptr;
    ScriptRawFactory factory = valueClass->factory ? valueClass->factory : scriptobjects_detail::DefaultFactory;
    ScriptRef<ScriptObject> box = ScriptRef<ScriptObject>::Adopt(factory(valueClass));
    ScriptTrackObject(box.Get());
    // A raw copy duplicates the references in the struct without counting them, so the walk below
    // must follow before the box can be released.
    std::memcpy(ScriptObjectUnbox(box.Get()), value, size_t(ScriptClassValueSize(valueClass)));
    // The box owns its own references to what the value points at.
    ScriptForEachReferenceSlot(box.Get(), [](ScriptObject** slot) {
        if (*slot)
            (*slot)->Retain();
    });
    return box;
}

// Returns the address of the value inside the box, not a copy, so it is valid only while the box
// lives. The type is not checked here; ScriptRuntimeInvokeConvertArgs compares classes before it
// calls this.
void* ScriptObjectUnbox(ScriptObject* box)
{
    return box ? reinterpret_cast<char*>(box) + sizeof(ScriptObject) : nullptr;
}

namespace scriptobjects_detail
{
// Changes with every change of a class's method list (any class: a base's new method may be the
// override a derived class's look-up finds).
std::atomic<uint32_t> s_MethodsVersion{ 0 };

// An open generic definition is never called: a plain method's override is a plain method, and
// an instantiation's is the overriding class's definition instantiated with the same arguments.
ScriptMethod* FindOverride(const ScriptClass* klass, ScriptMethod* method)
{
    const bool instantiation = method->genericDefinition != nullptr;
    // Goes from the object's own class towards the root, so the most derived override is met
    // first.
    for (const ScriptClass* k = klass; k; k = k->parent)
    {
        // Reaching the declaring class means nothing below it overrides the method, so the method
        // itself is the answer.
        if (k == method->klass)
            return method;
        for (ScriptMethod* m : k->methods)
        {
            if (m->name != method->name || m->params.size() != method->params.size() || (m->flags & kScriptMethodStatic) != 0)
                continue;
            if (instantiation)
            {
                // The matching definition is instantiated with the arguments of the method asked
                // for, so a call through a base's instantiation lands in the override for the same
                // types.
                if (m->isGeneric)
                    return ScriptMethodInflate(m, method->genericArguments);
                continue;
            }
            if (!m->isGeneric && m->genericDefinition == nullptr)
                return m;
        }
    }
    // Reached when the declaring class is not on the object's parent chain and no class there has
    // a match.
    return method;
}

// The last look-up of each thread: the per-frame calls (a coroutine's MoveNext, every step) ask
// for the same method on the same class again and again.
struct OverrideLookup
{
    // Null until the first look-up, so an unused entry matches no object.
    const ScriptClass* klass = nullptr;
    const ScriptMethod* method = nullptr;
    ScriptMethod* found = nullptr;
    // The value of s_MethodsVersion read before the walk that produced this answer.
    uint32_t version = 0;
};
thread_local OverrideLookup t_LastOverride;
} // namespace scriptobjects_detail

// Must be called after a method list has changed. Called before, it would let a thread walk the
// old list and remember the result under the new version.
void ScriptNoteMethodsChanged()
{
    scriptobjects_detail::s_MethodsVersion.fetch_add(1, std::memory_order_release);
}

// Finds the method to run for this object, answering from the thread's last look-up when class,
// method and version all agree. A null object or method returns the method unchanged.
ScriptMethod* ScriptObjectGetVirtualMethod(ScriptObject* object, ScriptMethod* method)
{
    using namespace scriptobjects_detail;
    if (object == nullptr || method == nullptr)
        return method;
    // Read before the walk: a list changed during it leaves the remembered answer out of date.
    const uint32_t version = s_MethodsVersion.load(std::memory_order_acquire);
    OverrideLookup& last = t_LastOverride;
    if (last.klass == object->m_Class && last.method == method && last.version == version)
        return last.found;
    ScriptMethod* found = FindOverride(object->m_Class, method);
    // Stored with the version read at the start. If that was 7 and a change during the walk made
    // it 8, the next call compares 7 with 8 and walks again.
    last = OverrideLookup{ object->m_Class, method, found, version };
    return found;
}

namespace scriptobjects_detail
{
// The failure side of invoke, out of line so the per-frame call stays a short frame: the
// managed exception (or a native failure turned into one) gains a line for the method it left.
[[gnu::noinline]] ScriptRef<ScriptObject> InvokeFailed(ScriptMethod* method, std::exception_ptr failure,
                                                        ScriptRef<ScriptException>* exception)
{
    ScriptRef<ScriptException> e;
    try
    {
        // Rethrowing is how the stored failure's type is found: the handlers below tell a managed
        // exception from a native one.
        std::rethrow_exception(failure);
    }
    catch (const ScriptExceptionError& error)
    {
        e = error.GetException();
        // The method is null when a call to a null method was refused, and there is then no name
        // to add.
        if (e && method)
        {
            // Each managed frame the exception leaves adds one line to its stack text.
            std::string stack = e->m_StackTrace ? ScriptStringToUtf8(e->m_StackTrace.Get()) : std::string();
            // Lines are appended, so the innermost comes first: an exception that leaves B and is
            // raised again out of A shows B's line and then A's.
            stack += "  at " + MethodDisplayName(method) + " ()\n";
            e->m_StackTrace = ScriptStringNew(stack.c_str());
        }
    }
    catch (const std::exception& error)
    {
        // A C++ failure inside script code becomes a managed exception like any other, so that
        // it never unwinds through the engine frames that called the script.
        e = ScriptExceptionFromName(ScriptGetCorlib(), "System", "Exception", error.what());
        std::string stack = "  at " + MethodDisplayName(method) + " ()\n";
        e->m_StackTrace = ScriptStringNew(stack.c_str());
    }
    // Without an out parameter the exception is dropped here, and the caller gets only the null
    // result.
    if (exception)
        *exception = std::move(e);
    return nullptr;
}

// Reports a call that cannot be made. It throws and catches on the spot so that a refusal takes
// the same path as a real failure and gets the same stack line.
[[gnu::noinline]] ScriptRef<ScriptObject> InvokeRefused(ScriptMethod* method, ScriptRef<ScriptException>* exception)
{
    try
    {
        // The caller has already found the call impossible. An instance method that has an invoker
        // can only be here because its target is null; what remains is a method without a body.
        if (method == nullptr || (method->invoker && (method->flags & kScriptMethodStatic) == 0))
            ScriptRaise(ScriptExceptionFromName(ScriptGetCorlib(), "System", "NullReferenceException", nullptr));
        ScriptRaise(ScriptExceptionFromName(ScriptGetCorlib(), "System", "InvalidOperationException",
                                            ("method has no body: " + method->name).c_str()));
    }
    catch (...)
    {
        return InvokeFailed(method, std::current_exception(), exception);
    }
}
} // namespace scriptobjects_detail

// Runs a method and keeps managed and standard C++ exceptions from reaching the caller. A null
// result does not mean failure, since a method may return null, so the caller has to look at the
// exception parameter.
ScriptRef<ScriptObject> ScriptRuntimeInvoke(ScriptMethod* method, void* target, void** args,
                                            ScriptRef<ScriptException>* exception)
{
    // Cleared first, so an exception left from an earlier call cannot be taken for one from this
    // call.
    if (exception)
        exception->Reset();
    if (method == nullptr || !method->invoker || (target == nullptr && (method->flags & kScriptMethodStatic) == 0))
        return scriptobjects_detail::InvokeRefused(method, exception);
    // Declared outside the try block, so the frame is still in place while a failure is being
    // turned into an exception.
    ScriptFrameScope frame(method);
    try
    {
        return method->invoker(target, args);
    }
    catch (...)
    {
        return scriptobjects_detail::InvokeFailed(method, std::current_exception(), exception);
    }
}

// For callers that catch a method's failure themselves and want it reported as ScriptRuntimeInvoke
// would report it. The null result is of no use to them and is dropped.
void ScriptRuntimeInvokeFailed(ScriptMethod* method, std::exception_ptr failure, ScriptRef<ScriptException>* exception)
{
    scriptobjects_detail::InvokeFailed(method, std::move(failure), exception);
}

// Takes arguments as objects and turns them into the pointers an invoker expects: the object
// itself for a reference parameter, the address inside the box for a value. No references are
// taken, so the caller keeps the arguments alive during the call.
ScriptRef<ScriptObject> ScriptRuntimeInvokeConvertArgs(ScriptMethod* method, void* target, ScriptObject** args,
                                                       int argCount, ScriptRef<ScriptException>* exception)
{
    if (method == nullptr || argCount != int(method->params.size()) || (argCount > 0 && args == nullptr))
    {
        ScriptRef<ScriptException> e =
            ScriptExceptionFromName(ScriptGetCorlib(), "System", "ArgumentException", "Parameter count mismatch.");
        if (exception)
            *exception = std::move(e);
        return nullptr;
    }
    // Up to 16 arguments need no heap allocation; a call with 17 uses the vector, which must not
    // be resized once its data pointer has been taken.
    void* stackArgs[16];
    std::vector<void*> heapArgs;
    void** converted = stackArgs;
    if (argCount > 16)
    {
        heapArgs.resize(size_t(argCount));
        converted = heapArgs.data();
    }
    for (int i = 0; i < argCount; ++i)
    {
        const ScriptType& type = method->params[size_t(i)];
        ScriptObject* arg = args[i];
        if (ScriptTypeIsReference(type))
        {
            // Null is a valid argument here, unlike for a value parameter, which needs a box.
            converted[i] = arg;
            continue;
        }
        // A value parameter needs a box of its own class (primitives: the same type code).
        const bool matches = arg != nullptr &&
                             (arg->m_Class == type.klass ||
                              (type.klass == nullptr && arg->m_Class->isValueType && arg->m_Class->typeCode == type.code));
        // A null passed for a value parameter ends here too. Nothing has been called yet, so there
        // is nothing to undo.
        if (!matches)
        {
            ScriptRef<ScriptException> e = ScriptExceptionFromName(
                ScriptGetCorlib(), "System", "ArgumentException",
                ("Object of the wrong type passed for parameter " + std::to_string(i) + " of " + method->name).c_str());
            if (exception)
                *exception = std::move(e);
            return nullptr;
        }
        converted[i] = ScriptObjectUnbox(arg);
    }
    return ScriptRuntimeInvoke(method, target, converted, exception);
}

// ---- Strings and arrays ---------------------------------------------------------------------------

namespace scriptobjects_detail
{
// A new string of the length, its characters zero (so still zero-terminated for native code
// that reads the characters as a C string of UTF-16); null when the length is too large.
ScriptString* NewStringOfLength(size_t length)
{
    // The limit is 1073741791 characters. The size computed below is then at most 20 + 2 *
    // 1073741792 = 2147483604 bytes, which still fits a signed 32-bit number.
    if (length > size_t(std::numeric_limits<int32_t>::max() / 2 - 32))
        return nullptr;
    // Five characters ask for 20 + 2 * 6 = 32 bytes; the sixth is the terminator, already zero
    // because the memory is.
    auto* string = static_cast<ScriptString*>(ScriptAllocateObjectMemory(20 + 2 * (length + 1)));
    string->m_Class = GetScriptRuntimeState().corlibClasses.string;
    string->m_CountAndFlags.store(1, std::memory_order_relaxed);
    string->m_Length = int32_t(length);
    return string;
}
} // namespace scriptobjects_detail

// The length counts UTF-16 units, so a surrogate pair counts as two. With a length of zero the
// characters are not touched.
ScriptRef<ScriptString> ScriptStringNewUtf16(const char16_t* chars, size_t length)
{
    ScriptString* string = scriptobjects_detail::NewStringOfLength(length);
    if (string != nullptr && length != 0)
        std::memcpy(string->Chars(), chars, 2 * length);
    return ScriptRef<ScriptString>::Adopt(string);
}

// Takes exactly the given number of bytes, zero bytes included. Null text gives a null string,
// while an empty text gives a real string of length zero by way of the ASCII path.
ScriptRef<ScriptString> ScriptStringNewLen(const char* utf8, size_t byteLength)
{
    if (utf8 == nullptr)
        return nullptr;
    // Most texts the engine and the game make are plain ASCII: each byte is its own character,
    // widened straight into the new string without a converted copy on the side.
    size_t ascii = 0;
    while (ascii < byteLength && static_cast<unsigned char>(utf8[ascii]) < 0x80)
        ++ascii;
    if (ascii == byteLength)
    {
        ScriptString* string = scriptobjects_detail::NewStringOfLength(byteLength);
        if (string != nullptr)
        {
            char16_t* chars = string->Chars();
            for (size_t i = 0; i < byteLength; ++i)
                chars[i] = char16_t(static_cast<unsigned char>(utf8[i]));
        }
        return ScriptRef<ScriptString>::Adopt(string);
    }
    // One byte outside ASCII sends the whole text through the converter, from its start. The
    // length then differs from the byte count: C3 A9 21 becomes two units.
    std::u16string wide = scriptobjects_detail::Utf8ToUtf16(utf8, byteLength);
    return ScriptStringNewUtf16(wide.data(), wide.size());
}

// The text ends at its first zero byte; ScriptStringNewLen is the one to use for text that
// contains zeroes.
ScriptRef<ScriptString> ScriptStringNew(const char* utf8)
{
    return utf8 ? ScriptStringNewLen(utf8, std::strlen(utf8)) : nullptr;
}

// Null and the empty string both give an empty result, so a caller who must tell them apart has to
// check first.
std::string ScriptStringToUtf8(const ScriptString* string)
{
    std::string out;
    if (string == nullptr)
        return out;
    const char16_t* c = string->Chars();
    int32_t n = string->m_Length;
    for (int32_t i = 0; i < n; ++i)
    {
        uint32_t u = c[i];
        if (u >= 0xd800 && u <= 0xdbff && i + 1 < n && c[i + 1] >= 0xdc00 && c[i + 1] <= 0xdfff)
        {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            // The extra step of i passes over the second half.
            u = 0x10000 + ((u - 0xd800) << 10) + (c[i + 1] - 0xdc00);
            ++i;
        }
        else if (u >= 0xd800 && u <= 0xdfff)
            u = 0xfffd; // a lone surrogate has no UTF-8 form
        scriptobjects_detail::AppendUtf8(out, u);
    }
    return out;
}

// Makes an array whose elements are all zero, which means null for references. Returns null when
// there is no array class for the element or the size is too large.
ScriptRef<ScriptArray> ScriptArrayNew(ScriptClass* elementClass, size_t length)
{
    ScriptClass* arrayClass = ScriptArrayClassOf(elementClass);
    if (arrayClass == nullptr)
        return nullptr;
    size_t elementSize = size_t(ScriptClassElementSize(elementClass));
    // Dividing the limit instead of multiplying the length keeps the test itself from overflowing.
    // With 8-byte elements and a 64-bit size_t, the bound is just under 2^60 elements. Half the
    // range also leaves room for the link the allocator adds.
    if (elementSize != 0 && length > (std::numeric_limits<size_t>::max() / 2 - ScriptArray::kElementsOffset) / elementSize)
    {
        ErrorString("Array dimensions exceeded supported range.");
        return nullptr;
    }
    auto* array = static_cast<ScriptArray*>(ScriptAllocateObjectMemory(ScriptArray::kElementsOffset + elementSize * length));
    array->m_Class = arrayClass;
    array->m_CountAndFlags.store(1, std::memory_order_relaxed);
    array->m_Length = length;
    // Comes after the class is set, because tracking reads it to decide whether the elements can
    // hold references.
    ScriptTrackObject(array);
    return ScriptRef<ScriptArray>::Adopt(array);
}

size_t ScriptArrayLength(const ScriptArray* array)
{
    return array ? size_t(array->m_Length) : 0;
}

// Plain address arithmetic: the index must be below the array's length, and the size must be that
// of the array's own elements.
void* ScriptArrayElementAddress(ScriptArray* array, size_t elementSize, size_t index)
{
    return array->Elements() + elementSize * index;
}

// ---- Exceptions ------------------------------------------------------------------------------------

ScriptRef<ScriptException> ScriptExceptionFromName(ScriptImage* image, const char* nameSpace, const char* name,
                                                    const char* message)
{
    ScriptRuntimeState& s = GetScriptRuntimeState();
    ScriptClass* klass = ScriptClassFromName(image, nameSpace, name);
    // An unknown or non-exception class still yields an exception the caller can report.
    if (!ScriptClassIsSubclassOf(klass, s.corlibClasses.exception, false))
        klass = s.corlibClasses.exception;
    // The object is made without running a constructor, so the message is written straight into
    // its field below.
    ScriptRef<ScriptObject> object = ScriptObjectNew(klass);
    ScriptRef<ScriptException> exception(static_cast<ScriptException*>(object.Get()));
    // Without a message the field stays null.
    if (message)
        exception->m_Message = ScriptStringNew(message);
    return exception;
}

// Like ScriptExceptionFromName, but for a class already at hand and with an inner exception, which
// may be null. A class that does not derive from the exception class is replaced by the exception
// class.
ScriptRef<ScriptException> ScriptExceptionNew(ScriptClass* exceptionClass, const char* message, ScriptException* inner)
{
    ScriptRuntimeState& s = GetScriptRuntimeState();
    if (!ScriptClassIsSubclassOf(exceptionClass, s.corlibClasses.exception, false))
        exceptionClass = s.corlibClasses.exception;
    ScriptRef<ScriptObject> object = ScriptObjectNew(exceptionClass);
    ScriptRef<ScriptException> exception(static_cast<ScriptException*>(object.Get()));
    if (message)
        exception->m_Message = ScriptStringNew(message);
    exception->m_InnerException = ScriptRef<ScriptException>(inner);
    return exception;
}

std::string ScriptExceptionTypeName(const ScriptException* exception)
{
    return exception ? ScriptClassGetFullName(exception->m_Class) : std::string();
}

// Does not return. The class comes from the runtime state, so no look-up by name is needed.
void ScriptRaiseNullReference()
{
    ScriptRaise(ScriptExceptionNew(GetScriptRuntimeState().corlibClasses.nullReferenceException, nullptr, nullptr));
}

// Builds the exception and returns it without raising it. For a parameter called path, the message
// has a second line reading "Parameter name: path"; a null or empty name leaves that line out.
ScriptRef<ScriptException> ScriptArgumentNullException(const char* parameterName)
{
    std::string message = "Value cannot be null.";
    if (parameterName && *parameterName)
        message += std::string("\nParameter name: ") + parameterName;
    return ScriptExceptionFromName(ScriptGetCorlib(), "System", "ArgumentNullException", message.c_str());
}

// Does not return. The managed exception travels as a C++ exception until ScriptRuntimeInvoke
// catches it and hands it to its caller.
void ScriptRaise(ScriptRef<ScriptException> exception)
{
    throw ScriptExceptionError(std::move(exception));
}

// ---- Handles ---------------------------------------------------------------------------------------

uint32_t ScriptHandleNew(ScriptObject* object, bool)
{
    // Objects never move, so every strong handle is pinned.
    if (object)
        object->Retain();
    // The slot takes over the reference retained above, and ScriptHandleFree gives it back. A null
    // object still gets a handle that has to be freed.
    return scriptobjects_detail::NewHandle(object, 1);
}

// Leaves the count alone. The flag is set before the slot exists, so a last Release that follows
// knows it has to search the table. The caller must hold a reference during the call.
uint32_t ScriptHandleNewWeak(ScriptObject* object)
{
    if (object)
        object->m_CountAndFlags.fetch_or(ScriptObject::kFlagWeakReferenced, std::memory_order_acq_rel);
    return scriptobjects_detail::NewHandle(object, 2);
}

// Returns a counted reference, so the target stays alive after the lock is gone. Null stands for
// an unknown or free handle, an empty slot, or a weakly held object that is being released.
ScriptRef<ScriptObject> ScriptHandleGetTarget(uint32_t handle)
{
    scriptobjects_detail::HandleTable& t = scriptobjects_detail::GetHandleTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (handle == 0 || handle > t.slots.size() || t.slots[handle - 1].kind == 0)
        return nullptr;
    ScriptObject* target = t.slots[handle - 1].target;
    if (target == nullptr)
        return nullptr;
    // The slot's own reference keeps the count above zero while the lock is held, so a plain
    // retain is enough.
    if (t.slots[handle - 1].kind == 1)
        return ScriptRef<ScriptObject>(target);
    // Weak: take a reference only while one still exists; the releasing thread clears this slot
    // under the same lock before the memory goes.
    uint64_t word = target->m_CountAndFlags.load(std::memory_order_acquire);
    // A failed exchange reloads the word, so the count is tested again each time. If it was 1 and
    // another thread releases first, the reload finds 0 and the loop ends without reviving the
    // object.
    while ((word & ScriptObject::kCountMask) != 0)
        if (target->m_CountAndFlags.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel))
            return ScriptRef<ScriptObject>::Adopt(target);
    return nullptr;
}

void ScriptHandleFree(uint32_t handle)
{
    scriptobjects_detail::HandleTable& t = scriptobjects_detail::GetHandleTable();
    // Released only after the lock is gone: the last reference may run a finalizer and
    // ScriptHandlesForgetObject, which locks the same mutex.
    ScriptObject* release = nullptr;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        // Zero, a number beyond the table and a slot already free are ignored, so an index does
        // not enter the free list twice.
        if (handle == 0 || handle > t.slots.size() || t.slots[handle - 1].kind == 0)
            return;
        scriptobjects_detail::HandleSlot& slot = t.slots[handle - 1];
        if (slot.kind == 1)
            release = slot.target;
        slot = {};
        t.freeList.push_back(handle - 1);
        --t.inUse;
    }
    if (release)
        release->Release();
}

size_t ScriptHandleCountInUse()
{
    scriptobjects_detail::HandleTable& t = scriptobjects_detail::GetHandleTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.inUse;
}

// Called by Release once the count is zero and before the object is queued. The slots stay in use
// with a null target until their owners free them.
void ScriptHandlesForgetObject(ScriptObject* object)
{
    scriptobjects_detail::HandleTable& t = scriptobjects_detail::GetHandleTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (scriptobjects_detail::HandleSlot& slot : t.slots)
        if (slot.kind == 2 && slot.target == object)
            slot.target = nullptr;
}

// Prepares a set of unreachable objects for collection, where counts[i] is the count the collector
// saw for objects[i]. It is all or nothing: any difference returns false before anything changes.
// On success each object carries one extra reference that the caller must release.
bool ScriptHandlesDetachGarbage(const std::vector<ScriptObject*>& objects, const std::vector<uint32_t>& counts)
{
    scriptobjects_detail::HandleTable& t = scriptobjects_detail::GetHandleTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    // A weak read on another thread may have taken a reference since the collector looked.
    for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i]->GetRefCount() != counts[i])
            return false;
    // Collecting the objects in a set first lets the table be scanned once, not once per object.
    std::unordered_set<ScriptObject*> weaklyHeld;
    for (ScriptObject* object : objects)
        if ((object->m_CountAndFlags.fetch_and(~ScriptObject::kFlagWeakReferenced, std::memory_order_acq_rel) &
             ScriptObject::kFlagWeakReferenced) != 0)
            weaklyHeld.insert(object);
    if (!weaklyHeld.empty())
        for (scriptobjects_detail::HandleSlot& slot : t.slots)
            if (slot.kind == 2 && slot.target && weaklyHeld.count(slot.target))
                slot.target = nullptr;
    // The extra reference keeps each object alive while the caller takes the set apart. It is
    // taken under the same lock as the check, so no read through a handle can come in between.
    for (ScriptObject* object : objects)
        object->Retain();
    return true;
}

// The references are counted, so the targets stay alive even if their handles are freed after the
// lock is gone. An object with two strong handles appears twice.
std::vector<ScriptRef<ScriptObject>> ScriptHandlesStrongTargets()
{
    scriptobjects_detail::HandleTable& t = scriptobjects_detail::GetHandleTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    std::vector<ScriptRef<ScriptObject>> out;
    for (const scriptobjects_detail::HandleSlot& slot : t.slots)
        if (slot.kind == 1 && slot.target)
            out.emplace_back(slot.target);
    return out;
}

// ---- Start, stop and threads -----------------------------------------------------------------------

void ScriptAddInternalCall(const char* fullName, ScriptInternalCall function)
{
    ScriptRuntimeState& s = GetScriptRuntimeState();
    std::lock_guard<std::mutex> lock(s.callsMutex);
    s.internalCalls[fullName] = function;
}

void ScriptAddInternalCall(const char* fullName, ScriptInternalCall function, const char* kinds)
{
    ScriptRuntimeState& s = GetScriptRuntimeState();
    std::lock_guard<std::mutex> lock(s.callsMutex);
    s.internalCalls[fullName] = function;
    // Kept by function rather than by name, so a function registered under two names has one
    // entry. The pointer itself is stored, so the text must outlive the registration, as a literal
    // does.
    if (function != nullptr && kinds != nullptr)
        s.internalCallKinds[function] = kinds;
}

const char* ScriptGetInternalCallKinds(ScriptInternalCall function)
{
    ScriptRuntimeState& s = GetScriptRuntimeState();
    std::lock_guard<std::mutex> lock(s.callsMutex);
    auto it = s.internalCallKinds.find(function);
    return it == s.internalCallKinds.end() ? nullptr : it->second;
}

ScriptInternalCall ScriptLookupInternalCall(const char* fullName)
{
    ScriptRuntimeState& s = GetScriptRuntimeState();
    std::lock_guard<std::mutex> lock(s.callsMutex);
    auto it = s.internalCalls.find(fullName ? fullName : "");
    return it == s.internalCalls.end() ? nullptr : it->second;
}

// Tries the full name first, so an entry for one overload wins over a general one.
// "Type::Method(int)" is looked up as written and then as "Type::Method".
ScriptInternalCall ScriptResolveInternalCall(const char* fullName)
{
    if (fullName == nullptr)
        return nullptr;
    if (ScriptInternalCall exact = ScriptLookupInternalCall(fullName))
        return exact;
    const char* paren = std::strchr(fullName, '(');
    if (paren == nullptr)
        return nullptr;
    return ScriptLookupInternalCall(std::string(fullName, size_t(paren - fullName)).c_str());
}

void ScriptSetUnhandledExceptionPolicy(int policy)
{
    GetScriptRuntimeState().unhandledExceptionPolicy = policy;
}

void ScriptSetCommandLine(int argc, const char* const* argv)
{
    ScriptRuntimeState& s = GetScriptRuntimeState();
    s.commandLine.assign(argv, argv + argc);
}

void ScriptSetDirectories(const char* configDirectory, const char* dataDirectory)
{
    ScriptRuntimeState& s = GetScriptRuntimeState();
    s.configDirectory = configDirectory ? configDirectory : "";
    s.dataDirectory = dataDirectory ? dataDirectory : "";
}

// Marks the runtime as started and attaches the calling thread to the root domain. The returned
// domain is part of the runtime state and is not the caller's to free.
ScriptDomain* ScriptRuntimeStart(const char* rootDomainName)
{
    ScriptRuntimeState& s = GetScriptRuntimeState();
    s.rootDomain.name = rootDomainName ? rootDomainName : "";
    s.started = true;
    ScriptThreadAttach(&s.rootDomain);
    return &s.rootDomain;
}

// Detaches only the calling thread and clears the started mark. Handles, tracked objects and
// registered internal calls are left as they are.
void ScriptRuntimeShutdown()
{
    ScriptRuntimeState& s = GetScriptRuntimeState();
    ScriptThreadDetach(ScriptThreadCurrent());
    s.started = false;
}

bool ScriptRuntimeIsStarted()
{
    return GetScriptRuntimeState().started;
}

// Shrinks the table without moving a slot, so handles in use keep their numbers. A free slot in
// front of one in use has to stay.
void ScriptHandlesCompact()
{
    scriptobjects_detail::HandleTable& t = scriptobjects_detail::GetHandleTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Free slots at the end of the table go back entirely.
    while (!t.slots.empty() && t.slots.back().kind == 0)
        t.slots.pop_back();
    // Indices of the removed slots must leave the free list, or NewHandle would write past the
    // end. With kinds 1, 0, 2, 0, 0 the table shrinks to three slots; indices 3 and 4 are dropped
    // and 1 remains.
    std::erase_if(t.freeList, [&](uint32_t index) { return index >= t.slots.size(); });
}

ScriptThread* ScriptThreadCurrent()
{
    return scriptobjects_detail::t_CurrentThread;
}

// Attaching a thread again only switches its domain; the record and its address stay the same.
ScriptThread* ScriptThreadAttach(ScriptDomain* domain)
{
    if (scriptobjects_detail::t_CurrentThread == nullptr)
        scriptobjects_detail::t_CurrentThread = &scriptobjects_detail::t_OwnRecord;
    scriptobjects_detail::t_CurrentThread->domain = domain;
    return scriptobjects_detail::t_CurrentThread;
}

void ScriptThreadDetach(ScriptThread* thread)
{
    // Only the calling thread can detach itself: its record is thread-local.
    if (thread == nullptr || thread != scriptobjects_detail::t_CurrentThread)
        return;
    // The record is reset, not freed, and a later attach on this thread uses it again.
    thread->domain = nullptr;
    scriptobjects_detail::t_CurrentThread = nullptr;
}
