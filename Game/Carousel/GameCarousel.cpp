// The game carousel: item layout, wrap-around, glide and launch; the controller's drags, snap
// and intro.
#include "Game/Carousel/GameCarousel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/CarouselLiterals.h"
#include "Game/Lobby/LobbyController.h"
#include "Game/Lobby/LobbyScreenScene.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/Rooms/Room5/RoomController5.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Input/Input.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Canvas.h"

#include <algorithm>
#include <iterator>
#include <cmath>

namespace Game
{
namespace gamecarousel
{
namespace api = OrvexEngine;
namespace CL = GameLiterals::Carousel;

// The live wheel, set in Awake and cleared in OnDestroy. Items reach their settings through it, so
// a second wheel's Awake takes over from the first.
GameCarousel* s_Instance = nullptr;
constexpr float kPi = 3.1415927f;

// For code that cannot go on without a wheel: raises a null reference error when none was made or
// it has been destroyed, where GameCarousel::Instance returns null instead.
GameCarousel& Controller()
{
    if (s_Instance == nullptr || !IsAlive(s_Instance))
        RaiseNullReferenceError();
    return *s_Instance;
}

// The clamp keeps a glide step between nothing and the whole remaining distance, so a glide factor
// above 1 cannot carry an item past its target.
float Lerp01(float from, float to, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return from + (to - from) * t;
}

api::Vector3 ScreenToWorld(api::Vector3 screen)
{
    ScriptRef<api::Camera> camera = api::Camera::get_main();
    if (!IsAlive(camera.Get()))
        RaiseNullReferenceError();
    return camera->ScreenToWorldPoint(screen);
}

// One row of the game table: the enable switch, the kind, the list path (-1 unchanged), the
// zone, the extension, the lobby room and the host's kind.
struct GameRow
{
    const char* name;
    int32_t switchIndex;
    int32_t kind;
    int32_t secondListPath;
    const char* zone;
    const char* extension;
    const char* room;
    int32_t hostKind;
};

// Row order is also wheel order, since BuildGameCarousel makes one item a row. The first two rows
// share kind 0 and differ in switch and list path, so the kind alone does not tell which was
// chosen.
const GameRow kGames[] = {
    { CL::LitChipPool, 0, 0, 0, CL::LitZoneMain, CL::ExtGame, CL::LitRoomKind0, 0 },
    { CL::LitGameKind0B, 1, 0, 1, CL::LitZoneMain, CL::ExtGame, CL::LitRoomKind0, 0 },
    { CL::LitGameKind1, 2, 1, -1, CL::LitZoneKind1, CL::ExtKind1, CL::LitRoomKind1, 1 },
    { CL::LitTablePool, 3, 2, -1, CL::LitZoneMain, CL::ExtKind2, CL::LitRoomKind2, 2 },
    { CL::LitGameKind3, 4, 3, -1, CL::LitZoneKind3, CL::LitZoneKind3, CL::LitRoomKind3, 3 },
    { CL::LitGameKind4, 5, 4, -1, CL::LitZoneKind4, CL::LitZoneKind4, CL::LitRoomKind4, 4 },
    { CL::LitGameKind5, 6, 5, -1, CL::LitZoneKind5, CL::LitZoneKind5, CL::LitRoomKind2, 5 },
    { CL::LitGameKind6, 7, 6, -1, CL::LitZoneKind6, CL::LitZoneKind6, CL::LitRoomKind6, 6 },
    { CL::LitGameKind7, 8, 7, -1, CL::LitZoneKind7, CL::LitZoneKind7, CL::LitRoomKind7, 7 },
};

// The enable values: the nine games of the table, then the kinds 11 and 12.
int32_t SwitchValue(int32_t index)
{
    if (index < 9)
        return GlobalSettings::featureSwitches[size_t(index)];
    if (index == 9)
        return GlobalSettings::featureSwitches[9];
    // Index 10, which the callers pass for kind 12, ends here; its value comes from a different
    // array than the other ten.
    return GlobalSettings::offSwitches[0];
}

// The overlay shows and the lobby is the loading scene's next; the session signs in to the older
// game server (the lobby's rooms and joins stand on it) while the half second runs, and the
// loading scene follows once both are done.
ScriptCoroutine SceneSwitch()
{
    // This is a plain function returning another's coroutine, so the overlay call and the
    // nextScene assignment run as soon as LoadLobby is called. Launch must therefore have set
    // currentGameKind by then.
    UIManager::GetInstance()->ShowLoading(false, true);
    GlobalSettings::nextScene = LobbyController::LobbySceneOfKind(LobbyController::currentGameKind);
    return SignInToGameServerThenLoad(CL::SceneLoading, 0.5f);
}
} // namespace gamecarousel

// A row's hostKind is an index into serverTexts. A negative kind turns into a huge index in the
// cast, so at() rejects it like one past the end.
std::string GameHost(int32_t kind) { return GlobalSettings::serverTexts.at(size_t(kind)); }

// Returns the raw switch value, 0 meaning off; a name in neither the table nor the two extra kinds
// also gives 0. Launch applies the same switches itself.
int32_t GameEnabled(const std::string& gameName)
{
    namespace gc = gamecarousel;
    for (const gc::GameRow& row : gc::kGames)
        if (gameName == row.name)
            return gc::SwitchValue(row.switchIndex);
    if (gameName == gc::CL::LitGameKind11)
        return gc::SwitchValue(9);
    if (gameName == gc::CL::LitGameKind12)
        return gc::SwitchValue(10);
    return 0;
}

// ---- Item ----
void GameCarouselItem::Start()
{
    // The screen's upper right corner in world units. The slots are laid out around world y 0, so
    // the corner serves as half the screen's extent when the camera is centred there.
    const OrvexEngine::Vector3 edge =
        gamecarousel::ScreenToWorld(OrvexEngine::Vector3(float(OrvexEngine::Screen::get_width()), float(OrvexEngine::Screen::get_height()), 0.0f));
    LayOut(edge.x, edge.y);
}

// Derives the item's geometry from the wheel's item count, so the list must be complete before an
// item starts. The bounds lie count + 1 spacings apart. With 9 items half is 4 and the offset 0:
// bounds at -5 and 5 spacings, loop length 9. With 8 items the offset is half a spacing: bounds at
// -4.5 and 4.5, loop length 8.
void GameCarouselItem::LayOut(float edgeX, float edgeY)
{
    GameCarousel& wheel = gamecarousel::Controller();
    itemCount = int32_t(wheel.items.size());
    screenEdgeX = edgeX;
    screenEdgeY = edgeY;
    spacing = screenEdgeY / wheel.spacingDivisor;
    const int32_t half = itemCount / 2;
    const float offset = itemCount % 2 != 0 ? 0.0f : spacing / 2.0f;
    lowerBound = offset + spacing * float(-half - 1);
    upperBound = spacing * float(half + 1) - offset;
    loopLength = spacing * float(itemCount);
    // Read before PlaceAtSlot, which already rescales the item; later scales are computed from
    // this value, so they do not build up from frame to frame.
    baseScale = get_transform()->get_localScale();
    PlaceAtSlot(slotIndex);
    Wrap();
}

void GameCarouselItem::PlaceAtSlot(int32_t slot)
{
    get_transform()->set_position(OrvexEngine::Vector3(0.0f, spacing * float(slot), 0.0f));
    ApplyArc();
}

// Derives x from y, so the items bend along a cosine curve: at y 0 the cosine is 1 and x is
// screenEdgeX * (curveBase - curveDepth); at either bound it is 0 and x is screenEdgeX *
// curveBase.
void GameCarouselItem::ApplyArc()
{
    // The bound is the divisor below; with a zero bound the item keeps its position and scale.
    if (upperBound == 0.0f)
        return;
    const GameCarousel& wheel = gamecarousel::Controller();
    ScriptRef<OrvexEngine::Transform> transform = get_transform();
    const OrvexEngine::Vector3 p = transform->get_position();
    const float x = screenEdgeX * wheel.curveBase - screenEdgeX * wheel.curveDepth * std::cos(p.y / upperBound * gamecarousel::kPi / 2.0f);
    transform->set_position(OrvexEngine::Vector3(x, p.y, p.z));
    ApplyScale();
}

void GameCarouselItem::ApplyScale()
{
    const GameCarousel& wheel = gamecarousel::Controller();
    ScriptRef<OrvexEngine::Transform> transform = get_transform();
    const OrvexEngine::Vector3 p = transform->get_position();
    // Largest at the middle: the factor is 1 + scaleFactor * upperBound at y 0, exactly 1 halfway
    // to a bound, and 1 - scaleFactor * upperBound at the bound.
    const float factor = wheel.scaleFactor * (upperBound - std::fabs(2.0f * p.y)) + 1.0f;
    transform->set_localScale(OrvexEngine::Vector3(baseScale.x * factor, baseScale.y * factor, baseScale.z * factor));
    // The scaled x alone decides the final size, held between 0.5 and 1.3 and applied to all three
    // axes.
    const float s = std::clamp(transform->get_localScale().x, 0.5f, 1.3f);
    transform->set_localScale(OrvexEngine::Vector3(s, s, s));
}

// Brings an item that passed a bound back in at the other end without losing the distance it
// overshot. Each path ends in ApplyArc, because x and scale follow from the final y.
void GameCarouselItem::Wrap()
{
    ScriptRef<OrvexEngine::Transform> transform = get_transform();
    const OrvexEngine::Vector3 p = transform->get_position();
    float y = 0.0f;
    if (p.y < lowerBound)
    {
        if (loopLength == 0.0f)
        {
            ApplyArc();
            return;
        }
        // The shift equals a whole number of loop lengths, so the gaps to the other items hold.
        // With 9 items and spacing 1, an item at -5.25 goes to 5 - 1 - 0.25 = 3.75, which is 9
        // higher; fmod covers a move of more than one loop.
        y = upperBound - spacing - std::fmod(lowerBound - p.y, loopLength);
    }
    else if (p.y > upperBound && loopLength != 0.0f)
        y = std::fmod(p.y - upperBound, loopLength) + lowerBound + spacing;
    else
    {
        ApplyArc();
        return;
    }
    transform->set_position(OrvexEngine::Vector3(p.x, y, p.z));
    ApplyArc();
}

// The path for drags, glides and the intro. Given a nonzero upperBound, the x passed in has no
// lasting effect, as ApplyArc recomputes x from y; a move of zero just reapplies curve, scale and
// wrap.
void GameCarouselItem::MoveBy(float x, float y, float z)
{
    ScriptRef<OrvexEngine::Transform> transform = get_transform();
    const OrvexEngine::Vector3 p = transform->get_position();
    transform->set_position(OrvexEngine::Vector3(p.x + x, p.y + y, p.z + z));
    ApplyArc();
    Wrap();
}

// Begins an eased move of dy that Update carries out. A glide still running is replaced, and what
// remained of it is dropped.
void GameCarouselItem::StartGlide(float dy)
{
    const GameCarousel& wheel = gamecarousel::Controller();
    gliding = true;
    glideFramesLeft = wheel.glideFrames;
    glideRemaining = OrvexEngine::Vector3(0.0f, dy, 0.0f);
    glideStep = OrvexEngine::Vector3(0.0f, gamecarousel::Lerp01(0.0f, dy, wheel.glideFactor), 0.0f);
}

// Upward means towards positive y; a negative count reverses the direction.
void GameCarouselItem::GlideSlots(int32_t count, bool upward)
{
    const float dy = spacing * float(count);
    StartGlide(upward ? dy : -dy);
}

// Each frame moves a fixed fraction of what remains, so the glide slows down. With glideFrames 3,
// glideFactor 0.5 and dy 8, the first two updates move 4 and 2, and the third ends the glide with
// 2 remaining.
void GameCarouselItem::Update()
{
    if (!gliding)
        return;
    const GameCarousel& wheel = gamecarousel::Controller();
    --glideFramesLeft;
    if (glideFramesLeft > 0)
    {
        MoveBy(glideStep.x, glideStep.y, glideStep.z);
        glideRemaining = OrvexEngine::Vector3(glideRemaining.x - glideStep.x, glideRemaining.y - glideStep.y, glideRemaining.z - glideStep.z);
        glideStep.y = gamecarousel::Lerp01(0.0f, glideRemaining.y, wheel.glideFactor);
        return;
    }
    gliding = false;
    // The last frame jumps the remainder, so that items land exactly on their slots. With neither
    // flag set the remainder is dropped and the items rest where the easing left them.
    if (wheel.snapToSlots || wheel.inputDisabled)
        MoveBy(glideRemaining.x, glideRemaining.y, glideRemaining.z);
}

void GameCarouselItem::Launch()
{
    namespace gc = gamecarousel;
    if (locked)
        return;
    SessionManager* session = SessionManager::GetInstance();
    if (gameName == gc::CL::LitGameNone)
        return;
    for (const gc::GameRow& row : gc::kGames)
    {
        if (gameName != row.name)
            continue;
        // Tested before anything is written, so choosing a switched-off game of the table leaves
        // the lobby and session settings untouched.
        if (gc::SwitchValue(row.switchIndex) == 0)
            return;
        LobbyController::currentGameKind = row.kind;
        if (row.secondListPath >= 0)
            LobbyController::useSecondListPath = row.secondListPath != 0;
        session->Zone = row.zone;
        session->ExtensionName = row.extension;
        NetworkEvents::LobbyRoomName = row.room;
        const std::string host = GameHost(row.hostKind);
        session->SetHost(host);
        session->SetSettingsValue(host);
        break;
    }
    // For a table game this is the row's kind. For the two extra kinds it is the kind chosen
    // earlier, replaced in the loop below.
    GameChoice::GetInstance()->kind = LobbyController::currentGameKind;
    // Pairs of switch index and game kind, in the order of extraNames. These two games set no
    // zone, extension, room or host here, so the session keeps those it has.
    const int32_t extra[2][2] = { { 9, 11 }, { 10, 12 } };
    const char* extraNames[2] = { gc::CL::LitGameKind11, gc::CL::LitGameKind12 };
    for (int e = 0; e < 2; ++e)
    {
        if (gameName != extraNames[e])
            continue;
        if (gc::SwitchValue(extra[e][0]) == 0)
            return;
        LobbyController::currentGameKind = extra[e][1];
        GameChoice::GetInstance()->kind = extra[e][1];
    }
    // Runs after both lookups, when currentGameKind is final; LoadLobby then picks the lobby scene
    // from it.
    LobbyController::ChooseGameKind(LobbyController::currentGameKind);
    SoundController::GetInstance()->PlaySound(1, false, 0.0f);
    StartCoroutine(LoadLobby());
}

ScriptCoroutine GameCarouselItem::LoadLobby() { return gamecarousel::SceneSwitch(); }

// ---- Controller ----
GameCarousel* GameCarousel::Instance() { return gamecarousel::s_Instance != nullptr && IsAlive(gamecarousel::s_Instance) ? gamecarousel::s_Instance : nullptr; }

// Settings are adjusted here because the items read them later: spacingDivisor in LayOut, from
// their Start, and scaleFactor at each rescale.
void GameCarousel::Awake()
{
    namespace CL = GameLiterals::Carousel;
    gamecarousel::s_Instance = this;
    // On a platform other than these three touchInput keeps the value it already has.
    const int32_t platform = RunningPlatform();
    if (platform == 7)
        touchInput = false;
    else if (platform == 8 || platform == 11)
        touchInput = true;
    canvasGroup = GetComponent<OrvexEngine::CanvasGroup>();
    if (SessionManager::GetInstance()->GetGameKind() == 10)
        spacingDivisor = CL::kKind10SpacingDivisor;
    if (UIManager::GetInstance()->IsExtremeAspect())
        scaleFactor = CL::kExtremeAspectScaleFactor;
}

void GameCarousel::OnDestroy()
{
    // A newer wheel may have registered itself already; destroying the old one must not clear it.
    if (gamecarousel::s_Instance == this)
        gamecarousel::s_Instance = nullptr;
}

void GameCarousel::Start() { StartCoroutine(CarouselIntro()); }

// Settles the wheel before showing it: waits a frame, reapplies each active item's curve and wrap,
// starts the snap and, 0.15 seconds later, makes the canvas group opaque.
ScriptCoroutine GameCarousel::CarouselIntro()
{
    ScriptRef<GameCarousel> self(this);
    // An empty yield resumes on the next frame, which gives the items' Start time to lay them out;
    // the moves and the snap below need their bounds and positions.
    co_yield ScriptRef<ScriptObject>();
    if (!IsAlive(self.Get()))
        co_return;
    for (const ScriptRef<GameCarouselItem>& item : self->items)
        if (IsAlive(item.Get()) && item->get_gameObject()->get_activeSelf())
            item->MoveBy(0.0f, 0.0f, 0.0f);
    self->SnapItems();
    co_yield NewWaitForSeconds(0.15f);
    // The wheel can be destroyed during the wait, so it is tested again before its members are
    // used.
    if (IsAlive(self.Get()) && IsAlive(self->canvasGroup.Get()))
        self->canvasGroup->set_alpha(1.0f);
}

// An open panel takes the wheel out of reach of drags. Glides already begun go on, since the
// items' own Update does not ask this.
bool GameCarousel::AcceptsDrags() const { return UIManager::GetInstance()->openPanels.empty() && !inputDisabled; }

void GameCarousel::Update()
{
    if (!AcceptsDrags())
        return;
    if (touchInput)
        HandleTouchDrag();
    else
        HandleMouseDrag();
}

// Moves the active items by the distance since the previous call, not since the press, because
// dragStart advances each time. A press at y 1.0 followed by points at 1.5 and 1.75 moves them
// 0.5, then 0.25. The last dragDelta stays behind for SnapItems.
void GameCarousel::DragTo(OrvexEngine::Vector3 point)
{
    dragCurrent = point;
    dragDelta = OrvexEngine::Vector3(0.0f, dragCurrent.y - dragStart.y, 0.0f);
    for (const ScriptRef<GameCarouselItem>& item : items)
        if (IsAlive(item.Get()) && item->get_gameObject()->get_activeSelf())
            item->MoveBy(dragDelta.x, dragDelta.y, dragDelta.z);
    dragStart = dragCurrent;
}

void GameCarousel::HandleMouseDrag()
{
    if (OrvexEngine::Input::GetMouseButtonDown(0))
    {
        // The press only records the starting point; without it the first DragTo would measure
        // from the end of an earlier drag and make the wheel jump.
        dragStart = gamecarousel::ScreenToWorld(OrvexEngine::Input::get_mousePosition());
        return;
    }
    if (OrvexEngine::Input::GetMouseButton(0))
        DragTo(gamecarousel::ScreenToWorld(OrvexEngine::Input::get_mousePosition()));
    if (OrvexEngine::Input::GetMouseButtonUp(0))
        SnapItems();
}

void GameCarousel::HandleTouchDrag()
{
    if (OrvexEngine::Input::get_touchCount() < 1)
        return;
    // Only the first touch steers the wheel; further fingers are ignored.
    const OrvexEngine::Touch touch = OrvexEngine::Input::GetTouch(0);
    const OrvexEngine::Vector2 at = touch.get_position();
    switch (touch.get_phase())
    {
    case OrvexEngine::TouchPhase::Began: dragStart = gamecarousel::ScreenToWorld(OrvexEngine::Vector3(at.x, at.y, 0.0f)); break;
    case OrvexEngine::TouchPhase::Moved: DragTo(gamecarousel::ScreenToWorld(OrvexEngine::Vector3(at.x, at.y, 0.0f))); break;
    case OrvexEngine::TouchPhase::Ended: SnapItems(); break;
    default: break;
    }
}

// Gives each live item the same offset, which keeps their spacing. With snapToSlots the offset
// brings the nearest item to centreY; without it the wheel coasts on by the last drag step.
void GameCarousel::SnapItems()
{
    const float offset = snapToSlots ? NearestOffset() : dragDelta.y;
    for (const ScriptRef<GameCarouselItem>& item : items)
        if (IsAlive(item.Get()))
            item->StartGlide(offset);
}

// Returns the signed move that centres the closest item. With centreY 0 and items at -0.7, 0.3 and
// 1.3 the candidates are 0.7, -0.3 and -1.3, so the result is -0.3 and the wheel moves down. On a
// tie the earlier item wins. With no live item the starting value comes back, but SnapItems then
// has nothing to move.
float GameCarousel::NearestOffset() const
{
    float best = 99999.9f;
    for (const ScriptRef<GameCarouselItem>& item : items)
    {
        if (!IsAlive(item.Get()))
            continue;
        const float d = centreY - item->get_transform()->get_position().y;
        if (std::fabs(d) < std::fabs(best))
            best = d;
    }
    return best;
}

GameCarousel* BuildGameCarousel(OrvexEngine::GameObject* parent)
{
    namespace api = OrvexEngine;
    namespace gc = gamecarousel;
    // The classes must exist before AddComponent can create the wheel and its items.
    RegisterGameCarouselClasses();
    ScriptRef<api::GameObject> root = api::GameObject::New(ScriptStringNew("Carousel").Get());
    root->get_transform()->SetParent(parent->get_transform().Get(), false);
    // The items are listed before anything wakes: the controller's intro and the items' layout
    // read the list.
    const bool wasActive = root->get_activeSelf();
    root->SetActive(false);
    ScriptRef<GameCarousel> wheel = root->AddComponent<GameCarousel>();
    const int32_t count = int32_t(std::size(gc::kGames));
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptRef<api::GameObject> node = api::GameObject::New(ScriptStringNew(gc::kGames[i].name).Get());
        node->get_transform()->SetParent(root->get_transform().Get(), false);
        ScriptRef<GameCarouselItem> item = node->AddComponent<GameCarouselItem>();
        item->gameName = gc::kGames[i].name;
        // Spreads the rows on both sides of the middle: with 9 rows, 0 to 4 keep their index and 5
        // to 8 become -4 to -1, so the first game starts centred and each slot from -4 to 4 is
        // filled once.
        item->slotIndex = i <= count / 2 ? i : i - count;
        wheel->items.push_back(item);
    }
    root->SetActive(wasActive);
    return wheel.Get();
}

