/*
 * Sends all six kinds of transfer to the header's one Transfer template, so reading, writing,
 * remapping and type trees keep the same field order. The text setter replaces the whole string
 * and cannot fail.
 */
#include "Runtime/Mono/TextAsset.h"

#include "Runtime/Serialize/TransferUtility.h"

ORVEX_DEFINE_OBJECT_CLASS(TextAsset)

TextAsset::TextAsset(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}

TextAsset::~TextAsset() = default;

bool TextAsset::SetScriptText(const core::string& text, bool)
{
    m_Script = text;
    return true;
}

const core::string& TextAsset::GetScriptClassName() const
{
    // Static because the caller receives a reference, which must outlive this call.
    static const core::string empty;
    return empty;
}

void TextAsset::TransferSafeRead(transfer::SafeRead& t) { Transfer(t); }
void TextAsset::TransferRemapPPtr(transfer::RemapPPtr& t) { Transfer(t); }
void TextAsset::TransferStreamedWrite(transfer::StreamedWrite& t) { Transfer(t); }
void TextAsset::TransferStreamedRead(transfer::StreamedRead& t) { Transfer(t); }
void TextAsset::TransferTypeTree(transfer::TypeTree& t) { Transfer(t); }
void TextAsset::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) { Transfer(t); }
