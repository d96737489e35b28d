// ShaderVariantCollection: an asset listing, per shader, the variants (pass type and keyword set)
// a game needs. The graphics settings warm up the collections of their preloaded list at start-up:
// each listed variant draws one invisible triangle, so the driver compiles and links its programs
// before they are first needed on screen. Main thread.
#pragma once

#include "Runtime/Objects/Component.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shading/ShaderKeywords.h"

class Shader;

class ShaderVariantCollection : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(ShaderVariantCollection, NamedObject)
public:
    static constexpr int32_t kClassID = 200;

    struct VariantInfo
    {
        ShaderKeywordSet keywords;
        int32_t passType = 0;

        static const char* GetTypeString() { return "VariantInfo"; }
        bool operator==(const VariantInfo& other) const { return passType == other.passType && keywords == other.keywords; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    struct ShaderInfo
    {
        dynamic_array<VariantInfo> variants{ kMemShader }; // no two equal

        static const char* GetTypeString() { return "ShaderInfo"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    struct Entry
    {
        PPtr<Shader> first;
        ShaderInfo second;

        static const char* GetTypeString() { return "pair"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    explicit ShaderVariantCollection(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : NamedObject(label, mode) {}

    // False when the variant is listed already (or the shader is null).
    bool AddVariant(Shader* shader, int32_t passType, const ShaderKeywordSet& keywords);
    // False when the variant was not listed. A shader left without variants leaves the list.
    bool RemoveVariant(Shader* shader, int32_t passType, const ShaderKeywordSet& keywords);
    bool ContainsVariant(Shader* shader, int32_t passType, const ShaderKeywordSet& keywords) const;
    void Clear() { m_Shaders.clear(); }
    int32_t GetShaderCount() const { return static_cast<int32_t>(m_Shaders.size()); }
    int32_t GetVariantCount() const;
    // Ordered by the shaders' instance IDs, one entry per shader.
    const dynamic_array<Entry>& GetEntries() const { return m_Shaders; }

    // Warms every listed variant, once: later calls do nothing, even after additions.
    void WarmUp();
    bool IsWarmedUp() const { return m_WarmedUp; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;

private:
    // Sorts by reference, keeping the first entry of a reference met twice.
    void Normalize();
    Entry* Find(Shader* shader);

    dynamic_array<Entry> m_Shaders{ kMemShader };
    bool m_WarmedUp = false;
};

void RegisterShaderVariantCollectionClass();
