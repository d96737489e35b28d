// GameUtility: the game's static helpers every screen shares. Amounts become display text and
// back (through the script runtime's one number formatter and parser), names are shortened, JSON
// replies of the older server client give up their command, colours travel as hexadecimal text,
// dates convert to and from seconds since 1970, a few scene-hierarchy chores, the blocking read of
// a page's head, and the count-up, fade and move tweens. No state between calls; main thread.
#pragma once

#include "Platform/GameKits/Tween/Tweens.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Platform/Notifications.h"

#include <rapidjson/fwd.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace OrvexEngine
{
struct Component;
struct GameObject;
struct MonoBehaviour;
struct Object;
struct Texture2D;
struct Transform;
namespace UI
{
struct RawImage;
struct Text;
}
} // namespace OrvexEngine

namespace Game
{
// A downloaded picture and the index its download was started with (a seat's avatar).
struct IndexedTexture
{
    int32_t index = 0;
    ScriptRef<OrvexEngine::Texture2D> texture;
};

struct GameUtility
{
    // ---- Text and numbers ----
    // The amount with the number pattern ("1,234,568": whole, thousands grouped).
    static std::string FormatNumber(double value);
    // The amount with the amount pattern ("1,234.5": up to two decimals, grouped).
    static std::string FormatAmount(double value);
    // The strip pattern's display characters removed, the rest read as a floating-point number
    // (white space around it, a sign, a decimal point, an exponent, group separators). A text
    // that is no number raises the format error.
    static double ParseNumber(const std::string& text);
    // The same reading; a text that is no number gives nothing.
    static std::optional<double> TryParseNumber(const std::string& text);
    // A text of at most ten characters as it is; a longer one cut to maxLength characters and the
    // suffix (callers pass 8). Characters, not bytes: a UTF-8 character is never cut.
    static std::string TruncateText(const std::string& text, int maxLength);
    // The first character upper-cased; an empty text raises the argument error.
    static std::string CapitalizeFirst(const std::string& text);
    // The index of the n-th ordinal occurrence of value, -1 when there are fewer; n <= 0 raises
    // the argument error.
    static int IndexOfNth(const std::string& text, const std::string& value, int n);
    // The MD5 digest of the UTF-8 bytes, 32 lower-case hexadecimal digits.
    static std::string GetMd5Hex(const std::string& text);
    // Base64 (standard alphabet, padded) of the UTF-8 bytes.
    static std::string ToBase64Text(const std::string& text);
    // The command of a JSON reply: the envelope's command member; "" when the JSON is no object
    // or has no text there. Text that is not JSON raises the JSON reader's failure
    // (Game.JsonReaderException).
    static std::string ReadJsonCommand(const std::string& json);
    // The same from a parsed value, for a reader that parses the text once for both the command
    // and the payload; "" when the value is no object or has no text there.
    static std::string ReadJsonCommand(const rapidjson::Value& root);

    // ---- Colours ----
    // Six hexadecimal digits, optionally behind the one-character prefix; alpha 1. Text that is
    // not hexadecimal raises the format error, a text shorter than six characters the
    // out-of-range error.
    static OrvexEngine::Color HexToColor(const std::string& text);
    // The prefix and r, g, b as two upper-case digits each.
    static std::string PackedColorToHex(OrvexEngine::Color32 colour);
    // A seven-character text loses its first character; the rest is hexadecimal (white space
    // around it allowed). Raises the format or overflow error.
    static int32_t HexToInt(const std::string& text);
    static OrvexEngine::Color IntToColor(int32_t value);
    // Each channel clamped to 0..1, times 255 truncated, packed and read back as an integer.
    static int32_t ColorToInt(OrvexEngine::Color colour);

    // ---- Dates ----
    // Whole seconds since 1970-01-01 00:00:00 universal, rounded down; a local or unspecified
    // value is read as the device's local time.
    static double ToUnixSeconds(OrvexEngine::DateTime time);
    static int32_t ToUnixDay(OrvexEngine::DateTime time);
    // 1970-01-01 00:00:00 plus the seconds, kind unspecified.
    static OrvexEngine::DateTime FromUnixSeconds(double seconds);
    // The text read exactly by the format ("yyyy", "MM", "M", "dd", "d", "HH", "H", "mm", "m",
    // "ss", "s"; any other character must match itself). A text that does not fit logs one error
    // and gives 1990-05-03 00:00:00.
    static OrvexEngine::DateTime ParseDate(const std::string& text, const std::string& format);
    // Logs three lines, then whether the two have the same year, month and day.
    static bool IsSameDay(OrvexEngine::DateTime a, OrvexEngine::DateTime b);

