/*
 * Fills the function table offered to native plug-ins and registers it during static
 * initialisation. Its functions look up the executing Metal device at each call and do nothing, or
 * return null or the handle they were given, when there is none.
 */
#include "Runtime/GfxDevice/metal/MetalPluginInterface.h"

#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/SceneManager/InterfaceRegistry.h"

namespace metalplugininterface_detail
{
// The extra retain is balanced by the autorelease, so the caller owns no reference and must retain
// the object to keep it beyond the pool's life.
void* Autoreleased(mtl::Object* object) { return object != nullptr ? mtl::Retained(object)->Autorelease() : nullptr; }

GfxDeviceMetal* Device() { return GetExecutingGfxDeviceMetal(); }

// The stand-in has no framework bundle object: its descriptor classes are looked up by name.
void* MetalBundle() { return nullptr; }
void* MetalDevice() { return Device() != nullptr ? Autoreleased(Device()->GetMetalDevice()) : nullptr; }
void* CurrentCommandBuffer() { return Device() != nullptr ? Autoreleased(Device()->GetCurrentCommandBuffer()) : nullptr; }
void* CurrentCommandEncoder() { return Device() != nullptr ? Autoreleased(Device()->GetCurrentRenderEncoder()) : nullptr; }
void EndCurrentCommandEncoder()
{
    if (Device() != nullptr)
        Device()->EndRenderPass();
}
RenderSurfaceBase* AsMetalSurface(RenderSurfaceBase* handle) { return Device() != nullptr && handle != nullptr ? Device()->GetDeviceSurface(handle) : handle; }
// The cast is unchecked: the surface must really be a RenderSurfaceMetal.
void* TextureFromSurface(RenderSurfaceBase* s) { return s != nullptr ? Autoreleased(static_cast<RenderSurfaceMetal*>(s)->texture) : nullptr; }
// Null for a depth surface, just as the stencil query below gives null for a colour surface.
void* ResolveTextureFromSurface(RenderSurfaceBase* s)
{
    return s != nullptr && s->colorSurface ? Autoreleased(static_cast<RenderSurfaceMetal*>(s)->resolveTexture) : nullptr;
}
void* StencilTextureFromSurface(RenderSurfaceBase* s)
{
    return s != nullptr && !s->colorSurface ? Autoreleased(static_cast<RenderSurfaceMetal*>(s)->stencilTexture) : nullptr;
}

// The order must match the struct's fields. Several entries share a signature, so the compiler
// would not notice two of them swapped.
MetalPluginInterface s_Interface = { &MetalBundle,    &MetalDevice,        &CurrentCommandBuffer,      &CurrentCommandEncoder,    &EndCurrentCommandEncoder,
                                     &AsMetalSurface, &TextureFromSurface, &ResolveTextureFromSurface, &StencilTextureFromSurface };

void Register(void*) { RegisterMetalPluginInterface(); }
const StaticInitCleanupRegistration s_Registration(&Register, nullptr, 0);
} // namespace metalplugininterface_detail

MetalPluginInterface& GetMetalPluginInterface() { return metalplugininterface_detail::s_Interface; }

void RegisterMetalPluginInterface()
{
    GetInterfaceRegistry()->RegisterInterfaceSplit(kMetalPluginInterfaceGUIDHigh, kMetalPluginInterfaceGUIDLow, &metalplugininterface_detail::s_Interface);
}

// The pool is declared before the call, so it drains after it, on leaving the scope. Keeping it
// here spares the header's template from needing the Metal headers.
void RunInAutoreleasePoolThunk(void (*call)(void* object, void* method, void* userData), void* object, void* method, void* userData)
{
    mtl::AutoreleasePool pool;
    call(object, method, userData);
}
