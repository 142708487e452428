#pragma once

// The life of the notification popup: shown fully opaque for a while, then fading
// step by step until it hides. A new notification at any point starts it afresh.
class PopupFade {
public:
    enum class State { Hidden, Showing, Fading };

    static constexpr int DisplayMs = 5000; // fully opaque
    static constexpr int FadeStepMs = 50;  // one fade step
    static constexpr int Opaque = 255;
    static constexpr int FadeStep = 10;
    static constexpr int HideBelow = 20;   // 24 steps: about 1.2 s of fading

    // A notification arrives: opaque and showing, whatever the state was.
    void show()
    {
        state_ = State::Showing;
        alpha_ = Opaque;
    }
    // The display time is over: fading begins.
    void displayElapsed()
    {
        if (state_ == State::Showing)
            state_ = State::Fading;
    }
    // One fade step; false once the popup has hidden.
    bool fadeTick()
    {
        if (state_ != State::Fading)
            return false;
        alpha_ -= FadeStep;
        if (alpha_ < HideBelow) {
            dismiss();
            return false;
        }
        return true;
    }
    // Clicked away, or the main window was hidden.
    void dismiss()
    {
        state_ = State::Hidden;
        alpha_ = Opaque;
    }

    State state() const { return state_; }
    int alpha() const { return alpha_; }
    double opacity() const { return alpha_ / double(Opaque); }

private:
    State state_ = State::Hidden;
    int alpha_ = Opaque;
};
