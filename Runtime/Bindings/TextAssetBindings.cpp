// OrvexEngine.TextAsset: the asset's text as a string, up to its first NUL byte (the script
// side's text of a binary asset).
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Mono/TextAsset.h"

namespace textasset_bindings
{
ScriptString* get_text(ScriptObject* self) { return ReturnString(RequireNative<TextAsset>(self)->GetScriptText().c_str()); }
} // namespace textasset_bindings

void RegisterTextAssetBindings()
{
    using namespace textasset_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.TextAsset::get_text", get_text),
    };
    RegisterBindingTable(entries);
}
