// The device, its GPU thread, libraries, pipeline and state objects, command buffers and
// encoders, and the layer's drawables.
#include "Platform/Metal/Metal.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <regex>
#include <thread>

namespace mtl
{
// ---- the GPU thread -------------------------------------------------------------------------
struct Device::Gpu
{
    // Kept behind a shared_ptr because the GPU thread can outlive the Device. The thread holds its
    // own reference, so the mutex and counters stay valid after ~Device has deleted the Gpu.
    struct State
    {
        std::mutex mutex;
        // One condition variable serves three kinds of waiter: the GPU thread waiting for work,
        // the GPU thread waiting for hold to clear, and callers of WaitUntilIdle. Each waits on a
        // different predicate, so wake-ups use notify_all; notify_one could wake the wrong one.
        std::condition_variable changed;
        std::deque<CommandBuffer*> queue; // retained
        // While true, a buffer that has executed is stopped just before it is marked completed.
        bool hold = false;
        bool stop = false;
        bool busy = false;
        // Goes up in Submit, and completed goes up on the GPU thread once the handlers have run.
        // The device is idle when the two are equal; both are guarded by mutex.
        uint64_t committed = 0;
        uint64_t completed = 0;
        uint64_t validationErrors = 0;
        std::string lastValidationError;
    };
    std::shared_ptr<State> state = std::make_shared<State>();
    std::thread thread;
};

// The state a command buffer shares between the committing thread, waiters and the GPU thread. The
// mutex also guards additions to the handler list.
struct CommandBuffer::Sync
{
    std::mutex mutex;
    std::condition_variable changed;
    CommandBufferStatus status = CommandBufferStatusNotEnqueued;
    // Separate from status on purpose: status becomes Completed before the handlers run, finished
    // becomes true after them. Code that needs the handlers' effects has to wait on finished.
    bool finished = false;
};

Device::Device() : m_Name("Orvex Software GPU"), m_FeatureSets{ 1, 4, 5, 7 }, m_SampleCounts{ 1, 2, 4 }, m_Gpu(new Gpu())
{
    // Started in the body, when the members are already initialised, because the new thread reads
    // m_Gpu straight away.
    m_Gpu->thread = std::thread(&Device::GpuThreadMain, this);
}

Device::~Device()
{
    {
        // Clearing hold along with setting stop matters: a thread parked on a held completion
        // would otherwise never wake, and the join below would hang.
        std::lock_guard<std::mutex> lock(m_Gpu->state->mutex);
        m_Gpu->state->stop = true;
        m_Gpu->state->hold = false;
    }
    m_Gpu->state->changed.notify_all();
    // The last reference can go on the GPU thread itself (a finished buffer held the device):
    // it then ends on its own once this returns.
    if (m_Gpu->thread.get_id() == std::this_thread::get_id())
        m_Gpu->thread.detach();
    else
        m_Gpu->thread.join();
    // Must follow the join or detach, since destroying a std::thread that is still joinable
    // terminates the program.
    delete m_Gpu;
}

// Runs committed buffers one at a time in commit order. For each one the order is: execute, wait
// out any hold, set status Completed, run handlers, count it, set finished, drop the reference
// taken by Submit.
void Device::GpuThreadMain()
{
    // A local reference taken once at the start. After this line the loop does not touch the
    // Device's own members, which is what lets the device be destroyed during the Release further
    // down.
    std::shared_ptr<Gpu::State> state = m_Gpu->state;
    for (;;)
    {
        CommandBuffer* buffer = nullptr;
        {
            std::unique_lock<std::mutex> lock(state->mutex);
            // stop alone does not end the loop: the queue is tested first, so buffers already
            // queued still run before the thread returns.
            state->changed.wait(lock, [&] { return state->stop || !state->queue.empty(); });
            if (state->queue.empty())
                return; // stopping and drained
            buffer = state->queue.front();
            state->queue.pop_front();
            state->busy = true;
        }
        // Runs with no device lock held, so other threads can go on committing buffers and reading
        // the counters during long work.
        buffer->Execute();
        {
            std::unique_lock<std::mutex> lock(state->mutex);
            // The work and the presents are already done here. A hold therefore delays the status,
            // the handlers and the counters, but not the pixels or the layer's last presented
            // texture.
            state->changed.wait(lock, [&] { return !state->hold; });
        }
        {
            std::lock_guard<std::mutex> lock(buffer->m_Sync->mutex);
            buffer->m_Sync->status = CommandBufferStatusCompleted;
        }
        // Read without the lock, which works because AddCompletedHandler refuses additions once
        // the buffer is committed. A handler must not call WaitUntilCompleted on this buffer or
        // WaitUntilIdle: both wait for steps that this same thread takes after the handlers
        // return.
        for (auto& handler : buffer->m_Completed)
            handler(buffer);
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            ++state->completed;
            state->busy = false;
        }
        state->changed.notify_all();
        // Waiters return once the handlers have run and the device counts the buffer done.
        {
            std::lock_guard<std::mutex> lock(buffer->m_Sync->mutex);
            buffer->m_Sync->finished = true;
        }
        // The notification comes before the Release because m_Sync belongs to the buffer and may
        // be deleted with it.
        buffer->m_Sync->changed.notify_all();
        buffer->Release(); // may destroy the device: touch only the shared state below
        std::lock_guard<std::mutex> lock(state->mutex);
        // Covers the case where that Release destroyed the device: the destructor set stop and
        // detached this thread, so it has to leave here.
        if (state->stop && state->queue.empty())
            return;
    }
}

void Device::Submit(CommandBuffer* buffer)
{
    // Taken before the buffer becomes visible in the queue, as the GPU thread may run and release
    // it immediately. It lets a caller drop its own reference right after committing.
    buffer->Retain();
    {
        std::lock_guard<std::mutex> lock(m_Gpu->state->mutex);
        // The push and the count share one lock, so WaitUntilIdle cannot see a queued buffer that
        // is not yet counted as committed.
        m_Gpu->state->queue.push_back(buffer);
        ++m_Gpu->state->committed;
    }
    m_Gpu->state->changed.notify_all();
}

// With hold on, work still executes, but completion stops at the first buffer and those behind it
// stay queued. Turning it off wakes the GPU thread, which carries on in order.
void Device::HoldCompletion(bool hold)
{
    {
        std::lock_guard<std::mutex> lock(m_Gpu->state->mutex);
        m_Gpu->state->hold = hold;
    }
    m_Gpu->state->changed.notify_all();
}

uint64_t Device::CommittedCount() const
{
    std::lock_guard<std::mutex> lock(m_Gpu->state->mutex);
    return m_Gpu->state->committed;
}

uint64_t Device::CompletedCount() const
{
    std::lock_guard<std::mutex> lock(m_Gpu->state->mutex);
    return m_Gpu->state->completed;
}

// Returns when each buffer committed so far has run its handlers. If nothing was committed, 0 == 0
// and it returns at once; while completion is held with a buffer pending, it blocks until the hold
// is lifted.
void Device::WaitUntilIdle()
{
    std::unique_lock<std::mutex> lock(m_Gpu->state->mutex);
    m_Gpu->state->changed.wait(lock, [&] { return m_Gpu->state->completed == m_Gpu->state->committed; });
}

uint64_t Device::ValidationErrorCount() const
{
    std::lock_guard<std::mutex> lock(m_Gpu->state->mutex);
    return m_Gpu->state->validationErrors;
}

