#include "Runtime/UI/Canvas.h"

namespace UI
{
ORVEX_DEFINE_OBJECT_CLASS(Canvas)
ORVEX_DEFINE_OBJECT_CLASS(CanvasRenderer)
ORVEX_DEFINE_OBJECT_CLASS(CanvasGroup)

Canvas::~Canvas()
{
    // Users still listed here (the object freed without its cleanup step) would keep links
    // into this freed object: they leave the list, unnotified, and the head is emptied.
    AssetUserListNode* node = m_AssetUsers.head.next;
    while (node != nullptr && node != &m_AssetUsers.head)
    {
        AssetUserListNode* next = node->next;
        node->prev = nullptr;
        node->next = nullptr;
        node = next;
    }
    m_AssetUsers.head.prev = nullptr;
    m_AssetUsers.head.next = nullptr;
}

void Canvas::CleanupBeforeDestroy()
{
    NotifyAndClearAssetUsers(m_AssetUsers, kAssetDeleted);
    Behaviour::CleanupBeforeDestroy();
}
} // namespace UI

void RegisterUIClasses()
{
    const ObjectClassOptions ui{ .classNamespace = "UI" };
    RegisterObjectClass<UI::Canvas>("Canvas", UI::Canvas::kClassID, ui);
    RegisterObjectClass<UI::CanvasRenderer>("CanvasRenderer", UI::CanvasRenderer::kClassID, ui);
    RegisterObjectClass<UI::CanvasGroup>("CanvasGroup", UI::CanvasGroup::kClassID, ui);
}
