// OrvexEngine.SortingLayer: a sorting layer's value (its place in the order) from its unique ID.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Objects/TagManager.h"

namespace sortinglayer_bindings
{
int32_t GetLayerValueFromID(int32_t id) { return GetTagManager().GetSortingLayerValueFromUniqueID(uint32_t(id)); }
} // namespace sortinglayer_bindings

void RegisterSortingLayerBindings()
{
    using namespace sortinglayer_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.SortingLayer::GetLayerValueFromID", GetLayerValueFromID),
    };
    RegisterBindingTable(entries);
}