// Returns a copy made under the lock, because another thread may replace the string at any moment.
std::string Device::LastValidationError() const
{
    std::lock_guard<std::mutex> lock(m_Gpu->state->mutex);
    return m_Gpu->state->lastValidationError;
}

// Can be called from any thread, including while a command buffer's sync mutex is held, as Commit
// does. The lock order is thus the buffer's mutex first, then the device's; taking them the other
// way round elsewhere could deadlock.
void Device::ReportValidationError(const std::string& message)
{
    {
        std::lock_guard<std::mutex> lock(m_Gpu->state->mutex);
        ++m_Gpu->state->validationErrors;
        m_Gpu->state->lastValidationError = message;
    }
    // Printed after the lock is dropped, so a slow stderr does not stall the GPU thread or the
    // counters.
    std::fprintf(stderr, "Metal validation: %s\n", message.c_str());
}

// Null when Metal is disabled, so callers have to test the result. Otherwise the caller owns the
// creation reference, and each call makes a separate device with its own thread.
Device* CreateSystemDefaultDevice()
{
    return IsMetalEnabled() ? new Device() : nullptr;
}

bool Device::SupportsFeatureSet(uint32_t featureSet) const
{
    return std::find(m_FeatureSets.begin(), m_FeatureSets.end(), featureSet) != m_FeatureSets.end();
}

bool Device::SupportsTextureSampleCount(uint32_t count) const
{
    return std::find(m_SampleCounts.begin(), m_SampleCounts.end(), count) != m_SampleCounts.end();
}

// The list holds the exceptions: a selector counts as answered unless it was switched off, so an
// unknown name gives true.
bool Device::RespondsToSelector(const std::string& selector) const
{
    return std::find(m_UnansweredSelectors.begin(), m_UnansweredSelectors.end(), selector) == m_UnansweredSelectors.end();
}

void Device::SetRespondsToSelector(const std::string& selector, bool responds)
{
    // Erased first in both cases, so a name is in the list at most once and one later call with
    // true is enough to undo repeated calls with false.
    m_UnansweredSelectors.erase(std::remove(m_UnansweredSelectors.begin(), m_UnansweredSelectors.end(), selector), m_UnansweredSelectors.end());
    if (!responds)
        m_UnansweredSelectors.push_back(selector);
}

// ---- resources, libraries and states -------------------------------------------------------
CommandQueue* Device::NewCommandQueue()
{
    CommandQueue* queue = new CommandQueue();
    // The queue keeps the device alive, so a caller may release its device while it still uses the
    // queue.
    queue->m_Device = Retained(this);
    return queue;
}

Buffer* Device::NewBufferWithLength(size_t length, uint32_t)
{
    Buffer* buffer = new Buffer();
    // Contents start as zeros, whatever the options say.
    buffer->m_Bytes.assign(length, 0);
    return buffer;
}

Buffer* Device::NewBufferWithBytes(const void* bytes, size_t length, uint32_t options)
{
    Buffer* buffer = NewBufferWithLength(length, options);
    // A null pointer leaves the buffer zero-filled at the requested length instead of failing.
    if (bytes != nullptr && length != 0)
        std::memcpy(buffer->m_Bytes.data(), bytes, length);
    return buffer;
}

// Builds a new Function on each call, with its own copies of the name and source text, so it does
// not depend on the library afterwards. An unknown name gives null.
Function* Library::NewFunctionWithName(const std::string& name) const
{
    for (size_t i = 0; i < m_Names.size(); ++i)
        if (m_Names[i] == name)
        {
            Function* f = new Function();
            f->m_Name = name;
            // The three vectors are parallel: index i means the same function in each of them.
            f->m_Source = m_Sources[i];
            f->m_Type = m_Types[i];
            return f;
        }
    return nullptr;
}

namespace metaldevice_detail
{
// A definition from its qualifier (at begin) to the brace that closes its body; the text up to
// the end of the name's match when no body follows.
std::string DefinitionText(const std::string& source, size_t begin, size_t nameEnd)
{
    // The search starts after the name's opening parenthesis, so it skips the parameters.
    // Whichever comes first decides: ';' means a bare declaration, '{' opens the body.
    const size_t open = source.find_first_of("{;", nameEnd);
    if (open == std::string::npos || source[open] == ';')
        return source.substr(begin, nameEnd - begin);
    // Counts nested braces. For a body such as { if (a) { b(); } } the depth goes 1, 2, 1, 0, and
    // the text ends with the brace that brings it to 0.
    int depth = 0;
    for (size_t i = open; i < source.size(); ++i)
    {
        if (source[i] == '{')
            ++depth;
        else if (source[i] == '}' && --depth == 0)
            return source.substr(begin, i + 1 - begin);
    }
    // The braces never balanced, so the rest of the source is taken.
    return source.substr(begin);
}
} // namespace metaldevice_detail

Library* Device::NewLibraryWithSource(const std::string& source, const CompileOptions*, Error** error)
{
    // Cleared up front, so a caller that reuses its error variable does not see an old failure
    // after a success.
    if (error)
        *error = nullptr;
    // A source of nothing but blanks is the one compile failure. Text in which no function is
    // found still gives a library, just one with no names in it.
    if (source.find_first_not_of(" \t\r\n") == std::string::npos)
    {
        if (error)
        {
            // The error is autoreleased: the caller does not own it and must retain it to keep it
            // beyond the current pool.
            Error* e = new Error();
            e->localizedDescription = "Compilation failed";
            e->localizedFailureReason = "the source is empty";
            *error = static_cast<Error*>(e->Autorelease());
        }
        return nullptr;
    }
    // A function definition: its qualifier, a return type (possibly templated), its name, '('.
    static const std::regex definition(R"(\b(vertex|fragment|kernel)\s+[A-Za-z_][\w:<>, ]*?\s+([A-Za-z_]\w*)\s*\()");
    Library* library = new Library();
    for (auto it = std::sregex_iterator(source.begin(), source.end(), definition); it != std::sregex_iterator(); ++it)
    {
        // For "fragment half4 fs(" group 1 is "fragment" and group 2 is "fs". The match starts at
        // the qualifier and ends just past the parenthesis, and those are the two positions handed
        // to DefinitionText.
        const std::string kind = (*it)[1].str();
        const std::string name = (*it)[2].str();
        // The first match for a name wins. Skipping before any of the pushes keeps the three
        // vectors the same length.
        if (std::find(library->m_Names.begin(), library->m_Names.end(), name) != library->m_Names.end())
            continue;
        library->m_Names.push_back(name);
        library->m_Sources.push_back(metaldevice_detail::DefinitionText(source, static_cast<size_t>(it->position(0)),
                                                                        static_cast<size_t>(it->position(0) + it->length(0))));
        // The pattern admits just three qualifiers, so whatever is neither vertex nor fragment is
        // a kernel.
        library->m_Types.push_back(kind == "vertex" ? FunctionTypeVertex : (kind == "fragment" ? FunctionTypeFragment : FunctionTypeKernel));
    }
    return library;
}

namespace metaldevice_detail
{
Error* MakeError(const char* description, const std::string& reason)
{
    Error* e = new Error();
    e->localizedDescription = description;
    e->localizedFailureReason = reason;
    return static_cast<Error*>(e->Autorelease());
}
} // namespace metaldevice_detail

