/*
 * Exercises a button both inside a window and on its own. The fixture builds a small layout, and
 * scripted steps go through the paint manager's input handlers, so hit testing, hover, capture and
 * focus all take part; clicks come back through a notifier that records them. The image tests
 * instead send events straight to a button without a manager and check which image it picks and
 * paints. Build has to run before Run, because the steps rely on an attached and laid-out dialog.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/unit/LayoutLoading.h"
#include "tests/unit/RecordingPaintContext.h"
#include "toolkit/core/controls/ButtonUI.h"
#include "toolkit/core/window/NotifyPump.h"
#include "toolkit/core/window/PaintManagerCore.h"

namespace {

// The window's side of a click: the message map sends "click" to OnClick.
class ClickCounter : public CNotifyPump, public INotifyUI {
public:
    // The type is stored before dispatching, so types also holds notifications that never reach
    // OnClick. That is how a test can notice an unexpected kind of message.
    void Notify(TNotifyUI& msg) override {
        types.push_back(msg.sType.Str());
        LoopDispatch(msg);
    }
    std::vector<CControlUI*> clicked;
    std::vector<std::u16string> types;

protected:
    void OnClick(TNotifyUI& msg) override { clicked.push_back(msg.pSender); }
};

enum class Action { Move, Leave, Down, DoubleClick, Up, CaptureLost, Key };
// The point matters for the move and button actions and the key for Key alone; Leave and
// CaptureLost use neither.
struct Step {
    Action action;
    POINT point{0, 0};
    uint32_t key = 0;
};

// Lies within the button's rectangle 10,10,40,40 that Build sets up, while kOutside is beyond it
// but still inside the 100 by 100 client area.
constexpr POINT kInside{20, 20};
constexpr POINT kOutside{60, 60};  // over the container around the button

Step Move(POINT p) {
    return {Action::Move, p};
}
Step Down(POINT p) {
    return {Action::Down, p};
}
Step DoubleClick(POINT p) {
    return {Action::DoubleClick, p};
}
Step Up(POINT p) {
    return {Action::Up, p};
}
Step Leave() {
    return {Action::Leave};
}
Step CaptureLost() {
    return {Action::CaptureLost};
}
Step Key(uint32_t key) {
    return {Action::Key, {}, key};
}

class ButtonInWindow : public ::testing::Test {
protected:
    // May run several times in one test. Each call attaches a new dialog and points button at its
    // control, so a button pointer saved from before must not be used afterwards.
    void Build(const std::u16string& extraAttributes = u"") {
        ASSERT_TRUE(manager.AttachDialog(BuildLayoutText(
            u"<Window><Container><Button name=\"b\" float=\"true\" pos=\"10,10,40,40\" normalimage=\"n\" "
            u"hotimage=\"h\" pushedimage=\"p\" " +
                extraAttributes + u"/></Container></Window>",
            &manager)));
        manager.SetClientSize(SIZE{100, 100});
        // Positions come from the layout, so it has to run before any step that is aimed at a
        // point.
        manager.LayoutIfNeeded();
        // The same counter is registered again at every Build. The exact click counts expected
        // later rely on one click still being reported once.
        manager.AddNotifier(&counter);
        button = dynamic_cast<CButtonUI*>(manager.FindControl(u"b"));
        ASSERT_NE(button, nullptr);
    }
    // Sends the steps back to back with no layout between them. A test that changes visibility has
    // to run the layout itself before the next steps.
    void Run(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            switch (step.action) {
                case Action::Move:
                    manager.HandleMouseMove(step.point);
                    break;
                case Action::Leave:
                    manager.HandleMouseLeave();
                    break;
                case Action::Down:
                    manager.HandleButtonDown(step.point);
                    break;
                case Action::DoubleClick:
                    manager.HandleDoubleClick(step.point);
                    break;
                case Action::Up:
                    manager.HandleButtonUp(step.point);
                    break;
                case Action::CaptureLost:
                    manager.HandleCaptureLost();
                    break;
                case Action::Key:
                    manager.HandleKeyDown(step.key);
                    break;
            }
        }
    }

    CPaintManagerCore manager{NoImages()};
    ClickCounter counter;
    CButtonUI* button = nullptr;
};

// The flags and the image describe the state after the last step, while clicks is the total over
// all steps.
struct StateCase {
    const char* what;
    std::vector<Step> steps;
    bool hot;
    bool pushed;
    bool captured;
    size_t clicks;
    std::u16string image;
};

// The push follows the pointer while the capture stays. After a press inside and a move outside,
// the button is neither hot nor pushed but still captured, so moving back pushes it again and a
// release there clicks. In the double-click case the first release gives click 1; the double click
// then counts as a fresh press, and its release gives click 2.
TEST_F(ButtonInWindow, MouseDrivesTheStatesAndTheImage) {
    const std::vector<StateCase> cases = {
        {"untouched", {}, false, false, false, 0, u"n"},
        {"entering makes it hot", {Move(kInside)}, true, false, false, 0, u"h"},
        {"leaving clears hot", {Move(kInside), Move(kOutside)}, false, false, false, 0, u"n"},
        {"leaving the window clears hot", {Move(kInside), Leave()}, false, false, false, 0, u"n"},
        {"a press pushes and captures; pushed wins over hot",
         {Move(kInside), Down(kInside)},
         true,
         true,
         true,
         0,
         u"p"},
        {"moving out while captured drops the push but keeps the capture",
         {Move(kInside), Down(kInside), Move(kOutside)},
         false,
         false,
         true,
         0,
         u"n"},
        {"moving back in pushes again",
         {Move(kInside), Down(kInside), Move(kOutside), Move(kInside)},
         true,
         true,
         true,
         0,
         u"p"},
        {"release inside clicks", {Move(kInside), Down(kInside), Up(kInside)}, true, false, false, 1, u"h"},
        {"release outside does not click",
         {Move(kInside), Down(kInside), Move(kOutside), Up(kOutside)},
         false,
         false,
         false,
         0,
         u"n"},
        {"out and back in, then release, clicks",
         {Move(kInside), Down(kInside), Move(kOutside), Move(kInside), Up(kInside)},
         true,
         false,
         false,
         1,
         u"h"},
        {"a double click presses like a button down",
         {Move(kInside), Down(kInside), Up(kInside), DoubleClick(kInside), Up(kInside)},
         true,
         false,
         false,
         2,
         u"h"},
        {"a press that began elsewhere does not click",
         {Move(kOutside), Down(kOutside), Move(kInside), Up(kInside)},
         true,
         false,
         false,
         0,
         u"h"},
        {"losing the capture releases without a click",
         {Move(kInside), Down(kInside), CaptureLost()},
         true,
         false,
         false,
         0,
         u"h"},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh button for each case keeps the hot, pushed and captured flags of the previous
        // case out of this one.
        Build();
        Run(c.steps);
        EXPECT_EQ(button->IsHot(), c.hot);
        EXPECT_EQ(button->IsPushed(), c.pushed);
        EXPECT_EQ(button->IsCaptured(), c.captured);
        EXPECT_EQ(counter.clicked.size(), c.clicks);
        EXPECT_EQ(button->GetStatusImage().Str(), c.image);
        for (CControlUI* sender : counter.clicked) EXPECT_EQ(sender, button);
        // None of these mouse sequences may send any notification other than a click.
        for (const std::u16string& type : counter.types) EXPECT_EQ(type, u"click");
        // The counter belongs to the fixture and outlives the case, so it has to be emptied by
        // hand or the next count would start too high.
        counter.clicked.clear();
        counter.types.clear();
    }
}

// In the second case the press is released outside, which gives the focus without a click, so both
// counted clicks come from the keys. In the third the only click is the mouse click made first;
// Enter adds none, as the focus has gone by then.
TEST_F(ButtonInWindow, SpaceAndEnterClickTheFocusedButton) {
    const struct {
        const char* what;
        std::vector<Step> steps;
        size_t clicks;
    } cases[] = {
        {"no focus, no click", {Key(kVirtualKeyReturn), Key(kVirtualKeySpace)}, 0},
        {"a press gives the focus; Enter and space click, other keys do not",
         {Down(kInside), Up(kOutside), Key(kVirtualKeyReturn), Key(kVirtualKeySpace), Key(0x41), Key(0x1B)},
         2},
        {"pressing elsewhere takes the focus away",
         {Down(kInside), Up(kInside), Down(kOutside), Up(kOutside), Key(kVirtualKeyReturn)},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Build();
        Run(c.steps);
        EXPECT_EQ(counter.clicked.size(), c.clicks);
        counter.clicked.clear();
    }
}

TEST_F(ButtonInWindow, ADisabledButtonIgnoresTheMouseAndShowsNoHand) {
    Build(u"enabled=\"false\"");
    EXPECT_EQ(manager.QueryCursor(kInside), CursorShape::Arrow);
    Run({Move(kInside), Down(kInside), Up(kInside), Key(kVirtualKeyReturn)});
    EXPECT_FALSE(button->IsHot());
    EXPECT_FALSE(button->IsPushed());
    EXPECT_TRUE(counter.clicked.empty());
    // Build names no disabledimage, so the disabled button falls back to its normal image.
    EXPECT_EQ(button->GetStatusImage(), u"n");
}

// The button is disabled in the middle of a press. The capture has to go together with the push,
// so that the release that follows finds no press to complete.
TEST_F(ButtonInWindow, DisablingForgetsHotAndPushed) {
    Build();
    Run({Move(kInside), Down(kInside)});
    button->SetEnabled(false);
    EXPECT_FALSE(button->IsHot());
    EXPECT_FALSE(button->IsPushed());
    EXPECT_FALSE(button->IsCaptured());
    Run({Up(kInside)});
    EXPECT_TRUE(counter.clicked.empty());
}

TEST_F(ButtonInWindow, TheHandCursorShowsOverEnabledButtonsOnly) {
    Build();
    EXPECT_EQ(manager.QueryCursor(kInside), CursorShape::Hand);
    EXPECT_EQ(manager.QueryCursor(kOutside), CursorShape::Arrow);
    // This point lies outside the 100 by 100 client area, so there is no control under it at all.
    EXPECT_EQ(manager.QueryCursor(POINT{500, 500}), CursorShape::Arrow);
}

TEST_F(ButtonInWindow, AHiddenButtonIsNeitherFoundNorClicked) {
    Build();
    // This click proves that the button works and also gives it the focus. Without the focus, the
    // Enter sent after hiding would do nothing anyway and would prove nothing.
    Run({Down(kInside), Up(kInside)});
    ASSERT_EQ(counter.clicked.size(), 1u);
    button->SetVisible(false);
    // Hiding takes effect on a window that is laid out again before the next input arrives.
    manager.LayoutIfNeeded();
    Run({Key(kVirtualKeyReturn), Move(kInside), Down(kInside), Up(kInside)});
    EXPECT_EQ(counter.clicked.size(), 1u);
    EXPECT_FALSE(button->IsPushed());
}

struct ImageCase {
    const char* what;
    std::u16string images;  // attributes
    bool enabled;
    bool focused;
    bool hot;
    bool pushed;
    std::u16string expected;
};

// A missing image leads straight to the normal one, never to that of the next state down. That is
// why pushed with only normal and hot images shows "n" although the button is hot as well.
TEST(ButtonUI, EachStateFallsBackToTheNormalImage) {
    const std::u16string all =
        u"normalimage=\"n\" hotimage=\"h\" pushedimage=\"p\" focusedimage=\"f\" disabledimage=\"d\"";
    const std::vector<ImageCase> cases = {
        {"normal", all, true, false, false, false, u"n"},
        {"hot", all, true, false, true, false, u"h"},
        {"pushed over hot", all, true, false, true, true, u"p"},
        {"hot over focused", all, true, true, true, false, u"h"},
        {"focused", all, true, true, false, false, u"f"},
        {"disabled over everything", all, false, true, false, false, u"d"},
        {"pushed without its image shows normal, not hot", u"normalimage=\"n\" hotimage=\"h\"", true, false,
         true, true, u"n"},
        {"hot without its image", u"normalimage=\"n\" pushedimage=\"p\"", true, false, true, false, u"n"},
        {"focused without its image", u"normalimage=\"n\"", true, true, false, false, u"n"},
        {"disabled without its image", u"normalimage=\"n\" hotimage=\"h\"", false, false, false, false, u"n"},
        {"nothing set draws nothing", u"", true, false, true, true, u""},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CControlUI> built = BuildLayoutText(u"<Window><Button " + c.images + u"/></Window>");
        auto* button = dynamic_cast<CButtonUI*>(built.get());
        ASSERT_NE(button, nullptr);
        // Without a window no layout places the button, so it gets a rectangle here that contains
        // the event point 5,5.
        button->SetPos(RECT{0, 0, 10, 10});
        TEventUI event;
        event.ptMouse = POINT{5, 5};
        if (c.focused) {
            event.Type = UIEventType::SetFocus;
            button->DoEvent(event);
        }
        if (c.hot) {
            event.Type = UIEventType::MouseEnter;
            button->DoEvent(event);
        }
        if (c.pushed) {
            event.Type = UIEventType::ButtonDown;
            button->DoEvent(event);
        }
        // Disabling comes last, so that the focus in "disabled over everything" is set while the
        // button is still enabled.
        button->SetEnabled(c.enabled);
        EXPECT_EQ(button->GetStatusImage().Str(), c.expected);

        RecordingPaintContext painted;
        button->DoPaint(painted, RECT{0, 0, 10, 10});
        // An empty image name must lead to no drawing call at all, not to a call with an empty
        // name.
        const std::vector<std::u16string> expectedCalls =
            c.expected.empty() ? std::vector<std::u16string>{} : std::vector<std::u16string>{c.expected};
        EXPECT_EQ(painted.Contents(), expectedCalls);
    }
}

}  // namespace
