// Built only by the compile checks: a call to a member kept to name its replacement must not
// compile, and a call to a member that still works must (with its deprecation warning).
#include "UI/Core/Graphic.h"

namespace OrvexEngine::UI
{
void CallDeprecatedGraphicMember(Graphic& graphic)
{
#if ORVEX_CALL_REMOVED_MEMBER
    graphic.OnFillVertexList(nullptr);
#else
    graphic.OnPopulateMesh(static_cast<Mesh*>(nullptr));
#endif
}
} // namespace OrvexEngine::UI