// Checks the descriptor, then builds a state around a private copy of it, so later edits to the
// caller's descriptor do not change an existing pipeline.
RenderPipelineState* Device::NewRenderPipelineStateWithDescriptor(const RenderPipelineDescriptor& d, Error** error)
{
    if (error)
        *error = nullptr;
    // The checks form one chain and the first that fails supplies the reason. A missing fragment
    // function is allowed; a missing vertex function is not. With the counts set in the
    // constructor, sampleCount 4 passes and 8 is refused.
    std::string problem;
    if (d.vertexFunction == nullptr)
        problem = "No vertex function was set";
    else if (d.vertexFunction->GetFunctionType() != FunctionTypeVertex)
        problem = "The vertex function is not a vertex function";
    else if (d.fragmentFunction != nullptr && d.fragmentFunction->GetFunctionType() != FunctionTypeFragment)
        problem = "The fragment function is not a fragment function";
    else if (d.sampleCount == 0 || !SupportsTextureSampleCount(d.sampleCount))
        problem = "The sample count is not supported";
    if (!problem.empty())
    {
        if (error)
            *error = metaldevice_detail::MakeError("Render pipeline creation failed", problem);
        return nullptr;
    }
    // Copied field by field, so a field added to the descriptor has to be added here too, or the
    // state silently keeps its default.
    auto* copy = new RenderPipelineDescriptor();
    copy->SetLabel(d.GetLabel());
    for (int i = 0; i < kMaxColorAttachments; ++i)
        copy->SetColorAttachment(i, *d.colorAttachments[i]);
    copy->depthAttachmentPixelFormat = d.depthAttachmentPixelFormat;
    copy->stencilAttachmentPixelFormat = d.stencilAttachmentPixelFormat;
    copy->sampleCount = d.sampleCount;
    copy->alphaToCoverageEnabled = d.alphaToCoverageEnabled;
    copy->SetVertexFunction(d.vertexFunction);
    copy->SetFragmentFunction(d.fragmentFunction);
    if (d.vertexDescriptor)
    {
        // A fresh vertex descriptor is filled instead of sharing the caller's, which could be
        // changed after the pipeline is made.
        auto* vd = new VertexDescriptor();
        for (int i = 0; i < kMaxVertexAttributes; ++i)
        {
            vd->attributes[i]->format = d.vertexDescriptor->attributes[i]->format;
            vd->attributes[i]->offset = d.vertexDescriptor->attributes[i]->offset;
            vd->attributes[i]->bufferIndex = d.vertexDescriptor->attributes[i]->bufferIndex;
        }
        for (int i = 0; i < kMaxBufferSlots; ++i)
        {
            vd->layouts[i]->stride = d.vertexDescriptor->layouts[i]->stride;
            vd->layouts[i]->stepFunction = d.vertexDescriptor->layouts[i]->stepFunction;
            vd->layouts[i]->stepRate = d.vertexDescriptor->layouts[i]->stepRate;
        }
        copy->SetVertexDescriptor(vd);
        // Drops the creation reference. This relies on SetVertexDescriptor having taken one of its
        // own.
        vd->Release();
    }
    auto* state = new RenderPipelineState();
    state->SetLabel(d.GetLabel());
    // No retain here: the state takes over the copy's creation reference.
    state->m_Descriptor = copy;
    // Worked out once, from the private copy, so it agrees with the descriptor the state keeps.
    state->m_Copy = ReadTextureCopyShape(*copy);
    return state;
}

ComputePipelineState* Device::NewComputePipelineStateWithFunction(Function* function, Error** error)
{
    if (error)
        *error = nullptr;
    // Only kernels are accepted. Null is tested first because GetFunctionType is called on the
    // pointer.
    if (function == nullptr || function->GetFunctionType() != FunctionTypeKernel)
    {
        if (error)
            *error = metaldevice_detail::MakeError("Compute pipeline creation failed", function ? "the function is not a kernel" : "no function");
        return nullptr;
    }
    auto* state = new ComputePipelineState();
    state->m_Function = Retained(function);
    // Taken at creation, so a later change on the device affects new states but not this one.
    state->m_MaxThreads = m_MaxThreads;
    return state;
}

ComputePipelineState* Device::NewComputePipelineStateWithDescriptor(const ComputePipelineDescriptor& d, Error** error)
{
    ComputePipelineState* state = NewComputePipelineStateWithFunction(d.computeFunction, error);
    // Validation and the error are left to the call above; on failure there is no state to label
    // and null is passed on.
    if (state)
        state->SetLabel(d.GetLabel());
    return state;
}

DepthStencilState* Device::NewDepthStencilStateWithDescriptor(const DepthStencilDescriptor& d)
{
    auto* state = new DepthStencilState();
    state->SetLabel(d.GetLabel());
    state->depthCompareFunction = d.depthCompareFunction;
    state->depthWriteEnabled = d.depthWriteEnabled;
    // Copies values into descriptors embedded in the state, so the caller's stencil descriptors
    // are not referenced after this returns.
    auto copyStencil = [](const StencilDescriptor* from, StencilDescriptor& to) {
        to.stencilCompareFunction = from->stencilCompareFunction;
        to.stencilFailureOperation = from->stencilFailureOperation;
        to.depthFailureOperation = from->depthFailureOperation;
        to.depthStencilPassOperation = from->depthStencilPassOperation;
        to.readMask = from->readMask;
        to.writeMask = from->writeMask;
    };
    // The assignment inside the condition is intended, hence the extra parentheses: it records
    // whether this face has a stencil and copies the fields just when it does. Without one, the
    // embedded descriptor keeps its defaults.
    if ((state->hasFrontStencil = d.frontFaceStencil != nullptr))
        copyStencil(d.frontFaceStencil, state->front);
    if ((state->hasBackStencil = d.backFaceStencil != nullptr))
        copyStencil(d.backFaceStencil, state->back);
    return state;
}

SamplerState* Device::NewSamplerStateWithDescriptor(const SamplerDescriptor& d)
{
    auto* state = new SamplerState();
    state->SetLabel(d.GetLabel());
    state->values.minFilter = d.minFilter;
    state->values.magFilter = d.magFilter;
    state->values.mipFilter = d.mipFilter;
    state->values.maxAnisotropy = d.maxAnisotropy;
    state->values.sAddressMode = d.sAddressMode;
    state->values.tAddressMode = d.tAddressMode;
    state->values.rAddressMode = d.rAddressMode;
    return state;
}

// ---- command buffers -----------------------------------------------------------------------
CommandBuffer* CommandQueue::MakeCommandBuffer()
{
    CommandBuffer* buffer = new CommandBuffer();
    // The buffer holds the device, so the device cannot go away while the buffer is queued or
    // running.
    buffer->m_Device = Retained(m_Device);
    buffer->m_Sync = new CommandBuffer::Sync();
    // Paired with the fetch_sub in ~CommandBuffer. It is atomic because the last reference may be
    // dropped on the GPU thread.
    m_Device->m_LiveCommandBuffers.fetch_add(1);
    return static_cast<CommandBuffer*>(buffer->Autorelease());
}

CommandBuffer::~CommandBuffer()
{
    for (CommandEncoder* e : m_Encoders)
        e->Release();
    for (Drawable* d : m_Presented)
        d->Release();
    delete m_Sync;
    // The count has to go down before the device is released, since that release may destroy the
    // device and the counter in it.
    if (m_Device != nullptr)
        m_Device->m_LiveCommandBuffers.fetch_sub(1);
    SafeRelease(m_Device);
}