    // ---- Screen and scene ----
    // 2 for width/height >= 0.74 (landscape too), 1 for <= 0.57, else 0.
    static int32_t GetScreenShape();
    static int32_t ScreenShapeOf(int32_t width, int32_t height);
    // Separator and name for each object from the root down; "" for a missing component.
    static std::string GetHierarchyPath(OrvexEngine::Component* component);
    // The children detached (they become roots), then each destroyed at the end of the frame.
    static void DestroyChildrenDetached(OrvexEngine::Transform* parent);
    // Each child destroyed at the end of the frame, last first, then all detached.
    static void DestroyChildren(OrvexEngine::GameObject* parent);
    static void DestroyObject(OrvexEngine::Object* object);

    // ---- Services ----
    // Whether the head of the connectivity page (ConnectivityUrl) holds kConnectivityMarker;
    // false when nothing is read. Blocks like ReadUrlHead.
    static bool HasInternetConnection();
    // The page HasInternetConnection reads: kConnectivityUrl, unless a run names another
    // (connectivityUrl; local runs and tests name their local web service's check page).
    static std::string ConnectivityUrl();
    static inline std::string connectivityUrl; // empty: kConnectivityUrl
    // The first 80 characters of the page's body, the rest of the 80 zero characters; "" for any
    // failure and for a status outside 200..298. Blocks the main thread (connect and total
    // time-outs bound it).
    static std::string ReadUrlHead(const std::string& url);
    // When the UI manager's pending-action counter is non-zero it becomes exactly 1 and true is
    // returned; otherwise false.
    static bool IsUiCounterSet();
    static std::string GetClientTag();
    // The module's two name tables, name to number, set up once before their first use: the
    // first holds two names (0 and 1), the second the same two and a third (2).
    static const std::map<std::string, int32_t>& ChoiceNamesA();
    static const std::map<std::string, int32_t>& ChoiceNamesB();
    // Whether the platform's controls are moved between by keys or a pad (the login screens keep
    // it as the input flag): never on this platform, where they are touched.
    static bool QueryPlatformFlag() { return false; }

    // ---- Picture downloads ----
    // Coroutines for a behaviour to start (they stop with it, delivering nothing): a GET of the
    // address; after a download without error the picture goes to the receiver (a new texture
    // each time, no cache); a failed one delivers nothing and logs nothing. Either way the request
    // is released and the engine is asked to unload assets nothing uses.
    static ScriptCoroutine DownloadTexture(std::string url, std::function<void(OrvexEngine::Texture2D*)> callback);
    static ScriptCoroutine DownloadTextureToImage(std::string url, ScriptRef<OrvexEngine::UI::RawImage> image);
    static ScriptCoroutine DownloadIndexedTexture(std::string url, int32_t index, std::function<void(const IndexedTexture&)> callback);

    // ---- Screen capture and upload ----
    // After 1 s and the end of that frame, the rectangle of the screen (screen pixels; sizes
    // truncated) as a new RGB texture without mipmaps to the callback; an error is logged and
    // the callback gets none.
    static ScriptCoroutine CaptureScreenRect(std::function<void(OrvexEngine::Texture2D*)> callback, float x, float y, float width, float height);
    // The texture as PNG in a form post (the frame number and the picture, named name + ".png");
    // the callback (when set) hears whether the post reported no error. The request is not
    // released by the upload: it goes with the routine.
    static ScriptCoroutine UploadPngForm(ScriptRef<OrvexEngine::Texture2D> texture, std::string name, std::string address,
                                         std::function<void(bool)> callback);
    // The capture on the owner, then (captured) true to the callback at once and the upload
    // started on the owner, not waited for: the callback reports the capture, not the upload.
    // No capture: false.
    static ScriptCoroutine CaptureAndUploadPng(ScriptRef<OrvexEngine::MonoBehaviour> owner, std::string name, std::string address,
                                               std::function<void(bool)> callback, float x, float y, float width, float height);
    // The texture's PNG bytes written to data folder / name + ".png" (created or replaced); a
    // failed write raises the I/O error.
    static void SavePngToDataFolder(OrvexEngine::Texture2D* texture, const std::string& name);

    // ---- Tweens ----
    // Counts the text from one amount to the other in 0.5 s with the kit's default ease: every
    // step writes FormatNumber of the value rounded half to even, only while the text exists
    // and its object is active; the last step writes FormatNumber of the exact target (the
    // tween itself runs in single precision).
    static GameKits::TweenHandle TweenNumber(OrvexEngine::UI::Text* text, double from, double to);
    // Shows the panel opaque at once, ends the table-driven tweens on it (an earlier fade), and
    // after delay seconds runs a value from 1 to 0 over time seconds on the linear curve,
    // handing each step to callback. None when the panel is gone.
    static GameKits::TweenHandle TweenPanel(OrvexEngine::GameObject* panel, std::function<void(float)> callback, float delay, float time);
    // A 0.5 s linear move of the object between two local positions.
    static void MoveLocalTween(OrvexEngine::GameObject* target, float x1, float y1, float z1, float x2, float y2, float z2);
};
} // namespace Game
