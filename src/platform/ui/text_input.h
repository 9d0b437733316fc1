#pragma once
// One line of text being edited at a caret: the editing rules of the UI's text fields, kept apart
// from any widget so that they can be reused and checked on their own.
//
// Text is UTF-8. The caret is a byte offset that always sits on a code point boundary; every
// operation moves or removes whole code points. maxLength counts code points (0: no limit).
// Inserted text loses its control characters (below 32, and 127) and any malformed sequence, so
// a one-line field never holds a line break, a tab or broken UTF-8.
#include <cstddef>
#include <string>
#include <string_view>

namespace zk {

class Input;

class TextInput {
public:
    TextInput() = default;
    TextInput(std::string text, size_t caret, int maxLength);

    const std::string& text() const { return text_; }
    size_t caret() const { return caret_; }  // bytes before the caret
    int maxLength() const { return maxLength_; }
    size_t length() const;                   // code points

    // Replaces the text (cut to maxLength, cleaned like typing) and puts the caret at its end.
    void setText(std::string_view s);
    // Inserts at the caret, as far as maxLength allows; the caret follows. True when it changed.
    bool insert(std::string_view utf8);
    bool backspace();  // the code point before the caret
    bool erase();      // the code point after the caret (Delete)
    void left();
    void right();
    void home() { caret_ = 0; }
    void end() { caret_ = text_.size(); }

    // Applies one frame of input: typed text, then Backspace, Delete, Left, Right, Home, End.
    // True when the text or the caret changed.
    bool apply(const Input& in);

    // The valid, printable code points of `s`, in order (what insert would take without a limit).
    static std::string clean(std::string_view s);
    static size_t codepoints(std::string_view s);

private:
    std::string text_;
    size_t caret_ = 0;
    int maxLength_ = 0;
};

}  // namespace zk