namespace metaldevice_detail
{
// Registers a new encoder with its buffer and settles who owns it. Encoders run in the order they
// are added here, and one left open is reported and then ended, so at most one encodes at a time.
template<class T> T* AddEncoder(CommandBuffer* buffer, std::vector<CommandEncoder*>& encoders, T* encoder)
{
    for (CommandEncoder* e : encoders)
        if (!e->IsEnded())
        {
            buffer->GetDevice()->ReportValidationError("a command encoder was made while another is still encoding");
            e->EndEncoding();
        }
    encoders.push_back(encoder); // the buffer keeps the creation reference...
    // Counting through: creation gives 1, held by the buffer's list; Retain makes 2; the pool
    // later takes the caller's back, leaving 1 until ~CommandBuffer.
    encoder->Retain();
    return static_cast<T*>(encoder->Autorelease()); // ...and the caller gets an autoreleased one
}
} // namespace metaldevice_detail

RenderCommandEncoder* CommandBuffer::MakeRenderCommandEncoder(RenderPassDescriptor* pass)
{
    auto* encoder = new RenderCommandEncoder();
    // A plain back pointer with no retain. The buffer owns the encoder, so a reference the other
    // way would form a cycle and neither would be freed.
    encoder->m_CommandBuffer = this;
    // The pass is referenced, not copied: its load and store actions are read when the buffer
    // executes, so changes made to it before then take effect.
    encoder->m_Pass = Retained(pass);
    return metaldevice_detail::AddEncoder(this, m_Encoders, encoder);
}

ParallelRenderCommandEncoder* CommandBuffer::MakeParallelRenderCommandEncoder(RenderPassDescriptor* pass)
{
    auto* encoder = new ParallelRenderCommandEncoder();
    encoder->m_CommandBuffer = this;
    encoder->m_Pass = Retained(pass);
    return metaldevice_detail::AddEncoder(this, m_Encoders, encoder);
}

ComputeCommandEncoder* CommandBuffer::MakeComputeCommandEncoder()
{
    auto* encoder = new mtl::ComputeCommandEncoder();
    encoder->m_CommandBuffer = this;
    return metaldevice_detail::AddEncoder(this, m_Encoders, encoder);
}

BlitCommandEncoder* CommandBuffer::MakeBlitCommandEncoder()
{
    auto* encoder = new mtl::BlitCommandEncoder();
    encoder->m_CommandBuffer = this;
    return metaldevice_detail::AddEncoder(this, m_Encoders, encoder);
}

void CommandBuffer::Enqueue()
{
    std::lock_guard<std::mutex> lock(m_Sync->mutex);
    // Moves forward from the initial state only, so a late call cannot pull a committed buffer
    // back to Enqueued.
    if (m_Sync->status == CommandBufferStatusNotEnqueued)
        m_Sync->status = CommandBufferStatusEnqueued;
}

void CommandBuffer::Commit()
{
    {
        std::lock_guard<std::mutex> lock(m_Sync->mutex);
        // The test relies on the statuses being declared in lifecycle order. Testing and setting
        // under one lock lets a single caller through, which matters because recorded work
        // releases its references when run and so may run just once.
        if (m_Sync->status >= CommandBufferStatusCommitted)
        {
            m_Device->ReportValidationError("a command buffer was committed twice");
            return;
        }
        m_Sync->status = CommandBufferStatusCommitted;
    }
    for (CommandEncoder* e : m_Encoders)
        if (!e->IsEnded())
        {
            m_Device->ReportValidationError("a command buffer was committed with an encoder still encoding");
            e->EndEncoding();
        }
    // Has to come last: from here on the GPU thread may walk the encoders and their work, so their
    // lists must have stopped growing.
    m_Device->Submit(this);
}

// Handlers run on the GPU thread in the order added. One that arrives after the commit is reported
// and dropped, which keeps the list fixed while that thread reads it.
void CommandBuffer::AddCompletedHandler(std::function<void(CommandBuffer*)> handler)
{
    std::lock_guard<std::mutex> lock(m_Sync->mutex);
    if (m_Sync->status >= CommandBufferStatusCommitted)
    {
        m_Device->ReportValidationError("a completion handler was added after the commit");
        return;
    }
    m_Completed.push_back(std::move(handler));
}

void CommandBuffer::PresentDrawable(Drawable* drawable)
{
    // Nothing is shown yet: presenting happens at the end of Execute. The reference keeps the
    // drawable and its texture alive until then, and a null drawable is ignored.
    if (drawable != nullptr)
        m_Presented.push_back(Retained(drawable));
}

CommandBufferStatus CommandBuffer::Status() const
{
    std::lock_guard<std::mutex> lock(m_Sync->mutex);
    return m_Sync->status;
}

void CommandBuffer::WaitUntilCompleted()
{
    std::unique_lock<std::mutex> lock(m_Sync->mutex);
    // Without this test, waiting on an uncommitted buffer would block for good, as nothing would
    // set finished.
    if (m_Sync->status < CommandBufferStatusCommitted)
    {
        lock.unlock();
        m_Device->ReportValidationError("waiting for a command buffer that was never committed");
        return;
    }
    // Waits past status Completed until the handlers have run. The caller needs its own reference
    // for the whole wait, because the GPU thread drops its reference soon after the notification.
    m_Sync->changed.wait(lock, [&] { return m_Sync->finished; });
}

