// Input dispatch: the input mode's rules and thresholds, and the order in
// which the keys, the pointer and the buttons reach the game's handlers,
// routed here to recording stand-ins.
#include "test_util.h"

#include <string>
#include <vector>

#include "input/cursor.h"
#include "input/input.h"
#include "platform/plat_input.h"
#include "shell/dispatch.h"
#include "input/input_blocks.h"

namespace {

std::vector<std::string> gCalls;
// IsGliding reports this value and RecordCancelGlide clears it, so a test can see that a cancel
// took effect.
int32_t gGliding;

// Only the new presses are recorded: "keys 1 0" means key bits 1 and pad bits 0 were newly pressed
// this frame.
void RecordKeys(WndHandle, uint32_t, const InputSnapshot* keys, const InputSnapshot* pad) {
    gCalls.push_back("keys " + std::to_string(keys->pressed) + " " + std::to_string(pad->pressed));
}
// The expected lines show the pointer position set through PlatSetPointerPos (100 200 from SetUp)
// with the snapshot's wheel, not the snapshot's dx and dy.
void RecordMove(int32_t x, int32_t y, int32_t wheel) {
    gCalls.push_back("move " + std::to_string(x) + " " + std::to_string(y) + " " +
                     std::to_string(wheel));
}
void RecordLeft(WndHandle, int32_t x, int32_t y) {
    gCalls.push_back("left " + std::to_string(x) + " " + std::to_string(y));
}
void RecordRight() {
    gCalls.push_back("right");
}
void RecordMiddle() {
    gCalls.push_back("middle");
}
void RecordNoButton() {
    gCalls.push_back("none");
}
int32_t IsGliding() {
    return gGliding;
}
void RecordCancelGlide() {
    gGliding = 0;
    gCalls.push_back("cancel glide");
}
void RecordGlideStep(uint32_t, WndHandle) {
    gCalls.push_back("glide");
}

// SetUp installs these and TearDown removes them with nullptr, so no test's dispatch reaches the
// real game handlers.
constexpr DispatchTargets kRecorders = {
    .onKeyInput = RecordKeys,
    .onMouseMove = RecordMove,
    .onLeftClick = RecordLeft,
    .onRightClick = RecordRight,
    .onMiddleClick = RecordMiddle,
    .onNoButton = RecordNoButton,
    .isCursorGliding = IsGliding,
    .cancelCursorMove = RecordCancelGlide,
    .updateCursorMove = RecordGlideStep,
};

class DispatchTest : public ::testing::Test {
  protected:
    // The pointer at 100,200 and the game cursor at 0,0 differ, so a gCursor.x still 0 after
    // dispatch shows the pointer was not read.
    void SetUp() override {
        testutil::UseHeadlessPlatform();
        SetDispatchTargets(&kRecorders);
        gCalls.clear();
        gGliding = 0;
        SetCursorOwned(1);
        SetGameCursorPos(0, 0);
        SetInputMode(INPUT_MODE_MOUSE);
        PlatSetPointerPos(100, 200);
    }
    void TearDown() override {
        SetDispatchTargets(nullptr);
        SetCursorOwned(0);
        SetInputMode(INPUT_MODE_MOUSE);
    }
    // Clearing first leaves only this call's handler lines in gCalls.
    void Dispatch(InputSnapshot keys, MouseSnapshot mouse, InputSnapshot pad = {}) {
        gCalls.clear();
        DispatchInput(&keys, &mouse, &pad, 1000, WND_MAIN);
    }
};

// The last three fields are the held, newly pressed and released buttons, which the rows below
// tell apart.
MouseSnapshot Motion(int32_t dx, int32_t dy, int32_t wheel = 0) {
    return {dx, dy, wheel, 0, 0, 0};
}

// A press sets the same bits as held and newly pressed, as in a first frame of a click.
MouseSnapshot Press(uint16_t buttons) {
    return {0, 0, 0, buttons, buttons, 0};
}

// Starting from the keys mode: which mouse activity takes the mode back.
TEST_F(DispatchTest, MouseActivityBeyondTwoUnitsOrANewPressSwitchesToMouseMode) {
    // Each row starts in keys mode. A move or wheel of 2 either way keeps it; 3 on any axis, or
    // any new button press (even bit 5), switches to mouse mode.
    struct Row {
        MouseSnapshot mouse;
        InputMode mode;
    };
    const Row rows[] = {
        {Motion(2, 2, 2), INPUT_MODE_KEYS},    {Motion(-2, -2, -2), INPUT_MODE_KEYS},
        {Motion(3, 0), INPUT_MODE_MOUSE},      {Motion(0, -3), INPUT_MODE_MOUSE},
        {Motion(0, 0, 3), INPUT_MODE_MOUSE},   {Motion(0, 0, -120), INPUT_MODE_MOUSE},
        {Press(1u << 0), INPUT_MODE_MOUSE},    {Press(1u << 5), INPUT_MODE_MOUSE},
        {{0, 0, 0, 1, 0, 0}, INPUT_MODE_KEYS}, // held, not newly pressed
        {{0, 0, 0, 0, 0, 1}, INPUT_MODE_KEYS}, // released
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.mouse.dx << " " << row.mouse.dy << " "
                                        << row.mouse.wheel << " " << row.mouse.pressed);
        SetInputMode(INPUT_MODE_KEYS);
        Dispatch({}, row.mouse);
        EXPECT_EQ(gInputMode, row.mode);
    }
}

