// ImagePickerBridge: the game's side of the photo picker. Show hands the request to the picker it
// made when it was constructed: the shell's native picker when the shell registered it and it can
// pick, otherwise the fallback, which answers at once with a failure. The native answer comes
// back as an engine message to the bridge object (OnPicked with the file's path, OnFailed with a
// message), which the bridge hands to its callback lists. PickedImageLoader asks the bridge for a
// picture and shows the picked file on a renderer. ConstantRotator turns its transform at a
// constant rate. Main thread, except that callbacks may be added and removed from any thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Rendering/Texture.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Game
{
// A callback of one text, known by its target and method for removal.
struct PickCallback
{
    const void* target = nullptr;
    const void* method = nullptr;
    std::function<void(const std::string&)> call;
};

// A callback list changed by replacing it: every change makes a new list and puts it in with
// compare-and-exchange on the list reference, retried when another thread changed it in between.
// Invoking reads one snapshot. The reference goes through the shared-pointer atomic functions:
// the library's atomic shared pointer releases its internal lock without a release order, which
// is a data race for the thread checker.
class PickCallbackList
{
public:
    void Add(PickCallback callback);
    // Takes out the last callback of that target and method; nothing when there is none.
    void Remove(const void* target, const void* method);
    bool Empty() const;
    size_t Count() const;
    void Invoke(const std::string& text) const;

private:
    using List = std::vector<PickCallback>;
    std::shared_ptr<const List> m_List{ std::make_shared<const List>() };
};

// The picker interface: show with a title, an output file name and a maximum size.
class ImagePickerInterface
{
public:
    virtual ~ImagePickerInterface() = default;
    virtual void Show(const std::string& title, const std::string& outputName, int32_t maxSize) = 0;
};

// The shell's picker, through its entry in the internal-call table.
class NativeImagePicker final : public ImagePickerInterface
{
public:
    using Entry = void (*)(const char* title, const char* outputName, int32_t maxSize);
    explicit NativeImagePicker(Entry entry) : m_Entry(entry) {}
    void Show(const std::string& title, const std::string& outputName, int32_t maxSize) override;

private:
    Entry m_Entry;
};

// Without a picker: logs its message as an error and sends it to the bridge object's failure
// method (nothing when no such object is active).
class FallbackImagePicker final : public ImagePickerInterface
{
public:
    void Show(const std::string& title, const std::string& outputName, int32_t maxSize) override;
};

// The shell's picker when it is registered and can pick, else the fallback.
std::unique_ptr<ImagePickerInterface> CreateImagePicker();

struct ImagePickerBridge : OrvexEngine::MonoBehaviour
{
    PickCallbackList picked;
    PickCallbackList failed;
    std::unique_ptr<ImagePickerInterface> picker;

    void Construct();
    void Show(const std::string& title, const std::string& outputName, int32_t maxSize);
    // Engine messages from the native side.
    void OnPicked(ScriptString* path);
    void OnFailed(ScriptString* message);
};

// Shows a picked picture on its renderer: each picked path is loaded through the engine's legacy
// request as a file address, and the texture it gives becomes the main texture of the renderer's
// material (none when the file could not be read). Its callback stays on the bridge.
struct PickedImageLoader : OrvexEngine::MonoBehaviour
{
    ScriptRef<ImagePickerBridge> bridge;
    ScriptRef<OrvexEngine::Renderer> targetRenderer;

    void Start();
    // The button's handler: asks the bridge for a picture.
    void OnChoose();
    void OnImagePicked(const std::string& path);

    // The file address of a path: the path's bytes that would change the address ("%", "?",
    // "#", blanks, controls, anything outside ASCII) are escaped.
    static std::string FileAddressOf(const std::string& path);

private:
    static ScriptCoroutine Load(std::string url, ScriptRef<OrvexEngine::Renderer> renderer);
};

struct ConstantRotator : OrvexEngine::MonoBehaviour
{
    float x, y, z; // degreesPerSecond

    void Update();
};

void RegisterImagePickerClasses();
} // namespace Game