// ---- execution (GPU thread) ------------------------------------------------------------------
namespace metaldevice_detail
{
// Writes one texel value over a whole plane of a level. The texel size must not be zero, or the
// loop would not advance.
void FillImage(Texture* t, uint32_t level, uint32_t slice, uint32_t plane, const unsigned char* texel, size_t texelSize)
{
    // A 3D texture has its planes inside one image, so it is looked up with slice 0 and then
    // stepped by plane; for other types the slice picks the image and plane is ignored.
    unsigned char* image = t->LevelBytes(level, t->GetTextureType() == TextureType3D ? 0 : slice);
    if (image == nullptr)
        return;
    const size_t planeBytes = BytesPerRow(t->GetPixelFormat(), t->LevelWidth(level)) * t->LevelHeight(level);
    if (t->GetTextureType() == TextureType3D)
    {
        if (plane >= t->LevelDepth(level))
            return;
        // For a 4x4 level with 4-byte texels and 16-byte rows, planeBytes is 64: plane 2 starts at
        // byte 128 and receives 16 copies of the texel.
        image += planeBytes * plane;
    }
    for (size_t offset = 0; offset + texelSize <= planeBytes; offset += texelSize)
        std::memcpy(image + offset, texel, texelSize);
}

void ClearAttachment(const RenderPassAttachmentDescriptor& a, const unsigned char* texel, size_t size)
{
    // Any other load action leaves the existing contents in place.
    if (a.texture != nullptr && a.loadAction == LoadActionClear)
        FillImage(a.texture, a.level, a.slice, a.depthPlane, texel, size);
}

// Copies the attachment's image into its resolve texture (one value per texel: a copy).
void Resolve(const RenderPassAttachmentDescriptor& a)
{
    if (a.texture == nullptr || a.resolveTexture == nullptr ||
        (a.storeAction != StoreActionMultisampleResolve && a.storeAction != StoreActionStoreAndMultisampleResolve))
        return;
    Texture* from = a.texture;
    Texture* to = a.resolveTexture;
    // Equal texel size and equal level dimensions are what make the raw memcpy below valid, as
    // planeBytes is computed from the source alone. A mismatch skips the resolve without a report.
    if (GetPixelFormatInfo(from->GetPixelFormat()).bytesPerBlock != GetPixelFormatInfo(to->GetPixelFormat()).bytesPerBlock ||
        from->LevelWidth(a.level) != to->LevelWidth(a.resolveLevel) || from->LevelHeight(a.level) != to->LevelHeight(a.resolveLevel))
        return;
    const size_t planeBytes = BytesPerRow(from->GetPixelFormat(), from->LevelWidth(a.level)) * from->LevelHeight(a.level);
    const unsigned char* source = from->LevelBytes(a.level, a.slice);
    unsigned char* target = to->LevelBytes(a.resolveLevel, a.resolveSlice);
    if (source && target)
        std::memcpy(target, source, planeBytes);
}

// Called twice per pass: with begin true it applies the clears before any drawing, with begin
// false it resolves after it. Both attachment descriptors for depth and stencil must exist, even
// when they have no texture.
void RunPassActions(const RenderPassDescriptor& pass, bool begin)
{
    for (const RenderPassColorAttachmentDescriptor* c : pass.colorAttachments)
    {
        if (c->texture == nullptr)
            continue;
        if (begin)
        {
            // 16 bytes hold the largest colour texel, four 32-bit channels. If the format's clear
            // colour cannot be packed, the attachment is left as it was.
            unsigned char texel[16];
            if (PackClearColor(c->texture->GetPixelFormat(), c->clearColor, texel))
                ClearAttachment(*c, texel, GetPixelFormatInfo(c->texture->GetPixelFormat()).bytesPerBlock);
        }
        else
            Resolve(*c);
    }
    const RenderPassDepthAttachmentDescriptor& depth = *pass.depthAttachment;
    const RenderPassStencilAttachmentDescriptor& stencil = *pass.stencilAttachment;
    if (begin)
    {
        // clearDepth is narrowed to the stored 4-byte float first, since its bytes are copied as
        // they are. Other depth formats are not cleared here.
        const float value = static_cast<float>(depth.clearDepth);
        if (depth.texture && depth.texture->GetPixelFormat() == PixelFormatDepth32Float)
            ClearAttachment(depth, reinterpret_cast<const unsigned char*>(&value), 4);
        // Keeps the low 8 bits, so a clear value of 0x1FF is stored as 0xFF.
        const unsigned char s = static_cast<unsigned char>(stencil.clearStencil);
        if (stencil.texture && stencil.texture->GetPixelFormat() == PixelFormatStencil8)
            ClearAttachment(stencil, &s, 1);
    }
    else
    {
        Resolve(depth);
        Resolve(stencil);
    }
}
} // namespace metaldevice_detail

// Replays the buffer on the GPU thread: for each encoder in order, the pass's clears, the
// encoder's work, then the resolves; the presents follow after the last encoder.
void CommandBuffer::Execute()
{
    {
        std::lock_guard<std::mutex> lock(m_Sync->mutex);
        m_Sync->status = CommandBufferStatusScheduled;
    }
    for (CommandEncoder* e : m_Encoders)
    {
        const RenderPassDescriptor* pass = nullptr;
        const ParallelRenderCommandEncoder* parallel = dynamic_cast<ParallelRenderCommandEncoder*>(e);
        // Only render encoders have a pass. Work of other kinds runs with pass left null, so no
        // attachment actions surround it.
        if (auto* r = dynamic_cast<RenderCommandEncoder*>(e); r && r->m_RunsPassActions)
            pass = r->m_Pass;
        else if (parallel)
            pass = parallel->m_Pass;
        if (pass)
            metaldevice_detail::RunPassActions(*pass, true);
        for (auto& work : e->m_Work)
            work();
        // A parallel encoder's sub-encoders draw inside its pass, in the order they were made.
        if (parallel)
            for (RenderCommandEncoder* sub : parallel->m_Subs)
                for (auto& work : sub->m_Work)
                    work();
        if (pass)
            metaldevice_detail::RunPassActions(*pass, false);
    }
    // Done after the encoders, so the layer receives a texture whose drawing is finished.
    for (Drawable* d : m_Presented)
    {
        d->m_Presented = true;
        if (d->m_Layer)
            d->m_Layer->DidPresent(d);
    }
}

// ---- encoders ------------------------------------------------------------------------------
CommandEncoder::~CommandEncoder()
{
    // Balances the retains made in Record. Null entries are kept in the object lists, hence
    // SafeRelease.
    for (EncodedCommand& c : m_Commands)
        for (Object* o : c.objects)
            SafeRelease(o);
}

void CommandEncoder::EndEncoding()
{
    // A second call is reported but harmless to the state: the encoder simply stays ended.
    if (m_Ended && m_CommandBuffer)
        m_CommandBuffer->GetDevice()->ReportValidationError("endEncoding on an encoder that has ended");
    m_Ended = true;
}

// Logs a command and holds its objects until the encoder dies, so a caller may release a buffer or
// texture right after encoding it. After endEncoding the command is reported and dropped.
void CommandEncoder::Record(const char* selector, std::vector<int64_t> ints, std::vector<Object*> objects, std::vector<double> floats)
{
    if (m_Ended)
    {
        m_CommandBuffer->GetDevice()->ReportValidationError(std::string("encoding '") + selector + "' after endEncoding");
        return;
    }
    for (Object* o : objects)
        if (o)
            o->Retain();
    // The aggregate takes the floats before the objects, the reverse of this function's
    // parameters.
    m_Commands.push_back(EncodedCommand{ selector, std::move(ints), std::move(floats), std::move(objects) });
}

// Queues work for Execute to run. It drops late work silently, because the Record call that goes
// with it has already reported the mistake.
void CommandEncoder::Perform(std::function<void()> work)
{
    if (!m_Ended)
        m_Work.push_back(std::move(work));
}

RenderCommandEncoder::~RenderCommandEncoder() { SafeRelease(m_Pass); }