void RegisterGameCarouselClasses()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // The wheel's class is registered after the item's, so finding it means both are there and a
    // repeated call changes nothing.
    if (ScriptClassFromName(image, "", "GameCarousel") != nullptr)
        return;
    ScriptClass* item = api::RegisterScriptClassOf<GameCarouselItem>(image, "", "GameCarouselItem", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddVoidMethod<GameCarouselItem, &GameCarouselItem::Start>(item, "Start");
    ScriptAddVoidMethod<GameCarouselItem, &GameCarouselItem::Update>(item, "Update");
    ScriptAddVoidMethod<GameCarouselItem, &GameCarouselItem::Launch>(item, GameLiterals::Carousel::LitLaunchMethod);
    ScriptAddVoidMethod<GameCarouselItem, &GameCarouselItem::Lock>(item, "Lock");
    ScriptAddVoidMethod<GameCarouselItem, &GameCarouselItem::Unlock>(item, "Unlock");
    ScriptClass* wheel = api::RegisterScriptClassOf<GameCarousel>(image, "", "GameCarousel", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddVoidMethod<GameCarousel, &GameCarousel::Awake>(wheel, "Awake");
    ScriptAddVoidMethod<GameCarousel, &GameCarousel::Start>(wheel, "Start");
    ScriptAddVoidMethod<GameCarousel, &GameCarousel::Update>(wheel, "Update");
    ScriptAddVoidMethod<GameCarousel, &GameCarousel::OnDestroy>(wheel, "OnDestroy");
}
} // namespace Game
