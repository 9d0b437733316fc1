// Editing one line at a caret: UTF-8 code points as the unit, the length limit, control
// characters and broken bytes kept out; and the text field that edits with it.
#include "platform/ui/text_input.h"

#include "ui_fixture.h"

namespace zk::test {
namespace {

// A script of edits: 'i' inserts the argument, 'b' Backspace, 'd' Delete, 'l'/'r' Left/Right,
// 'h'/'e' Home/End.
struct Step {
    char op;
    // Only 'i' reads it; rows pass "" for the other steps.
    std::string arg;
};

// One row of the table: the steps run on an empty line, then text and caret are compared with what
// is left.
struct EditCase {
    const char* name;
    // Counted in code points. The rows with 0 expect no cut, so 0 stands for no limit.
    int limit;
    std::vector<Step> steps;
    std::string text;
    // A byte offset into text, not a count of characters: "aé" has two characters, but a caret at
    // its end is 3.
    size_t caret;
};

TEST(TextInputTest, EditsWholeCodePointsAtTheCaret) {
    const std::string e = "\xC3\xA9";          // é, two bytes
    const std::string yen = "\xE2\x82\xAC";    // €, three bytes
    const std::string smile = "\xF0\x9F\x98\x80";  // four bytes
    // Some literals are split because a hex escape takes every hex digit after it: "\x80b" would
    // be read as one number, so the b starts a new literal. The last row mixes a lone continuation
    // byte, sequences cut short by the next letter, an overlong form and a surrogate; the letters
    // around them must survive, so five bytes remain and the caret ends at 5.
    const EditCase cases[] = {
        {"backspace takes a whole character", 0, {{'i', "a" + e + yen}, {'b', ""}}, "a" + e, 3},
        {"insert in the middle", 0, {{'i', "ac"}, {'l', ""}, {'i', e}}, "a" + e + "c", 3},
        {"delete after the caret", 0, {{'i', e + "x" + smile}, {'h', ""}, {'d', ""}, {'d', ""}}, smile, 0},
        {"left and right step over a character", 0, {{'i', smile + "z"}, {'l', ""}, {'l', ""}, {'r', ""}}, smile + "z", 4},
        {"home and end", 0, {{'i', "abc"}, {'h', ""}, {'i', "X"}, {'e', ""}, {'i', "Y"}}, "XabcY", 5},
        {"backspace at the start, delete at the end", 0, {{'i', "ab"}, {'d', ""}, {'h', ""}, {'b', ""}}, "ab", 0},
        {"the limit counts characters, not bytes", 3, {{'i', e + e + e + e}}, e + e + e, 6},
        {"the limit holds in the middle", 3, {{'i', "abc"}, {'h', ""}, {'i', "zz"}}, "abc", 0},
        {"after a removal there is room again", 3, {{'i', "abc"}, {'b', ""}, {'i', yen + "q"}}, "ab" + yen, 5},
        {"control characters never enter", 0, {{'i', "a\tb\nc\r\x7F" "d\x1B"}}, "abcd", 4},
        {"C1 controls neither", 0, {{'i', "a\xC2\x85" "b\xC2\xA0"}}, "ab\xC2\xA0", 4},
        {"broken bytes are dropped", 0, {{'i', "a\x80" "b\xC3" "c\xE2\x82" "d\xC0\xAF" "e\xED\xA0\x80"}}, "abcde", 5},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        TextInput t(std::string(), 0, c.limit);
        for (const Step& s : c.steps) {
            // There is no default, so a step with an unlisted letter does nothing and raises no
            // failure; a new letter needs its own case here.
            switch (s.op) {
                case 'i': t.insert(s.arg); break;
                case 'b': t.backspace(); break;
                case 'd': t.erase(); break;
                case 'l': t.left(); break;
                case 'r': t.right(); break;
                case 'h': t.home(); break;
                case 'e': t.end(); break;
            }
        }
        EXPECT_EQ(t.text(), c.text);
        EXPECT_EQ(t.caret(), c.caret);
        // Whatever the edits leave must already be in the form clean() produces, so cleaning it
        // again changes nothing.
        EXPECT_EQ(TextInput::clean(t.text()), t.text());
    }
    // A caret handed in inside a character moves back to its start; a long text is cut.
    TextInput inside("a" + e, 2, 0);
    // The é takes bytes 1 and 2, so offset 2 lies inside it and falls back to 1.
    EXPECT_EQ(inside.caret(), 1u);
    TextInput cut(std::string(10, 'x'), 10, 4);
    EXPECT_EQ(cut.text(), "xxxx");
    // The caret was handed in as 10, past the end of the four characters kept, so it has to come
    // down with the text.
    EXPECT_EQ(cut.caret(), 4u);
}

// An input field wired to a label and a caret rectangle. The caret is a child of the label, so its
// position can be compared directly with widths measured by that label.
class FieldEditing : public UiTest {
protected:
    InputField* field = nullptr;
    Text* shown = nullptr;
    RectTransform* caret = nullptr;