void RenderCommandEncoder::SetRenderPipelineState(RenderPipelineState* s)
{
    // A plain pointer, kept alive by the reference that Record takes below. The test matters for
    // that reason: after the end Record retains nothing, so the pointer must not change either.
    if (!m_Ended)
        m_Pipeline = s;
    Record("setRenderPipelineState:", {}, { s });
}
void RenderCommandEncoder::SetDepthStencilState(DepthStencilState* s) { Record("setDepthStencilState:", {}, { s }); }
void RenderCommandEncoder::SetStencilReferenceValue(uint32_t v) { Record("setStencilReferenceValue:", { v }); }
void RenderCommandEncoder::SetCullMode(CullMode m) { Record("setCullMode:", { m }); }
void RenderCommandEncoder::SetFrontFacingWinding(Winding w) { Record("setFrontFacingWinding:", { w }); }
void RenderCommandEncoder::SetDepthBias(float bias, float slope, float clamp) { Record("setDepthBias:slopeScale:clamp:", {}, {}, { bias, slope, clamp }); }
void RenderCommandEncoder::SetTriangleFillMode(TriangleFillMode m) { Record("setTriangleFillMode:", { m }); }
void RenderCommandEncoder::SetViewport(const Viewport& v) { Record("setViewport:", {}, {}, { v.originX, v.originY, v.width, v.height, v.znear, v.zfar }); }
void RenderCommandEncoder::SetScissorRect(const ScissorRect& r) { Record("setScissorRect:", { r.x, r.y, r.width, r.height }); }
// Offsets are cast by hand because a size_t to int64_t conversion inside braces is narrowing and
// would not compile; the 32-bit index widens by itself.
void RenderCommandEncoder::SetVertexBuffer(Buffer* b, size_t offset, uint32_t index) { Record("setVertexBuffer:offset:atIndex:", { static_cast<int64_t>(offset), index }, { b }); }
void RenderCommandEncoder::SetVertexBufferOffset(size_t offset, uint32_t index) { Record("setVertexBufferOffset:atIndex:", { static_cast<int64_t>(offset), index }); }
// The log keeps the length and the index, not the bytes.
void RenderCommandEncoder::SetVertexBytes(const void*, size_t length, uint32_t index) { Record("setVertexBytes:length:atIndex:", { static_cast<int64_t>(length), index }); }
void RenderCommandEncoder::SetFragmentBuffer(Buffer* b, size_t offset, uint32_t index) { Record("setFragmentBuffer:offset:atIndex:", { static_cast<int64_t>(offset), index }, { b }); }
void RenderCommandEncoder::SetFragmentBufferOffset(size_t offset, uint32_t index) { Record("setFragmentBufferOffset:atIndex:", { static_cast<int64_t>(offset), index }); }
void RenderCommandEncoder::SetFragmentBytes(const void*, size_t length, uint32_t index) { Record("setFragmentBytes:length:atIndex:", { static_cast<int64_t>(length), index }); }
void RenderCommandEncoder::SetVertexTexture(Texture* t, uint32_t index) { Record("setVertexTexture:atIndex:", { index }, { t }); }
void RenderCommandEncoder::SetFragmentTexture(Texture* t, uint32_t index) { Record("setFragmentTexture:atIndex:", { index }, { t }); }
void RenderCommandEncoder::SetVertexSamplerState(SamplerState* s, uint32_t index) { Record("setVertexSamplerState:atIndex:", { index }, { s }); }
void RenderCommandEncoder::SetFragmentSamplerState(SamplerState* s, uint32_t index) { Record("setFragmentSamplerState:atIndex:", { index }, { s }); }

void RenderCommandEncoder::DrawPrimitives(PrimitiveType type, size_t start, size_t count, size_t instances)
{
    Record("drawPrimitives:vertexStart:vertexCount:instanceCount:", { type, static_cast<int64_t>(start), static_cast<int64_t>(count), static_cast<int64_t>(instances) });
    // The null index buffer marks the draw as non-indexed. The instance count goes into the log
    // but not into the copy.
    PerformTextureCopy(type, start, count, nullptr, IndexTypeUInt16, 0);
}

void RenderCommandEncoder::DrawPrimitivesIndirect(PrimitiveType type, Buffer* indirect, size_t offset)
{
    Record("drawPrimitives:indirectBuffer:indirectBufferOffset:", { type, static_cast<int64_t>(offset) }, { indirect });
}

void RenderCommandEncoder::DrawIndexedPrimitives(PrimitiveType type, size_t count, IndexType indexType, Buffer* indices, size_t offset, size_t instances)
{
    Record("drawIndexedPrimitives:indexCount:indexType:indexBuffer:indexBufferOffset:instanceCount:",
           { type, static_cast<int64_t>(count), indexType, static_cast<int64_t>(offset), static_cast<int64_t>(instances) }, { indices });
    // Null indices are filtered out here, since PerformTextureCopy would take a null for a
    // non-indexed draw.
    if (indices != nullptr)
        PerformTextureCopy(type, 0, count, indices, indexType, offset);
}

void RenderCommandEncoder::DrawIndexedPrimitivesIndirect(PrimitiveType type, IndexType indexType, Buffer* indices, size_t indexOffset, Buffer* indirect, size_t indirectOffset)
{
    Record("drawIndexedPrimitives:indexType:indexBuffer:indexBufferOffset:indirectBuffer:indirectBufferOffset:",
           { type, indexType, static_cast<int64_t>(indexOffset), static_cast<int64_t>(indirectOffset) }, { indices, indirect });
}

ParallelRenderCommandEncoder::~ParallelRenderCommandEncoder()
{
    for (auto* s : m_Subs)
        s->Release();
    SafeRelease(m_Pass);
}

RenderCommandEncoder* ParallelRenderCommandEncoder::MakeRenderCommandEncoder()
{
    auto* sub = new mtl::RenderCommandEncoder();
    sub->m_CommandBuffer = m_CommandBuffer;
    sub->m_Pass = Retained(m_Pass);
    // The parent runs the pass's clears and resolves once around all its sub-encoders. If a
    // sub-encoder ran them too, its clear would wipe what earlier ones drew.
    sub->m_RunsPassActions = false;
    // The list keeps the creation reference and the caller gets an autoreleased one. The position
    // in this list fixes the drawing order, whatever order the sub-encoders are filled in.
    m_Subs.push_back(sub);
    sub->Retain();
    return static_cast<mtl::RenderCommandEncoder*>(sub->Autorelease());
}

void ComputeCommandEncoder::SetComputePipelineState(ComputePipelineState* s) { Record("setComputePipelineState:", {}, { s }); }
void ComputeCommandEncoder::SetBuffer(Buffer* b, size_t offset, uint32_t index) { Record("setBuffer:offset:atIndex:", { static_cast<int64_t>(offset), index }, { b }); }
void ComputeCommandEncoder::SetBufferOffset(size_t offset, uint32_t index) { Record("setBufferOffset:atIndex:", { static_cast<int64_t>(offset), index }); }
void ComputeCommandEncoder::SetBytes(const void*, size_t length, uint32_t index) { Record("setBytes:length:atIndex:", { static_cast<int64_t>(length), index }); }
void ComputeCommandEncoder::SetTexture(Texture* t, uint32_t index) { Record("setTexture:atIndex:", { index }, { t }); }
void ComputeCommandEncoder::SetSamplerState(SamplerState* s, uint32_t index) { Record("setSamplerState:atIndex:", { index }, { s }); }

void ComputeCommandEncoder::DispatchThreadgroups(const Size& groups, const Size& threads)
{
    Record("dispatchThreadgroups:threadsPerThreadgroup:", { groups.width, groups.height, groups.depth, threads.width, threads.height, threads.depth });
}

void ComputeCommandEncoder::DispatchThreadgroupsIndirect(Buffer* indirect, size_t offset, const Size& threads)
{
    Record("dispatchThreadgroupsWithIndirectBuffer:indirectBufferOffset:threadsPerThreadgroup:",
           { static_cast<int64_t>(offset), threads.width, threads.height, threads.depth }, { indirect });
}

