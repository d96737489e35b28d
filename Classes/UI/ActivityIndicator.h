// The loading indicator shown over the splash screen: centred in its parent, animating until
// it is hidden. Main thread only.
#pragma once

#include "Platform/UIKit/UIKit.h"

class ActivityIndicator : public uikit::View
{
public:
    explicit ActivityIndicator(int style);
    ~ActivityIndicator() override;

    static ActivityIndicator* Current();

    void Show(uikit::View* parent);
    void LayoutSubviews();
    void StopAnimating() { m_Animating = false; }

    int Style() const { return m_Style; }
    bool IsAnimating() const { return m_Animating; }
    double CenterX() const { return Frame().x + Frame().width / 2; }
    double CenterY() const { return Frame().y + Frame().height / 2; }

private:
    int m_Style;
    bool m_Animating = false;
    uikit::View* m_Parent = nullptr;
};

extern "C"
{
void ShowActivityIndicator(uikit::View* parent, int style);
void HideActivityIndicator();
}