    void SetUp() override {
        UiTest::SetUp();
        auto& fo = rect("field", nullptr, Vec2(0.5f), Vec2(0), Vec2(800, 100));
        image(fo);
        field = &fo.addComponent<InputField>();
        auto& to = rect("text", &fo, Vec2(0.5f), Vec2(0), Vec2(800, 100));
        shown = &to.addComponent<Text>();
        shown->align = Text::Align::Left;
        // With one left-aligned line, the caret's x is simply the width of the text before it;
        // wrapping or centring would break that equality.
        shown->wrap = false;
        // Anchored to the middle of the label's left edge, so an x of 0 means before the first
        // character.
        auto& co = rect("caret", &to, Vec2(0, 0.5f), Vec2(0), Vec2(4, 60));
        image(co);
        caret = co.getComponent<RectTransform>();
        field->textComponent = shown;
        field->caret = caret;
        field->caretBlinkRate = 0;  // always drawn while focused
        engine.frame();
    }
    // Press and release are both fed before a single frame, so each call is one complete keystroke
    // and no key stays held for the next one.
    void key(Key k) {
        engine.input().feedKeyDown(k);
        engine.input().feedKeyUp(k);
        engine.frame();
    }
    float caretX() const { return caret->anchoredPosition().x; }
};

TEST_F(FieldEditing, TheCaretSitsAfterTheGlyphBeforeItAndTextIsAskedForOnlyWhileFocused) {
    EXPECT_FALSE(engine.input().textInputWanted());
    EXPECT_FALSE(caret->gameObject().activeSelf());
    field->focus();
    engine.frame();
    EXPECT_TRUE(engine.input().textInputWanted());
    EXPECT_TRUE(caret->gameObject().activeSelf());
    EXPECT_NEAR(caretX(), 0, 0.01f);
    engine.input().feedText("WWWi");
    engine.frame();
    EXPECT_EQ(shown->text, "WWWi");  // the caret is drawn beside the text, not inside it
    const float atEnd = caretX();
    EXPECT_NEAR(atEnd, shown->measureWidth("WWWi"), 0.01f);
    key(Key::Left);
    EXPECT_NEAR(caretX(), shown->measureWidth("WWW"), 0.01f);
    // The step back over the last character must be the width of the i; a caret moved by a fixed
    // advance per character would fail here.
    EXPECT_LT(atEnd - caretX(), shown->measureWidth("W")) << "an i is narrower than a W";
    key(Key::Home);
    EXPECT_NEAR(caretX(), 0, 0.01f);
    key(Key::Delete);
    // Delete at the start took the first W of "WWWi"; End and Backspace then take the i from the
    // other side.
    EXPECT_EQ(field->text, "WWi");
    key(Key::End);
    key(Key::Backspace);
    EXPECT_EQ(field->text, "WW");
    key(Key::Return);
    EXPECT_FALSE(field->isFocused());
    // Focus is already gone after the frame inside key(); the text request and the caret are
    // checked one frame later.
    engine.frame();
    EXPECT_FALSE(engine.input().textInputWanted());
    EXPECT_FALSE(caret->gameObject().activeSelf());
}

TEST_F(FieldEditing, TheCaretBlinks) {
    // Overrides the 0 from SetUp, which would keep the caret lit.
    field->caretBlinkRate = 0.5f;
    field->focus();
    int on = 0, off = 0;
    for (int i = 0; i < 120; ++i) {
        engine.frame();
        (caret->gameObject().activeSelf() ? on : off)++;
    }
    // Of 120 frames, each state must take more than a third, which leaves room for an uneven split
    // or a blink cut off at the end.
    EXPECT_GT(on, 40);
    EXPECT_GT(off, 40);
}

}  // namespace
}  // namespace zk::test
