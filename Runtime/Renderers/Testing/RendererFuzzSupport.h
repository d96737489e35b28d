// What the line and billboard fuzz targets share: the engine started once with the classes they
// stand on and every message silenced, and a recording device installed as the main device so
// that geometry jobs and batched draws run to their vertex writes.
#pragma once

#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Testing/DrawRecordingDevice.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Serialize/Testing/FuzzReadSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shading/Shading.h"

namespace rendererfuzz
{
inline bool Silence(const LogEntry&, void*) { return false; } // false: not printed

// Starts the object model once with the given classes registered after the renderer's, installs
// a recording main device and answers the stored tree of T.
template<class T>
TypeTree* StartFuzzEngine(void (*registerClasses)())
{
    static void (*s_Register)() = nullptr;
    s_Register = registerClasses;
    AddLogListener(&Silence, nullptr);
    AddClassRegistrationFunction([] {
        RegisterPlayerLoopClasses();
        RegisterShadingClasses();
        RegisterRendererClasses();
        s_Register();
    });
    InitializeObjectModel();
    RegisterBuiltinConverters();
    static gfxtest::DrawRecordingDevice s_Device;
    SetMainGfxDevice(&s_Device);
    T* object = Object::Produce<T>();
    object->ResetToDefaults();
    TypeTree* tree = new TypeTree();
    GenerateTypeTree(*object, *tree, 0);
    Object::DestroyAndFree(object);
    return tree;
}

inline gfxtest::DrawRecordingDevice& FuzzDevice() { return *static_cast<gfxtest::DrawRecordingDevice*>(GetMainGfxDevice()); }

// Called at the start of each input: the device keeps no earlier input's draws, so an input's
// allocations balance (the fuzzer checks for leaks after any input that ends with more memory
// than it started with) and the memory stays flat over a long run.
inline void ForgetRecordings() { FuzzDevice().ForgetRecordings(); }
} // namespace rendererfuzz
