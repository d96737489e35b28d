// ShaderVariantCollection: an asset listing the shader variants a game needs, warmed up at start-up
// (the graphics settings' preloaded list) so their programs are compiled before they are first
// drawn. Here the least form: a named asset (class 200) that remembers its first warm-up; its
// variant list and stored form come with the asset itself. Main thread.
#pragma once

#include "Runtime/Objects/Component.h"
#include "Runtime/Serialize/TransferUtility.h"

class ShaderVariantCollection : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(ShaderVariantCollection, NamedObject)
public:
    static constexpr int32_t kClassID = 200;

    explicit ShaderVariantCollection(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : NamedObject(label, mode) {}

    // Warms every listed variant, once: later calls do nothing.
    void WarmUp();
    bool IsWarmedUp() const { return m_WarmedUp; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        core::string name(GetName());
        transfer.Transfer(name, "m_Name");
        if (transfer.IsReading())
            SetName(name.c_str());
    }
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

private:
    bool m_WarmedUp = false;
};

void RegisterShaderVariantCollectionClass();