namespace metaldevice_detail
{
// Copies a box of texels between two images of equal texel size, in whole blocks.
void CopyTexels(Texture* from, uint32_t fromSlice, uint32_t fromLevel, Origin fromOrigin, Size size, Texture* to, uint32_t toSlice,
                uint32_t toLevel, Origin toOrigin)
{
    const PixelFormatInfo info = GetPixelFormatInfo(from->GetPixelFormat());
    // Heights are rounded up to whole block rows: 6 texels with a block height of 4 give (6 + 3) /
    // 4 = 2 rows. A depth of 0 is treated as one image.
    std::vector<unsigned char> box(BytesPerRow(from->GetPixelFormat(), size.width) *
                                   ((size.height + info.blockHeight - 1) / info.blockHeight) * std::max(1u, size.depth));
    const size_t row = BytesPerRow(from->GetPixelFormat(), size.width);
    const size_t image = row * ((size.height + info.blockHeight - 1) / info.blockHeight);
    // The whole box is read before anything is written, so source and target may be overlapping
    // regions of one texture. Mind the order: these calls take the level before the slice, this
    // function the slice before the level.
    from->GetBytes(box.data(), row, image, Region{ fromOrigin, size }, fromLevel, fromSlice);
    to->ReplaceRegion(Region{ toOrigin, size }, toLevel, toSlice, box.data(), row, image);
}

// A 2×2 box filter for 8-bit and 32-bit float channels; other formats take the top-left texel.
void Downsample(Texture* t, uint32_t slice, uint32_t level)
{
    const PixelFormat format = t->GetPixelFormat();
    const PixelFormatInfo info = GetPixelFormatInfo(format);
    // Block-compressed formats are left alone, as their texels cannot be averaged byte by byte.
    if (info.blockWidth != 1)
        return;
    // Reads the level above, so level must be at least 1 and that level must already hold its
    // final contents.
    const uint32_t sw = t->LevelWidth(level - 1), sh = t->LevelHeight(level - 1);
    const uint32_t dw = t->LevelWidth(level), dh = t->LevelHeight(level), dd = t->LevelDepth(level);
    const unsigned char* source = t->LevelBytes(level - 1, slice);
    unsigned char* target = t->LevelBytes(level, slice);
    const size_t texel = info.bytesPerBlock;
    const bool floats = format == PixelFormatR32Float || format == PixelFormatRG32Float || format == PixelFormatRGBA32Float;
    const bool bytes8 = format == PixelFormatR8Unorm || format == PixelFormatR8Unorm_sRGB || format == PixelFormatRG8Unorm ||
                        format == PixelFormatRG8Unorm_sRGB || format == PixelFormatRGBA8Unorm || format == PixelFormatRGBA8Unorm_sRGB ||
                        format == PixelFormatBGRA8Unorm || format == PixelFormatBGRA8Unorm_sRGB || format == PixelFormatA8Unorm;
    const uint32_t sd = t->LevelDepth(level - 1);
    for (uint32_t z = 0; z < dd; ++z)
        for (uint32_t y = 0; y < dh; ++y)
            for (uint32_t x = 0; x < dw; ++x)
            {
                // Rows and planes are tightly packed. With dw 4 and 4-byte texels, texel (2, 1) of
                // plane 0 lies at (1 * 4 + 2) * 4 = 24. The cast makes the product size_t before
                // it can overflow 32 bits.
                unsigned char* out = target + ((static_cast<size_t>(z) * dh + y) * dw + x) * texel;
                auto at = [&](uint32_t sx, uint32_t sy) {
                    // The clamps matter when a side is already 1: for a source 1 texel wide, 2 * x
                    // + 1 = 1 becomes 0 and the same column counts twice.
                    sx = std::min(sx, sw - 1);
                    sy = std::min(sy, sh - 1);
                    // Depth is sampled, not averaged: target plane z takes source plane 2z,
                    // clamped to the last one.
                    const uint32_t szz = std::min(z * 2, sd - 1);
                    return source + ((static_cast<size_t>(szz) * sh + sy) * sw + sx) * texel;
                };
                const unsigned char* s[4] = { at(2 * x, 2 * y), at(2 * x + 1, 2 * y), at(2 * x, 2 * y + 1), at(2 * x + 1, 2 * y + 1) };
                if (bytes8)
                    for (size_t c = 0; c < texel; ++c)
                        out[c] = static_cast<unsigned char>((s[0][c] + s[1][c] + s[2][c] + s[3][c] + 2) / 4);
                else if (floats)
                    for (size_t c = 0; c < texel / 4; ++c)
                    {
                        // Goes through memcpy because the level is raw bytes, with no float
                        // objects to point at. RG32Float, for example, has 8 / 4 = 2 channels.
                        float v[4];
                        for (int i = 0; i < 4; ++i)
                            std::memcpy(&v[i], s[i] + c * 4, 4);
                        const float mean = (v[0] + v[1] + v[2] + v[3]) * 0.25f;
                        std::memcpy(out + c * 4, &mean, 4);
                    }
                else
                    std::memcpy(out, s[0], texel);
            }
}
} // namespace metaldevice_detail

void BlitCommandEncoder::CopyFromTexture(Texture* source, uint32_t sourceSlice, uint32_t sourceLevel, const Origin& sourceOrigin, const Size& size,
                                         Texture* destination, uint32_t destinationSlice, uint32_t destinationLevel, const Origin& destinationOrigin)
{
    // The && chain tests for null before the pointers are used. Formats need not be equal: the
    // same block size in bytes and the same block width are enough, because the bytes are copied
    // without conversion.
    const bool compatible = source && destination &&
                            GetPixelFormatInfo(source->GetPixelFormat()).bytesPerBlock == GetPixelFormatInfo(destination->GetPixelFormat()).bytesPerBlock &&
                            GetPixelFormatInfo(source->GetPixelFormat()).blockWidth == GetPixelFormatInfo(destination->GetPixelFormat()).blockWidth &&
                            source->SampleCount() == destination->SampleCount();
    if (!compatible)
    {
        m_CommandBuffer->GetDevice()->ReportValidationError("copyFromTexture between textures of different texel size or sample count");
        // Leaves a marker in the log where the refused copy would have been, with no work queued
        // for it.
        Record("invalid", {}, { source, destination });
        return;
    }
    Record("copyFromTexture:sourceSlice:sourceLevel:sourceOrigin:sourceSize:toTexture:destinationSlice:destinationLevel:destinationOrigin:",
           { sourceSlice, sourceLevel, sourceOrigin.x, sourceOrigin.y, sourceOrigin.z, size.width, size.height, size.depth, destinationSlice,
             destinationLevel, destinationOrigin.x, destinationOrigin.y, destinationOrigin.z },
           { source, destination });
    // These references belong to the queued work, apart from those Record takes, and the work
    // drops them once it has run.
    Retained(source);
    Retained(destination);
    // [=] copies the origins and the size although they arrive as references, which is needed
    // because the work runs on another thread after this call has returned.
    Perform([=] {
        metaldevice_detail::CopyTexels(source, sourceSlice, sourceLevel, sourceOrigin, size, destination, destinationSlice, destinationLevel, destinationOrigin);
        source->Release();
        destination->Release();
    });
}

void BlitCommandEncoder::CopyFromBuffer(Buffer* source, size_t sourceOffset, Buffer* destination, size_t destinationOffset, size_t size)
{
    if (!source || !destination || sourceOffset + size > source->Length() || destinationOffset + size > destination->Length())
    {
        m_CommandBuffer->GetDevice()->ReportValidationError("copyFromBuffer outside a buffer");
        Record("invalid", {}, { source, destination });
        return;
    }
    Record("copyFromBuffer:sourceOffset:toBuffer:destinationOffset:size:",
           { static_cast<int64_t>(sourceOffset), static_cast<int64_t>(destinationOffset), static_cast<int64_t>(size) }, { source, destination });
    Retained(source);
    Retained(destination);
    Perform([=] {
        // memmove, not memcpy, because both ranges may lie in the same buffer and overlap.
        // Contents are read when the work runs, so writes made to the source between encoding and
        // execution are copied too.
        std::memmove(static_cast<unsigned char*>(destination->Contents()) + destinationOffset,
                     static_cast<unsigned char*>(source->Contents()) + sourceOffset, size);
        source->Release();
        destination->Release();
    });
}