TEST_F(DispatchTest, KeyOrPadPressSwitchesToKeysModeUnlessTheMouseMovedToo) {
    // A key press with a 1-unit move goes to keys mode. The glide is cancelled even though none
    // was running, and no mouse handler runs.
    Dispatch({1, 1, 0}, Motion(1, 1));
    EXPECT_EQ(gInputMode, INPUT_MODE_KEYS);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"cancel glide", "keys 1 0"}));
    SetInputMode(INPUT_MODE_MOUSE);
    Dispatch({}, Motion(0, 0), {4, 4, 0});
    EXPECT_EQ(gInputMode, INPUT_MODE_KEYS);
    // A held key (not newly pressed) leaves the mouse mode alone.
    SetInputMode(INPUT_MODE_MOUSE);
    Dispatch({1, 0, 0}, Motion(0, 0));
    EXPECT_EQ(gInputMode, INPUT_MODE_MOUSE);
    // A press with a 3-unit move: the mouse wins, and the key is still handled.
    Dispatch({1, 1, 0}, Motion(3, 0));
    EXPECT_EQ(gInputMode, INPUT_MODE_MOUSE);
    EXPECT_EQ(gCalls,
              (std::vector<std::string>{"cancel glide", "keys 1 0", "move 100 200 0", "none"}));
}

// Bits 0, 1 and 2 reach left, right and middle in that order; a press with none of those three
// ends in the no-button call.
TEST_F(DispatchTest, ButtonsReachTheirHandlersInOrder) {
    struct Row {
        uint16_t pressed;
        std::vector<std::string> calls;
    };
    const Row rows[] = {
        {0, {"keys 0 0", "move 100 200 0", "none"}},
        {1u << 0, {"keys 0 0", "move 100 200 0", "left 100 200"}},
        {1u << 1, {"keys 0 0", "move 100 200 0", "right"}},
        {1u << 2, {"keys 0 0", "move 100 200 0", "middle"}},
        {(1u << 0) | (1u << 1), {"keys 0 0", "move 100 200 0", "left 100 200", "right"}},
        {7, {"keys 0 0", "move 100 200 0", "left 100 200", "right", "middle"}},
        // A fourth or further button: no click handler, and no new press of the three.
        {1u << 3, {"keys 0 0", "move 100 200 0", "none"}},
        {(1u << 4) | (1u << 7), {"keys 0 0", "move 100 200 0", "none"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pressed);
        Dispatch({}, Press(row.pressed));
        EXPECT_EQ(gCalls, row.calls);
    }
    // Buttons held from an earlier frame are no new press.
    Dispatch({}, {0, 0, 5, 3, 0, 0});
    EXPECT_EQ(gCalls, (std::vector<std::string>{"keys 0 0", "move 100 200 5", "none"}));
}

// The screen spans 0..799 by 0..599. Outside it the game cursor still follows the pointer, but
// only the key handler runs (one call instead of three).
TEST_F(DispatchTest, PointerOutsideTheGameScreenIsFollowedButNotHandled) {
    struct Row {
        int32_t x, y;
        bool inside;
    };
    const Row rows[] = {
        {0, 0, true},     {799, 599, true},  {800, 300, false},
        {-1, 300, false}, {400, 600, false}, {400, -5, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.x << "," << row.y);
        PlatSetPointerPos(row.x, row.y);
        Dispatch({}, Press(1));
        EXPECT_EQ(gCursor.x, row.x);
        EXPECT_EQ(gCursor.y, row.y);
        EXPECT_EQ(gCalls.size(), row.inside ? 3u : 1u);
        EXPECT_EQ(gCalls[0], "keys 0 0");
    }
}

// The mouse handlers need both mouse mode and an owned cursor; missing either leaves only the key
// call and the cursor unmoved.
TEST_F(DispatchTest, MouseHandlersOnlyInMouseModeWithTheCursorOwned) {
    SetInputMode(INPUT_MODE_KEYS);
    Dispatch({}, Motion(1, 1));
    EXPECT_EQ(gCalls, (std::vector<std::string>{"keys 0 0"}));
    EXPECT_EQ(gCursor.x, 0); // not followed either
    SetInputMode(INPUT_MODE_MOUSE);
    SetCursorOwned(0);
    Dispatch({}, Press(1));
    EXPECT_EQ(gCalls, (std::vector<std::string>{"keys 0 0"}));
    EXPECT_EQ(gCursor.x, 0);
}

// While gliding, the glide step replaces the move and click handlers after the key call, even with
// buttons 0 and 1 newly pressed.
TEST_F(DispatchTest, AGlideTakesTheFrameAndAKeyPressStopsIt) {
    gGliding = 1;
    Dispatch({}, Press(3));
    EXPECT_EQ(gCalls, (std::vector<std::string>{"keys 0 0", "glide"}));
    EXPECT_EQ(gCursor.x, 0); // the pointer is not read during a glide
    // A pad press stops it where it is; the mouse handlers wait for mouse mode.
    Dispatch({}, Motion(0, 0), {1, 1, 0});
    EXPECT_EQ(gGliding, 0);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"cancel glide", "keys 0 1"}));
}

} // namespace
