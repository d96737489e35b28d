// The canvas module's three object classes as the object model knows them: `UI::Canvas` and
// `UI::CanvasGroup` (behaviours) and `UI::CanvasRenderer` (a component), with their type
// records, their base fields and the canvas's list of asset users. Batching, rendering and the
// groups' values belong to the canvas module's own code, which builds on these classes.
// Stands on the player loop (Behaviour), the object model and serialization. Main thread.
#pragma once

#include "Runtime/Objects/AssetUser.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/PlayerLoop/Behaviour.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace UI
{
class Canvas : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Canvas, Behaviour)
public:
    static constexpr int32_t kClassID = 223;

    explicit Canvas(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Behaviour(label, mode) {}
    // Leaves the list of asset users without telling them (the cleanup step told them).
    ~Canvas() override;

    // The cleanup step: every asset user hears that the canvas is going away, then leaves the list.
    void CleanupBeforeDestroy() override;
    // No canvas manager exists yet, so an enabled canvas joins nothing.
    void AddToManager() override {}
    void RemoveFromManager() override {}

    AssetUserList& GetAssetUsers() { return m_AssetUsers; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

private:
    AssetUserList m_AssetUsers;
};

class CanvasRenderer : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(CanvasRenderer, Component)
public:
    static constexpr int32_t kClassID = 222;

    explicit CanvasRenderer(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()
};

// A group owns nothing beyond what a behaviour has.
class CanvasGroup : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(CanvasGroup, Behaviour)
public:
    static constexpr int32_t kClassID = 225;

    explicit CanvasGroup(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Behaviour(label, mode) {}

    void AddToManager() override {}
    void RemoveFromManager() override {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()
};

template<class TransferFunction>
void Canvas::Transfer(TransferFunction& transfer)
{
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    Behaviour::Transfer(transfer);
}

template<class TransferFunction>
void CanvasRenderer::Transfer(TransferFunction& transfer)
{
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
}

template<class TransferFunction>
void CanvasGroup::Transfer(TransferFunction& transfer)
{
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    Behaviour::Transfer(transfer);
}
} // namespace UI

// Registers the three classes (namespace "UI"); hand it to AddClassRegistrationFunction at
// start-up, after the player loop's classes.
void RegisterUIClasses();