void BlitCommandEncoder::CopyFromBufferToTexture(Buffer* source, size_t sourceOffset, size_t bytesPerRow, size_t bytesPerImage, const Size& size,
                                                 Texture* destination, uint32_t slice, uint32_t level, const Origin& origin)
{
    const PixelFormatInfo info = destination ? GetPixelFormatInfo(destination->GetPixelFormat()) : PixelFormatInfo{};
    // max(1, ...) keeps the division valid when there is no destination and the format info is
    // just a default value; the null test below then refuses the copy.
    const size_t rows = (size.height + info.blockHeight - 1) / std::max(1u, info.blockHeight);
    // The last row counts only its own bytes, not its padding. For 10x3 texels of 4 bytes with
    // bytesPerRow 256 and depth 1, needed is 0 + 256 * 2 + 40 = 552, not 768. Zero rows are
    // handled apart so that rows - 1 cannot wrap.
    const size_t needed = bytesPerImage * (std::max(1u, size.depth) - 1) + bytesPerRow * (rows ? rows - 1 : 0) +
                          (destination ? BytesPerRow(destination->GetPixelFormat(), size.width) : 0);
    if (!source || !destination || sourceOffset + needed > source->Length())
    {
        m_CommandBuffer->GetDevice()->ReportValidationError("copyFromBuffer:toTexture reads outside the buffer");
        Record("invalid", {}, { source, destination });
        return;
    }
    Record("copyFromBuffer:sourceOffset:sourceBytesPerRow:sourceBytesPerImage:sourceSize:toTexture:destinationSlice:destinationLevel:destinationOrigin:",
           { static_cast<int64_t>(sourceOffset), static_cast<int64_t>(bytesPerRow), static_cast<int64_t>(bytesPerImage), size.width, size.height,
             size.depth, slice, level, origin.x, origin.y, origin.z },
           { source, destination });
    Retained(source);
    Retained(destination);
    Perform([=] {
        // The bounds were checked while encoding; the texels are read from the buffer now, on the
        // GPU thread.
        destination->ReplaceRegion(Region{ origin, size }, level, slice, static_cast<unsigned char*>(source->Contents()) + sourceOffset, bytesPerRow, bytesPerImage);
        source->Release();
        destination->Release();
    });
}

void BlitCommandEncoder::CopyFromTextureToBuffer(Texture* source, uint32_t slice, uint32_t level, const Origin& origin, const Size& size,
                                                 Buffer* destination, size_t offset, size_t bytesPerRow, size_t bytesPerImage)
{
    const PixelFormatInfo info = source ? GetPixelFormatInfo(source->GetPixelFormat()) : PixelFormatInfo{};
    const size_t rows = (size.height + info.blockHeight - 1) / std::max(1u, info.blockHeight);
    // The same sum as in CopyFromBufferToTexture, here for the bytes written: a tightly sized
    // buffer need not have room for padding after the last row.
    const size_t needed = bytesPerImage * (std::max(1u, size.depth) - 1) + bytesPerRow * (rows ? rows - 1 : 0) +
                          (source ? BytesPerRow(source->GetPixelFormat(), size.width) : 0);
    if (!source || !destination || offset + needed > destination->Length())
    {
        m_CommandBuffer->GetDevice()->ReportValidationError("copyFromTexture:toBuffer writes outside the buffer");
        Record("invalid", {}, { source, destination });
        return;
    }
    Record("copyFromTexture:sourceSlice:sourceLevel:sourceOrigin:sourceSize:toBuffer:destinationOffset:destinationBytesPerRow:destinationBytesPerImage:",
           { slice, level, origin.x, origin.y, origin.z, size.width, size.height, size.depth, static_cast<int64_t>(offset),
             static_cast<int64_t>(bytesPerRow), static_cast<int64_t>(bytesPerImage) },
           { source, destination });
    Retained(source);
    Retained(destination);
    Perform([=] {
        source->GetBytes(static_cast<unsigned char*>(destination->Contents()) + offset, bytesPerRow, bytesPerImage, Region{ origin, size }, level, slice);
        source->Release();
        destination->Release();
    });
}

void BlitCommandEncoder::GenerateMipmapsForTexture(Texture* texture)
{
    if (!texture)
        return;
    Record("generateMipmapsForTexture:", {}, { texture });
    Retained(texture);
    Perform([=] {
        // Levels go upwards because each one is made from the one before it. A texture with a
        // single level passes through without change.
        for (uint32_t slice = 0; slice < texture->SliceCount(); ++slice)
            for (uint32_t level = 1; level < texture->MipmapLevelCount(); ++level)
                metaldevice_detail::Downsample(texture, slice, level);
        texture->Release();
    });
}

void BlitCommandEncoder::FillBuffer(Buffer* buffer, size_t offset, size_t length, uint8_t value)
{
    if (!buffer || offset + length > buffer->Length())
    {
        m_CommandBuffer->GetDevice()->ReportValidationError("fillBuffer outside the buffer");
        return;
    }
    Record("fillBuffer:range:value:", { static_cast<int64_t>(offset), static_cast<int64_t>(length), value }, { buffer });
    Retained(buffer);
    Perform([=] {
        // The value is a single byte repeated over the range, so wider patterns cannot be written
        // this way.
        std::memset(static_cast<unsigned char*>(buffer->Contents()) + offset, value, length);
        buffer->Release();
    });
}

void BlitCommandEncoder::SynchronizeResource(Object* resource) { Record("synchronizeResource:", {}, { resource }); }

// ---- layer and drawables ---------------------------------------------------------------------
Drawable::~Drawable()
{
    SafeRelease(m_Texture);
    SafeRelease(m_Layer);
}

MetalLayer::~MetalLayer()
{
    // The texture of the last present outlives its drawable through this reference.
    SafeRelease(m_LastPresented);
    SafeRelease(m_Device);
}

void MetalLayer::SetDevice(Device* device)
{
    // Retained before the old one is released, so setting the same device again cannot drop its
    // last reference in between.
    Retained(device);
    SafeRelease(m_Device);
    m_Device = device;
}

// Makes a new texture for each call and does not wait for earlier drawables to be presented. Null
// means no device, an empty size or a texture that could not be made, so callers have to be ready
// to skip the frame.
Drawable* MetalLayer::MakeNextDrawable()
{
    if (m_Device == nullptr || drawableWidth == 0 || drawableHeight == 0)
        return nullptr;
    TextureDescriptor d;
    d.pixelFormat = pixelFormat;
    d.width = drawableWidth;
    d.height = drawableHeight;
    // Shader reads are allowed only when framebufferOnly is off.
    d.usage = TextureUsageRenderTarget | (framebufferOnly ? 0u : TextureUsageShaderRead);
    Texture* texture = m_Device->NewTextureWithDescriptor(d);
    if (texture == nullptr)
        return nullptr;
    Drawable* drawable = new Drawable();
    // The drawable takes over the texture's creation reference, while the layer is retained
    // because the drawable reports back to it. The layer in turn keeps just a texture, not the
    // drawable, so no cycle forms.
    drawable->m_Texture = texture;
    drawable->m_Layer = Retained(this);
    return static_cast<Drawable*>(drawable->Autorelease());
}

// Called from CommandBuffer::Execute, so it runs on the GPU thread. Presenting the same drawable
// twice counts twice.
void MetalLayer::DidPresent(Drawable* drawable)
{
    ++m_PresentedCount;
    // Retain first, then release: if this texture is already the last presented one, the other
    // order could destroy it.
    Retained(drawable->m_Texture);
    SafeRelease(m_LastPresented);
    m_LastPresented = drawable->m_Texture;
}
} // namespace mtl
