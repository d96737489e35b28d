// TextAsset: an asset holding a text (or any bytes, NUL included) read from a serialized file;
// the base class of script assets. Main thread; loaded on the loading thread.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Objects/Component.h"

class TextAsset : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(TextAsset, NamedObject)
public:
    static constexpr int32_t kClassID = 49;
    explicit TextAsset(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~TextAsset() override;

    // Replaces the text; the flag is not used; answers true.
    virtual bool SetScriptText(const core::string& text, bool unused);
    bool SetText(const core::string& text) { return SetScriptText(text, false); }
    virtual const core::string& GetScriptClassName() const;

    const core::string& GetScriptText() const { return m_Script; }
    const core::string& GetPathName() const { return m_PathName; }
    void SetPathName(const core::string& path) { m_PathName = path; }

    // "m_Name", then "m_Script" and "m_PathName" (strings, aligned).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        core::string name(GetName());
        transfer.Transfer(name, "m_Name");
        if (transfer.IsReading())
            SetName(name.c_str());
        transfer.Transfer(m_Script, "m_Script", 0x4000001);
        transfer.Transfer(m_PathName, "m_PathName", 1);
    }
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;

protected:
    core::string m_PathName;
    core::string m_Script;
};
