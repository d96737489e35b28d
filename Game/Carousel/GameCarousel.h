// The start menu's game carousel: a vertical wheel of game items bent into an arc (items further
// from the centre stand further right and smaller), wrapping round at its ends, dragged by mouse
// or touch and gliding to rest; the centre item launches its game into the lobby. GameCarousel is
// the wheel's one controller (its tuning and its items), GameCarouselItem one item. Main thread.
#pragma once

#include "Game/UIFramework/Core/Singletons.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Vector.h"

#include <any>
#include <cstdint>
#include <string>
#include <vector>

namespace OrvexEngine
{
struct CanvasGroup;
}

namespace Game
{
// The chosen game, kept for the scenes after the start menu.
struct GameChoice : LazySingleton<GameChoice>
{
    int32_t kind = 0;
};

// The games' servers and switches the start-up configuration fills: the hosts of games 0 to 7
// are the session's server texts, the enable values its feature switches (docs/game-carousel.md).
std::string GameHost(int32_t kind);
int32_t GameEnabled(const std::string& gameName);

struct GameCarouselItem : OrvexEngine::MonoBehaviour
{
    int32_t slotIndex = 0; // set in the scene: 0 is the centre
    int32_t itemCount = 0;
    float screenEdgeX = 0.0f;
    float screenEdgeY = 0.0f;
    float spacing = 0.0f;
    float lowerBound = 0.0f;
    float upperBound = 0.0f; // 0 until laid out: the arc does nothing before
    float loopLength = 0.0f;
    OrvexEngine::Vector3 glideStep{ 0.0f, 0.0f, 0.0f };
    OrvexEngine::Vector3 glideRemaining{ 0.0f, 0.0f, 0.0f };
    OrvexEngine::Vector3 baseScale{ 1.0f, 1.0f, 1.0f };
    bool gliding = false;
    int32_t glideFramesLeft = 0;
    std::string gameName; // set in the scene
    bool locked = false;

    void Start();
    // The wheel's bounds from the screen's top-right corner in the world, then the item at its slot.
    void LayOut(float edgeX, float edgeY);
    void Update();
    void PlaceAtSlot(int32_t slot);
    void MoveBy(float x, float y, float z);
    void StartGlide(float dy);
    void GlideSlots(int32_t count, bool upward);
    void Lock() { locked = true; }
    void Unlock() { locked = false; }
    // Chooses the item's game (when it is enabled), points the session at its server and goes
    // to the lobby through the loading scene.
    void Launch();
    ScriptCoroutine LoadLobby();

    // ---- Direct connect (GameCarouselConnect.cpp; nothing in the game starts it) ----
    // Connects the older client to host:port, signs in, joins the lobby room and the second
    // room, and sends the two table-join requests; each wait re-checks once a frame, without a
    // time-out (the loading overlay's own is the limit the player sees).
    static ScriptCoroutine ConnectAndJoin(std::string host, int32_t port);
    // The older client's extension replies the direct connect waits for: the sign-in's session
    // flag, the lobby list, the join reply (the room's players registered) and the table start.
    void OnExtensionReply(const std::any& data, const std::string& format);
    // Adds OnExtensionReply to the client's reply handlers once; DetachReplyHandler removes it.
    void AttachReplyHandler();
    void DetachReplyHandler();
    int32_t replyToken = 0;
    bool replyHandlerAttached = false;

    // The layout steps after a placement or move.
    void ApplyArc();
    void ApplyScale();
    void Wrap();
};

struct GameCarousel : OrvexEngine::MonoBehaviour
{
    bool inputDisabled = false;
    bool snapToSlots = false;
    std::vector<ScriptRef<GameCarouselItem>> items;
    float centreY = 0.0f;
    float spacingDivisor = 2.0f;
    int32_t glideFrames = 35;
    float glideFactor = 0.2f;
    float curveBase = 0.15f;
    float curveDepth = 0.2f;
    float scaleFactor = 0.05f;
    bool touchInput = false;
    OrvexEngine::Vector3 dragStart{ 0.0f, 0.0f, 0.0f };
    OrvexEngine::Vector3 dragCurrent{ 0.0f, 0.0f, 0.0f };
    OrvexEngine::Vector3 dragDelta{ 0.0f, 0.0f, 0.0f };
    ScriptRef<OrvexEngine::CanvasGroup> canvasGroup;

    // The controller that woke last; none before.
    static GameCarousel* Instance();

    void Awake();
    // Starts the intro: the wheel laid out again a frame later and snapped, then shown.
    void Start();
    ScriptCoroutine CarouselIntro();
    void Update();
    // Drags are taken while no menu panel is open and input is not disabled.
    bool AcceptsDrags() const;
    void OnDestroy();
    void HandleMouseDrag();
    void HandleTouchDrag();
    void SnapItems();
    float NearestOffset() const;
    // One drag sample at a world point: every active item follows its change along y.
    void DragTo(OrvexEngine::Vector3 point);
};

// The home scene's wheel: a controller and one item per game of the carousel's game table (in the
// table's order, the first game at the centre slot, the others round it both ways), world-space
// objects under a new "Carousel" child of parent (which should sit at the world's origin). The
// home screen's tiles are what the player sees; the play button launches the item at the centre.
GameCarousel* BuildGameCarousel(OrvexEngine::GameObject* parent);

void RegisterGameCarouselClasses();
} // namespace Game
