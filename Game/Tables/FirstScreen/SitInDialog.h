// SitInDialog: asks the local player how many chips to bring to the table (sitting down or
// buying again): the balance, the allowed range, a slider over the range and an amount field,
// an optional countdown that cancels at 0. The requester hands a SitInRequest and gets it back,
// amount filled in, through its confirm callback, or its cancel callback. Main thread.
#pragma once

#include "Game/UIFramework/Core/Messaging.h"

#include <functional>
#include <memory>
#include <string>

namespace GameKits
{
class Tween;
}
namespace OrvexEngine::UI
{
struct InputField;
struct Slider;
struct Text;
} // namespace OrvexEngine::UI

namespace Game
{
struct SitInDialog;

// The request a table controller gives the dialog. Every setter returns the record.
struct SitInRequest : std::enable_shared_from_this<SitInRequest>
{
    using Confirmed = std::function<void(SitInRequest&)>;
    using Cancelled = std::function<void()>;

    int32_t seat = 0;
    double minimum = 0.0;
    double maximum = 0.0;
    double stepBase = 0.0; // the reference amount of the dialog's rounding step
    double balance = 0.0;  // floored in place by the dialog
    int32_t countdown = 0; // seconds; 0 none
    double amount = 0.0;
    Confirmed onConfirm;
    Cancelled onCancel;

    SitInRequest& SetSeat(int32_t value) { seat = value; return *this; }
    SitInRequest& SetMinimum(double value) { minimum = value; return *this; }
    SitInRequest& SetMaximum(double value) { maximum = value; return *this; }
    SitInRequest& SetStepBase(double value) { stepBase = value; return *this; }
    SitInRequest& SetBalance(double value) { balance = value; return *this; }
    SitInRequest& SetCountdown(int32_t value) { countdown = value; return *this; }
    SitInRequest& SetAmount(double value) { amount = value; return *this; }
    SitInRequest& SetOnConfirm(Confirmed value) { onConfirm = std::move(value); return *this; }
    SitInRequest& SetOnCancel(Cancelled value) { onCancel = std::move(value); return *this; }
    // Minimum, maximum, balance, amount and whether a confirm callback is set.
    std::string ToText() const;
};

// What the countdown tween reads and writes: its start, and each step's whole seconds.
struct CountdownStep
{
    int32_t start = 0;
    SitInDialog* dialog = nullptr;

    int32_t GetValue() const { return start; }
    // The label shows the whole seconds; the first 0 (or below) stops the countdown, cancels the
    // dialog and hides the countdown node.
    void SetValue(double value) const;
};

struct SitInDialog : MessagingBehaviour
{
    // ---- Fields, in declaration order (the scene sets the references) ----
    std::shared_ptr<SitInRequest> request;
    ScriptRef<OrvexEngine::UI::Text> balanceLabel;
    ScriptRef<OrvexEngine::UI::Text> rangeLabel;
    ScriptRef<OrvexEngine::UI::InputField> amountInput;
    ScriptRef<OrvexEngine::UI::Slider> amountSlider; // 0..1 within the range
    ScriptRef<OrvexEngine::Component> backdrop;
    ScriptRef<OrvexEngine::Transform> window;
    ScriptRef<OrvexEngine::Component> countdownNode;
    ScriptRef<OrvexEngine::UI::Text> countdownLabel;
    std::shared_ptr<GameKits::Tween> countdownTween;

    const std::shared_ptr<SitInRequest>& GetRequest() const { return request; }
    SitInDialog& SetRequest(std::shared_ptr<SitInRequest> value);
    // A null request raises the null-reference error.
    void Show(const std::shared_ptr<SitInRequest>& value);
    void Confirm();
    void Cancel();
    void Close();
    // Closed at once: no scale-out, no callback.
    void CloseAtOnce();
    void OnSliderChanged(float position);
    void OnAmountTextChanged(ScriptString* text);
    void OnAmountTextEndEdit(ScriptString* text);
    void Bind();
    void Unbind();

    void Open();
    void StartCountdown(int32_t seconds);
    // The typed amount within the range, and the slider moved to it.
    double ApplyTypedAmount(ScriptString* text);

private:
    // The dialog, its backdrop, countdown and window hidden, the window's tweens ended; false
    // without a backdrop or window.
    bool CloseAtOnceParts();
};

ScriptClass* SitInDialogClass();
} // namespace Game
